// What deep salvage finds, one damage at a time, over packages built in code: every part the
// findings call whole equals what was written, and every other part carries its check and the
// evidence (where the damage shows, and the two values that disagree). Each case is damage that
// was once kept silently, or let one package's parts join another's.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

#include "platform/unique_fd.h"
#include "salvage/salvage_fixture.h"
#include "salvage/salvage_pass.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"
#include "xml/xml_document.h"
#include "xml/xml_recovery.h"

namespace zizo::testing {
namespace {

std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A data descriptor stating these values, with or without its signature.
std::string Descriptor(uint32_t crc, uint64_t compressed, uint64_t uncompressed,
                       bool with_signature) {
  return (with_signature ? Le(0x08074B50, 4) : std::string()) + Le(crc, 4) + Le(compressed, 4) +
         Le(uncompressed, 4);
}

// A deflated entry in streaming form whose data is `compressed` and whose descriptor states the
// CRC-32 and sizes of `described` (deflated as the writer had it).
std::string StreamedEntry(const std::string& name, const std::string& compressed,
                          const std::string& described, bool with_signature) {
  LocalHeaderFields header;
  header.flags = 0x0008;
  header.name = name;
  return LocalHeaderBytes(header) + compressed +
         Descriptor(Crc32(described), DeflateRaw(described).size(), described.size(),
                    with_signature);
}

// The deck's parts in streaming form, `damaged` replacing the data of the part `name`.
std::string StreamedDeck(const ZipBuilder& deck, bool with_signature, const std::string& name,
                         const std::function<std::string(const std::string&)>& damaged) {
  std::string bytes;
  for (const auto& e : deck.Entries()) {
    const std::string deflated = DeflateRaw(e.data);
    bytes += StreamedEntry(e.name, e.name == name ? damaged(deflated) : deflated, e.data,
                           with_signature);
  }
  return bytes;
}

const ZipBuilder::Written& EntryOf(const ZipBuilder& zip, const std::string& name) {
  for (const auto& e : zip.Entries()) {
    if (e.name == name)
      return e;
  }
  throw std::invalid_argument("no entry " + name);
}

// Every part of `zip` but `except` is found and kept whole, equal to what was written.
void ExpectWholeBut(const ZipBuilder& zip, const Salvaged& s, const std::set<std::string>& except) {
  for (const auto& e : zip.Entries()) {
    if (except.count(e.name) != 0)
      continue;
    const PartFinding* part = s.Find(e.name);
    ASSERT_NE(part, nullptr) << e.name << " not found";
    EXPECT_EQ(part->check, EntryCheck::Good) << e.name;
    ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
    EXPECT_EQ(*s.Kept(e.name), e.data) << e.name;
  }
}

class StreamedDamageTest : public ::testing::TestWithParam<bool> {};

// The slide's data is a whole deflate stream of other XML, shorter than the slide; the
// descriptor after it still states the slide's sizes and CRC-32. The sizes that disagree are
// evidence of damage: the part is not called whole, and the rest is found as written.
TEST_P(StreamedDamageTest, DescriptorWhoseSizesDisagreeIsEvidenceOfDamage) {
  const ZipBuilder deck = BuildDeckPackage(2, 3);
  const std::string& slide = EntryOf(deck, "ppt/slides/slide2.xml").data;
  const std::string other = "<p:sld xmlns:p=\"urn:p\">" + std::string(200, 'o') + "</p:sld>";
  const std::string cut = slide.substr(0, slide.size() / 2);
  struct Case {
    const char* what;
    std::string replacement;
    EntryCheck check;
    Damage damage;
  } cases[] = {
      {"well-formed XML of another size", other, EntryCheck::CrcMismatch, Damage::SizesDisagree},
      {"XML that does not parse", cut, EntryCheck::Partial, Damage::NotWellFormed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Salvaged s =
        SalvageBytes(StreamedDeck(deck, GetParam(), "ppt/slides/slide2.xml",
                                  [&](const std::string&) { return DeflateRaw(c.replacement); }));
    ExpectWholeBut(deck, s, {"ppt/slides/slide2.xml"});
    const PartFinding* part = s.Find("ppt/slides/slide2.xml");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->check, c.check);
    EXPECT_EQ(part->damage, c.damage);
    EXPECT_EQ(part->conflict, (Conflict{Field::UncompressedSize, Witness::Descriptor, slide.size(),
                                        Witness::Data, c.replacement.size()}));
    ASSERT_NE(s.Kept("ppt/slides/slide2.xml"), nullptr);
    const std::string& kept = *s.Kept("ppt/slides/slide2.xml");
    EXPECT_TRUE(ReadXmlText(kept)) << "only XML that parses is kept";
    if (c.check == EntryCheck::CrcMismatch) {
      EXPECT_EQ(kept, c.replacement) << "kept as found";
    }
  }
}

// One bit of the slide's deflate data flipped: the CRC-32 to search for is the descriptor's.
TEST_P(StreamedDamageTest, FlippedBitIsFoundByTheDescriptorsCrc) {
  const ZipBuilder deck = BuildDeckPackage(2, 30);
  for (double where : {0.2, 0.6}) {
    SCOPED_TRACE(where);
    const Salvaged s = SalvageBytes(
        StreamedDeck(deck, GetParam(), "ppt/slides/slide2.xml", [&](const std::string& data) {
          std::string flipped = data;
          flipped[static_cast<size_t>(data.size() * where)] ^= 0x10;
          return flipped;
        }));
    ExpectWholeBut(deck, s, {"ppt/slides/slide2.xml"});
    const PartFinding* part = s.Find("ppt/slides/slide2.xml");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->check, EntryCheck::Corrected);
    ASSERT_NE(s.Kept("ppt/slides/slide2.xml"), nullptr);
    EXPECT_EQ(*s.Kept("ppt/slides/slide2.xml"), EntryOf(deck, "ppt/slides/slide2.xml").data);
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StreamedDamageTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Signed" : "Bare"; });

// Sizes in the header, the CRC-32 only in the descriptor after the data (bit 3 with a zero CRC
// field): the bit is searched for by the descriptor's CRC-32, not by the header's zero.
TEST(DeepFindingsTest, FlippedBitIsFoundByTheCrcOfTheDescriptorAfterSizedData) {
  const ZipBuilder deck = BuildDeckPackage(1, 30);
  const std::string& slide = EntryOf(deck, "ppt/slides/slide1.xml").data;
  std::string deflated = DeflateRaw(slide);
  LocalHeaderFields header;
  header.flags = 0x0008;
  header.compressed_size = static_cast<uint32_t>(deflated.size());
  header.uncompressed_size = static_cast<uint32_t>(slide.size());
  header.name = "ppt/slides/slide1.xml";
  const std::string descriptor = Descriptor(Crc32(slide), deflated.size(), slide.size(), true);
  deflated[deflated.size() / 2] ^= 0x04;
  ZipBuilder next;
  next.Add("ppt/slides/slide2.xml", "<next/>");
  const Salvaged s =
      SalvageBytes(LocalHeaderBytes(header) + deflated + descriptor + next.LocalPart());
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Corrected);
  ASSERT_NE(s.Kept("ppt/slides/slide1.xml"), nullptr);
  EXPECT_EQ(*s.Kept("ppt/slides/slide1.xml"), slide);
  ASSERT_NE(s.Find("ppt/slides/slide2.xml"), nullptr);
}

// --- XML kept as found must parse --------------------------------------------------------------

TEST(DeepFindingsTest, XmlThatDoesNotParseIsRecoveredInPartOrLostNeverKeptAsFound) {
  const ZipBuilder deck = BuildDeckPackage(1, 20);
  const std::string& slide = EntryOf(deck, "ppt/slides/slide1.xml").data;
  std::string broken_slide = slide;
  broken_slide.replace(broken_slide.size() / 2, 6, "<<&&<<");  // a tag broken in the middle
  const std::string rels =
      "<Relationships xmlns=\"urn:r\"><Relationship Id=\"rId1\"/></Relationships>";
  std::string broken_rels = rels;
  broken_rels[0] = '\x01';  // nothing before the damage to keep
  auto stored = [](const std::string& name, const std::string& written, const std::string& found) {
    LocalHeaderFields header;
    header.method = 0;
    header.crc = Crc32(written);
    header.compressed_size = header.uncompressed_size = static_cast<uint32_t>(found.size());
    header.name = name;
    return LocalHeaderBytes(header) + found;
  };
  ZipBuilder next;
  next.Add("docProps/app.xml", "<Properties/>");
  const Salvaged s = SalvageBytes(stored("ppt/slides/slide1.xml", slide, broken_slide) +
                                  stored("ppt/slides/_rels/slide1.xml.rels", rels, broken_rels) +
                                  next.LocalPart());
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Partial);
  EXPECT_EQ(part->damage, Damage::NotWellFormed);
  ASSERT_NE(s.Kept("ppt/slides/slide1.xml"), nullptr);
  EXPECT_TRUE(ReadXmlText(*s.Kept("ppt/slides/slide1.xml")));
  EXPECT_EQ(s.Kept("ppt/slides/slide1.xml")->find(DeckShapeText(1, 0)) != std::string::npos, true)
      << "what came before the damage is kept";

