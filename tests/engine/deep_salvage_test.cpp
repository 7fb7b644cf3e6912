// Deep salvage over packages built in code: streamed entries measured from their data (with
// and without descriptor signatures), an embedded package that must stay opaque, a truncated
// package made to open, and a damaged part reported by its CRC-32.
#include "engine/deep_salvage.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/package_completion.h"
#include "engine/salvage_scan.h"
#include "engine/scan_fixture.h"
#include "engine/xml_document.h"
#include "engine/xml_values.h"
#include "jobs/deep_extraction.h"
#include "jobs/repair_job.h"
#include "platform/unique_fd.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// The rows a deep scan must find: every written entry with its real sizes.
std::vector<ScanRow> Expected(const ZipBuilder& zip) {
  // Builds the rows a deep scan must report, from what the builder wrote. For each entry, in write
  // order, it gives the name, the size of its stored data, the size of its content and the offset
  // where its data begins.
  std::vector<ScanRow> rows;
  for (const auto& e : zip.Entries()) {
    std::string name = e.name;
    // Rows report names with backslashes in place of slashes, the same form the literal scan's
    // names are compared in below.
    std::replace(name.begin(), name.end(), '/', '\\');
    // e.data_size is the size of the stored data and e.data.size() the size of the content, so the
    // two differ for a deflated entry.
    rows.push_back({name, static_cast<uint32_t>(e.data_size), static_cast<uint32_t>(e.data.size()),
                    e.data_offset});
  }
  return rows;
}

// Scans the same bytes with every buffer size and requires identical rows. A header, stream or
// descriptor split across a buffer boundary must be found as if it were whole. With a 4-byte
// buffer, the 30-byte fixed part of a local header alone spans eight reads. The rows from the
// largest buffer are returned.
std::vector<ScanRow> DeepScanAllSizes(const std::string& bytes) {
  // The third argument set to true gives the deep form of the scan; the two-argument calls further
  // down are the literal scan.
  std::vector<ScanRow> first = Rows(ScanBytes(bytes, kScanBufferSizes.back(), true));
  for (size_t size : kScanBufferSizes) {
    EXPECT_EQ(Rows(ScanBytes(bytes, size, true)), first) << "buffer size " << size;
  }
  return first;
}

// Runs once with signed descriptors and once with bare ones.
class StreamedPackageTest : public ::testing::TestWithParam<Sizes> {};

// A package written in streaming form: stored pictures and deflated XML, each with zero sizes
// in its header and a descriptor after its data.
TEST_P(StreamedPackageTest, EveryEntryIsMeasuredFromItsData) {
  // Mixes stored and deflated entries in one descriptor form. A 70000-byte stored entry is larger
  // than every buffer size but the last, and an empty entry comes at the end.
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types>" + std::string(300, 't') + "</Types>", Method::Deflated,
          GetParam())
      .Add("ppt/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, 'p'),
           Method::Stored, GetParam())
      .Add("ppt/slides/slide1.xml", std::string(4000, 's'), Method::Deflated, GetParam())
      .Add("docProps/thumbnail.jpeg", std::string(70000, 'j'), Method::Stored, GetParam())
      .Add("ppt/empty.xml", "", Method::Stored, GetParam());
  // Only the local part is scanned. With no central directory to take sizes from, every size has
  // to be measured from the data.
  const std::string bytes = zip.LocalPart();

  // The expected rows carry the true sizes, although the headers carry none.
  std::vector<ScanRow> expected = Expected(zip);
  // ppt/empty.xml was added last, so dropping the last row removes exactly it.
  expected.pop_back();  // an empty part has nothing to salvage
  EXPECT_EQ(DeepScanAllSizes(bytes), expected);

  // The literal scan loses every stored entry, and deflated ones too without signatures.
  EntryTable literal = ScanBytes(bytes, 4096);
  // At most two of the five entries survive the literal scan.
  EXPECT_LT(literal.Count(), 3);
}

// The same streamed package is checked under both descriptor forms.
INSTANTIATE_TEST_SUITE_P(Descriptors, StreamedPackageTest,
                         ::testing::Values(Sizes::DescriptorWithSignature,
                                           Sizes::DescriptorWithoutSignature),
                         [](const ::testing::TestParamInfo<Sizes>& info) {
                           // Names the two instances Signed and Bare in the test output.
                           return info.param == Sizes::DescriptorWithSignature ? "Signed" : "Bare";
                         });

