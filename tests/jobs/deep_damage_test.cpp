// Deep salvage of the damage that every general ZIP tool and the plain scan lose data on, over
// packages built in code: a lying size field, a damaged deflate stream, a zeroed start, a slide
// with nothing left of it, two packages in one file, and ZIP64 sizes. Each case checks what is
// kept, what is left out, and the exact log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "jobs/repair_job.h"
#include "salvage/salvage_pass.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/sample_package.h"
#include "support/xml_values.h"
#include "support/zip_builder.h"
#include "xml/xml_document.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Returns the first entry added under `name`, so when a name was added twice the earlier one is
// returned; throws std::invalid_argument when no entry has that name, which fails the calling test
// rather than letting it index past the list.
const ZipBuilder::Written& EntryOf(const ZipBuilder& zip, const std::string& name) {
  for (const auto& e : zip.Entries()) {
    if (e.name == name)
      return e;
  }
  throw std::invalid_argument("no entry " + name);
}

// Replaces exactly `with.size()` bytes starting at `at`, so the package keeps its length and every
// offset recorded by the builder still points at the same place, as long as the range ends inside
// `bytes`.
void Overwrite(std::string& bytes, uint64_t at, const std::string& with) {
  bytes.replace(static_cast<size_t>(at), with.size(), with);
}

// Sets the half-open byte range [from, to) to zero; passing a header offset and the end of that
// entry's data wipes the whole entry, header included.
void Zero(std::string& bytes, uint64_t from, uint64_t to) {
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to), '\0');
}

// Fixture that writes each damaged package to a fresh input file, runs the repair job on it
// through a RecordingView, and lets tests read back the folder it wrote and the log lines it
// produced for that input.
class DeepDamageTest : public ::testing::Test {
 protected:
  // Repairs `bytes` and returns the work folder's files by name.
  std::map<std::string, std::string> Repair(const std::string& bytes,
                                            SalvageMode mode = SalvageMode::Deep) {
    // The run counter gives each call in one test its own file name, so a plain run and a deep run
    // on the same bytes never share an input path or a log prefix.
    input_ = inputs_ / ("deck" + std::to_string(runs_++) + ".zizo");
    WriteFile(input_, bytes);
    // A fresh view per call means `rows[0]` and `log` hold only this run; the log filtering in
    // FileLog relies on this together with the distinct input path.
    view_ = RecordingView();
    view_.AddFiles({input_});
    RunFlag run{0};
    JobParams params{&run, &view_, {}, {}, {}, {}};
    params.mode = mode;
    // The worker is started through OnRepairFiles with the same params, so the mode set just above
    // reaches the salvage pass.
    OnRepairFiles(params, [&] { RepairWorker(params); });
    // The view was given exactly one file, so its only row holds the work folder the repair wrote.
    folder_ = view_.rows[0].work_folder;
    return ReadTree(folder_);
  }

  // The log lines after the path of the input, in order, with their colours.
  std::vector<LogLine> FileLog() const {
    std::vector<LogLine> lines;
    for (const LogLine& line : view_.log) {
      // rfind with position 0 is a prefix test; stripping the path leaves each line starting with
      // a space, which is why every expected text in these tests begins with one.
      if (line.text.rfind(input_, 0) == 0)
        lines.push_back({line.text.substr(input_.size()), line.colour});
    }
    return lines;
  }
  // Exact match on both text and colour: the same words in another colour, or a line with a
  // different count in it, do not count as logged.
  bool Logged(const std::string& text, Colour colour) const {
    auto lines = FileLog();
    return std::find(lines.begin(), lines.end(), LogLine{text, colour}) != lines.end();
  }

  // Every part of `zip` except those named is in `tree` byte for byte.
  void ExpectPartsKept(const ZipBuilder& zip, const std::map<std::string, std::string>& tree,
                       const std::set<std::string>& except = {}) {
    for (const auto& e : zip.Entries()) {
      if (except.count(e.name) != 0)
        continue;
      auto found = tree.find(e.name);
      // ASSERT inside a void helper returns from the helper only, so the remaining parts are not
      // checked but the calling test goes on.
      ASSERT_NE(found, tree.end()) << e.name << " was lost";
      EXPECT_EQ(found->second, e.data) << e.name << " differs";
    }
  }

