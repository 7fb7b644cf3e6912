// Writes the fuzzer's starting inputs: small packages in the shapes the scan must handle, and
// damaged ones that reach the searches and recoveries of deep salvage.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/damage.h"
#include "support/files.h"
#include "support/foreign_files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

using namespace zizo::testing;

namespace {

std::string Le64(uint64_t value) {
  std::string bytes;
  for (int i = 0; i < 8; ++i)
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  ZipBuilder plain;
  plain.Add("[Content_Types].xml", "<Types/>")
      .Add("ppt/", "", Method::Stored)
      .Add("ppt/slides/slide1.xml", std::string(200, 's'))
      .Add("docProps/thumbnail.jpeg", "\xFF\xD8\xFF jpeg", Method::Stored);
  WriteFile(folder + "/seed-plain", plain.Finish());
  WriteFile(folder + "/seed-damaged", plain.LocalPart());

  ZipBuilder streamed;
  streamed.Add("a.xml", std::string(300, 'a'), Method::Deflated, Sizes::DescriptorWithSignature)
      .Add("b.xml", "bbbb", Method::Deflated, Sizes::DescriptorWithoutSignature)
      .Add("c.bin", "stored", Method::Stored, Sizes::DescriptorWithSignature);
  WriteFile(folder + "/seed-streamed", streamed.Finish());

  ZipBuilder names;
  names.Add("../../x.xml", "x", Method::Stored)
      .Add("C:\\y.xml", "y", Method::Stored)
      .Add("/abs/\xE9.xml", "z", Method::Stored);
  WriteFile(folder + "/seed-names", names.LocalPart());

  // Parts that deep salvage reads and rewrites, stored so that their XML mutates freely.
  ZipBuilder package;
  package
      .Add("[Content_Types].xml",
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>",
           Method::Stored)
      .Add("_rels/.rels",
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "</Relationships>",
           Method::Stored)
      .Add("ppt/_rels/presentation.xml.rels",
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId2\" Type=\"s\" Target=\"slides/slide9.xml\"/></Relationships>",
           Method::Stored, Sizes::DescriptorWithoutSignature)
      .Add("ppt/presentation.xml",
           "<p:presentation xmlns:p=\"urn:p\" xmlns:r=\"http://schemas.openxmlformats.org/"
           "officeDocument/2006/relationships\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/>"
           "</p:sldIdLst></p:presentation>",
           Method::Stored, Sizes::DescriptorWithSignature);
  WriteFile(folder + "/seed-package", package.LocalPart());

  // A whole deck with its parts stored, so that mutations reach the slides, layouts, masters and
  // the presentation that deep salvage completes; and the same deck twice in one file.
  const ZipBuilder deck = BuildDeckPackage(3, 1);
  ZipBuilder stored_deck;
  for (const auto& part : deck.Entries())
    stored_deck.Add(part.name, part.data, Method::Stored);
  WriteFile(folder + "/seed-deck", stored_deck.LocalPart());
  WriteFile(folder + "/seed-two-decks", deck.Finish() + deck.LocalPart());

  // What reaches the deeper paths: sizes in ZIP64 extras, a deck whose parts are followed by
  // descriptors, a slide with one bit flipped (the search for it), and a slide whose stream is
  // zeroed from the middle on (XML made whole from what came before).
  std::string zip64;
  for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
    const std::string xml = "<p:sld xmlns:p=\"urn:p\"><p:cSld/></p:sld>";
    const std::string data = method == 8 ? DeflateRaw(xml) : xml;
    LocalHeaderFields header;
    header.version = 45;
    header.method = method;
    header.crc = Crc32(xml);
    header.compressed_size = header.uncompressed_size = 0xFFFFFFFF;
    header.name = "ppt/slides/slide" + std::to_string(method + 1) + ".xml";
    header.extra = std::string("\x01\x00\x10\x00", 4) + Le64(xml.size()) + Le64(data.size());
    zip64 += LocalHeaderBytes(header) + data;
  }
  WriteFile(folder + "/seed-zip64", zip64);

  const ZipBuilder big_deck = BuildDeckPackage(2, 40);
  ZipBuilder streamed_deck;
  for (const auto& part : big_deck.Entries())
    streamed_deck.Add(part.name, part.data, Method::Deflated, Sizes::DescriptorWithSignature);
  WriteFile(folder + "/seed-streamed-deck", streamed_deck.LocalPart());

  for (const auto& part : big_deck.Entries()) {
    if (part.name != "ppt/slides/slide1.xml")
      continue;
    std::string flipped = big_deck.LocalPart();
    flipped[part.data_offset + part.data_size / 2] ^= 0x10;
    WriteFile(folder + "/seed-flipped-bit", flipped);
    std::string zeroed = big_deck.LocalPart();
    std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(part.data_offset + part.data_size / 2),
              zeroed.begin() + static_cast<std::ptrdiff_t>(part.data_offset + part.data_size),
              '\0');
    WriteFile(folder + "/seed-zeroed-slide", zeroed);
  }

  // The second witness and the undone transfer: a deck with its directory whose first slide's
  // local header is zeroed, and the same deck after a text-mode transfer made every LF CR LF.
  const std::string whole_deck = deck.Finish();
  for (const auto& part : deck.Entries()) {
    if (part.name != "ppt/slides/slide1.xml")
      continue;
    std::string hidden = whole_deck;
    std::fill(hidden.begin() + static_cast<std::ptrdiff_t>(part.header_offset),
              hidden.begin() + static_cast<std::ptrdiff_t>(part.data_offset), '\0');
    WriteFile(folder + "/seed-directory-witness", hidden);
  }
  std::string transferred;
  for (char c : whole_deck) {
    if (c == '\n')
      transferred += '\r';
    transferred += c;
  }
  WriteFile(folder + "/seed-text-mode", transferred);
  // Files that are no deck, and decks a transfer changed as a whole.
  WriteFile(folder + "/seed-protected", CompoundFile({{"EncryptionInfo", "EncryptedPackage"}}));
  WriteFile(folder + "/seed-older-binary", CompoundFile({{"a", "b", "c", "PowerPoint Document"}}));
  WriteFile(folder + "/seed-pointer", PointerFileBytes(123456));
  WriteFile(folder + "/seed-zeros-as-spaces", WithZerosAsSpaces(whole_deck));
  WriteFile(folder + "/seed-web-response", InWebResponse(whole_deck, true));
  return 0;
}
