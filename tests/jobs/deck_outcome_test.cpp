// The plain outcome of a repair: slides by number in presentation order, what is lost or
// damaged on which slide, the design, and counts that agree with the summary. On a completed
// folder written here with findings given as they are, on decks built in code and damaged, and
// on corpus decks damaged in code, where every slide called whole must equal the original.
#include "jobs/deck_outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "jobs/file_record.h"
#include "jobs/outcome_file.h"
#include "jobs/outcome_text.h"
#include "jobs/repair_job.h"
#include "salvage/salvage_pass.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Keeps only the text of each sentence and drops its colour, so sentence lists compare as plain
// strings.
std::vector<std::string> Texts(const std::vector<LogText>& sentences) {
  std::vector<std::string> texts;
  for (const LogText& sentence : sentences)
    texts.push_back(sentence.text);
  return texts;
}

TEST(NumberRangesTest, RunsOfThreeOrMoreAreRanges) {
  const struct {
    std::vector<int> numbers;
    const char* said;
  } cases[] = {
      {{4}, "4"},
      {{1, 2}, "1 and 2"},
      {{3, 5, 7}, "3, 5 and 7"},
      {{25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "1\u201311 and 25"},
      {{1, 2, 3, 5, 6, 8, 9, 10}, "1\u20133, 5, 6 and 8\u201310"},
      {{2, 2, 3}, "2 and 3"},
  };
  // {25, 1 … 11} shows the input is sorted before runs of three or more become an en-dash range.
  // {2, 2, 3} reads 2 and 3, because duplicates count once and two numbers never make a range.
  for (const auto& c : cases)
    EXPECT_EQ(NumberRanges(c.numbers), c.said);
}

// Appends the type to the officeDocument relationships namespace, so Rel("rId1", "slide", ...)
// gives a slide relationship.
std::string Rel(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
         "\" Target=\"" + target + "\"/>";
}

// Wraps relationship elements in a package relationships part that starts with an XML declaration.
std::string Rels(const std::string& body) {
  return "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}

// Names are stored with backslashes, the form in which findings name parts.
PartFinding Found(const std::string& name, EntryCheck check) {
  PartFinding part;
  part.name = name;
  std::replace(part.name.begin(), part.name.end(), '/', '\\');
  part.check = check;
  return part;
}

// Creates the parent folders first, since the fixture writes into nested folders that do not exist
// yet.
void Put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  WriteFile(path, bytes);
}

// A completed folder whose presentation lists its slides as slide3, slide1, slide2, slide4:
// numbers come from the list, never from the part names.
class DeckOutcomeTest : public ::testing::Test {
 protected:
  // The list names rId3, rId1, rId2, rId4 and then rId1 again. So slide 1 is slide3.xml, slide 2
  // is slide1.xml, slide 3 is slide2.xml and slide 4 is slide4.xml, and the fifth entry repeats
  // slide1.xml.
  void SetUp() override {
    const fs::path f = dir_.path();
    Put(f / "_rels/.rels", Rels(Rel("rId1", "officeDocument", "ppt/presentation.xml")));
    Put(f / "ppt/presentation.xml",
        "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/"
        "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId3\"/><p:sldId "
        "id=\"257\" r:id=\"rId1\"/><p:sldId id=\"258\" r:id=\"rId2\"/><p:sldId id=\"259\" "
        "r:id=\"rId4\"/><p:sldId id=\"260\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>");
    Put(f / "ppt/_rels/presentation.xml.rels",
        Rels(Rel("rId1", "slide", "slides/slide1.xml") + Rel("rId2", "slide", "slides/slide2.xml") +
             Rel("rId3", "slide", "slides/slide3.xml") +
             Rel("rId4", "slide", "slides/slide4.xml")));
    // Every slide part has the same content, so only the list order tells them apart.
    for (int n = 1; n <= 4; ++n)
      Put(f / ("ppt/slides/slide" + std::to_string(n) + ".xml"), "<p:sld/>");
    // Slide 2 of the deck (slide1.xml) shows a picture and a movie; slide 1 (slide3.xml) a chart.
    Put(f / "ppt/slides/_rels/slide1.xml.rels",
        Rels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
             Rel("rId2", "image", "../media/image1.png") +
             Rel("rId3", "video", "../media/media1.mp4")));
    Put(f / "ppt/slides/_rels/slide3.xml.rels",
        Rels(Rel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml")));
  }

  TempDir dir_;
};

TEST_F(DeckOutcomeTest, SlidesInPresentationOrderWithWhatTheyLost) {
  FileFindings findings;
  findings.mode = SalvageMode::Deep;
  // Findings are given as they are. slide2.xml in part makes slide 3 in part. slide4.xml has no
  // finding but does have an EmptySlide edit, so slide 4 is expected to be empty.
  findings.salvage.parts = {Found("ppt/slides/slide1.xml", EntryCheck::Good),
                            Found("ppt/slides/slide2.xml", EntryCheck::Partial),
                            Found("ppt/slides/slide3.xml", EntryCheck::Good),
                            Found("ppt/media/image1.png", EntryCheck::CrcMismatch),
                            Found("ppt/media/media1.mp4", EntryCheck::Good),
                            Found("ppt/charts/chart1.xml", EntryCheck::Lost),
                            Found("ppt/media/image9.jpeg", EntryCheck::Lost),
                            Found("ppt/slideLayouts/slideLayout1.xml", EntryCheck::Good)};
  // The chart reaches slide 1 only through the dropped relationship of slide3.xml, whose
  // relationships on disk hold just a layout. The dropped notes part of slide2.xml becomes the
  // notes of slide 3.
  findings.completion.edits = {
      {EditKind::EmptySlide, "ppt/slides/slide4.xml"},
      {EditKind::WrittenAnew, "ppt/slideMasters/slideMaster1.xml"},
      {EditKind::RelationshipDropped, "ppt/slides/_rels/slide3.xml.rels", "rId2",
       "ppt/charts/chart1.xml"},
      {EditKind::RelationshipDropped, "ppt/slides/_rels/slide2.xml.rels", "rId2",
       "ppt/notesSlides/notesSlide2.xml"},
  };

  // The folder supplies the slide list and the relationships; the findings supply each part's
  // state.
  const DeckOutcome deck = DeckOutcomeOf(findings, dir_.path().string());
  ASSERT_EQ(deck.slides.size(), 4u) << "a slide listed twice is one slide";
  EXPECT_EQ(deck.slides[0].part, "ppt/slides/slide3.xml");
  EXPECT_EQ(deck.slides[1].part, "ppt/slides/slide1.xml");
  EXPECT_EQ(deck.slides[2].state, SlideState::InPart);
  EXPECT_EQ(deck.slides[3].state, SlideState::Empty);
  EXPECT_EQ(
      deck.slides[0].items,
      (std::vector<ItemOutcome>{{ShownKind::Chart, "ppt/charts/chart1.xml", ItemState::Lost}}));
  EXPECT_EQ(
      deck.slides[1].items,
      (std::vector<ItemOutcome>{{ShownKind::Picture, "ppt/media/image1.png", ItemState::Damaged}}))
      << "the whole movie is not named";
  // With the slide master written anew, the design is expected to be Replaced.
  EXPECT_EQ(deck.design, DesignState::Replaced);

  // The order is the count, then empty, in-part and whole slides, then each slide's items, then
  // the design, then what belongs to no slide. image9.jpeg appears in no slide's relationships.
  EXPECT_EQ(Texts(OutcomeSentences(deck)),
            (std::vector<std::string>{
                "Of 4 slides, 2 came back whole, 1 in part and 1 is empty.",
                "Slide 4 is empty: the content was lost, and an empty slide keeps its place.",
                "Slide 3 was recovered in part: what followed the damage is lost.",
                "Slides 1 and 2 came back whole.",
                "The chart on slide 1 is lost; a placeholder shows in its place.",
                "The picture on slide 2 is damaged.",
                "The notes of slide 3 are lost.",
                "The design (slide master, layouts and theme) was lost and replaced by a plain "
                "one: backgrounds, colours and fonts of the design are gone.",
                "A picture of the design or of no slide is lost.",
            }));
}

TEST_F(DeckOutcomeTest, WholeDeckSaysSoInGreen) {
  FileFindings findings;
  findings.mode = SalvageMode::Deep;
  for (int n = 1; n <= 4; ++n)
    findings.salvage.parts.push_back(
        Found("ppt/slides/slide" + std::to_string(n) + ".xml", EntryCheck::Good));
  // All four slides are Good and nothing is lost, so there are just two sentences.
  const std::vector<LogText> said = OutcomeSentences(DeckOutcomeOf(findings, dir_.path().string()));
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0].text, "All 4 slides came back whole.");
  EXPECT_EQ(said[1].text, "Nothing of the deck was lost.");
  EXPECT_EQ(said[1].colour, kGreen);
}