  TempDir tmp_;
  // Members are built in declaration order, so `tmp_` must come before `scoped_`, which is given
  // its path.
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  std::string input_;
  fs::path folder_;
  RecordingView view_;
  int runs_ = 0;
};

// Namespace of the relationship attributes: ChildAttributes calls that pass it read the r:id of an
// element, which is then looked up in a .rels file to get its target.
constexpr const char* kRNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// --- A lying size field -------------------------------------------------------------------

struct LyingCase {
  const char* name;
  // Added to the found count and the lost count of the summary line, but never to the recovered
  // count.
  int stray_headers;  // found by the scan and lost: bytes that only look like a header
  // Damages the deck (with a stored picture after its slides) and names the part that the
  // damage itself takes, if any.
  std::function<std::string(const ZipBuilder&, std::string&)> damage;
};

// With three slides the deck has 17 entries, since the zeroed-start test counts 13 found and 4
// lost for the same shape; the three parts added here bring it to 20. app.xml comes last, so a
// scan that jumps too far loses it first.
ZipBuilder DeckWithPicture() {
  ZipBuilder zip = BuildDeckPackage(3, 2);
  zip.Add("ppt/media/image1.png", std::string(3000, 'p'), Method::Stored)
      .Add("ppt/notesSlides/notesSlide1.xml", "<notes/>")
      .Add("docProps/app.xml", "<Properties/>");
  return zip;
}

const LyingCase kLyingCases[] = {
    {"DeflatedCompressedSizeFlipped", 0,
     [](const ZipBuilder& zip, std::string& bytes) {
       const auto& liar = EntryOf(zip, "ppt/slides/slide2.xml");
       // Offset 18 of a ZIP local header is the 4-byte little-endian compressed size; byte 18+3 is
       // its top byte, so bit 0x10 there is worth 0x10 << 24 bytes.
       bytes[liar.header_offset + 18 + 3] ^= 0x10;  // 256 MiB more than it has
       return std::string();
     }},
    {"StoredCompressedSizeFlipped", 0,
     [](const ZipBuilder& zip, std::string& bytes) {
       const auto& liar = EntryOf(zip, "ppt/media/image1.png");
       // Byte 18+2 is the third byte of the stored picture's compressed size, so this changes the
       // size by 0x40 << 16 bytes, enough to carry a jumping scan past every later part.
       bytes[liar.header_offset + 18 + 2] ^= 0x40;
       return std::string();
     }},
    {"StrayHeaderInPictureData", 1,
     [](const ZipBuilder& zip, std::string& bytes) {
       // The picture's own header is gone, so the scan walks through its data, where bytes
       // happen to read as a local header declaring a gigabyte.
       const auto& picture = EntryOf(zip, "ppt/media/image1.png");
       // Wiping only the header leaves the 3000 picture bytes in place for the scan to walk
       // through.
       Zero(bytes, picture.header_offset, picture.data_offset);
       LocalHeaderFields stray;
       stray.method = 0;
       stray.compressed_size = stray.uncompressed_size = 1u << 30;
       stray.name = "x";
       // Written 1000 bytes into the picture data, well inside its 3000 bytes, so the stray header
       // is read only once the real header is gone.
       Overwrite(bytes, picture.data_offset + 1000, LocalHeaderBytes(stray));
       // The picture loses its header to the damage, so it is the part left out of the recovered
       // count.
       return picture.name;
     }},
};

class LyingSizeTest : public DeepDamageTest, public ::testing::WithParamInterface<LyingCase> {};

