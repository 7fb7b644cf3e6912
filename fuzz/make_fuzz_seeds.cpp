// Writes the fuzzer's starting inputs: small packages in the shapes the scan must handle.
#include <cstdio>
#include <string>

#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

using namespace zizo::testing;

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
  return 0;
}