  const PartFinding* lost = s.Find("ppt/slides/_rels/slide1.xml.rels");
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->check, EntryCheck::Lost);
  EXPECT_EQ(lost->damage, Damage::NotWellFormed);
  EXPECT_EQ(s.Kept("ppt/slides/_rels/slide1.xml.rels"), nullptr);
}

// --- Two packages in one file ----------------------------------------------------------------

// `deck` with its content types and package relationships moved to its end, as some writers
// put them.
ZipBuilder PackageLevelPartsLast(const ZipBuilder& deck) {
  ZipBuilder zip;
  std::vector<const ZipBuilder::Written*> last;
  for (const auto& e : deck.Entries()) {
    if (e.name == "[Content_Types].xml" || e.name == "_rels/.rels")
      last.push_back(&e);
    else
      zip.Add(e.name, e.data);
  }
  for (const auto* e : last)
    zip.Add(e->name, e->data);
  return zip;
}

TEST(DeepFindingsTest, SecondPackageNeverReplacesOrJoinsTheFirsts) {
  const ZipBuilder first = BuildDeckPackage(2, 1);
  const ZipBuilder second = BuildDeckPackage(3, 2);
  struct Case {
    const char* what;
    std::string first_bytes;
    std::set<std::string> first_lost;
    std::string second_bytes;
  };
  std::string first_without_types = first.LocalPart();
  const auto& types = EntryOf(first, "[Content_Types].xml");
  const auto& root_rels = EntryOf(first, "_rels/.rels");
  std::fill(first_without_types.begin() + static_cast<std::ptrdiff_t>(types.header_offset),
            first_without_types.begin() +
                static_cast<std::ptrdiff_t>(root_rels.data_offset + root_rels.data_size),
            '\0');
  const Case cases[] = {
      {"its content types and relationships come last",
       first.LocalPart(),
       {},
       PackageLevelPartsLast(second).LocalPart()},
      {"the first lost its content types and relationships",
       first_without_types,
       {"[Content_Types].xml", "_rels/.rels"},
       second.LocalPart()},
      // The first is no run of whole sectors: the second's own records, which end the file, do
      // not make it the deck.
      {"the first lost its directory and the second is whole",
       first.LocalPart(),
       {},
       second.Finish()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Salvaged s = SalvageBytes(c.first_bytes + c.second_bytes);
    ExpectWholeBut(first, s, c.first_lost);
    EXPECT_EQ(s.replaced, 0) << "no part kept twice";
    EXPECT_EQ(s.findings.otherPackageAt, c.first_bytes.size());
    for (const auto& e : second.Entries()) {
      if (s.Kept(e.name) != nullptr &&
          first.Entries().end() == std::find_if(first.Entries().begin(), first.Entries().end(),
                                                [&](const auto& f) { return f.name == e.name; }))
        ADD_FAILURE() << e.name << " of the second package joined the first";
    }
    EXPECT_EQ(s.Kept("ppt/slides/slide3.xml"), nullptr);
    if (c.first_lost.count("[Content_Types].xml") != 0) {
      EXPECT_EQ(s.Kept("[Content_Types].xml"), nullptr) << "the second's are not the first's";
      EXPECT_EQ(s.Kept("_rels/.rels"), nullptr);
    }
  }
}

TEST(DeepFindingsTest, LaterCopyOfAPartIsLeftOutAndSaid) {
  ZipBuilder zip = BuildDeckPackage(2, 1);
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\">another</p:sld>");
  const Salvaged s = SalvageBytes(zip.LocalPart());
  ExpectWholeBut(zip, s, {"ppt/slides/slide1.xml"});
  EXPECT_EQ(*s.Kept("ppt/slides/slide1.xml"), EntryOf(zip, "ppt/slides/slide1.xml").data)
      << "the first copy stays";
  ASSERT_EQ(s.findings.copies.size(), 1u);
  EXPECT_EQ(s.findings.copies[0].name, "ppt\\slides\\slide1.xml");
  EXPECT_EQ(s.findings.copies[0].header, zip.Entries().back().header_offset);
  EXPECT_FALSE(s.findings.otherPackageAt) << "one copy is no other package";
}