TEST_P(LyingSizeTest, ScanGoesOnAfterTheHeaderAndEveryOtherPartIsKept) {
  const ZipBuilder zip = DeckWithPicture();
  std::string bytes = zip.LocalPart();
  const std::string lost = GetParam().damage(zip, bytes);

  // The plain scan must lose the last part on the same bytes; this shows the damage really defeats
  // the plain mode before the deep result is checked.
  auto plain = Repair(bytes, SalvageMode::Plain);
  EXPECT_EQ(plain.count("docProps/app.xml"), 0u) << "the plain scan jumps over the rest";

  auto tree = Repair(bytes);
  // [Content_Types].xml is left out because completion edits it, as the "1 edited" in the summary
  // says.
  ExpectPartsKept(zip, tree, {lost, "[Content_Types].xml"});
  // Worked through the stray-header case: 20 entries less the picture gives 19 recovered, 20 found
  // and 1 lost; in the two flipped-size cases nothing is lost, so all 20 are both found and
  // recovered.
  const int recovered = static_cast<int>(zip.Entries().size()) - (lost.empty() ? 0 : 1);
  // The deck's content types lack two parts: completion adds them to that one part, and says so.
  EXPECT_TRUE(Logged(" deep salvage: " + std::to_string(recovered + GetParam().stray_headers) +
                         " parts found, " + std::to_string(recovered) +
                         " recovered, 0 CRC-32 mismatches, " +
                         std::to_string(GetParam().stray_headers) +
                         " lost, 0 synthesised, 1 edited, 0 relationships dropped....\r\n",
                     kBlack))
      << ::testing::PrintToString(FileLog());
}

// The case's own name becomes the test name, which must be a valid identifier, so the names hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, LyingSizeTest, ::testing::ValuesIn(kLyingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A damaged deflate stream ---------------------------------------------------------------

TEST_F(DeepDamageTest, DamagedSlideKeepsTheShapesBeforeTheBreakAndBinaryPartsAreLeftOut) {
  ZipBuilder zip = BuildDeckPackage(2, 40);
  // A patterned binary part of 20000 bytes that still deflates to a stream long enough to damage
  // at 60% of its length.
  std::string binary(20000, '\0');
  for (size_t i = 0; i < binary.size(); ++i)
    binary[i] = static_cast<char>((i * 7919) % 251);
  zip.Add("ppt/embeddings/oleObject1.bin", binary);
  std::string bytes = zip.LocalPart();
  for (const char* name : {"ppt/slides/slide2.xml", "ppt/embeddings/oleObject1.bin"}) {
    const auto& part = EntryOf(zip, name);
    // 24 bytes are overwritten 60% of the way into each part's compressed data; for 1000
    // compressed bytes the damage would start at byte 600 of that data. The other parts are
    // untouched.
    Overwrite(bytes, part.data_offset + part.data_size * 6 / 10, std::string(24, '\x5A'));
  }

  auto tree = Repair(bytes);
  ExpectPartsKept(zip, tree, {"ppt/slides/slide2.xml", "ppt/embeddings/oleObject1.bin"});
  // A binary part that cannot be read to its end is left out, while the XML slide is kept up to
  // the break and closed.
  EXPECT_EQ(tree.count("ppt/embeddings/oleObject1.bin"), 0u) << "a binary part cut short";
  ASSERT_EQ(tree.count("ppt/slides/slide2.xml"), 1u);
  const std::string slide = tree["ppt/slides/slide2.xml"];
  ASSERT_TRUE(ReadXmlText(slide)) << "closed into well-formed XML";
  // DeckShapeText gives each shape's text, so finding early shapes and not shape 40 shows that the
  // slide was cut at the break rather than emptied or kept whole.
  EXPECT_NE(slide.find(DeckShapeText(2, 0)), std::string::npos) << "the title survives";
  EXPECT_NE(slide.find(DeckShapeText(2, 5)), std::string::npos) << "shapes before the break";
  EXPECT_EQ(slide.find(DeckShapeText(2, 40)), std::string::npos) << "nothing after it";

  // Each is said with where its stream breaks: at the damage, or a little after it.
  for (const auto& [name, said] :
       {std::pair{"ppt/slides/slide2.xml",
                  std::string(" part ppt/slides/slide2.xml is damaged and was recovered in "
                              "part (its deflate data breaks at byte ")},
        std::pair{"ppt/embeddings/oleObject1.bin",
                  std::string(" part ppt/embeddings/oleObject1.bin is lost: its deflate data "
                              "breaks at byte ")}}) {
    const auto& part = EntryOf(zip, name);
    const std::vector<LogLine> log = FileLog();
    auto line = std::find_if(log.begin(), log.end(), [&](const LogLine& l) {
      return l.colour == kRed && l.text.rfind(said, 0) == 0;
    });
    ASSERT_NE(line, log.end()) << name << ::testing::PrintToString(log);
    // stoull reads the digits right after the fixed prefix and stops at the first non-digit, so
    // the text that follows the number does not matter.
    const uint64_t at = std::stoull(line->text.substr(said.size()));
    // The reported break lies from the first damaged byte up to, but not including, the end of the
    // part's data, since deflate may only notice the damage a few bytes after it.
    EXPECT_GE(at, part.data_offset + part.data_size * 6 / 10) << name;
    EXPECT_LT(at, part.data_offset + part.data_size) << name;
  }
  // 16 found is the 15 deck parts plus the binary; the slide counts as recovered in part, and the
  // binary is the one lost.
  const std::vector<LogLine> expected_tail = {
      {" deep salvage: 16 parts found, 15 recovered (1 in part), 0 CRC-32 mismatches, 1 lost, "
       "0 synthesised, 0 edited, 0 relationships dropped....\r\n",
       kBlack},
      {" lost to the damage: 1 of 16 parts found, 1 kept damaged....\r\n", kRed},
      // No picture survived to preview, so none is said to be available.
      {"  Repaired....\r\n", kGreen}};
  std::vector<LogLine> log = FileLog();
  ASSERT_GE(log.size(), expected_tail.size());
  // Compares the last three lines, one for each line of expected_tail, so earlier per-part lines
  // cannot shift the check.
  EXPECT_EQ(std::vector<LogLine>(log.end() - 3, log.end()), expected_tail);
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses);
}

