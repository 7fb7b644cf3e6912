// Damaged and hostile inputs: each gives a clear outcome, and nothing is written outside the
// file's work folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jobs/repair_job.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// One named input for the loops below: `what` goes to SCOPED_TRACE so a failure names its case,
// and `bytes` is written unchanged as the input file.
struct HostileCase {
  const char* what;
  std::string bytes;
};

// Local header bytes from LocalHeaderBytes, stored (method 0) by default; `name_length` is passed
// on as is, so -1 leaves the length to LocalHeaderBytes, while a value such as 60000 with the
// one-byte name "n" claims far more name than the file holds.
std::string Header(const std::string& name, uint32_t csize, uint32_t usize, uint16_t method = 0,
                   int name_length = -1) {
  return LocalHeaderBytes({.method = method,
                           .compressed_size = csize,
                           .uncompressed_size = usize,
                           .name = name,
                           .name_length = name_length});
}

// Inputs are built fresh on each call, so each test's loop gets its own bytes; the intact package
// is finished twice, once kept whole and once cut to its first 20 bytes for "truncated header".
std::vector<HostileCase> Cases() {
  ZipBuilder intact;
  intact.Add("[Content_Types].xml", std::string(3200, 'c'))
      .Add("ppt/", "", Method::Stored)
      .Add("ppt/presentation.xml", "<p/>");
  // Sizes follow the data in descriptors here, once with and once without a signature, and once
  // for a stored entry, so the scan cannot take sizes from the headers alone.
  ZipBuilder streamed;
  streamed.Add("a.xml", std::string(500, 'a'), Method::Deflated, Sizes::DescriptorWithSignature)
      .Add("b.xml", std::string(500, 'b'), Method::Deflated, Sizes::DescriptorWithoutSignature)
      .Add("c.bin", "stored", Method::Stored, Sizes::DescriptorWithSignature);
  // 100000 deflated bytes shared by the two method-8 cases: one with both header sizes at
  // 0xFFFFFFFF, one with the true compressed size but 0xFFFFFFFF as the uncompressed size.
  std::string deflated = DeflateRaw(std::string(100000, 'x'));
  return {
      {"empty file", ""},
      {"no signature", std::string(5000, 'Q')},
      {"intact package", intact.Finish()},
      {"streamed entries", streamed.Finish()},
      {"backslashes and colons", Header("a\\b:c\\..\\d.xml", 1, 1) + "x"},
      {"climbing names", Header("../../../../etc/evil.xml", 1, 1) + "x" +
                             Header("/abs/evil.xml", 1, 1) + "y" +
                             Header("ppt/../../evil2.xml", 1, 1) + "z"},
      {"only dots", Header("..", 1, 1) + "x" + Header("./.", 1, 1) + "y" + Header("/", 1, 1) + "z"},
      {"latin-1 name", Header("ppt/\xE9t\xE9.xml", 2, 2) + "ok"},
      {"65535-byte name", Header(std::string(65535, 'n'), 1, 1) + "x"},
      {"deep name", Header(
                        [] {
                          // 500 "d/" segments plus "x.xml" give a name of 500 * 2 + 5 = 1005
                          // bytes, nested 500 folders deep.
                          std::string n;
                          for (int i = 0; i < 500; ++i)
                            n += "d/";
                          return n + "x.xml";
                        }(),
                        1, 1) +
                        "x"},
      {"NUL in name", Header(std::string("ok\0../../x", 10), 1, 1) + "x"},
      {"marker sizes", Header("big.xml", 0xFFFFFFFF, 0xFFFFFFFF, 8) + deflated},
      {"huge claim, small stream",
       Header("bomb.xml", static_cast<uint32_t>(deflated.size()), 0xFFFFFFFF, 8) + deflated},
      {"data past the end", Header("cut.xml", 1000, 1000) + "only a little"},
      {"truncated header", intact.Finish().substr(0, 20)},
      {"header at the very end", "junk" + Header("x", 1, 1).substr(0, 29)},
      {"name length past the end", Header("n", 1, 1, 0, 60000)},
      {"same name twice", Header("dup.xml", 1, 1) + "1" + Header("dup.xml", 1, 1) + "2"},
      {"file then folder of the same name",
       Header("ppt", 1, 1) + "1" + Header("ppt/x.xml", 1, 1) + "2"},
  };
}

// Every path below `root`, relative.
std::vector<std::string> AllPaths(const fs::path& root) {
  // Order follows the directory iterator, so callers test each path on its own and never rely on
  // order.
  std::vector<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    paths.push_back(item.path().lexically_relative(root).string());
  }
  return paths;
}

// Each input ends repaired, or, when nothing of a package is found in it, plainly not repaired.
// A file that is plainly no package (an empty one) is named for what it is instead.
bool NamedNotRepaired(const RecordingView& view, const std::string& input) {
  // Every not-repaired line ends with this suffix, whatever reason comes between the path and it.
  const std::string end = "; it is not repaired....\r\n";
  // A match must be red, start with the input path (rfind at 0 is a prefix test) and end with the
  // suffix; the size check keeps compare in range and rejects a line that is only the suffix.
  return std::any_of(view.log.begin(), view.log.end(), [&](const LogLine& line) {
    return line.colour == kRed && line.text.rfind(input, 0) == 0 && line.text.size() > end.size() &&
           line.text.compare(line.text.size() - end.size(), end.size(), end) == 0;
  });
}