// --- A package stored inside an entry ----------------------------------------------------------

// A workbook as a package of its own, the way it is embedded in a deck.
std::string Workbook() {
  ZipBuilder book;
  book.Add("[Content_Types].xml", "<Types xmlns=\"urn:t\"/>")
      .Add("_rels/.rels", "<Relationships xmlns=\"urn:r\"/>")
      .Add("xl/workbook.xml", "<workbook>" + std::string(3000, 'w') + "</workbook>", Method::Stored)
      .Add("docProps/app.xml", "<Properties>the workbook's</Properties>");
  return book.Finish();
}

// A deck with a stored embedded workbook before its last three parts, and document properties
// of its own.
ZipBuilder DeckWithWorkbook() {
  ZipBuilder deck = BuildDeckPackage(2, 1);
  ZipBuilder zip;
  for (size_t i = 0; i < deck.Entries().size(); ++i) {
    if (i + 3 == deck.Entries().size())
      zip.Add("ppt/embeddings/Microsoft_Excel_Worksheet.xlsx", Workbook(), Method::Stored);
    zip.Add(deck.Entries()[i].name, deck.Entries()[i].data);
  }
  zip.Add("docProps/app.xml", "<Properties>the deck's</Properties>");
  return zip;
}

void ExpectNoWorkbookPart(const Salvaged& s) {
  for (const PartFinding& part : s.findings.parts) {
    EXPECT_NE(part.name.rfind("xl\\", 0), 0u) << part.name << ": a workbook's part joined the deck";
  }
  EXPECT_FALSE(s.findings.otherPackageAt) << "the workbook is no other package";
}