// --- One flipped bit -----------------------------------------------------------------------

TEST_F(DeepDamageTest, OneFlippedBitIsFoundByTheCrcAndSetRight) {
  ZipBuilder zip = BuildDeckPackage(2, 30);
  std::string binary(30000, '\0');
  for (size_t i = 0; i < binary.size(); ++i)
    binary[i] = static_cast<char>((i * i * 31) % 253);
  zip.Add("ppt/embeddings/oleObject1.bin", binary);
  struct Case {
    const char* part;
    // The flipped byte is at data_offset + data_size * where, truncated; at 0.95 of 1000
    // compressed bytes that is byte 950.
    double where;  // share of the part's compressed data before the flipped bit
  } cases[] = {{"ppt/slides/slide2.xml", 0.1},
               {"ppt/slides/slide2.xml", 0.5},
               {"ppt/slides/slide2.xml", 0.95},
               {"ppt/embeddings/oleObject1.bin", 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + " at " + std::to_string(c.where));
    // Each case starts again from undamaged bytes, so exactly one bit is flipped per run.
    std::string bytes = zip.LocalPart();
    const auto& part = EntryOf(zip, c.part);
    bytes[part.data_offset + static_cast<uint64_t>(part.data_size * c.where)] ^= 0x10;
    auto tree = Repair(bytes);
    // Every part, the corrected one included, must match what was written byte for byte; only
    // [Content_Types].xml differs, being edited.
    ExpectPartsKept(zip, tree, {"[Content_Types].xml"});
    EXPECT_TRUE(Logged(" part " + std::string(c.part) +
                           " had one damaged bit, which its CRC-32 found and set "
                           "right....\r\n",
                       kBlack))
        << ::testing::PrintToString(FileLog());
    EXPECT_TRUE(
        Logged(" deep salvage: 16 parts found, 16 recovered (1 corrected), 0 CRC-32 "
               "mismatches, 0 lost, 0 synthesised, 1 edited, 0 relationships dropped....\r\n",
               kBlack))
        << ::testing::PrintToString(FileLog());
    // A part whose CRC-32 let the bit be set right counts as whole, so the row gets the plain
    // repaired image and not the one with losses.
    EXPECT_EQ(view_.rows[0].image, kImageRepaired) << "set right is whole";
  }
}