// The stored embedded package carries local headers of its own inside the outer entry's data. The
// deep scan must measure that entry by its descriptor and report none of the headers inside it.
TEST(DeepSalvageTest, EmbeddedStreamedPackageStaysOpaque) {
  ZipBuilder inner;
  inner
      .Add("[Content_Types].xml", "<Types inner/>", Method::Deflated,
           Sizes::DescriptorWithSignature)
      .Add("_rels/.rels", "<Relationships inner/>", Method::Deflated,
           Sizes::DescriptorWithSignature)
      .Add("xl/workbook.xml", "<workbook/>", Method::Stored, Sizes::DescriptorWithSignature);
  ZipBuilder outer;
  outer
      .Add("_rels/.rels", "<Relationships outer/>", Method::Deflated,
           Sizes::DescriptorWithSignature)
      .Add("ppt/embeddings/Sheet1.xlsx", inner.Finish(), Method::Stored,
           Sizes::DescriptorWithSignature)
      .Add("ppt/slides/slide1.xml", std::string(900, 's'), Method::Deflated,
           Sizes::DescriptorWithSignature);

  // The deep rows are exactly the outer entries, so none of the inner package's three entries
  // appears.
  EXPECT_EQ(DeepScanAllSizes(outer.LocalPart()), Expected(outer));

  // The literal scan takes the embedded package's own relationships for the presentation's.
  int package_rels = 0;
  // The literal scan walks into the stored embedded package and reports its entries as if they
  // were the outer package's.
  EntryTable literal = ScanBytes(outer.LocalPart(), 4096);
  for (int i = 0; i < literal.Count(); ++i) {
    package_rels += literal.NameAt(i) == "_rels\\.rels" ? 1 : 0;
  }
  // Two package relationship parts are counted, the outer one and the inner one, where the outer
  // package has only one.
  EXPECT_EQ(package_rels, 2);
}

TEST(DeepSalvageTest, DescriptorWhoseSizesDisagreeIsNotTaken) {
  // A deflated entry followed by twelve bytes that only look like a bare descriptor: the entry
  // ends with its stream and the bytes after it are scanned as usual.
  ZipBuilder zip;
  zip.Add("a.xml", std::string(500, 'a'), Method::Deflated, Sizes::DescriptorWithoutSignature);
  // A bare descriptor is the CRC-32 followed by two 4-byte sizes, with no signature. Its last byte
  // is therefore the top byte of the little-endian uncompressed size.
  std::string bytes = zip.LocalPart();
  bytes[bytes.size() - 1] ^= 0x01;  // uncompressed size of the descriptor off by 2^24
  ZipBuilder next;
  next.Add("b.xml", std::string(300, 'b'));
  // Recorded before appending, so it is where b.xml's local header starts.
  const uint64_t next_start = bytes.size();
  bytes += next.LocalPart();
  std::vector<ScanRow> rows = DeepScanAllSizes(bytes);
  // The damaged descriptor is not taken, yet a.xml keeps the 500-byte size measured from its
  // stream, and b.xml is still found after it.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].uncompressed, 500u);
  EXPECT_EQ(rows[1].name, "b.xml");
  // The offset is where b.xml's data starts. The header begins at next_start, the fixed part of a
  // local header is 30 bytes, and the name b.xml adds 5, so the data begins 35 bytes on.
  EXPECT_EQ(rows[1].offset, next_start + 30 + 5);
}