// A slide kept with no CRC-32 to check it by is never called whole: nothing proves it.
TEST_F(DeckOutcomeTest, SlideWithoutACrcIsNotCalledWhole) {
  FileFindings findings;
  findings.mode = SalvageMode::Deep;
  for (int n = 1; n <= 4; ++n)
    findings.salvage.parts.push_back(Found("ppt/slides/slide" + std::to_string(n) + ".xml",
                                           n == 2 ? EntryCheck::NotChecked : EntryCheck::Good));
  const DeckOutcome deck = DeckOutcomeOf(findings, dir_.path().string());
  ASSERT_EQ(deck.slides.size(), 4u);
  // slide2.xml is slide 3 by the list, so index 2 is the unchecked one.
  EXPECT_EQ(deck.slides[2].state, SlideState::Unchecked);
  // An unchecked slide counts as a loss, although no part was found missing.
  EXPECT_TRUE(deck.HasLosses());
  EXPECT_EQ(Texts(OutcomeSentences(deck)),
            (std::vector<std::string>{
                "Of 4 slides, 3 came back whole and 1 could not be checked.",
                "Slide 3 has no CRC-32 to be checked by: kept as found, nothing proves it whole.",
                "Slides 1, 2 and 4 came back whole."}));
}

// A deck built in code, damaged, repaired through the job.
class DamagedDeckOutcomeTest : public ::testing::Test {
 protected:
  // Each call writes a new name, deck0.zizo, deck1.zizo and so on, and resets the view so outcomes
  // from earlier runs do not mix in.
  FileRecord Repair(const std::string& bytes) {
    const fs::path input = dir_.path() / ("deck" + std::to_string(runs_++) + ".zizo");
    WriteFile(input, bytes);
    view_ = RecordingView();
    view_.AddFiles({input});
    RunFlag run{0};
    // The work folder sits under the test folder; the outcome file is looked for beside it later.
    JobParams params{&run, &view_, (dir_.path() / "work").string(), {}, {}, {}};
    params.mode = SalvageMode::Deep;
    FileRecord kept;
    // The record is copied as the job reports it; the copy's findings pointer is cleared, so the
    // returned record holds none.
    params.on_record = [&](const FileRecord& record) {
      kept = record;
      kept.findings = nullptr;
    };
    OnRepairFiles(params, [&] { RepairWorker(params); });
    // path_ is the key under which the view holds this file's outcome sentences.
    path_ = input.string();
    return kept;
  }