TEST_F(DeepDamageTest, TwoFlippedBitsAreReportedNotCorrected) {
  const ZipBuilder zip = BuildDeckPackage(2, 30);
  std::string bytes = zip.LocalPart();
  const auto& slide = EntryOf(zip, "ppt/slides/slide2.xml");
  // Two bits 7 bytes apart in the middle of the slide's data; the CRC must not be used to guess a
  // correction then, and the test checks that none is claimed.
  bytes[slide.data_offset + slide.data_size / 2] ^= 0x10;
  bytes[slide.data_offset + slide.data_size / 2 + 7] ^= 0x02;
  auto tree = Repair(bytes);
  ASSERT_EQ(tree.count("ppt/slides/slide2.xml"), 1u);
  // Whatever is kept differs from the original slide, yet must still parse as XML.
  EXPECT_NE(tree["ppt/slides/slide2.xml"], slide.data);
  EXPECT_TRUE(ReadXmlText(tree["ppt/slides/slide2.xml"]));
  int red_lines = 0;
  for (const LogLine& line : FileLog()) {
    EXPECT_EQ(line.text.find("set right"), std::string::npos) << line.text;
    // A bool adds 0 or 1, so this counts the red lines that name the slide.
    red_lines += line.colour == kRed && line.text.find("slide2.xml") != std::string::npos;
  }
  EXPECT_EQ(red_lines, 1) << "kept as found or in part, and said in red";
}

// --- A zeroed start ----------------------------------------------------------------------------

TEST_F(DeepDamageTest, ZeroedStartGetsAPresentationListingTheSurvivingSlidesInOrder) {
  const ZipBuilder zip = BuildDeckPackage(3, 1);
  std::string bytes = zip.LocalPart();
  const auto& first_slide_rels = EntryOf(zip, "ppt/slides/_rels/slide3.xml.rels");
  // The zeroed range ends at the header of the slide3 rels entry, so every entry written before it
  // is wiped and no header is left for the scan to find there.
  Zero(bytes, 0, first_slide_rels.header_offset);  // content types, package and presentation

  auto tree = Repair(bytes);
  ExpectPartsKept(zip, tree,
                  {"[Content_Types].xml", "_rels/.rels", "ppt/_rels/presentation.xml.rels",
                   "ppt/presentation.xml"});
  const fs::path presentation = folder_ / "ppt/presentation.xml";
  const fs::path rels = folder_ / "ppt/_rels/presentation.xml.rels";
  std::map<std::string, std::string> target_of;
  // Ids and targets are read in document order from the same Relationship elements, so matching
  // indexes pair each id with its target.
  const auto ids = ChildAttributes(rels, "Relationship", "Id");
  const auto targets = ChildAttributes(rels, "Relationship", "Target");
  for (size_t i = 0; i < ids.size(); ++i)
    target_of[ids[i]] = targets[i];
  std::vector<std::string> slides;
  // Each sldId's r:id is mapped to its target, so the slide order of the rebuilt presentation is
  // checked by file name.
  for (const std::string& id : ChildAttributes(presentation, "sldId", "id", kRNs))
    slides.push_back(target_of[id]);
  EXPECT_EQ(slides, (std::vector<std::string>{"slides/slide1.xml", "slides/slide2.xml",
                                              "slides/slide3.xml"}));
  const auto masters = ChildAttributes(presentation, "sldMasterId", "id", kRNs);
  ASSERT_EQ(masters.size(), 1u);
  EXPECT_EQ(target_of[masters[0]], "slideMasters/slideMaster1.xml");
  EXPECT_EQ(ChildAttributes(presentation, "sldMasterId", "id"),
            std::vector<std::string>{"2147483648"})
      << "a master id that none of its layouts has";
  EXPECT_EQ(ChildAttributes(presentation, "sldSz", "cx"), std::vector<std::string>{"9144000"})
      << "the master's shapes fit a 4:3 slide";
  // Both rId1 and rId2 must exist among the rebuilt relationships; their targets are not fixed
  // here.
  EXPECT_EQ(target_of.count("rId2") + target_of.count("rId1"), 2u);
  EXPECT_NE(std::find(targets.begin(), targets.end(), "theme/theme1.xml"), targets.end());
  EXPECT_EQ(ChildAttributes(folder_ / "_rels/.rels", "Relationship", "Target")[0],
            "ppt/presentation.xml");

  const std::vector<LogLine> expected = {
      {" part ppt/_rels/presentation.xml.rels was missing and is written anew....\r\n", kBlack},
      {" part ppt/presentation.xml was missing and is written anew....\r\n", kBlack},
      {" part docProps/core.xml was missing and is written anew....\r\n", kBlack},
      {" part docProps/app.xml was missing and is written anew....\r\n", kBlack},
      {" part _rels/.rels was missing and is written anew....\r\n", kBlack},
      {" part [Content_Types].xml was missing and is written anew....\r\n", kBlack},
      {" deep salvage: 13 parts found, 13 recovered, 0 CRC-32 mismatches, 4 lost (not found in "
       "the file), 6 synthesised, 0 edited, 0 relationships dropped....\r\n",
       kBlack}};
  std::vector<LogLine> log = FileLog();
  ASSERT_GE(log.size(), 10u);
  EXPECT_EQ(std::vector<LogLine>(log.begin() + 3, log.begin() + 10), expected);
}