// The workbook's own parts never join the deck; the workbook itself comes back whole where the
// deck's directory still describes it.
TEST(DeepFindingsTest, WorkbookWhoseHeaderWasLostIsLeftOutAndNoBoundary) {
  const ZipBuilder zip = DeckWithWorkbook();
  const auto& book = EntryOf(zip, "ppt/embeddings/Microsoft_Excel_Worksheet.xlsx");
  for (bool with_directory : {true, false}) {
    SCOPED_TRACE(with_directory ? "the deck's directory survived" : "the deck's directory lost");
    std::string bytes = with_directory ? zip.Finish() : zip.LocalPart();
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(book.header_offset),
              bytes.begin() + static_cast<std::ptrdiff_t>(book.data_offset), '\0');
    const Salvaged s = SalvageBytes(bytes);
    ExpectWholeBut(zip, s, {book.name});
    ExpectNoWorkbookPart(s);
    if (with_directory) {
      const PartFinding* part = s.Find(book.name);
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->check, EntryCheck::Good);
      EXPECT_TRUE(part->byDirectory);
      ASSERT_NE(s.Kept(book.name), nullptr);
      EXPECT_TRUE(*s.Kept(book.name) == book.data);
    } else {
      EXPECT_EQ(s.Find(book.name), nullptr);
    }
    ASSERT_EQ(s.findings.inner.size(), 1u);
    EXPECT_EQ(s.findings.inner[0].start, book.data_offset);
    EXPECT_EQ(s.findings.inner[0].end, book.data_offset + book.data_size);
  }
}