  TempDir dir_;
  RecordingView view_;
  std::string path_;
  int runs_ = 0;
};

TEST_F(DamagedDeckOutcomeTest, LostAndDamagedSlidesAreNamedByNumberAndCounted) {
  ZipBuilder zip = BuildDeckPackage(6, 30);
  std::string bytes = zip.LocalPart();
  // The slides lie in reverse order: zeroing from slide 4's relationships to slide 2's data
  // takes slides 2 to 4; slide 6 is damaged in the middle of its data.
  auto entry = [&](const std::string& name) {
    for (const auto& e : zip.Entries()) {
      if (e.name == name)
        return e;
    }
    throw std::invalid_argument(name);
  };
  const auto from = entry("ppt/slides/_rels/slide4.xml.rels");
  const auto to = entry("ppt/slides/slide2.xml");
  // The range runs from the first byte of slide4's relationship header to the last byte of
  // slide2's data, so every header inside it goes too.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from.header_offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(to.data_offset + to.data_size), '\0');
  const auto six = entry("ppt/slides/slide6.xml");
  // Overwrites 16 bytes in the middle of slide6's stored data and leaves its start readable.
  bytes.replace(six.data_offset + six.data_size / 2, 16, std::string(16, 'Z'));

  const FileRecord record = Repair(bytes);
  ASSERT_EQ(record.deck.slides.size(), 6u);
  // Count tallies the slides in one state.
  EXPECT_EQ(record.deck.Count(SlideState::Empty), 3);
  EXPECT_EQ(record.deck.Count(SlideState::InPart), 1);
  const std::vector<std::string> said = Texts(view_.outcomes[path_]);
  ASSERT_GE(said.size(), 4u) << ::testing::PrintToString(said);
  // Slides 1 and 5 are whole, 6 is in part and 2 to 4 are empty: 2 + 1 + 3 = 6.
  EXPECT_EQ(said[0], "Of 6 slides, 2 came back whole, 1 in part and 3 are empty.");
  EXPECT_EQ(said[1],
            "Slides 2\u20134 are empty: the content was lost, and an empty slide keeps its place.");
  EXPECT_EQ(said[2], "Slide 6 was recovered in part: what followed the damage is lost.");
  EXPECT_EQ(said[3], "Slides 1 and 5 came back whole.");
  // The summary counts the three slides among what was lost.
  EXPECT_GE(record.summary.lost + record.summary.notFound, 3) << DeepSummaryText(record.summary);
  // The summary's empty count must match the three empty slides.
  EXPECT_EQ(record.summary.empty, 3);

  // The outcome is kept beside the work folder for the save.
  const std::string kept = ReadFile(fs::path(OutcomeFilePath(record.workFolder)));
  // Since slides were lost, the outcome file exists and holds the outcome sentences.
  EXPECT_NE(kept.find(said[1]), std::string::npos) << kept;
  // Part-level lines name parts by their path, as slide6 is named here.
  EXPECT_NE(kept.find("ppt/slides/slide6.xml"), std::string::npos) << "with the part-level lines";
}