// --- A slide with nothing left of it ------------------------------------------------------

TEST_F(DeepDamageTest, LostSlideKeepsItsPlaceAsAnEmptySlideOnItsLayout) {
  const ZipBuilder zip = BuildDeckPackage(3, 1);
  std::string bytes = zip.LocalPart();
  const auto& slide2 = EntryOf(zip, "ppt/slides/slide2.xml");
  // Wipes the slide's header and all its data but leaves its rels entry, which still names the
  // layout.
  Zero(bytes, slide2.header_offset, slide2.data_offset + slide2.data_size);

  auto tree = Repair(bytes);
  // The slide's rels part is left out because it is rewritten to name only its layout.
  ExpectPartsKept(zip, tree, {"ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels"});
  ASSERT_EQ(tree.count("ppt/slides/slide2.xml"), 1u);
  EXPECT_TRUE(ReadXmlText(tree["ppt/slides/slide2.xml"]));
  EXPECT_EQ(ChildAttributes(folder_ / "ppt/slides/slide2.xml", "sp", "id").size(), 0u) << "empty";
  EXPECT_EQ(ChildAttributes(folder_ / "ppt/slides/_rels/slide2.xml.rels", "Relationship", "Target"),
            std::vector<std::string>{"../slideLayouts/slideLayout2.xml"})
      << "the layout its surviving relationships name";
  // Three sldId entries show the lost slide still takes its place in the deck.
  EXPECT_EQ(ChildAttributes(folder_ / "ppt/presentation.xml", "sldId", "id").size(), 3u)
      << "the deck keeps its three pages";
  EXPECT_TRUE(
      Logged(" slide ppt/slides/slide2.xml was lost and keeps its place as an empty "
             "slide....\r\n",
             kRed));
  EXPECT_TRUE(
      Logged(" part ppt/slides/_rels/slide2.xml.rels is written anew: the empty slide in place of "
             "the lost one names its layout alone....\r\n",
             kBlack))
      << ::testing::PrintToString(FileLog());
  // 16 found is the 17 entries less the wiped slide; the two synthesised parts are the empty slide
  // and its new relationships.
  EXPECT_TRUE(
      Logged(" deep salvage: 16 parts found, 16 recovered, 0 CRC-32 mismatches, 1 lost (not "
             "found in the file), 2 synthesised, 0 edited, 0 relationships dropped....\r\n",
             kBlack));
  EXPECT_TRUE(Logged(" lost to the damage: 1 slide left empty....\r\n", kRed));
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses) << "a page is empty: not whole";
}

TEST_F(DeepDamageTest, SlideThatLostItsRelationshipsGetsTheLayoutItsPlaceholdersFit) {
  // No body shapes beyond the placeholders, so the layout can only be chosen from the placeholders
  // the slide holds.
  const ZipBuilder zip = BuildDeckPackage(2, 0);
  std::string bytes = zip.LocalPart();
  // Slide 1 is on the title layout; its relationships are lost.
  const auto& rels = EntryOf(zip, "ppt/slides/_rels/slide1.xml.rels");
  Zero(bytes, rels.header_offset, rels.data_offset + rels.data_size);

  auto tree = Repair(bytes);
  EXPECT_EQ(ChildAttributes(folder_ / "ppt/slides/_rels/slide1.xml.rels", "Relationship", "Target"),
            std::vector<std::string>{"../slideLayouts/slideLayout1.xml"});
}

// --- Slides without any design left -------------------------------------------------------