// Damage that takes the start of the file into the workbook: the first header the scan meets is
// the workbook's own, before the deck's first header is known. The deck's directory still bounds
// the workbook, and the deck's own document properties are the deck's.
TEST(DeepFindingsTest, StartLostIntoTheWorkbookLeavesTheWorkbooksPartsOut) {
  const ZipBuilder zip = DeckWithWorkbook();
  const auto& book = EntryOf(zip, "ppt/embeddings/Microsoft_Excel_Worksheet.xlsx");
  std::string bytes = zip.Finish();
  const size_t lost = book.data_offset + book.data.find("wwww") + 100;
  std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lost), '\0');
  const Salvaged s = SalvageBytes(bytes);
  ExpectNoWorkbookPart(s);
  const std::string* properties = s.Kept("docProps/app.xml");
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(*properties, "<Properties>the deck's</Properties>");
  for (const auto& entry : zip.Entries()) {
    if (entry.header_offset > lost) {
      ASSERT_NE(s.Kept(entry.name), nullptr) << entry.name;
      EXPECT_TRUE(*s.Kept(entry.name) == entry.data) << entry.name;
    }
  }
  ASSERT_EQ(s.findings.inner.size(), 1u);
  EXPECT_EQ(s.findings.inner[0].start, book.data_offset);
}

// A file cut inside a stored workbook, after the workbook's own document properties, in a deck
// whose relationships name document properties of its own that came after the workbook: the
// workbook's parts, up to the cut, are the workbook entry's bytes as its header's size gives
// them, and none of them is kept as the deck's.
TEST(DeepFindingsTest, WorkbookCutShortKeepsItsPartsToItself) {
  const ZipBuilder sample = BuildSamplePackage({Incompressible(3000, 1), Incompressible(4000, 2)});
  ZipBuilder zip;
  for (const auto& e : sample.Entries()) {
    if (e.name.rfind("docProps/", 0) != 0)
      zip.Add(e.name, e.data,
              e.name.rfind("ppt/media/", 0) == 0 ? Method::Stored : Method::Deflated);
  }
  // The workbook's relationships name its parts, as a real one's do.
  ZipBuilder workbook;
  workbook.Add("[Content_Types].xml", "<Types xmlns=\"urn:t\"/>")
      .Add("_rels/.rels",
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"t\" Target=\"xl/workbook.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"t\" Target=\"docProps/app.xml\"/></Relationships>")
      .Add("xl/workbook.xml", "<workbook>" + std::string(3000, 'w') + "</workbook>", Method::Stored)
      .Add("docProps/app.xml", "<Properties>the workbook's</Properties>", Method::Stored);
  zip.Add("ppt/embeddings/Microsoft_Excel_Worksheet.xlsx", workbook.Finish(), Method::Stored);
  for (const auto& e : sample.Entries()) {
    if (e.name.rfind("docProps/", 0) == 0)
      zip.Add(e.name, e.data, Method::Stored);
  }
  const auto& book = EntryOf(zip, "ppt/embeddings/Microsoft_Excel_Worksheet.xlsx");
  ASSERT_NE(book.data.find("the workbook's"), std::string::npos);
  const size_t cut = book.data_offset + book.data.find("the workbook's") + 64;
  ASSERT_LT(cut, book.data_offset + book.data_size);
  const Salvaged s = SalvageBytes(zip.LocalPart().substr(0, cut));
  for (const PartFinding& part : s.findings.parts)
    EXPECT_NE(part.name.rfind("xl\\", 0), 0u) << part.name << ": a workbook's part joined the deck";
  const std::string* properties = s.Kept("docProps/app.xml");
  EXPECT_TRUE(properties == nullptr || properties->find("the workbook's") == std::string::npos)
      << "the workbook's document properties were kept as the deck's";
  for (const auto& e : zip.Entries()) {
    if (e.header_offset < book.header_offset) {
      ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
      EXPECT_TRUE(*s.Kept(e.name) == e.data) << e.name;
    }
  }
}