TEST_F(DamagedDeckOutcomeTest, WholeDeckKeepsNoOutcomeFile) {
  // Finish() adds the central directory, so the deck is whole.
  const FileRecord record = Repair(BuildDeckPackage(3, 2).Finish());
  EXPECT_EQ(
      Texts(view_.outcomes[path_]),
      (std::vector<std::string>{"All 3 slides came back whole.", "Nothing of the deck was lost."}));
  // With nothing lost, no outcome file is written.
  EXPECT_FALSE(fs::exists(OutcomeFilePath(record.workFolder)));
}

// Over corpus decks cut short and damaged in the middle: a slide called whole equals the
// original's bytes, a slide's number is its place in the saved list, and the summary counts every
// empty slide among the parts lost.
TEST(CorpusDeckOutcomeTest, SlidesCalledWholeEqualTheOriginal) {
  std::vector<fs::path> decks;
  // Taking every third deck of each corpus, files 0, 3, 6 and so on, keeps the run short.
  for (const char* folder : {ZIZO_CORPUS_DIR, ZIZO_OFFICE_CORPUS_DIR}) {
    const std::vector<fs::path> files = CorpusFiles(folder);
    if (files.empty())
      std::cout << "[ skipped  ] no corpus at " << folder << "\n";
    for (size_t i = 0; i < files.size(); i += 3)
      decks.push_back(files[i]);
  }
  if (decks.empty())
    GTEST_SKIP() << "neither corpus is there: outcome property skipped";
  TempDir dir;
  int slides_checked = 0, files_checked = 0;
  for (const fs::path& deck : decks) {
    const std::string original = ReadFile(deck);
    // The original's parts, keyed by name, are what whole slides are compared with.
    const std::map<std::string, ZipPart> parts = ReadZipParts(original);
    for (int damage = 0; damage < 2; ++damage) {
      std::string bytes = original;
      if (damage == 0) {
        // Cut to two thirds: a 9000-byte deck keeps its first 6000 bytes and loses everything
        // after them.
        bytes.resize(bytes.size() * 2 / 3);
      } else {
        // Flips 64 bytes from a third of the way in with 0x5A; the size check keeps a deck shorter
        // than 64 bytes in range.
        for (size_t at = bytes.size() / 3; at < bytes.size() / 3 + 64 && at < bytes.size(); ++at)
          bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
      }
      // The damage number in the name keeps the two inputs made from one deck apart.
      const fs::path input = dir.path() / (deck.stem().string() + std::to_string(damage) + ".zizo");
      WriteFile(input, bytes);
      RecordingView view;
      view.AddFiles({input});
      RunFlag run{0};
      JobParams params{&run, &view, (dir.path() / "work").string(), {}, {}, {}};
      params.mode = SalvageMode::Deep;
      std::vector<FileRecord> records;
      // Every record the job reports is collected; only the first is checked.
      params.on_record = [&](const FileRecord& record) { records.push_back(record); };
      OnRepairFiles(params, [&] { RepairWorker(params); });
      // A deck whose repair reports no record, or no slides, is passed over and not counted.
      if (records.empty() || records[0].deck.slides.empty())
        continue;
      const FileRecord& record = records[0];
      SCOPED_TRACE(input.filename().string());
      ++files_checked;
      for (const SlideOutcome& slide : record.deck.slides) {
        if (slide.state != SlideState::Whole)
          continue;
        // Read from the work folder under the slide's part name, which uses slashes like the
        // original's map keys.
        const std::string saved = ReadFile(fs::path(record.workFolder) / slide.part);
        auto it = parts.find(slide.part);
        if (it == parts.end())
          continue;  // a part the salvage named anew
        ++slides_checked;
        // A whole slide must equal the original, unless the details say the salvage edited it.
        EXPECT_TRUE(saved == it->second.data ||
                    std::any_of(record.details.begin(), record.details.end(),
                                [&](const LogText& line) {
                                  return line.text.find(" " + slide.part + " is edited") !=
                                         std::string::npos;
                                }))
            << "slide " << slide.number << " (" << slide.part << ") is called whole but differs";
      }
      // The summary's empty count equals the number of empty slides, and every empty slide is
      // counted among the lost or not-found parts.
      EXPECT_EQ(record.summary.empty, record.deck.Count(SlideState::Empty));
      EXPECT_GE(record.summary.lost + record.summary.notFound, record.summary.empty);
    }
  }
  // The totals include only decks that reached the checks and slides that existed in the original.
  std::cout << "[ outcome  ] " << files_checked << " damaged decks, " << slides_checked
            << " slides called whole compared with the original\n";
}

}  // namespace
}  // namespace zizo::testing