TEST_F(DeepDamageTest, SlidesWithoutMasterOrLayoutGetAPlainDesign) {
  const ZipBuilder zip = BuildDeckPackage(2, 1);
  std::string bytes = zip.LocalPart();
  // Every design part is wiped, so nothing is left to copy a master, a layout or a theme from.
  for (const char* name : {"ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout2.xml",
                           "ppt/slideMasters/slideMaster1.xml", "ppt/theme/theme1.xml"}) {
    const auto& part = EntryOf(zip, name);
    Zero(bytes, part.header_offset, part.data_offset + part.data_size);
  }

  auto tree = Repair(bytes);
  ASSERT_EQ(tree.count("ppt/slideMasters/slideMaster1.xml"), 1u);
  ASSERT_EQ(tree.count("ppt/theme/theme1.xml"), 1u);
  ASSERT_EQ(tree.count("ppt/slideLayouts/slideLayout1.xml"), 1u);
  // The rebuilt master names one layout and the theme, in that order; both slides are then pointed
  // at that one layout.
  EXPECT_EQ(ChildAttributes(folder_ / "ppt/slideMasters/_rels/slideMaster1.xml.rels",
                            "Relationship", "Target"),
            (std::vector<std::string>{"../slideLayouts/slideLayout1.xml", "../theme/theme1.xml"}));
  EXPECT_EQ(
      ChildAttributes(folder_ / "ppt/slideMasters/slideMaster1.xml", "sldLayoutId", "id", kRNs),
      std::vector<std::string>{"rId1"});
  for (const char* slide : {"ppt/slides/_rels/slide1.xml.rels", "ppt/slides/_rels/slide2.xml.rels"})
    EXPECT_EQ(ChildAttributes(folder_ / slide, "Relationship", "Target"),
              std::vector<std::string>{"../slideLayouts/slideLayout1.xml"});
  // Slide content is kept byte for byte: only its design is made anew.
  EXPECT_EQ(tree["ppt/slides/slide2.xml"], EntryOf(zip, "ppt/slides/slide2.xml").data);
  EXPECT_TRUE(
      Logged(" part ppt/slideMasters/slideMaster1.xml was missing and is written "
             "anew....\r\n",
             kBlack));
}

// --- Two packages in one file ---------------------------------------------------------------

