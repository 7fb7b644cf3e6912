// Files that are no damaged deck, brought to zizo-repair as people bring them: each is named
// for what it is in one red line, in both modes, with status 1 and nothing saved.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>

#include "support/files.h"
#include "support/foreign_files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
};

ToolRun RunTool(const std::string& args, const fs::path& tmp) {
  TempDir capture;
  const std::string command = "TMPDIR='" + tmp.string() + "' '" + ZIZO_REPAIR_BINARY + "' " + args +
                              " >'" + (capture / "out") + "' 2>/dev/null </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(capture / "out")};
}

std::string Package(const std::vector<std::string>& names) {
  ZipBuilder zip;
  for (const std::string& name : names) {
    zip.Add(name, "<x/>" + std::string(300, ' '));
  }
  return zip.Finish();
}

TEST(NotADeckTest, EachIsNamedForWhatItIsAndNothingIsSaved) {
  const struct {
    const char* name;
    std::string bytes;
    std::string line;  // after the path
  } cases[] = {
      {"protected.zizo", CompoundFile({{"EncryptionInfo", "EncryptedPackage"}}),
       " is protected by a password, not damaged: open it with its password in the office suite; "
       "without the password nothing of it can be read; it is not repaired...."},
      {"old.zizo", CompoundFile({{"PowerPoint Document", "Current User"}}),
       " is an older binary presentation, not a package: open it in the office suite, which "
       "converts it; it is not repaired...."},
      {"letter.zizo", CompoundFile({{"WordDocument"}}),
       " is a binary office file of another kind (a word-processing document), not a "
       "presentation package; it is not repaired...."},
      {"~$deck.zizo", LockFileBytes("Jane Doe"),
       " is a lock file the office suite leaves while a presentation is open (by Jane Doe), not "
       "the presentation: the presentation is the file of the same name without \"~$\"; it is "
       "not repaired...."},
      {"pointer.zizo", PointerFileBytes(4851234),
       " is a pointer to the presentation kept elsewhere (4851234 bytes), not the presentation: "
       "fetch the real file from the version-control system that keeps it; it is not "
       "repaired...."},
      {"empty.zizo", "",
       " holds no data (it is empty): the copy or download never wrote it; it is not "
       "repaired...."},
      {"zeros.zizo", std::string(8192, '\0'),
       " holds no data (8192 zero bytes): the copy or download never wrote it; it is not "
       "repaired...."},
      {"page.zizo", "<!DOCTYPE html><html><body>Session expired</body></html>\n",
       " is a web page, not a presentation: download it again; it is not repaired...."},
      {"notes.zizo", "slide 1: budget\nslide 2: plan\n",
       " is a text file, not a presentation; it is not repaired...."},
      {"report.zizo",
       Package({"[Content_Types].xml", "_rels/.rels", "word/document.xml", "docProps/app.xml"}),
       " is a package of another kind (a word-processing document), not a presentation; it is "
       "not repaired...."},
      {"sheet.zizo", Package({"[Content_Types].xml", "xl/workbook.xml"}),
       " is a package of another kind (a workbook), not a presentation; it is not repaired...."},
      {"photos.zizo", Package({"one.jpg", "two.jpg"}),
       " is a package of another kind (an archive), not a presentation; it is not "
       "repaired...."},
  };
  for (const char* mode : {"--deep", "--plain"}) {
    for (const auto& c : cases) {
      TempDir tmp, inputs;
      const std::string input = inputs / c.name;
      WriteFile(input, c.bytes);
      fs::create_directories(inputs / "out");
      const ToolRun run = RunTool(
          std::string(mode) + " --out '" + (inputs / "out") + "' -- '" + input + "'", tmp.path());
      EXPECT_EQ(run.status, 1) << mode << " " << c.name << "\n" << run.out;
      EXPECT_NE(run.out.find(input + c.line + "\n"), std::string::npos)
          << mode << " " << c.name << "\n"
          << run.out;
      EXPECT_EQ(run.out.find("Repaired"), std::string::npos) << mode << " " << c.name;
      EXPECT_TRUE(fs::is_empty(inputs / "out")) << mode << " " << c.name;
      EXPECT_EQ(ReadFile(input), c.bytes) << "the input is never changed";
    }
  }
}

}  // namespace
}  // namespace zizo::testing