TEST(DeepFindingsTest, WorkbookWhoseLengthChangedIsBoundedByItsEndRecord) {
  const ZipBuilder zip = DeckWithWorkbook();
  const auto& book = EntryOf(zip, "ppt/embeddings/Microsoft_Excel_Worksheet.xlsx");
  const uint64_t middle = book.data_offset + book.data.find("wwww") + 100;
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    int64_t change;
  } cases[] = {{"a byte lost", [&](std::string& b) { b.erase(middle, 1); }, -1},
               {"a byte added", [&](std::string& b) { b.insert(middle, 1, '\r'); }, +1},
               // The workbook's own records then place its first header near the deck's header
               // of the workbook entry, which is no header of the workbook's.
               {"64 bytes lost", [&](std::string& b) { b.erase(middle, 64); }, -64},
               {"64 bytes added", [&](std::string& b) { b.insert(middle, 64, 'x'); }, +64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = zip.Finish();
    c.damage(bytes);
    const Salvaged s = SalvageBytes(bytes);
    ExpectWholeBut(zip, s, {book.name});
    ExpectNoWorkbookPart(s);
    const PartFinding* part = s.Find(book.name);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->check, EntryCheck::CrcMismatch) << "kept as found";
    ASSERT_NE(s.Kept(book.name), nullptr);
    EXPECT_EQ(*s.Kept(book.name),
              bytes.substr(book.data_offset,
                           static_cast<size_t>(static_cast<int64_t>(book.data_size) + c.change)));
  }
}

// --- Every step moves forward ------------------------------------------------------------------

// ZIP64 sizes that, added to where the data starts, wrap around 2^64 to the entry's own header
// or before it: the entry is damaged, said, and the scan goes on past it.
// A stored part the end of the file cuts off: a picture keeps what is there, as found, and a
// part that no reader takes cut short is lost; both say that the file ends inside them.
TEST(DeepFindingsTest, StoredPartCutOffByTheEndOfTheFileIsKeptWhereItReadsCutShort) {
  struct Case {
    const char* name;
    EntryCheck check;
  };
  for (const Case& c : {Case{"ppt/media/image1.png", EntryCheck::CrcMismatch},
                        Case{"ppt/embeddings/oleObject1.bin", EntryCheck::Lost}}) {
    SCOPED_TRACE(c.name);
    const std::string data = Incompressible(20000, 5);
    ZipBuilder zip;
    zip.Add("ppt/slides/slide1.xml", WordySlide(2000)).Add(c.name, data, Method::Stored);
    const ZipBuilder::Written& part = zip.Entries().back();
    const std::string bytes = zip.LocalPart().substr(0, part.data_offset + 12000);
    const Salvaged s = SalvageBytes(bytes);
    const PartFinding* found = s.Find(c.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->check, c.check);
    EXPECT_EQ(found->damage, Damage::CutShort);
    EXPECT_EQ(found->at, bytes.size());
    if (c.check == EntryCheck::Lost) {
      EXPECT_EQ(s.Kept(c.name), nullptr);
    } else {
      ASSERT_NE(s.Kept(c.name), nullptr);
      EXPECT_TRUE(*s.Kept(c.name) == data.substr(0, 12000)) << "what is there, as it is";
    }
    EXPECT_EQ(s.Find("ppt/slides/slide1.xml")->check, EntryCheck::Good);
  }
}