TEST_F(DeepDamageTest, SecondPackageInTheFileIsLeftOut) {
  const ZipBuilder first = BuildDeckPackage(2, 1);
  const ZipBuilder second = BuildSamplePackage({"jpeg", "png"});
  struct Case {
    const char* name;
    // "whole" ends with the first package's central directory; "streamed" holds only its local
    // entries, so the scan alone must find where the second one starts.
    std::string first_bytes;  // with or without its central directory
  } cases[] = {{"whole", first.Finish()}, {"streamed", first.LocalPart()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tree = Repair(c.first_bytes + second.Finish());
    ExpectPartsKept(first, tree);
    // Equal counts together with ExpectPartsKept mean that no part of the second package entered
    // the tree and nothing was synthesised.
    EXPECT_EQ(tree.size(), first.Entries().size()) << "nothing of the second package";
    // The second package starts right after the first one's bytes, so the log must name the byte
    // at which it begins.
    EXPECT_TRUE(Logged(" another package begins at byte " + std::to_string(c.first_bytes.size()) +
                           "; its parts are left out....\r\n",
                       kRed))
        << ::testing::PrintToString(FileLog());
  }
}

// --- A cluster of another file inside the deck ------------------------------------------------

// What the records a cluster of another deck brings in, and the parts the scan keeps after
// another package seemed to begin, are said as, with every part of the deck kept as written.
TEST_F(DeepDamageTest, ClusterOfAnotherDeckInsideTheDeckIsSaidAndTakesNothingOfIt) {
  ZipBuilder deck = BuildDeckPackage(3, 2);
  deck.Add("ppt/media/image1.png", Incompressible(6000, 3), Method::Stored);
  ZipBuilder other = BuildDeckPackage(4, 3);
  other.Add("ppt/media/image1.png", Incompressible(9000, 7), Method::Stored);
  const std::string bytes = deck.Finish(), others = other.Finish();
  // The cluster goes in at the header of the middle entry: the deck built here has 18 entries, so
  // index is 9 and entries 9 to 17 lie after it.
  const size_t index = deck.Entries().size() / 2;
  const uint64_t middle = deck.Entries()[index].header_offset;
  constexpr size_t kCluster = 4096;
  // The one red line of the file that ends with `tail`, its start as the log gives it.
  const auto line_ending = [&](const std::string& tail) -> std::optional<std::string> {
    for (const LogLine& line : FileLog()) {
      if (line.colour == kRed && line.text.size() > tail.size() &&
          line.text.compare(line.text.size() - tail.size(), tail.size(), tail) == 0)
        return line.text.substr(0, line.text.size() - tail.size());
    }
    return std::nullopt;
  };

  {
    SCOPED_TRACE("the last cluster of another deck: its directory records");
    // The last 4096 bytes of the other deck hold its central directory records, spliced into the
    // deck at an entry boundary.
    const auto tree = Repair(bytes.substr(0, middle) + others.substr(others.size() - kCluster) +
                             bytes.substr(middle));
    ExpectPartsKept(deck, tree);
    const std::optional<std::string> records = line_ending(
        " hold central directory records that place no part where this file holds it (another "
        "package's, or a piece of another file inside this one); they are not read....\r\n");
    ASSERT_TRUE(records) << ::testing::PrintToString(FileLog());
    unsigned long long from = 0, to = 0;
    ASSERT_EQ(std::sscanf(records->c_str(), " bytes %llu to %llu", &from, &to), 2) << *records;
    EXPECT_LE(middle, from);
    EXPECT_LT(from, to);
    // The records named must lie within the spliced cluster, from `middle` up to `middle +
    // kCluster`.
    EXPECT_LE(to, middle + kCluster) << "the records said are the cluster's";
  }
  {
    SCOPED_TRACE("the first cluster of another deck: another package seems to begin");
    const auto tree =
        Repair(bytes.substr(0, middle) + others.substr(0, kCluster) + bytes.substr(middle));
    ExpectPartsKept(deck, tree);
    EXPECT_TRUE(Logged(" another package begins at byte " + std::to_string(middle) +
                           "; its parts are left out....\r\n",
                       kRed));
    const std::optional<std::string> kept = line_ending(
        ", where another package seems to begin, are kept as the deck's: by that package's "
        "relationships they are not its own (a piece of another file inside the deck, as like as "
        "not)....\r\n");
    ASSERT_TRUE(kept) << ::testing::PrintToString(FileLog());
    unsigned long long parts = 0, after = 0;
    ASSERT_EQ(std::sscanf(kept->c_str(), " %llu parts found after byte %llu", &parts, &after), 2)
        << *kept;
    EXPECT_EQ(after, middle);
    // Every deck entry from `index` on comes after the cluster; with 18 entries and index 9 that
    // is at least 9 parts.
    EXPECT_GE(parts, deck.Entries().size() - index) << "every part of the deck after the cluster";
  }
  {
    SCOPED_TRACE("the first cluster of another deck at the very start");
    // Prepending the cluster shifts the whole deck by 4096 bytes, while its central directory
    // offsets still count from its own start.
    const auto tree = Repair(others.substr(0, kCluster) + bytes);
    ExpectPartsKept(deck, tree);
    EXPECT_TRUE(
        Logged(" bytes 0 to 4096 come before the package and hold parts of another file: "
               "the package's central directory counts from byte 4096 and places every "
               "part after it; those parts are left out....\r\n",
               kRed))
        << ::testing::PrintToString(FileLog());
  }
}

// --- One name twice -------------------------------------------------------------------------

TEST_F(DeepDamageTest, DamagedCopyOfAPartDoesNotReplaceAGoodOne) {
  ZipBuilder zip = BuildDeckPackage(1, 2);
  const std::string good = EntryOf(zip, "ppt/slides/slide1.xml").data;
  // The same name again with the same data; the copy comes later in the file and is the one that
  // gets damaged.
  zip.Add("ppt/slides/slide1.xml", good);
  std::string bytes = zip.LocalPart();
  const auto& copy = zip.Entries().back();
  Overwrite(bytes, copy.data_offset + copy.data_size / 2, std::string(16, '\x33'));
  auto tree = Repair(bytes);
  // The damaged later copy must not replace the undamaged earlier one, even though it comes later
  // in the file.
  EXPECT_EQ(tree["ppt/slides/slide1.xml"], good);
}

}  // namespace
}  // namespace zizo::testing
