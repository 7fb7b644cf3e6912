// zizo-repair as a user runs it: exit status, log on standard output, reasons on standard
// error, --list, --keep-work, and a private work root that is removed afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>

#include "cli/cli_options.h"
#include "cli/tool_run.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// The same with the plain scan, which the tests written for it check line by line; a later
// --deep in `args` still asks for deep salvage.
ToolRun RunTool(const std::string& args, const fs::path& tmp) {
  // The plain scan is named first because, as the option tests below show, the last of --plain and
  // --deep counts. A caller's own --deep therefore still wins.
  return RunToolAsIs("--plain " + args, tmp);
}

// Single quotes keep a path with a space, such as "a folder.zizo", one argument in the command
// strings these tests build.
std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

// tmp_ is what every run gets as its temporary root, and inputs_ holds the inputs and most
// destinations. Keeping them apart lets a test check that tmp_ is empty after a run without its
// own files getting in the way.
class CliTest : public ::testing::Test {
 protected:
  // Writes a two-part deck built only from the builder's LocalPart: a slide of 3000 's' bytes and
  // a stored four-byte picture. The list and save tests check these exact contents.
  std::string Package(const std::string& name) {
    ZipBuilder zip;
    zip.Add("ppt/slides/slide1.xml", std::string(3000, 's'))
        .Add("docProps/thumbnail.jpeg", "jpeg", Method::Stored);
    std::string path = inputs_ / name;
    WriteFile(path, zip.LocalPart());
    return path;
  }
  TempDir tmp_;
  TempDir inputs_;
};

