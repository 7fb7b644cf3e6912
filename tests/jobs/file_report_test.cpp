// What the repair job makes of a file's findings, against a fake strategy that returns them as
// given: the verdict line and its colour, the row's image and data, and the outcome the
// command-line tool's exit status is made of. Then the real strategies on the findings that
// were once left unsaid: a name no file system holds, content types the machine could not
// write, and the file in hand after a Stop.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "jobs/findings_text.h"
#include "jobs/log_text.h"
#include "jobs/repair_job.h"
#include "jobs/salvage_strategy.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Lists one entry per part of the findings it was given and returns them as they are.
class FakeStrategy final : public SalvageStrategy {
 public:
  // The fake's constructor takes the findings that Finish hands back unchanged. `scan_whole` is
  // what Scan returns: the "stopped" case passes false and expects the file not repaired.
  explicit FakeStrategy(FileFindings findings, bool scan_whole = true)
      : findings_(std::move(findings)), scan_whole_(scan_whole) {}

  // Appends one entry per part, carrying the part's name and check, so the view's entry list
  // matches the findings. It never reads the source, so any input bytes will do. It then leaves a
  // work folder holding a single small part before giving its answer.
  bool Scan(ViewOps& view, ScanSource&, const std::string& workFolder, const RunFlag&) override {
    for (const PartFinding& part : findings_.salvage.parts) {
      SalvagedEntry entry;
      entry.entryName = part.name;
      entry.check = part.check;
      view.Entries().Append(part.name, entry);
    }
    // The folder is made before the part is written into it. A missing work folder would otherwise
    // make the write fail before the job ever reaches Finish.
    fs::create_directories(workFolder);
    WriteFile(fs::path(workFolder) / "kept.xml", "<kept/>");
    return scan_whole_;
  }
  // Ignores every argument and returns the findings as given. Each verdict, colour, image and
  // outcome the tests check therefore comes from the job's report code alone.
  FileFindings Finish(ViewOps&, const std::string&, const ExclusiveFile&,
                      const std::filesystem::path&, const RunFlag&) override {
    return findings_;
  }
  // Answers true for every call, whatever the findings.
  bool ListsAfterExtraction() const override { return true; }

 private:
  FileFindings findings_;
  bool scan_whole_;
};

// Builds a finding. `at` is the byte offset the log quotes, as in "breaks at byte 1234". Names are
// given with backslashes, and the expected lines in deep mode show them with forward slashes.
PartFinding Part(const std::string& name, EntryCheck check, Damage damage = Damage::None,
                 uint64_t at = 0) {
  PartFinding part;
  part.name = name;
  part.check = check;
  part.damage = damage;
  part.at = at;
  return part;
}

// One row of the verdict table. `name` feeds SCOPED_TRACE so a failure names its case. The `said`
// lines are looked for in order but need not be adjacent. `image`, `data` and `outcome` are
// checked against the row and the reported outcome.
struct VerdictCase {
  const char* name;
  FileFindings findings;
  bool scan_whole;
  std::vector<LogLine> said;  // after the path, in this order, among the file's lines
  int image;
  int32_t data;
  RepairOutcome outcome;
};

// Makes deep-mode findings. `holdsPresentation` is worked out from the salvage by
// HoldsPresentation, not set by hand, so parts and failures must be assigned before that call.
// Cases that change only copies, leading runs or text mode after this call leave it as computed.
FileFindings Deep(std::vector<PartFinding> parts, std::vector<PartFailure> failures = {},
                  std::vector<CompletionEdit> edits = {}) {
  FileFindings findings;
  findings.mode = SalvageMode::Deep;
  findings.salvage.parts = std::move(parts);
  findings.salvage.failures = std::move(failures);
  findings.holdsPresentation = HoldsPresentation(findings.salvage);
  findings.completion.edits = std::move(edits);
  return findings;
}

// A good slide and a good master. Either one lets a deck be repaired: "a slide left empty" has
// only the master and is repaired. "nothing of the presentation left", with neither one whole, is
// not.
const PartFinding kSlide = Part("ppt\\slides\\slide1.xml", EntryCheck::Good);
const PartFinding kMaster = Part("ppt\\slideMasters\\slideMaster1.xml", EntryCheck::Good);