TEST(DeepSalvageTest, DescriptorWithSixtyFourBitSizesIsTakenAlong) {
  // As large-archive writers put it after a streamed entry: signature, CRC-32, and both sizes
  // in eight bytes each. The CRC-32 is kept and the scan goes on after the descriptor.
  const std::string data(700, 'q');
  const std::string deflated = DeflateRaw(data);
  LocalHeaderFields header;
  // Bit 3 of the general purpose flags says the CRC-32 and sizes follow the data.
  header.flags = 0x0008;
  header.name = "q.xml";
  // Writes the low `bytes` bytes of v least significant first, the byte order of every ZIP field.
  auto le = [](uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
      out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  // This descriptor is 24 bytes: a 4-byte signature, a 4-byte CRC-32, then the compressed and the
  // uncompressed size in 8 bytes each.
  std::string bytes = LocalHeaderBytes(header) + deflated + le(0x08074B50, 4) + le(Crc32(data), 4) +
                      le(deflated.size(), 8) + le(data.size(), 8);
  ZipBuilder next;
  next.Add("r.xml", "rr", Method::Stored);
  bytes += next.LocalPart();
  EntryTable table = ScanBytes(bytes, 4096, true);
  // Finding two entries shows the scan resumed right after the 24-byte descriptor and reached
  // r.xml's header.
  ASSERT_EQ(table.Count(), 2);
  EXPECT_TRUE(table.EntryAt(0).crcKnown);
  EXPECT_EQ(table.EntryAt(0).crc32, Crc32(data));
  // The 700-byte size agrees with both the inflated stream and the descriptor's second size.
  EXPECT_EQ(table.EntryAt(0).uncompressedSize, data.size());
  EXPECT_EQ(table.NameAt(1), "r.xml");
}

TEST(DeepSalvageTest, StoredEntryWithoutDescriptorIsLeftToTheLiteralRules) {
  // Cut before its descriptor: nothing can tell where it ends, so it is not admitted, and the
  // entries after it are still found.
  ZipBuilder zip;
  // A stored entry's data may hold any bytes, so only its descriptor can say where it ends.
  zip.Add("ppt/media/image1.png", std::string(3000, 'p'), Method::Stored,
          Sizes::DescriptorWithSignature);
  // The signed descriptor is 16 bytes (signature, CRC-32 and two 4-byte sizes), so this cut
  // removes exactly the descriptor.
  std::string bytes = zip.LocalPart().substr(0, zip.LocalPart().size() - 16);
  ZipBuilder next;
  next.Add("ppt/slides/slide1.xml", std::string(300, 's'));
  bytes += next.LocalPart();
  std::vector<ScanRow> rows = DeepScanAllSizes(bytes);
  // The cut picture is dropped, and only the slide after it is reported.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "ppt\\slides\\slide1.xml");
}

// The parts of a three-slide presentation in the order office suites write them.
ZipBuilder ThreeSlidePackage() {
  const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string r_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The overrides name only the presentation and slide1, and there is no png default, so whatever
  // else the repaired folder needs has to be added by the repair.
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/ppt/presentation.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml\"/>"
      "<Override PartName=\"/ppt/slides/slide1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml.slide+xml\"/>"
      "</Types>";
  std::string root_rels =
      "<Relationships xmlns=\"" + rels_ns +
      "\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"ppt/presentation.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" "
      "Target=\"docProps/core.xml\"/><Relationship Id=\"rId3\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "extended-properties\" "
      "Target=\"docProps/app.xml\"/></Relationships>";
  // The slides are listed by rId2, rId3 and rId4 with ids 256 to 258, the ids the presentation
  // relationships below are built with.
  std::string presentation =
      "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
      "xmlns:r=\"" +
      r_ns +
      "\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId3\"/>"
      "<p:sldId id=\"258\" r:id=\"rId4\"/></p:sldIdLst></p:presentation>";
  std::string presentation_rels = "<Relationships xmlns=\"" + rels_ns + "\">";
  // For i from 1 to 3 this gives rId2 to rId4, targeting slide1.xml to slide3.xml.
  for (int i = 1; i <= 3; ++i) {
    presentation_rels += "<Relationship Id=\"rId" + std::to_string(i + 1) +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/slide\" Target=\"slides/slide" +
                         std::to_string(i) + ".xml\"/>";
  }
  // An external hyperlink with no part behind it; the repaired relationships must still keep it.
  presentation_rels +=
      "<Relationship Id=\"rId9\" Type=\"http://example.org/hyperlink\" "
      "Target=\"https://example.org/\" TargetMode=\"External\"/></Relationships>";
  ZipBuilder zip;
  // Entries are written in this order, which puts slide3 at index 7 for the truncation test.
  zip.Add("[Content_Types].xml", types)
      .Add("_rels/.rels", root_rels)
      .Add("ppt/presentation.xml", presentation)
      .Add("ppt/_rels/presentation.xml.rels", presentation_rels)
      .Add("ppt/media/image1.png", std::string(2000, 'p'), Method::Stored)
      .Add("ppt/slides/slide1.xml", std::string(3000, '1'))
      .Add("ppt/slides/slide2.xml", std::string(3000, '2'))
      .Add("ppt/slides/slide3.xml", std::string(3000, '3'))
      .Add("docProps/core.xml", "<core/>")
      .Add("docProps/app.xml", "<app/>");
  return zip;
}

// Each test repairs a single input, deck.zizo, through the job, then inspects the folder it wrote
// and the view it reported to.
class DeepRepairTest : public ::testing::Test {
 protected:
  // Repairs `bytes` in deep mode and returns the work folder.
  fs::path Repair(const std::string& bytes) {
    // The log lines checked by Logged start with this path.
    input_ = inputs_ / "deck.zizo";
    WriteFile(input_, bytes);
    view_.AddFiles({input_});
    // Deep mode is set here; the plain-mode test sets its own mode and runs the job itself instead
    // of calling this.
    params_.mode = SalvageMode::Deep;
    OnRepairFiles(params_, [this] { RepairWorker(params_); });
    return view_.rows[0].work_folder;
  }

  // A log line is the input path followed by the text. Both text and colour must match one
  // recorded line exactly.
  bool Logged(const std::string& text, Colour colour) const {
    return std::find(view_.log.begin(), view_.log.end(), LogLine{input_ + text, colour}) !=
           view_.log.end();
  }

  TempDir tmp_;
  // Declared after tmp_, so it is built from tmp_'s path and destroyed before tmp_ is.
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  std::string input_;
  RecordingView view_;
  RunFlag run_flag_{0};
  // Holds pointers to run_flag_ and view_, which are declared above it and so exist when it is
  // built.
  JobParams params_{&run_flag_, &view_, {}, {}, {}, {}};
};

TEST_F(DeepRepairTest, TruncatedPackageKeepsItsLastSlidesPlaceAndStillOpens) {
  ZipBuilder zip = ThreeSlidePackage();
  // Cut in the middle of the last slide: slide 3 and the document properties are gone.
  const auto& slide3 = zip.Entries()[7];
  fs::path folder = Repair(zip.LocalPart().substr(0, slide3.data_offset + 10));

  auto tree = ReadTree(folder);
  // slide2 lies wholly before the cut and comes back byte for byte.
  EXPECT_EQ(tree["ppt/slides/slide2.xml"], std::string(3000, '2'));
  ASSERT_TRUE(ReadXmlFile((folder / "ppt/slides/slide3.xml").string()))
      << "the lost slide keeps its place as an empty slide";
  // The relationships list all three slides and keep the external hyperlink as well.
  EXPECT_EQ(ChildAttributes(folder / "ppt/_rels/presentation.xml.rels", "Relationship", "Target"),
            (std::vector<std::string>{"slides/slide1.xml", "slides/slide2.xml", "slides/slide3.xml",
                                      "https://example.org/"}));
  // Each sldId's relationship id is read in the relationships namespace and must keep its place in
  // list order.
  EXPECT_EQ(ChildAttributes(folder / "ppt/presentation.xml", "sldId", "id",
                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
            (std::vector<std::string>{"rId2", "rId3", "rId4"}));
  // The package had no design: the slides get a plain one.
  EXPECT_EQ(ChildAttributes(folder / "ppt/slides/_rels/slide3.xml.rels", "Relationship", "Target"),
            std::vector<std::string>{"../slideLayouts/slideLayout1.xml"});
  ASSERT_TRUE(ReadXmlFile((folder / "ppt/slideMasters/slideMaster1.xml").string()));
  // The document properties are written anew and the kept content types cover every part.
  ASSERT_TRUE(ReadXmlFile((folder / "docProps/core.xml").string()));
  ASSERT_TRUE(ReadXmlFile((folder / "docProps/app.xml").string()));
  std::vector<std::string> overrides =
      ChildAttributes(folder / "[Content_Types].xml", "Override", "PartName");
  // Each of these parts was unnamed in the original content types, lost with the cut, or written
  // by the repair, and every one must still have an override.
  for (const char* part :
       {"/ppt/slides/slide2.xml", "/ppt/slides/slide3.xml", "/ppt/slideMasters/slideMaster1.xml",
        "/docProps/core.xml", "/docProps/app.xml"}) {
    EXPECT_NE(std::find(overrides.begin(), overrides.end(), part), overrides.end()) << part;
  }
  // png is added as a default for the picture, after the two defaults the package already had.
  EXPECT_EQ(ChildAttributes(folder / "[Content_Types].xml", "Default", "Extension"),
            (std::vector<std::string>{"rels", "xml", "png"}));

  EXPECT_TRUE(
      Logged(" slide ppt/slides/slide3.xml was lost and keeps its place as an empty "
             "slide....\r\n",
             kRed));
  EXPECT_TRUE(Logged(" part docProps/app.xml was missing and is written anew....\r\n", kBlack));
  // Eight headers lie before the cut (entries 0 to 7). slide3, with 10 of its 3000 bytes, is not
  // among the 7 recovered.
  EXPECT_TRUE(
      Logged(" deep salvage: 8 parts found, 7 recovered, 0 CRC-32 mismatches, "
             "6 synthesised, 0 relationships dropped....\r\n",
             kBlack))
      << ::testing::PrintToString(view_.log);
  // Despite the losses, the file ends as repaired, in green.
  EXPECT_TRUE(Logged("  Repaired....\r\n", kGreen));
}

TEST_F(DeepRepairTest, MissingOrBrokenContentTypesAreMadeFromThePartsPresent) {
  ZipBuilder zip;
  // The content types stop inside an attribute, so the XML cannot be parsed and has to be rebuilt
  // from the parts present.
  zip.Add("[Content_Types].xml", "<Types xmlns=\"x\"><Default Extension=")  // cut short
      .Add("ppt/presentation.xml", "<p:presentation xmlns:p=\"urn:p\"/>")
      .Add("ppt/vbaProject.bin", "vba", Method::Stored)
      .Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.JPG", "jpg", Method::Stored);
  // Only local headers are written, so everything has to come from the scan.
  fs::path folder = Repair(zip.LocalPart());

  XmlDoc types = ReadXmlFile((folder / "[Content_Types].xml").string());
  ASSERT_TRUE(types);
  std::map<std::string, std::string> by_key;
  // Defaults are keyed by extension and overrides by part name, so one map holds both.
  for (xmlNode* n = xmlDocGetRootElement(types.get())->children; n; n = n->next) {
    std::string key =
        IsElement(n, "Default") ? AttributeText(n, "Extension") : AttributeText(n, "PartName");
    by_key[key] = AttributeText(n, "ContentType");
  }
  // With a vbaProject.bin part present, the presentation gets the macro-enabled main type.
  EXPECT_EQ(by_key["/ppt/presentation.xml"],
            "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml");
  EXPECT_EQ(by_key["/ppt/slides/slide1.xml"],
            "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
  EXPECT_EQ(by_key["/ppt/vbaProject.bin"], "application/vnd.ms-office.vbaProject");
  // The .JPG extension is recorded in lower case.
  EXPECT_EQ(by_key["jpg"], "image/jpeg");
  // The rels default is present even though no relationships part was in the input.
  EXPECT_EQ(by_key["rels"], "application/vnd.openxmlformats-package.relationships+xml");
  // The package relationships and both property parts were lost with nothing naming them.
  EXPECT_EQ(
      ChildAttributes(folder / "_rels/.rels", "Relationship", "Target"),
      (std::vector<std::string>{"ppt/presentation.xml", "docProps/core.xml", "docProps/app.xml"}));
  EXPECT_TRUE(Logged(" part [Content_Types].xml was missing and is written anew....\r\n", kBlack));
}

TEST_F(DeepRepairTest, DamagedPartIsKeptAndReportedByItsCrc) {
  // Deflated as stored blocks, one byte changed inside a block: it still inflates to its
  // declared size, but not to the bytes its CRC-32 was taken of.
  const std::string data(4000, 'd');
  // Level 0 writes stored deflate blocks, whose block headers survive a changed payload byte, so
  // the stream still inflates.
  std::string deflated = DeflateRaw(data, 0);
  deflated[100] = 'X';
  LocalHeaderFields header;
  header.method = 8;
  // The CRC-32 and sizes are those of the undamaged data, so the size still matches and only the
  // CRC-32 can tell the difference.
  header.crc = Crc32(data);
  header.compressed_size = static_cast<uint32_t>(deflated.size());
  header.uncompressed_size = static_cast<uint32_t>(data.size());
  header.name = "ppt/slides/slide1.xml";
  ZipBuilder good;
  good.Add("ppt/slides/slide2.xml", std::string(500, 'g'));
  // There is no central directory: slide1's header with the damaged stream, then a whole slide2.
  fs::path folder = Repair(LocalHeaderBytes(header) + deflated + good.LocalPart());

  std::string kept = ReadFile(folder / "ppt/slides/slide1.xml");
  EXPECT_EQ(kept.size(), data.size());
  // The damaged bytes are kept rather than dropped.
  EXPECT_NE(kept, data);
  // Entries are in scan order, slide1 first, then slide2.
  EXPECT_EQ(view_.entries.EntryAt(0).check, EntryCheck::CrcMismatch);
  EXPECT_EQ(view_.entries.EntryAt(1).check, EntryCheck::Good);
  EXPECT_TRUE(
      Logged(" part ppt\\slides\\slide1.xml does not match its CRC-32 and is kept as "
             "found....\r\n",
             kRed));
  // Both parts are counted as recovered, so a CRC-32 mismatch still counts as recovered.
  EXPECT_TRUE(
      Logged(" deep salvage: 2 parts found, 2 recovered, 1 CRC-32 mismatch, "
             "9 synthesised, 0 relationships dropped....\r\n",
             kBlack))
      << ::testing::PrintToString(view_.log);
}

TEST_F(DeepRepairTest, LiteralModeKeepsItsOwnLogAndTemplate) {
  ZipBuilder zip = ThreeSlidePackage();
  // Plain mode is set directly, without the helper, which would switch it to deep.
  params_.mode = SalvageMode::Plain;
  input_ = inputs_ / "deck.zizo";
  WriteFile(input_, zip.LocalPart());
  view_.AddFiles({input_});
  OnRepairFiles(params_, [this] { RepairWorker(params_); });
  for (const LogLine& line : view_.log) {
    EXPECT_EQ(line.text.find("deep salvage"), std::string::npos);
  }
  // The plain scan leaves each entry's check at NotChecked.
  EXPECT_EQ(view_.entries.EntryAt(0).check, EntryCheck::NotChecked);
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

TEST(PackageCompletionTest, CompletePackageChangesNothingThatIsWhole) {
  TempDir folder;
  // The override names the presentation in different case, and the package relationship targets it
  // by an absolute path. The test expects neither to count as a lost part.
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"bin\" ContentType=\"application/vnd.ms-office.vbaProject\"/>"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/PPT/Presentation.xml\" "
      "ContentType=\"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml\"/>"
      "</Types>";
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"/ppt/presentation.xml\"/></Relationships>";
  // The target image%201.png is the escaped form of the file image 1.png written below.
  const std::string slide_rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"t\" Target=\"../media/image%201.png\"/>"
      "<Relationship Id=\"rId2\" Type=\"t\" Target=\"https://example.org/x.png\" "
      "TargetMode=\"External\"/></Relationships>";
  fs::create_directories(folder.path() / "_rels");
  fs::create_directories(folder.path() / "ppt/slides/_rels");
  fs::create_directories(folder.path() / "ppt/media");
  WriteFile(folder / "[Content_Types].xml", types);
  WriteFile(folder / "_rels/.rels", rels);
  WriteFile(folder / "ppt/presentation.xml", "<p/>");
  WriteFile(folder / "ppt/vbaProject.bin", "vba");
  WriteFile(folder / "ppt/media/image 1.png", "png");
  WriteFile(folder / "ppt/slides/_rels/slide1.xml.rels", slide_rels);

  // CompletePackage works on the folder in place and returns what it synthesised, what it dropped
  // and which content types it added.
  PackageCompletion result = CompletePackage(folder.path().string());
  EXPECT_TRUE(result.synthesised.empty()) << "nothing the package names was lost";
  EXPECT_TRUE(result.dropped.empty()) << "escaped and external targets are not lost parts";
  // Only png lacks a default, since bin, rels and xml already have one.
  EXPECT_EQ(result.typesAdded, std::vector<std::string>{"*.png"});
  // The relationship parts come back byte for byte, so nothing in them was rewritten.
  EXPECT_EQ(ReadFile(folder / "_rels/.rels"), rels);
  EXPECT_EQ(ReadFile(folder / "ppt/slides/_rels/slide1.xml.rels"), slide_rels);
}

}  // namespace
}  // namespace zizo::testing