// The standard output log is compared whole, line for line, with its rule of 85 stars and 64
// underscores. The plain scan must keep this exact text.
TEST_F(CliTest, RepairsFilesAndPrintsTheJobLog) {
  std::string a = Package("a.zizo");
  ToolRun run = RunTool(Quote(a), tmp_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::string stars(85, '*');
  EXPECT_EQ(run.out, a + " file is open....\n" + a + " file is extracted....\n" + a +
                         " file is closed....\n" + a + " preview of file is available....\n" + a +
                         "  Repaired....\n" + stars + "\nRepairing process completed....\n" +
                         std::string(64, '_') + "\n\n");
  // No progress on a non-terminal; without --out it says that nothing was saved, and where.
  EXPECT_EQ(run.err.rfind("zizo-repair: nothing was saved: the repaired files were in work "
                          "folders under " +
                              tmp_.path().string() + "/zizo-repair-",
                          0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("; --out DIR saves them, --keep-work keeps the folders\n"),
            std::string::npos);
  // Exactly one newline on standard error means the nothing-saved notice is the only message, and
  // no progress was written.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The run made its private folder under tmp_, and it must be gone afterwards.
  EXPECT_TRUE(fs::is_empty(tmp_.path())) << "private work root removed";
}

// TMPDIR points at a path that does not exist. The tool warns on standard error and falls back to
// /tmp. For that reason tmp_ is not checked for emptiness here.
TEST_F(CliTest, TmpdirThatIsNoFolderIsSaidBeforeTheSystemsIsUsed) {
  const std::string a = Package("a.zizo");
  const ToolRun run = RunToolAsIs(Quote(a), tmp_.path() / "missing");
  // Repaired, with the lists and the design every deck has written anew.
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("zizo-repair: TMPDIR names " + (tmp_.path() / "missing").string() +
                         ", which is not a folder; work folders go into /tmp\n"),
            std::string::npos)
      << run.err;
}

// Three inputs in one job: a missing file, a named pipe and a good deck. No writer ever opens the
// pipe, so the tool has to reject it by its type. A plain open for reading would wait.
TEST_F(CliTest, MissingFileGivesReasonAndStatusOne) {
  std::string a = Package("a.zizo");
  std::string missing = inputs_ / "gone.zizo";
  std::string fifo = inputs_ / "pipe.zizo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ToolRun run = RunTool(Quote(missing) + " " + Quote(fifo) + " " + Quote(a), tmp_.path());
  // One input that cannot be read is enough for status 1, even though the good deck is repaired.
  EXPECT_EQ(run.status, 1);
  // The reasons appear on standard error in argument order, one line each, before the notice that
  // nothing was saved.
  EXPECT_EQ(run.err.rfind("zizo-repair: " + missing + ": No such file or directory\nzizo-repair: " +
                              fifo + ": it is not a regular file\nzizo-repair: nothing was saved",
                          0),
            0u)
      << run.err;
  EXPECT_NE(run.out.find(missing + " extraction of file failed....\n"), std::string::npos);
  EXPECT_NE(run.out.find(a + "  Repaired....\n"), std::string::npos) << "the job goes on";
}

// --list prints each salvaged entry with backslashes as path separators. Both size columns of the
// stored picture read 4 because "jpeg" is four bytes stored as they are.
TEST_F(CliTest, ListPrintsTheSalvagedEntries) {
  std::string a = Package("a.zizo");
  ToolRun run = RunTool("--list " + Quote(a), tmp_.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Salvaged entries of " + a + ": 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("           4            4          125  docProps\\thumbnail.jpeg\n"),
            std::string::npos)
      << run.out;
  // The entry list comes before the preview line of the same file.
  EXPECT_LT(run.out.find("Salvaged entries"), run.out.find("preview of file is available"));
}

// With --keep-work the folder is printed after two spaces. The tests take it up to the line end.
TEST_F(CliTest, KeepWorkLeavesTheFoldersAndSaysWhere) {
  std::string a = Package("a.zizo");
  ToolRun run = RunTool("--keep-work " + Quote(a), tmp_.path());
  EXPECT_EQ(run.status, 0);
  size_t at = run.out.find("Work folders are kept in ");
  ASSERT_NE(at, std::string::npos) << run.out;
  size_t folder_at = run.out.find("  ", at) + 2;
  std::string folder = run.out.substr(folder_at, run.out.find('\n', folder_at) - folder_at);
  // The kept work folder is tmp_/<run folder>/ptmTmp/a.zizo0, which is why three parent_path steps
  // lead back to tmp_.
  EXPECT_TRUE(folder.ends_with("/ptmTmp/a.zizo0")) << folder;
  EXPECT_EQ(ReadFile(folder + "/ppt/slides/slide1.xml"), std::string(3000, 's'));
  EXPECT_EQ(fs::path(folder).parent_path().parent_path().parent_path(), tmp_.path());

  // A later run removes the folder a killed run left, and leaves the kept one alone.
  const fs::path run_folder = fs::path(folder).parent_path().parent_path();
  // A folder shaped like one a killed run would leave: a run folder with a ptmTmp/a.zizo0 inside.
  const fs::path killed = tmp_.path() / "zizo-repair-killed";
  fs::create_directories(killed / "ptmTmp/a.zizo0");
  // Both folders are aged by an hour, so age alone cannot tell them apart. The next run has to
  // remove the killed one and leave the kept one.
  for (const fs::path& old : {run_folder, killed}) {
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  EXPECT_EQ(RunTool(Quote(a), tmp_.path()).status, 0);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_EQ(ReadFile(folder + "/ppt/slides/slide1.xml"), std::string(3000, 's'));
}

// The second input already has the name the first one's saved package would take (the prefix plus
// the original name). The save therefore must pick another name rather than write over an input.
TEST_F(CliTest, InputInTheDestinationIsNeverReplaced) {
  // zizo-repair --out D D/a.zizo D/VORNEX_a.zizo
  const std::string a = Package("a.zizo");
  const std::string second = Package("VORNEX_a.zizo");
  const std::string before = ReadFile(second);
  ToolRun run =
      RunTool("--out " + Quote(inputs_.path().string()) + " " + Quote(a) + " " + Quote(second),
              tmp_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // The input in the destination is byte for byte what it was before the run.
  EXPECT_EQ(ReadFile(second), before);
  // The first deck goes to " (2)" and the log says why. The second input is saved with the prefix
  // added once more.
  EXPECT_NE(run.out.find(a + " is saved as VORNEX_a (2).zizo, as VORNEX_a.zizo is a file of the "
                             "list....\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(inputs_ / "VORNEX_a (2).zizo"));
  EXPECT_TRUE(fs::exists(inputs_ / "VORNEX_VORNEX_a.zizo"));
}

// --out saves the repaired deck under the prefixed name. --media copies its pictures into <input
// name>_MediaContent in the same folder.
TEST_F(CliTest, OutSavesEachRepairedFileAndMediaCopiesItsPictures) {
  std::string a = Package("a.zizo");
  TempDir out;
  ToolRun run =
      RunTool("--out " + Quote(out.path().string()) + " --media " + Quote(a), tmp_.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(a + " saving of file starts....\n" + a +
                         " Media extraction is done....\n" + a + " saving of file done....\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(
      run.out.ends_with("Saving processing completed....\n" + std::string(64, '_') + "\n\n"));
  // After a save, standard error holds only the saved-location notice, with the destination on its
  // own line.
  EXPECT_EQ(run.err,
            "zizo-repair: File(s) saving process has been completed.Saved file(s) location is:\n" +
                out.path().string() + "\n");
  auto parts = ReadZipParts(ReadFile(out / "VORNEX_a.zizo"));
  EXPECT_EQ(parts.at("ppt/slides/slide1.xml").data, std::string(3000, 's'));
  EXPECT_EQ(ReadFile(out / "a.zizo_MediaContent/thumbnail.jpeg"), "jpeg");
  EXPECT_TRUE(fs::is_empty(tmp_.path())) << "private work root removed";
}

// A destination that is not a folder is a usage-level failure (status 2), found before any file is
// opened. The proof is that standard output is empty and no work folder was made.
TEST_F(CliTest, DestinationThatIsNotAFolderStopsBeforeAnyWork) {
  std::string a = Package("a.zizo");
  ToolRun run = RunTool("--out " + Quote(inputs_ / "nowhere") + " " + Quote(a), tmp_.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "zizo-repair: " + inputs_ / "nowhere" +
                         ": not a folder. Please select a valid folder path.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
}

// --overwrite asks to replace the package's name in place. A folder holds that name, so the save
// fails, the job gets status 1, and the log never says the save was done.
TEST_F(CliTest, PackageThatCannotBeWrittenGivesStatusOne) {
  std::string a = Package("a.zizo");
  TempDir out;
  fs::create_directory(out / "VORNEX_a.zizo");  // a folder where the package should go
  ToolRun run =
      RunTool("--overwrite --out " + Quote(out.path().string()) + " " + Quote(a), tmp_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(a + " saving of file failed....\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("saving of file done"), std::string::npos);
}

// A usage error is one line and a pointer to the help, not the whole help.
TEST_F(CliTest, UsageErrorsGiveOneLineAndStatusTwo) {
  // Each bad command line gets status 2, one reason line and a pointer to --help, with nothing on
  // standard output. RunTool's added --plain does not change the reason.
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {{"", "no input file given"},
               {"--bogus x.zizo", "unknown option '--bogus'"},
               {"--media x.zizo", "--media needs --out"},
               {"x.zizo --out", "--out needs a folder"}};
  for (const Case& c : cases) {
    ToolRun run = RunTool(c.args, tmp_.path());
    EXPECT_EQ(run.status, 2) << c.args;
    EXPECT_EQ(run.err, "zizo-repair: " + c.message + "\nTry 'zizo-repair --help'.\n") << c.args;
    EXPECT_EQ(run.out, "") << c.args;
  }
  // --help succeeds and prints exactly the text CliUsage returns.
  ToolRun help = RunTool("--help", tmp_.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, CliUsage());
}

TEST_F(CliTest, VersionIsOneLineOnStandardOutput) {
  // --version wins over files and over other options alike: a single line on standard output, and
  // standard error stays empty.
  for (const char* args : {"--version", "--version a.zizo", "--plain --version"}) {
    ToolRun run = RunTool(args, tmp_.path());
    EXPECT_EQ(run.status, 0) << args;
    EXPECT_EQ(run.out, "zizo-repair 1.0\n") << args;
    EXPECT_EQ(run.err, "") << args;
  }
}

// Everything after "--" is a file, even a name that looks like an option, so --keep-work stays
// false.
TEST(CliOptionsTest, FilesAfterDoubleDashAndDashNames) {
  CliOptions options;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"--list", "a.zizo", "--", "--keep-work"}, options, error));
  EXPECT_TRUE(options.list);
  EXPECT_FALSE(options.keep_work);
  EXPECT_EQ(options.files, (std::vector<std::string>{"a.zizo", "--keep-work"}));

  CliOptions save;
  // "--out=/o" gives the folder in the same argument.
  ASSERT_TRUE(ParseCliOptions({"--out=/o", "--media", "b.zizo"}, save, error));
  EXPECT_EQ(save.out, "/o");
  EXPECT_TRUE(save.media);
}

// Deep salvage is the default, and when --deep and --plain both appear, the later one decides.
TEST(CliOptionsTest, DeepSalvageUnlessPlainIsAskedForLastOneCounts) {
  struct Case {
    std::vector<std::string> args;
    SalvageMode mode;
  } cases[] = {{{"a.zizo"}, SalvageMode::Deep},
               {{"--plain", "a.zizo"}, SalvageMode::Plain},
               {{"--deep", "a.zizo"}, SalvageMode::Deep},
               {{"--deep", "--plain", "a.zizo"}, SalvageMode::Plain},
               {{"--plain", "--deep", "a.zizo"}, SalvageMode::Deep}};
  for (const Case& c : cases) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(ParseCliOptions(c.args, options, error)) << error;
    EXPECT_EQ(options.mode, c.mode) << c.args[0];
  }
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Three thousand stored slides make a --list log far longer than the one byte head reads. After
// that the tool is writing to a pipe with no reader. Standard error goes to /dev/null so that the
// tool's own reports do not reach the test's output.
TEST_F(CliTest, ReaderThatGoesAwayLeavesNoWorkFolderBehind) {
  // Enough log for the reader to be gone long before the tool has written it all.
  ZipBuilder zip;
  for (int i = 0; i < 3000; ++i)
    zip.Add("ppt/slides/slide" + std::to_string(i) + ".xml", "s", Method::Stored);
  std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.LocalPart());
  fs::create_directories(inputs_.path() / "out");
  std::string command = "TMPDIR='" + tmp_.path().string() + "' '" + ZIZO_REPAIR_BINARY +
                        "' --plain --list --out " + Quote(inputs_ / "out") + " " + Quote(a) +
                        " 2>/dev/null | head -c 1 >/dev/null";
  // The shell returns the status of the pipeline's last command, which is head. The checks that
  // follow are what prove the tool finished its work.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::is_empty(tmp_.path())) << "private work root removed";
  // The package holds one part more than the 3000 slides given. The save completed even though the
  // log's reader was gone.
  EXPECT_EQ(ReadZipParts(ReadFile(inputs_ / "out/VORNEX_a.zizo")).size(), 3001u)
      << "the job still saved the package";
}

// Both parts are streamed with descriptors that lack a signature, so their headers give no sizes.
// The plain scan cannot take either part, while deep salvage finds them through their descriptors.
TEST_F(CliTest, DeepSalvageRecoversStreamedPartsAndListsTheirChecks) {
  ZipBuilder zip;
  zip.Add("ppt/media/image1.png", std::string(900, 'p'), Method::Stored,
          Sizes::DescriptorWithoutSignature)
      .Add("ppt/slides/slide1.xml", std::string(3000, 's'), Method::Deflated,
           Sizes::DescriptorWithoutSignature);
  std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.LocalPart());
  fs::create_directories(inputs_.path() / "out");

  // Under the plain scan the file counts as holding no presentation parts: status 1, no package
  // saved, and no mention of deep salvage.
  ToolRun literal = RunTool("--out " + Quote(inputs_ / "out") + " " + Quote(a), tmp_.path());
  EXPECT_EQ(literal.out.find("deep salvage"), std::string::npos);
  EXPECT_NE(literal.out.find(a + " holds no presentation parts and is not repaired....\n"),
            std::string::npos)
      << "the plain scan can measure neither part";
  EXPECT_EQ(literal.status, 1);
  EXPECT_FALSE(fs::exists(inputs_ / "out/VORNEX_a.zizo"));

  ToolRun deep =
      RunTool("--deep --list --out " + Quote(inputs_ / "out") + " " + Quote(a), tmp_.path());
  // Both parts are whole; the lists and the design every deck has are written anew.
  EXPECT_EQ(deep.status, 3) << deep.err;
  // The deep-salvage summary line reports its counts exactly as the tool computed them for this
  // two-part deck.
  EXPECT_NE(
      deep.out.find(
          a +
          " deep salvage: 2 parts found, 2 recovered, 0 CRC-32 mismatches, 10 "
          "lost (not found in the file), 12 synthesised, 0 edited, 0 relationships dropped....\n"),
      std::string::npos)
      << deep.out;
  // With --list, deep salvage adds a table of CRC-32 results headed "crc-32    name". Each
  // recovered part shows "ok".
  EXPECT_NE(deep.out.find("crc-32    name\n"), std::string::npos) << deep.out;
  EXPECT_NE(deep.out.find("ok        ppt/media/image1.png\n"), std::string::npos) << deep.out;
  auto parts = ReadZipParts(ReadFile(inputs_ / "out/VORNEX_a.zizo"));
  EXPECT_EQ(parts["ppt/media/image1.png"].data, std::string(900, 'p'));
  EXPECT_EQ(parts["ppt/slides/slide1.xml"].data, std::string(3000, 's'));
  EXPECT_EQ(parts.count("docProps/core.xml"), 1u);

  // Deep salvage is what the tool does when no mode is named.
  ToolRun plain_default = RunToolAsIs(Quote(a), tmp_.path());
  EXPECT_EQ(plain_default.status, 3) << plain_default.err;
  EXPECT_NE(plain_default.out.find(a + " deep salvage: 2 parts found, 2 recovered"),
            std::string::npos)
      << plain_default.out;
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Readers share the input: ten runs at once on one file each save every part of it.
TEST_F(CliTest, TenRunsAtOnceOnOneInputEachSaveEveryPart) {
  // Two hundred slides of slightly different lengths give each run many records to find in the one
  // shared input.
  ZipBuilder zip;
  for (int i = 0; i < 200; ++i)
    zip.Add("ppt/slides/slide" + std::to_string(i) + ".xml", std::string(2000 + i, 's'));
  const std::string input = inputs_ / "deck.zizo";
  WriteFile(input, zip.LocalPart());
  std::string command;
  // Each of the ten runs starts a plain and a deep process. That is twenty in all, each sent to
  // the background with "&" and saving into its own folder, named out<run>/<mode>.
  for (int run = 0; run < 10; ++run) {
    const fs::path out = inputs_.path() / ("out" + std::to_string(run));
    fs::create_directories(out);
    for (const char* mode : {"--plain", "--deep"}) {
      command += "TMPDIR='" + tmp_.path().string() + "' '" + ZIZO_REPAIR_BINARY + "' " + mode +
                 " --out " + Quote((out / mode).string()) + " " + Quote(input) +
                 " >/dev/null 2>&1 & ";
      // These folders are made while the command is still being built. std::system starts no
      // process until the loop is done.
      fs::create_directories(out / mode);
    }
  }
  // A bare "wait" waits for every background job and returns 0, so the runs' own exit statuses are
  // not checked. Only their saved packages are.
  ASSERT_EQ(std::system((command + "wait").c_str()), 0);
  for (int run = 0; run < 10; ++run) {
    for (const char* mode : {"--plain", "--deep"}) {
      SCOPED_TRACE(std::to_string(run) + mode);
      const auto parts = ReadZipParts(
          ReadFile(inputs_.path() / ("out" + std::to_string(run)) / mode / "VORNEX_deck.zizo"));
      // Every entry the builder wrote must be in each of the twenty packages.
      for (const auto& e : zip.Entries()) {
        ASSERT_EQ(parts.count(e.name), 1u) << e.name << " was dropped";
      }
    }
  }
}

// A part that the file system's size limit refuses (as a full disk would) is no success.
TEST_F(CliTest, PartTheMachineCannotWriteGivesStatusOne) {
  // A stored picture of 200000 bytes is larger than the file size limit that ulimit -f 100 sets in
  // bash, which counts in 1024-byte blocks. The small slide fits under that limit.
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.png", std::string(200000, 'p'), Method::Stored);
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.LocalPart());
  TempDir capture;
  const std::string command = "ulimit -f 100; TMPDIR='" + tmp_.path().string() + "' '" +
                              ZIZO_REPAIR_BINARY + "' " + Quote(a) + " >'" + (capture / "out") +
                              "' 2>'" + (capture / "err") + "'";
  // WIFEXITED is asserted because a write past the limit raises SIGXFSZ. The tool has to end with
  // a status of its own, not be killed by that signal.
  const int raw = std::system(("bash -c " + Quote(command)).c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const std::string out = ReadFile(capture / "out");
  // The write error reaches the log with its system text, and the file is reported as repaired
  // with missing parts instead of "Repaired".
  EXPECT_NE(out.find(a + " part ppt/media/image1.png could not be written: File too large....\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(a + " repaired with missing parts....\n"), std::string::npos);
  EXPECT_EQ(out.find("  Repaired...."), std::string::npos);
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// Exit status 3 says "repaired, with parts lost to damage", with the red line after the summary;
// A deck of which no slide or master survived: exit 1 and no package, but with --out its picture
// is saved in its media folder; without, the tool says where it was and how to keep it.
TEST_F(CliTest, PictureOfADeckNotRepairedIsSavedWithOut) {
  // The picture is stored as it is and sits before the slide. Zeroing 30 bytes just after the
  // start of the slide's data leaves no slide that survives, while the picture's bytes are
  // untouched.
  ZipBuilder zip;
  zip.Add("ppt/media/image1.png", Incompressible(5000, 4), Method::Stored)
      .Add("ppt/slides/slide1.xml", "<p:sld>" + std::string(4000, 'x') + "</p:sld>");
  std::string bytes = zip.LocalPart();
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(zip.Entries()[1].data_offset + 2), 30,
              '\0');
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, bytes);
  fs::create_directories(inputs_.path() / "out");
  const ToolRun saved =
      RunToolAsIs("--out " + Quote(inputs_ / "out") + " " + Quote(a), tmp_.path());
  // Status 1 and no package, yet the picture's original bytes appear in the media folder of the
  // destination.
  EXPECT_EQ(saved.status, 1) << saved.out;
  EXPECT_FALSE(fs::exists(inputs_ / "out/VORNEX_a.zizo"));
  EXPECT_EQ(ReadFile(inputs_ / "out/a.zizo_MediaContent/image1.png"), zip.Entries()[0].data);
  EXPECT_NE(saved.err.find("no file was repaired, so no package was saved"), std::string::npos)
      << saved.err;
  // Without --out, standard error says how to keep the picture.
  const ToolRun unsaved = RunToolAsIs(Quote(a), tmp_.path());
  EXPECT_EQ(unsaved.status, 1);
  EXPECT_NE(unsaved.err.find("--out DIR saves it, --keep-work keeps it"), std::string::npos)
      << unsaved.err;
  EXPECT_TRUE(fs::is_empty(tmp_.path())) << "the work folders go at the end of the run";
}

// 1 a file of which nothing of a presentation survived; 0 whole; 1 beats 3 in one run.
TEST_F(CliTest, StatusTellsWholeFromLossesFromFailures) {
  // The good deck comes from BuildDeckPackage with a picture added last, and it exits 0. The
  // damaged copy zeroes 20 bytes in the middle of that picture's data.
  ZipBuilder whole = BuildDeckPackage(1, 1);
  whole.Add("ppt/media/image1.png", Incompressible(20000, 5));
  const std::string good = inputs_ / "good.zizo";
  WriteFile(good, whole.LocalPart());
  std::string bytes = whole.LocalPart();
  const auto& picture = whole.Entries().back();
  // The 20 zeroed bytes start at half the data's size. A picture above 200 bytes keeps them well
  // inside its data.
  ASSERT_GT(picture.data_size, 200u);
  std::fill_n(
      bytes.begin() + static_cast<std::ptrdiff_t>(picture.data_offset + picture.data_size / 2), 20,
      '\0');
  const std::string damaged = inputs_ / "damaged.zizo";
  WriteFile(damaged, bytes);
  ZipBuilder props;
  props.Add("docProps/app.xml", "<Properties/>");
  // A package with only document properties has no slide or slide master, which is why it counts
  // as nothing repaired.
  const std::string hollow = inputs_ / "hollow.zizo";
  WriteFile(hollow, props.LocalPart());

  EXPECT_EQ(RunToolAsIs(Quote(good), tmp_.path()).status, 0);
  const ToolRun lossy = RunToolAsIs(Quote(damaged), tmp_.path());
  EXPECT_EQ(lossy.status, 3) << lossy.out;
  EXPECT_NE(lossy.out.find(damaged + " lost to the damage: 1 kept damaged....\n"),
            std::string::npos)
      << "the picture, kept as found\n"
      << lossy.out;
  EXPECT_NE(lossy.out.find(damaged + "  Repaired....\n"), std::string::npos);
  const ToolRun nothing = RunToolAsIs(Quote(hollow), tmp_.path());
  EXPECT_EQ(nothing.status, 1);
  EXPECT_NE(nothing.out.find(hollow + " holds no slide or slide master that survived and is not "
                                      "repaired....\n"),
            std::string::npos)
      << nothing.out;
  // Within one run, a repair with losses plus a whole one gives 3, but any file not repaired makes
  // the status 1.
  EXPECT_EQ(RunToolAsIs(Quote(damaged) + " " + Quote(good), tmp_.path()).status, 3);
  EXPECT_EQ(RunToolAsIs(Quote(damaged) + " " + Quote(hollow), tmp_.path()).status, 1);
  const ToolRun help = RunToolAsIs("--help", tmp_.path());
  EXPECT_NE(help.out.find("  3  repaired, with parts lost to damage"), std::string::npos)
      << help.out;
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// A run of the tool in the background, its output in files, to signal while it works.
class BackgroundRun {
 public:
  // The child gets only TMPDIR and a short PATH, with standard output and standard error opened on
  // files in capture_. That lets the test read the log while the run is still working. argv points
  // into `args` and the local env strings, which live until posix_spawn returns.
  BackgroundRun(const std::vector<std::string>& args, const fs::path& tmp) {
    std::vector<std::string> env = {"TMPDIR=" + tmp.string(), "PATH=/usr/bin:/bin"};
    std::vector<char*> argv = {const_cast<char*>(ZIZO_REPAIR_BINARY)};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (capture_ / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (capture_ / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    spawned_ =
        posix_spawn(&pid_, ZIZO_REPAIR_BINARY, &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  // A run that was never waited for, such as after a failed ASSERT, is killed and reaped so that
  // it does not outlive the test.
  ~BackgroundRun() {
    if (spawned_ && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  bool Spawned() const { return spawned_; }
  std::string Out() const { return ReadFile(capture_ / "out"); }
  std::string Err() const { return ReadFile(capture_ / "err"); }
  // Waits up to `seconds` for standard output to hold `text`.
  bool WaitForOutput(const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 100; ++i) {
      if (Out().find(text) != std::string::npos)
        return true;
      ::usleep(10000);
    }
    return false;
  }
  void Signal(int number) { ::kill(pid_, number); }
  // Returns the exit status, or the negated signal number. A run killed by SIGKILL gives -9, which
  // a test can tell from an exit with 1.
  int Wait() {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    waited_ = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
  }

 private:
  TempDir capture_;
  pid_t pid_ = 0;
  bool spawned_ = false;
  bool waited_ = false;
};

// Ctrl+C twice during a save: the second stops even the file in hand, but neither ends the
// process before its work folder is removed, and the tool says that it was stopped.
TEST_F(CliTest, SecondCtrlCDuringASaveStillRemovesTheWorkFolder) {
  ZipBuilder zip;
  // A 96 MiB incompressible picture keeps the plain save busy deflating it again, long enough for
  // both signals to arrive during the save.
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.png", Incompressible(96u << 20, 11), Method::Stored);
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.LocalPart());
  fs::create_directories(inputs_.path() / "out");
  // The plain save deflates the picture again, which keeps it under way while the signals come;
  // after deep salvage it would be copied in a moment.
  BackgroundRun run({"--plain", "--out", (inputs_.path() / "out").string(), a}, tmp_.path());
  ASSERT_TRUE(run.Spawned());
  // The first SIGINT is sent only once the log says the save has begun. The second follows 100 ms
  // later.
  ASSERT_TRUE(run.WaitForOutput(" saving of file starts....", 120)) << run.Out();
  run.Signal(SIGINT);
  ::usleep(100000);
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(), 1) << "stopped, not killed";
  EXPECT_NE(run.Err().find("zizo-repair: stopped by a signal: the save was stopped"),
            std::string::npos)
      << run.Err();
  // No entry left in tmp_ may start with "zizo-repair-", the prefix of the private work root.
  for (const auto& item : fs::directory_iterator(tmp_.path())) {
    EXPECT_NE(item.path().filename().string().rfind("zizo-repair-", 0), 0u)
        << item.path() << " was left behind";
  }
}

// Ctrl+C while the only file is scanned: the file in hand is finished, but a stopped job is
// no job done, with --out or without it.
TEST_F(CliTest, CtrlCDuringTheOnlyFileExitsOne) {
  ZipBuilder zip;
  // The deck comes from Finish here instead of LocalPart. The 48 MiB picture keeps the deep scan
  // of the only file going long enough for a SIGINT to arrive during it.
  zip.Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.png", Incompressible(48u << 20, 5));
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, zip.Finish());
  fs::create_directories(inputs_.path() / "out");
  // The same stop is tried without a destination and with one, and both must exit 1 and say the
  // run was stopped by a signal.
  for (const bool with_out : {false, true}) {
    SCOPED_TRACE(with_out ? "with --out" : "without --out");
    std::vector<std::string> args = {"--deep", a};
    if (with_out)
      args = {"--deep", "--out", (inputs_.path() / "out").string(), a};
    BackgroundRun run(args, tmp_.path());
    ASSERT_TRUE(run.Spawned());
    ASSERT_TRUE(run.WaitForOutput(" file is open....", 120)) << run.Out();
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 1) << run.Out() << run.Err();
    EXPECT_NE(run.Err().find("zizo-repair: stopped by a signal"), std::string::npos) << run.Err();
  }
}

// An input that is no file to repair gets no save, and no word of a save completed.
TEST_F(CliTest, NothingRepairedIsNothingSaved) {
  // A folder whose name ends in .zizo is given as the input. It is no file, so nothing is
  // repaired, no save is reported and the destination stays empty.
  fs::create_directories(inputs_.path() / "out");
  fs::create_directories(inputs_.path() / "a folder.zizo");
  const ToolRun run = RunToolAsIs(
      "--out " + Quote((inputs_.path() / "out").string()) + " " + Quote(inputs_ / "a folder.zizo"),
      tmp_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("saving process has been completed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zizo-repair: no file was repaired, so nothing was saved"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(inputs_.path() / "out"));
}

}  // namespace
}  // namespace zizo::testing

namespace zizo::testing {
namespace {

// A damaged XML part of 20 MB is recovered in part in bounded memory: no tree of it is held,
// not by the recovery and not by completion, which reads slides as a stream.
TEST_F(CliTest, LargeDamagedXmlPartIsRecoveredInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "peak memory means nothing under the address sanitizer";
#endif
  std::string slide =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<p:sld "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>";
  // Numbered shapes are appended until the slide reaches 20 MiB. The part is far larger than the
  // 64 MiB peak allowed below would fit as a parsed tree.
  for (int i = 2; slide.size() < (20u << 20); ++i) {
    const std::string n = std::to_string(i);
    slide += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"Shape " + n +
             "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>"
             "Text of shape " +
             n + "</a:t></a:r></a:p></p:txBody></p:sp>";
  }
  slide += "</p:spTree></p:cSld></p:sld>";
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", slide);
  std::string bytes = zip.LocalPart();
  const auto& part = zip.Entries()[0];
  // The 64 zeroed bytes fall 60% of the way into the part's data, so the text before them can be
  // recovered and the rest is damaged.
  std::fill_n(
      bytes.begin() + static_cast<std::ptrdiff_t>(part.data_offset + part.data_size * 6 / 10), 64,
      '\0');
  // The forked child starts as a copy of this process, and its peak counts that copy. The 20 MiB
  // string is therefore released before the fork.
  slide.clear();
  slide.shrink_to_fit();
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, bytes);

  TempDir capture;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child only redirects standard output and starts the tool. _exit(127) ends it if execl
  // fails, so it never runs the rest of the test.
  if (pid == 0) {
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    const int out = ::open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::execl(ZIZO_REPAIR_BINARY, ZIZO_REPAIR_BINARY, a.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 returns the child's resource use. On Linux, ru_maxrss is in KiB, which makes the bound
  // 64 MiB.
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << ReadFile(capture / "out");
  EXPECT_NE(ReadFile(capture / "out")
                .find(a + " part ppt/slides/slide1.xml is damaged and was recovered in part"),
            std::string::npos)
      << ReadFile(capture / "out");
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak memory in KiB";
}

// The plain scan's log stays as it always was, but its status counts what it found and did not
// write whole: a deflated part whose data does not inflate, a streamed one with no size to take
// it by. ZIP64 sizes are read, so a part whose header says 0xFFFFFFFF comes out whole.
TEST_F(CliTest, PlainScanStatusCountsWhatItLeftOut) {
  // The three cases: a deflated second slide whose first 8 data bytes are 0xFF, a second slide
  // streamed with a bare descriptor, and a hand-built first header with ZIP64 sizes.
  const std::string slide(3000, 's');
  ZipBuilder broken;
  broken.Add("ppt/slides/slide1.xml", slide).Add("ppt/slides/slide2.xml", slide);
  std::string broken_bytes = broken.LocalPart();
  const auto& second = broken.Entries()[1];
  std::fill_n(broken_bytes.begin() + static_cast<std::ptrdiff_t>(second.data_offset), 8, '\xFF');
  ZipBuilder streamed;
  streamed.Add("ppt/slides/slide1.xml", slide)
      .Add("ppt/slides/slide2.xml", slide, Method::Deflated, Sizes::DescriptorWithoutSignature);
  // Version 45, and both 32-bit sizes set to 0xFFFFFFFF, so the real sizes are only in the ZIP64
  // extra field. An ordinary entry follows the data.
  LocalHeaderFields zip64;
  zip64.version = 45;
  zip64.crc = Crc32(slide);
  zip64.compressed_size = zip64.uncompressed_size = 0xFFFFFFFF;
  zip64.name = "ppt/slides/slide1.xml";
  const std::string deflated = DeflateRaw(slide);
  zip64.extra = Zip64Extra(slide.size(), deflated.size());
  ZipBuilder after;
  after.Add("ppt/slides/slide2.xml", slide);

  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  const Case cases[] = {
      {"broken.zizo", broken_bytes, 3},
      {"streamed.zizo", streamed.LocalPart(), 3},
      {"zip64.zizo", LocalHeaderBytes(zip64) + deflated + after.LocalPart(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = inputs_ / c.name;
    WriteFile(input, c.bytes);
    // --keep-work leaves the extracted parts on disk, so the ZIP64 case can compare the slide read
    // back with the original.
    const ToolRun run = RunTool("--keep-work " + Quote(input), tmp_.path());
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find(input + "  Repaired....\n"), std::string::npos) << "the log as it was";
    // The notice about parts left out appears on standard error exactly when the status is 3.
    EXPECT_EQ(run.err.find("the plain scan left out parts it found") != std::string::npos,
              c.status == 3)
        << run.err;
    if (c.status == 0) {
      const size_t at = run.out.find("  ", run.out.find("Work folders are kept in ")) + 2;
      const std::string folder = run.out.substr(at, run.out.find('\n', at) - at);
      EXPECT_EQ(ReadFile(folder + "/ppt/slides/slide1.xml"), slide) << "the ZIP64 sizes were read";
    }
  }
}

}  // namespace
}  // namespace zizo::testing