TEST(DeepFindingsTest, SizesThatWrapAroundEndTheEntryAsDamagedAndTheScanGoesOn) {
  for (uint16_t method : {uint16_t{0}, uint16_t{8}}) {
    for (uint64_t back : {uint64_t{0}, uint64_t{1}, uint64_t{30}}) {
      SCOPED_TRACE("method " + std::to_string(method) + ", back " + std::to_string(back));
      LocalHeaderFields header;
      header.version = 45;
      header.method = method;
      header.compressed_size = header.uncompressed_size = 0xFFFFFFFF;
      header.name = "ppt/slides/slide1.xml";
      const uint64_t data_offset = 30 + header.name.size() + 20;
      const uint64_t wrap = ~uint64_t{0} - data_offset - back + 1;  // data + wrap == -back
      header.extra = Zip64Extra(wrap, wrap);
      const std::string data = method == 8 ? DeflateRaw("<p:sld xmlns:p=\"urn:p\"/>") : "<a/>";
      ZipBuilder next;
      next.Add("ppt/slides/slide2.xml", "<p:sld xmlns:p=\"urn:p\">two</p:sld>");
      const Salvaged s = SalvageBytes(LocalHeaderBytes(header) + data + next.LocalPart());
      ASSERT_EQ(s.findings.parts.size(), 2u) << "each entry once";
      EXPECT_NE(s.findings.parts[0].check, EntryCheck::Good);
      EXPECT_NE(s.findings.parts[0].damage, Damage::None);
      EXPECT_EQ(s.findings.parts[1].check, EntryCheck::Good);
    }
  }
}

// A store that refuses every byte of the parts named, the way a full disk does.
class RefusingStore final : public PartStore {
 public:
  explicit RefusingStore(std::set<std::string> refused) : refused_(std::move(refused)) {}
  std::unique_ptr<PartSink> Open(const std::string& entryName) override {
    return std::make_unique<Sink>(refused_.count(entryName) != 0);
  }
  int Remove(const std::string&) override { return 0; }

 private:
  class Sink final : public PartSink {
   public:
    explicit Sink(bool refuse) : refuse_(refuse) {}
    bool Write(const unsigned char*, size_t) override {
      if (refuse_)
        errors_ = {ENOSPC};
      return !refuse_;
    }
    std::optional<std::string> Bytes(size_t) const override { return std::nullopt; }
    bool Commit(const std::optional<std::string>&) override { return !refuse_; }
    void Discard() override {}
    const std::vector<int>& Errors() const override { return errors_; }

   private:
    bool refuse_;
    std::vector<int> errors_;
  };
  std::set<std::string> refused_;
};

// A part the machine would not take is lost to the machine, once, with its errno; its data is
// whole, so nothing searches it for a damaged bit.
TEST(DeepFindingsTest, PartTheStoreRefusesIsAMachineFailureNotDamage) {
  const ZipBuilder deck = BuildDeckPackage(2, 20);
  TempDir dir;
  WriteFile(dir / "in.zizo", deck.LocalPart());
  UniqueFd fd(::open((dir / "in.zizo").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), deck.LocalPart().size());
  RunFlag run{1};
  RefusingStore store({"ppt\\slides\\slide2.xml"});
  const SalvageFindings findings = DeepSalvage(source, store, run);
  ASSERT_EQ(findings.failures, (std::vector<PartFailure>{{"ppt\\slides\\slide2.xml", ENOSPC}}));
  for (const PartFinding& part : findings.parts) {
    if (part.name == "ppt\\slides\\slide2.xml") {
      EXPECT_EQ(part.check, EntryCheck::Lost);
      EXPECT_EQ(part.damage, Damage::NotWritten);
      EXPECT_EQ(part.error, ENOSPC);
    } else {
      EXPECT_EQ(part.check, EntryCheck::Good) << part.name;
    }
  }
}

// --- What a broken stream copied before it broke is not kept ------------------------------------

// Deflate data zeroed from 30 % on: the inflater goes on copying earlier text for a while
// before it reports the error. What is kept is the slide's own start, closed: no shape twice, no
// nesting deeper than a slide has.
TEST(DeepFindingsTest, RecoveredInPartKeepsOnlyTheSlidesOwnStart) {
  const ZipBuilder deck = BuildDeckPackage(1, 400);
  const auto& slide = EntryOf(deck, "ppt/slides/slide1.xml");
  std::string bytes = deck.LocalPart();
  std::fill(
      bytes.begin() + static_cast<std::ptrdiff_t>(slide.data_offset + slide.data_size * 3 / 10),
      bytes.begin() + static_cast<std::ptrdiff_t>(slide.data_offset + slide.data_size), '\0');
  const Salvaged s = SalvageBytes(bytes);
  const PartFinding* part = s.Find(slide.name);
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->check, EntryCheck::Partial);
  const std::string& kept = *s.Kept(slide.name);
  ASSERT_TRUE(ReadXmlText(kept));
  // The kept text up to the closing tags recovery added is the slide's own start.
  const size_t closers = kept.find("</p:sp></p:spTree>", kept.size() - 64);
  ASSERT_NE(closers, std::string::npos) << kept.substr(kept.size() - 200);
  size_t own = 0;
  while (own < closers && kept[own] == slide.data[own])
    ++own;
  EXPECT_GE(own + 32, closers) << "only the slide's own text, then its closing tags";
  EXPECT_GT(own, slide.data.size() / 10) << "the shapes before the damage are kept";
  EXPECT_NE(kept.find(DeckShapeText(1, 5)), std::string::npos);
}