void ExpectClearOutcome(const RecordingView& view, const std::string& input) {
  // Only row 0 is read, since each test adds one file; the row decides which line is required: the
  // green line exactly when repaired, and one of the red lines exactly when not.
  const bool repaired = view.rows[0].data == kRowRepaired;
  EXPECT_EQ(view.HasLine({input + "  Repaired....\r\n", kGreen}), repaired);
  EXPECT_EQ(
      view.HasLine({input + " holds no presentation parts and is not repaired....\r\n", kRed}) ||
          NamedNotRepaired(view, input),
      !repaired);
}

// Deep salvage also says when what it found holds nothing of a presentation (no slide, no
// master): such a file is not repaired either.
void ExpectClearDeepOutcome(const RecordingView& view, const std::string& input) {
  // As in ExpectClearOutcome, but a second red reason, no surviving slide or master, also counts
  // as not repaired.
  const bool repaired = view.rows[0].data == kRowRepaired;
  EXPECT_EQ(view.HasLine({input + "  Repaired....\r\n", kGreen}), repaired);
  EXPECT_EQ(
      view.HasLine({input + " holds no presentation parts and is not repaired....\r\n", kRed}) ||
          view.HasLine({input + " holds no slide or slide master that survived and is not "
                                "repaired....\r\n",
                        kRed}) ||
          NamedNotRepaired(view, input),
      !repaired);
}

// Each case gets new input and tmp folders, and ScopedTmpDir points the work root at tmp, so paths
// left by one case cannot pass or fail another.
TEST(HostileInputTest, EveryInputEndsWithAClearOutcomeAndStaysInItsWorkFolder) {
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir inputs;
    TempDir tmp;
    ScopedTmpDir scoped(tmp.path());
    const std::string input = inputs / "in.zizo";
    WriteFile(input, c.bytes);
    RecordingView view;
    view.AddFiles({input});
    RunFlag run{0};
    JobParams params{&run, &view, {}, {}};
    OnRepairFiles(params, [&] { RepairWorker(params); });

    ExpectClearOutcome(view, input);
    // Every file's report must close with 64 underscores and a blank line, even when it fails
    // early.
    EXPECT_EQ(view.log.back().text, std::string(64, '_') + "\r\n\r\n");
    EXPECT_EQ(ReadFile(input), c.bytes) << "input unchanged";
    // Only the ptmTmp folder and names under "ptmTmp/in.zizo0" may exist, so a climbing, absolute
    // or dotted entry name that escaped the work folder shows up here.
    for (const std::string& path : AllPaths(tmp.path())) {
      EXPECT_TRUE(path == "ptmTmp" || path.rfind("ptmTmp/in.zizo0", 0) == 0) << path;
      EXPECT_EQ(path.find(".zizo-part"), std::string::npos) << path;
    }
    // The input folder must still hold just in.zizo.
    EXPECT_EQ(AllPaths(inputs.path()).size(), 1u) << "nothing new beside the input";
  }
}

// Deep salvage reads and rewrites the salvaged XML as well; the same inputs must leave the same
// clear outcome, and its scratch names nothing behind.
TEST(HostileInputTest, DeepSalvageEndsWithAClearOutcomeAndStaysInItsWorkFolder) {
  // The loop of the test above in deep mode; here any "-part" name is refused, not only
  // ".zizo-part", and the closing underscore line is not checked.
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    TempDir inputs;
    TempDir tmp;
    ScopedTmpDir scoped(tmp.path());
    const std::string input = inputs / "in.zizo";
    WriteFile(input, c.bytes);
    RecordingView view;
    view.AddFiles({input});
    RunFlag run{0};
    JobParams params{&run, &view, {}, {}};
    params.mode = SalvageMode::Deep;
    OnRepairFiles(params, [&] { RepairWorker(params); });

    ExpectClearDeepOutcome(view, input);
    EXPECT_EQ(ReadFile(input), c.bytes) << "input unchanged";
    for (const std::string& path : AllPaths(tmp.path())) {
      EXPECT_TRUE(path == "ptmTmp" || path.rfind("ptmTmp/in.zizo0", 0) == 0) << path;
      EXPECT_EQ(path.find("-part"), std::string::npos) << path;
    }
    EXPECT_EQ(AllPaths(inputs.path()).size(), 1u) << "nothing new beside the input";
  }
}

// A folder is refused at open with the system's reason as the first line, then the extraction
// failure is logged, and no box appears.
TEST(HostileInputTest, FolderGivenAsInputIsAnOpenFailure) {
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  TempDir inputs;
  RecordingView view;
  view.AddFiles({inputs.path().string()});
  RunFlag run{0};
  JobParams params{&run, &view, {}, {}};
  OnRepairFiles(params, [&] { RepairWorker(params); });
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(
      view.log[0].text,
      inputs.path().string() + " could not be opened: Is a directory; it is not repaired....\r\n");
  EXPECT_EQ(view.log[1].text, inputs.path().string() + " extraction of file failed....\r\n");
}

}  // namespace
}  // namespace zizo::testing