// The verdict table. The outcome and the row image can tell different things. A part the machine
// could not write gives RepairOutcome::Failed, yet the image still shows a repair with losses. A
// text-mode transfer that could not be undone is a red line, yet the outcome stays Whole.
std::vector<VerdictCase> VerdictCases() {
  // Lost at 1234 and cut short at 5000, beside one good slide. The summary reads "3 parts found, 2
  // recovered (1 in part), 1 lost": the partial part counts as recovered and is also said as kept
  // damaged.
  PartFinding broken = Part("ppt\\media\\image1.png", EntryCheck::Lost, Damage::StreamBroken, 1234);
  PartFinding partial =
      Part("ppt\\slides\\slide2.xml", EntryCheck::Partial, Damage::CutShort, 5000);
  // Damage::NotWritten with `error` EFBIG is printed through its system message, "File too large".
  // The same name and errno also go into the failure list passed to Deep.
  PartFinding unwritten = Part("ppt\\media\\image2.png", EntryCheck::Lost, Damage::NotWritten);
  unwritten.error = EFBIG;
  return {
      {"whole",
       Deep({kSlide, kMaster}),
       true,
       {{" deep salvage: 2 parts found, 2 recovered, 0 CRC-32 mismatches, 0 lost, 0 synthesised, "
         "0 edited, 0 relationships dropped....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"parts lost to the damage",
       Deep({kSlide, broken, partial}),
       true,
       {{" part ppt/media/image1.png is lost: its deflate data breaks at byte 1234....\r\n", kRed},
        {" part ppt/slides/slide2.xml is damaged and was recovered in part (the file ends "
         "inside its data, at byte 5000)....\r\n",
         kRed},
        {" deep salvage: 3 parts found, 2 recovered (1 in part), 0 CRC-32 mismatches, 1 lost, "
         "0 synthesised, 0 edited, 0 relationships dropped....\r\n",
         kBlack},
        {" lost to the damage: 1 of 3 parts found, 1 kept damaged....\r\n", kRed},
        {"  Repaired....\r\n", kGreen}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::WithLosses},
      {"a slide left empty",
       Deep({kMaster}, {}, {{EditKind::EmptySlide, "ppt/slides/slide2.xml"}}),
       true,
       {{" slide ppt/slides/slide2.xml was lost and keeps its place as an empty slide....\r\n",
         kRed},
        {" lost to the damage: 1 slide left empty....\r\n", kRed}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::WithLosses},
      {"nothing of the presentation left",
       Deep({Part("docProps\\app.xml", EntryCheck::Good),
             Part("ppt\\slides\\slide1.xml", EntryCheck::Lost, Damage::NoEnd)}),
       true,
       {{" holds no slide or slide master that survived and is not repaired....\r\n", kRed}},
       kImageNotRepaired,
       kRowNotRepaired,
       RepairOutcome::Failed},
      {"a part lost to the machine",
       Deep({kSlide, unwritten}, {{"ppt\\media\\image2.png", EFBIG}}),
       true,
       {{" part ppt/media/image2.png could not be written: File too large....\r\n", kRed},
        {" repaired with missing parts....\r\n", kRed}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::Failed},
      {"a part completion could not write",
       [] {
         // A failure in completion rather than in salvage. ENOSPC reads "No space left on device",
         // and the file ends "repaired with missing parts" with a Failed outcome.
         FileFindings f = Deep({kSlide});
         f.completion.failures = {{"ppt/presentation.xml", ENOSPC}};
         return f;
       }(),
       true,
       {{" part ppt/presentation.xml could not be written: No space left on device....\r\n", kRed},
        {" repaired with missing parts....\r\n", kRed}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::Failed},
      {"a size that lies, proven wrong by the CRC-32",
       [] {
         // Header and data disagree on the size, 100 against 5000. The CRC-32 matches, so the line
         // is black and the part counts as whole.
         PartFinding slide = kSlide;
         slide.conflict = {Field::UncompressedSize, Witness::Header, 100, Witness::Data, 5000};
         return Deep({slide, kMaster});
       }(),
       true,
       {{" part ppt/slides/slide1.xml is whole by its CRC-32, though its header says 100 bytes, "
         "its data gives 5000 bytes....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"parts read by the central directory",
       [] {
         // `byDirectory` alone turns a whole part's line into the central-directory wording. On a
         // lost part the same wording is added in parentheses after the damage.
         PartFinding slide = kSlide;
         slide.byDirectory = true;
         PartFinding lost =
             Part("ppt\\slides\\slide3.xml", EntryCheck::Lost, Damage::StreamBroken, 99);
         lost.byDirectory = true;
         return Deep({slide, kMaster, lost});
       }(),
       true,
       {{" part ppt/slides/slide1.xml was read where the central directory places it, as its "
         "local header is damaged; its CRC-32 proves it whole....\r\n",
         kBlack},
        {" part ppt/slides/slide3.xml is lost: its deflate data breaks at byte 99 (it was read "
         "where the central directory places it, as its local header is damaged)....\r\n",
         kRed}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::WithLosses},
      {"shapes and text read past the damage",
       [] {
         // Counts past the damage are put into words with plurals. Here 3 shapes and 1 run become
         // "3 whole shapes and 1 text run", and `readPastAt` gives "from byte 1500".
         PartFinding slide =
             Part("ppt\\slides\\slide2.xml", EntryCheck::Partial, Damage::StreamBroken, 900);
         slide.shapesReadPast = 3;
         slide.runsReadPast = 1;
         slide.readPastAt = 1500;
         return Deep({kSlide, slide, kMaster});
       }(),
       true,
       {{" part ppt/slides/slide2.xml is damaged and was recovered in part (its deflate data "
         "breaks at byte 900); past the damage, 3 whole shapes and 1 text run in a new text box "
         "were read again from byte 1500....\r\n",
         kRed}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::WithLosses},
      {"words of runs the damage cut read past it",
       [] {
         // The singular form, "1 whole shape". A non-zero `cutRunsReadPast` adds "the whole words
         // of 4 text runs the damage cut" after the runs.
         PartFinding slide =
             Part("ppt\\slides\\slide2.xml", EntryCheck::Partial, Damage::StreamBroken, 900);
         slide.shapesReadPast = 1;
         slide.runsReadPast = 2;
         slide.cutRunsReadPast = 4;
         slide.readPastAt = 1500;
         return Deep({kSlide, slide, kMaster});
       }(),
       true,
       {{" part ppt/slides/slide2.xml is damaged and was recovered in part (its deflate data "
         "breaks at byte 900); past the damage, 1 whole shape, 2 text runs and the whole words "
         "of 4 text runs the damage cut in a new text box were read again from byte 1500....\r\n",
         kRed}},
       kImageRepairedWithLosses,
       kRowRepaired,
       RepairOutcome::WithLosses},
      {"two damaged bits set right",
       [] {
         // `correctedBits` of 2 is spelled "two" in the line. A corrected part still counts as
         // whole.
         PartFinding slide = Part("ppt\\slides\\slide1.xml", EntryCheck::Corrected);
         slide.correctedBits = 2;
         return Deep({slide, kMaster});
       }(),
       true,
       {{" part ppt/slides/slide1.xml had two damaged bits, which its CRC-32 found and set "
         "right....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"a run of another file's bytes taken out of a picture",
       [] {
         // With EntryCheck::Corrected, `takenOut` and `at` say that bytes of another file were cut
         // from inside the data.
         PartFinding picture = Part("ppt\\media\\image1.png", EntryCheck::Corrected);
         picture.takenOut = 4096;
         picture.at = 16384;
         return Deep({kSlide, kMaster, picture});
       }(),
       true,
       {{" part ppt/media/image1.png held 4096 bytes of another file inside its data, from byte "
         "16384, which its CRC-32 found and took out....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"a header split by a run of another file's bytes, put back together",
       [] {
         // The same two fields with EntryCheck::Good give the other wording: the local header was
         // split, and the CRC-32 proves the part whole.
         PartFinding layout = Part("ppt\\slideLayouts\\slideLayout2.xml", EntryCheck::Good);
         layout.takenOut = 4096;
         layout.at = 126976;
         return Deep({kSlide, kMaster, layout});
       }(),
       true,
       {{" part ppt/slideLayouts/slideLayout2.xml had its local header split by 4096 bytes of "
         "another file, from byte 126976, which were taken out; its CRC-32 proves it whole....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"a first copy inside a picture's data left out for a later one",
       [] {
         // A copy left out for a later one, found inside a stored part's overrunning data. It is
         // said in black and does not lower the verdict.
         FileFindings f = Deep({kSlide, kMaster});
         LeftOutCopy copy;
         copy.name = "docProps\\app.xml";
         copy.header = 20480;
         copy.gaveWay = GaveWay::InsideOverrun;
         f.salvage.copies.push_back(copy);
         return f;
       }(),
       true,
       {{" part docProps/app.xml found at byte 20480 lies inside the data of a stored part "
         "before it, which runs on past it, and is another file's; the copy found later is kept "
         "and this one is left out....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"a first copy before another package's end record left out for a later one",
       [] {
         // With GaveWay::BeforeOtherEnd the line also quotes `otherEnd`, the byte of the other
         // package's end record.
         FileFindings f = Deep({kSlide, kMaster});
         LeftOutCopy copy;
         copy.name = "docProps\\core.xml";
         copy.header = 730;
         copy.gaveWay = GaveWay::BeforeOtherEnd;
         copy.otherEnd = 4074;
         f.salvage.copies.push_back(copy);
         return f;
       }(),
       true,
       {{" part docProps/core.xml found at byte 730 lies before the end record at byte 4074 of "
         "another package, which the deck goes on after, and is that package's; the copy found "
         "later is kept and this one is left out....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"sectors of another file before the package",
       [] {
         // The second member of LeadingRun picks the wording. True says the central directory
         // counts from the run's end. False says a package begins there on a sector's start. Both
         // are red, yet the file is repaired whole.
         FileFindings f = Deep({kSlide, kMaster});
         f.salvage.leadingRun = LeadingRun{4096, true};
         return f;
       }(),
       true,
       {{" bytes 0 to 4096 come before the package and hold parts of another file: the "
         "package's central directory counts from byte 4096 and places every part after it; "
         "those parts are left out....\r\n",
         kRed},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"sectors of another file before a package that lost its directory",
       [] {
         FileFindings f = Deep({kSlide, kMaster});
         f.salvage.leadingRun = LeadingRun{4096, false};
         return f;
       }(),
       true,
       {{" bytes 0 to 4096 hold parts of another file: a package begins at byte 4096, on a "
         "sector's start where the part before it is cut off; those parts are left out....\r\n",
         kRed},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"CR bytes a transfer took, put back",
       [] {
         // `restoredCrs` gives the count of CR bytes put back. The part is corrected, so the file
         // stays whole.
         PartFinding slide = Part("ppt\\slides\\slide1.xml", EntryCheck::Corrected);
         slide.restoredCrs = 2;
         return Deep({slide, kMaster});
       }(),
       true,
       {{" part ppt/slides/slide1.xml lost 2 CR bytes to a text-mode transfer, which its "
         "CRC-32 found and put back....\r\n",
         kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"a text-mode transfer undone",
       [] {
         // A text-mode transfer that was undone is said once for the file, in black.
         FileFindings f = Deep({kSlide, kMaster});
         f.salvage.textMode = TextMode::Undone;
         return f;
       }(),
       true,
       {{" was damaged by a text-mode transfer, which was undone....\r\n", kBlack},
        {"  Repaired....\r\n", kGreen}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"a text-mode transfer the machine could not undo",
       [] {
         // TextMode::NotUndone quotes `textModeError` through its message. The line is red, but
         // image, row and outcome stay those of a whole repair.
         FileFindings f = Deep({kSlide, kMaster});
         f.salvage.textMode = TextMode::NotUndone;
         f.salvage.textModeError = ENOSPC;
         return f;
       }(),
       true,
       {{" was damaged by a text-mode transfer, which could not be undone: No space left on "
         "device....\r\n",
         kRed}},
       kImageRepaired,
       kRowRepaired,
       RepairOutcome::Whole},
      {"stopped",
       Deep({kSlide}),
       false,
       {{" not Repaired....\r\n", kRed}},
       kImageNotRepaired,
       kRowNotRepaired,
       RepairOutcome::Failed},
  };
}

// One file repaired with a fake strategy that returns `findings`.
class FakeRepair {
 public:
  // Runs the whole job inside the constructor. Tests read the row and the log as soon as it
  // returns, so the repair is done by then. The file starts with a local header's signature so
  // that it is scanned, not taken for text. Each `on_repaired` call adds one outcome, and the
  // tests expect exactly one per file.
  FakeRepair(const FileFindings& findings, bool scan_whole = true) {
    // A local header's signature first: the file is no text, so it is scanned.
    WriteFile(input_, "PK\x03\x04 any bytes: the fake strategy does not read them");
    view_.AddFiles({input_});
    JobParams params{&run_, &view_, {}, {}};
    params.strategy = std::make_shared<FakeStrategy>(findings, scan_whole);
    params.on_repaired = [this](const std::string&, RepairOutcome outcome) {
      outcomes_.push_back(outcome);
    };
    // The lambda captures `params` by reference. It must not outlive this constructor's frame, and
    // the checks rely on the worker having finished here.
    OnRepairFiles(params, [&] { RepairWorker(params); });
  }

  // The file's log lines, after its path.
  std::vector<LogLine> Said() const {
    // Keeps only lines that start with the input path and strips that path. Expected texts
    // therefore begin with the space after it, and lines naming no file are left out.
    std::vector<LogLine> said;
    for (const LogLine& line : view_.log) {
      if (line.text.rfind(input_, 0) == 0)
        said.push_back({line.text.substr(input_.size()), line.colour});
    }
    return said;
  }
  const RecordedRow& Row() const { return view_.rows[0]; }
  const std::vector<RepairOutcome>& Outcomes() const { return outcomes_; }
  // Looks for the work folder under the scoped temporary directory. The verdict test expects it
  // there only for rows marked repaired.
  bool KeepsWorkFolder() const { return fs::exists(tmp_.path() / "ptmTmp/deck.zizo0"); }

 private:
  TempDir tmp_;
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  std::string input_ = inputs_ / "deck.zizo";
  RecordingView view_;
  RunFlag run_{0};
  std::vector<RepairOutcome> outcomes_;
};

// Each case runs a fresh FakeRepair. The search for each expected line starts where the previous
// one was found, which enforces order but allows other lines between. An ASSERT failing inside the
// loop ends the whole test, so later cases go unchecked.
TEST(FileReportTest, EachVerdictIsSaidMarkedAndCounted) {
  for (const VerdictCase& c : VerdictCases()) {
    SCOPED_TRACE(c.name);
    const FakeRepair repair(c.findings, c.scan_whole);
    const std::vector<LogLine> said = repair.Said();
    auto next = said.begin();
    for (const LogLine& line : c.said) {
      next = std::find(next, said.end(), line);
      ASSERT_NE(next, said.end()) << line.text << ::testing::PrintToString(said);
    }
    EXPECT_EQ(repair.Row().image, c.image);
    EXPECT_EQ(repair.Row().data, c.data);
    // Exactly one outcome per file, no more and no less.
    EXPECT_EQ(repair.Outcomes(), std::vector<RepairOutcome>{c.outcome});
    EXPECT_EQ(repair.KeepsWorkFolder(), c.data == kRowRepaired)
        << "a file that is not repaired keeps no work folder";
  }
}

// Every completion edit has a line of its own.
TEST(FileReportTest, EveryCompletionEditIsSaid) {
  // One edit of each kind. The fields after the part are the relationship id, the target, the old
  // target and a reason, judged by the expected lines. A Replaced edit with a reason says "is
  // written anew: …", and one without says "could not be read". The summary counts 3 synthesised,
  // 4 edited and "1 relationship dropped", singular.
  const FakeRepair repair(Deep(
      {kSlide, kMaster}, {},
      {{EditKind::WrittenAnew, "docProps/app.xml"},
       {EditKind::Replaced, "ppt/_rels/presentation.xml.rels"},
       {EditKind::Replaced, "ppt/slides/_rels/slide3.xml.rels", "", "", "", "it names one part"},
       {EditKind::Edited, "ppt/presentation.xml", "", "", "", "its lists are made anew"},
       {EditKind::SlideAdopted, "ppt/slides/slide4.xml"},
       {EditKind::RelationshipAdded, "ppt/slides/_rels/slide1.xml.rels", "rId3",
        "ppt/slideLayouts/slideLayout1.xml"},
       {EditKind::RelationshipRepointed, "ppt/slides/_rels/slide1.xml.rels", "rId1",
        "ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout9.xml"},
       {EditKind::RelationshipDropped, "ppt/_rels/presentation.xml.rels", "rId7",
        "ppt/slides/slide7.xml"},
       {EditKind::ContentTypeAdded, "[Content_Types].xml", "", "*.png"}}));
  const std::vector<LogLine> said = repair.Said();
  for (const char* line :
       {" part docProps/app.xml was missing and is written anew....\r\n",
        " part ppt/_rels/presentation.xml.rels could not be read and is written anew....\r\n",
        " part ppt/slides/_rels/slide3.xml.rels is written anew: it names one part....\r\n",
        " part ppt/presentation.xml is edited: its lists are made anew....\r\n",
        " slide ppt/slides/slide4.xml was missing from the slide list and is put back into "
        "it....\r\n",
        " relationship rId3 of ppt/slides/_rels/slide1.xml.rels to "
        "ppt/slideLayouts/slideLayout1.xml is added....\r\n",
        " relationship rId1 of ppt/slides/_rels/slide1.xml.rels now points at "
        "ppt/slideLayouts/slideLayout1.xml in place of the lost "
        "ppt/slideLayouts/slideLayout9.xml....\r\n",
        " relationship rId7 of ppt/_rels/presentation.xml.rels to lost part "
        "ppt/slides/slide7.xml is dropped....\r\n",
        " [Content_Types].xml now gives the content type of *.png....\r\n",
        " deep salvage: 2 parts found, 2 recovered, 0 CRC-32 mismatches, 0 lost, 3 synthesised, "
        "4 edited, 1 relationship dropped....\r\n"}) {
    // LogLine equality covers the colour too, so every edit line here must be black.
    EXPECT_NE(std::find(said.begin(), said.end(), LogLine{line, kBlack}), said.end())
        << line << ::testing::PrintToString(said);
  }
}

// A part edited over and over (content types for every part of a large package) is said in one
// line and counted once; the lines of other edits keep their place.
TEST(FileReportTest, ManyContentTypesOfOnePartAreSaidOnceAndCountedOnce) {
  // 100000 content-type edits sit between two other edits. The one line they make lists the first
  // five names and "99995 more", since 5 + 99995 = 100000. The summary counts the content-types
  // part as edited once: 2 edited.
  std::vector<CompletionEdit> edits = {{EditKind::WrittenAnew, "docProps/app.xml"}};
  for (int i = 0; i < 100000; ++i)
    edits.push_back(
        {EditKind::ContentTypeAdded, "[Content_Types].xml", "", "/ppt/x/p" + std::to_string(i)});
  edits.push_back(
      {EditKind::Edited, "ppt/presentation.xml", "", "", "", "its lists are made anew"});
  const FakeRepair repair(Deep({kSlide, kMaster}, {}, edits));
  std::vector<std::string> texts;
  for (const LogLine& line : repair.Said())
    texts.push_back(line.text);
  const std::vector<std::string> expected = {
      " part docProps/app.xml was missing and is written anew....\r\n",
      " [Content_Types].xml now gives 100000 content types: those of /ppt/x/p0, /ppt/x/p1, "
      "/ppt/x/p2, /ppt/x/p3, /ppt/x/p4 and 99995 more....\r\n",
      " part ppt/presentation.xml is edited: its lists are made anew....\r\n",
      " deep salvage: 2 parts found, 2 recovered, 0 CRC-32 mismatches, 0 lost, 1 synthesised, "
      "2 edited, 0 relationships dropped....\r\n"};
  // The four lines must run together from the first one. The content-types line thus sits where
  // its first edit came, between the other two edits. ASSERT_GE keeps `first + 4` inside the
  // vector.
  const auto first = std::find(texts.begin(), texts.end(), expected.front());
  ASSERT_NE(first, texts.end()) << ::testing::PrintToString(texts);
  ASSERT_GE(texts.end() - first, 4);
  EXPECT_EQ(std::vector<std::string>(first, first + 4), expected);

  // Calls EditLines directly. Two content types still make one line, joined by "and" with no
  // "more" tail.
  const std::vector<LogText> two = EditLines(
      {{EditKind::ContentTypeAdded, "[Content_Types].xml", "", "*.png"},
       {EditKind::ContentTypeAdded, "[Content_Types].xml", "", "/ppt/slides/slide2.xml"}});
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].text,
            " [Content_Types].xml now gives 2 content types: those of *.png and "
            "/ppt/slides/slide2.xml....\r\n");
}

// --- The real strategies ----------------------------------------------------------------------

class StrategyFindingsTest : public ::testing::TestWithParam<SalvageMode> {
 protected:
  // Runs the real strategy chosen by the test parameter over every given input. Each outcome is
  // recorded for the checks.
  void Repair(const std::vector<std::string>& inputs) {
    view_.AddFiles(inputs);
    params_.mode = GetParam();
    params_.on_repaired = [this](const std::string&, RepairOutcome outcome) {
      outcomes_.push_back(outcome);
    };
    OnRepairFiles(params_, [this] { RepairWorker(params_); });
  }

  TempDir tmp_;
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  RecordingView view_;
  RunFlag run_flag_{0};
  JobParams params_{&run_flag_, &view_, {}, {}};
  std::vector<RepairOutcome> outcomes_;
};

// A part whose name has a component longer than any file system holds is lost with the
// reason, in red, and the file is not whole.
TEST_P(StrategyFindingsTest, PartWhoseNameNoFileSystemHoldsIsSaidAsLost) {
  // A 300-byte path component is longer than common file systems allow, where NAME_MAX is usually
  // 255, so the write fails with ENAMETOOLONG.
  ZipBuilder zip = BuildDeckPackage(1, 1);
  zip.Add(std::string(300, 'n') + "/x.xml", "<x/>");
  const std::string input = inputs_ / "deck.zizo";
  WriteFile(input, zip.LocalPart());
  Repair({input});
  // The plain scan says the name with backslashes and deep salvage with forward slashes, so the
  // expected line depends on the mode.
  const std::string separator = GetParam() == SalvageMode::Deep ? "/" : "\\";
  EXPECT_TRUE(view_.HasLine({input + " part " + std::string(300, 'n') + separator +
                                 "x.xml is lost: its name cannot be held by the file system "
                                 "(File name too long)....\r\n",
                             kRed}))
      << ::testing::PrintToString(view_.log);
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses);
  // A name the file system refuses gives WithLosses. In the fake table, a part unwritten for EFBIG
  // gives Failed.
  EXPECT_EQ(outcomes_, std::vector<RepairOutcome>{RepairOutcome::WithLosses});
}

INSTANTIATE_TEST_SUITE_P(Modes, StrategyFindingsTest,
                         ::testing::Values(SalvageMode::Plain, SalvageMode::Deep),
                         [](const auto& info) {
                           return info.param == SalvageMode::Plain ? "Plain" : "Deep";
                         });

// The plain scan's built-in content types that the machine cannot write are a failure of the
// machine like any part's.
TEST(PlainFindingsTest, ContentTypesThatCannotBeWrittenAreAMachineFailure) {
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir inputs;
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>");
  const std::string input = inputs / "deck.zizo";
  WriteFile(input, zip.LocalPart());
  RecordingView view;
  view.AddFiles({input});
  RunFlag run{0};
  JobParams params{&run, &view, {}, {}};
  params.mode = SalvageMode::Plain;
  {
    // The limit holds only inside this block, so it is lifted before the checks read the results.
    FileSizeLimit limit(1000);  // the slide fits, the built-in content types do not
    OnRepairFiles(params, [&] { RepairWorker(params); });
  }
  EXPECT_TRUE(view.HasLine(
      {input + " part [Content_Types].xml could not be written: File too large....\r\n", kRed}))
      << ::testing::PrintToString(view.log);
  EXPECT_TRUE(view.HasLine({input + " repaired with missing parts....\r\n", kRed}));
  EXPECT_EQ(view.rows[0].image, kImageRepairedWithLosses);
}

// A Stop during deep salvage's single pass lets the file in hand finish, as the plain
// extraction does; the files after it are stopped.
TEST(DeepFindingsJobTest, StopFinishesTheFileInHand) {
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir inputs;
  const ZipBuilder deck = BuildDeckPackage(3, 2);
  const std::string a = inputs / "a.zizo", b = inputs / "b.zizo";
  WriteFile(a, deck.LocalPart());
  WriteFile(b, deck.LocalPart());
  RecordingView view;
  view.AddFiles({a, b});
  RunFlag run{0};
  JobParams params{&run, &view, {}, {}};
  params.mode = SalvageMode::Deep;
  bool stopped = false;
  // Sees every call the job makes on the view. The first "SetPos File" call past 0 means the first
  // entry of a.zizo is done, and the run flag is set to 0 there as the Stop. `stopped` makes this
  // happen only once.
  view.on_call = [&](const std::string& call) {
    if (!stopped && call.rfind("SetPos File ", 0) == 0 && call != "SetPos File 0") {
      stopped = true;  // the first entry of a.zizo is done
      run.store(0);
    }
  };
  OnRepairFiles(params, [&] { RepairWorker(params); });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(view.rows[0].data, kRowRepaired);
  EXPECT_TRUE(view.HasLine({a + "  Repaired....\r\n", kGreen}))
      << ::testing::PrintToString(view.log);
  // Every entry of the deck must be in the work folder and equal byte for byte, showing that the
  // file in hand ran to its end after the Stop.
  const auto tree = ReadTree(view.rows[0].work_folder);
  for (const auto& e : deck.Entries()) {
    ASSERT_EQ(tree.count(e.name), 1u) << e.name << ": the file in hand is finished";
    EXPECT_EQ(tree.at(e.name), e.data) << e.name;
  }
  // The second file, never started, is marked not repaired.
  EXPECT_EQ(view.rows[1].data, kRowNotRepaired);
  EXPECT_TRUE(view.HasLine({b + " not Repaired....\r\n", kRed}));
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// What completion did in place of a part the machine could not write is said with the reason,
// not as if the part had been lost to the damage.
TEST(FileReportTest, EditsInPlaceOfUnwrittenPartsSayWhy) {
  // Two parts lost to ENOSPC rather than to damage, each also in the failure list. The edits
  // completion made for them must give the errno as the reason. The empty slide line is red and
  // the dropped relationship line black.
  PartFinding slide = Part("ppt\\slides\\slide2.xml", EntryCheck::Lost, Damage::NotWritten);
  slide.error = ENOSPC;
  PartFinding picture = Part("ppt\\media\\image1.png", EntryCheck::Lost, Damage::NotWritten);
  picture.error = ENOSPC;
  const FakeRepair repair(
      Deep({kSlide, kMaster, slide, picture},
           {{"ppt\\slides\\slide2.xml", ENOSPC}, {"ppt\\media\\image1.png", ENOSPC}},
           {{EditKind::EmptySlide, "ppt/slides/slide2.xml"},
            {EditKind::RelationshipDropped, "ppt/slides/_rels/slide1.xml.rels", "rId2",
             "ppt/media/image1.png"}}));
  const std::vector<LogLine> said = repair.Said();
  for (const LogLine& line : std::vector<LogLine>{
           {" slide ppt/slides/slide2.xml could not be written (No space left on device) and keeps "
            "its place as an empty slide....\r\n",
            kRed},
           {" relationship rId2 of ppt/slides/_rels/slide1.xml.rels to ppt/media/image1.png, "
            "which could not be written (No space left on device), is dropped....\r\n",
            kBlack}}) {
    EXPECT_NE(std::find(said.begin(), said.end(), line), said.end())
        << line.text << ::testing::PrintToString(said);
  }
}

}  // namespace
}  // namespace zizo::testing