TEST(DeepFindingsTest, RecoveryCutsShapesCopiedAgainAndImpossibleNesting) {
  const std::string head = "<p:sld xmlns:p=\"urn:p\"><p:spTree>";
  auto shape = [](int id) {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) +
           "\" name=\"s\"/></p:nvSpPr><p:t>text " + std::to_string(id) + "</p:t></p:sp>";
  };
  const std::string own = head + shape(2) + shape(3);
  // A copy of shape 2 follows, then the damage.
  std::optional<std::string> recovered = RecoverXml(own + shape(2) + shape(4) + "<<broken");
  ASSERT_TRUE(recovered);
  EXPECT_EQ(*recovered, own + "</p:spTree></p:sld>");
  // Elements nested without end after the slide's own start.
  std::string deep = own;
  for (size_t i = 0; i < kDeepestXmlNesting + 10; ++i)
    deep += "<p:grpSp>";
  recovered = RecoverXml(deep + "<<broken");
  ASSERT_TRUE(recovered);
  EXPECT_TRUE(ReadXmlText(*recovered));
  size_t depth = 0, deepest = 0;
  for (size_t at = 0; at + 1 < recovered->size(); ++at) {
    if ((*recovered)[at] != '<')
      continue;
    if ((*recovered)[at + 1] == '/')
      --depth;
    else if (recovered->find("/>", at) != recovered->find('>', at) - 1)
      deepest = std::max(deepest, ++depth);
  }
  EXPECT_LE(deepest, kDeepestXmlNesting);
}

// A tag name the damage cut and joined to what followed ("<a:schem:rPr>") parses as XML but not
// as XML with namespaces, which is what a reader of a package reads: recovery cuts before it,
// and a prefix no declaration gives is cut the same way.
TEST(DeepFindingsTest, RecoveryKeepsTheNamespacesWhole) {
  const std::string own = "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:sp><a:t>kept</a:t></p:sp>";
  for (const char* damage : {"<a:schem:rPr>x</a:schem:rPr><<broken", "<q:sp>x</q:sp><<broken"}) {
    SCOPED_TRACE(damage);
    const std::optional<std::string> recovered = RecoverXml(own + damage);
    ASSERT_TRUE(recovered);
    EXPECT_EQ(*recovered, own + "</p:sld>");
  }
}

// Damaged XML larger than what is made whole is lost and said with the limit.
TEST(DeepFindingsTest, DamagedXmlLargerThanTheLimitIsLostAndSaid) {
  LocalHeaderFields header;
  header.method = 8;
  header.name = "ppt/slides/slide1.xml";
  std::string xml = "<p:sld xmlns:p=\"urn:p\"><p:spTree>";
  while (xml.size() <= kLargestRecoveredXml)
    xml += "<p:sp><p:t>text</p:t></p:sp>";
  // Its end tags are missing: the text does not parse and does not give the CRC-32.
  const std::string data = DeflateRaw(xml, 1);
  header.crc = 0x12345678;
  header.compressed_size = static_cast<uint32_t>(data.size());
  header.uncompressed_size = static_cast<uint32_t>(xml.size());
  const Salvaged s = SalvageBytes(LocalHeaderBytes(header) + data);
  const PartFinding* part = s.Find("ppt\\slides\\slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Lost);
  EXPECT_EQ(part->damage, Damage::TooLargeToRecover);
}

}  // namespace
}  // namespace zizo::testing
