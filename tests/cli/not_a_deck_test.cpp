// Files that are no damaged deck, brought to zizo-repair as people bring them: each is named
// for what it is in one red line, in both modes, with status 1 and nothing saved. And decks a
// transfer changed as a whole: what the transfer did is said, and what the bytes allow comes
// back.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/tool_run.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/foreign_files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Every part holds the same padded stub, so only the part names tell one kind of package from
// another.
std::string Package(const std::vector<std::string>& names) {
  ZipBuilder zip;
  for (const std::string& name : names) {
    zip.Add(name, "<x/>" + std::string(300, ' '));
  }
  return zip.Finish();
}

TEST(NotADeckTest, EachIsNamedForWhatItIsAndNothingIsSaved) {
  // Each case holds a file name, its bytes and the log line expected right after its path.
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
  // Every case runs once in each mode, each time with new folders, so the out folder starts empty.
  for (const char* mode : {"--deep", "--plain"}) {
    for (const auto& c : cases) {
      TempDir tmp, inputs;
      const std::string input = inputs / c.name;
      WriteFile(input, c.bytes);
      fs::create_directories(inputs / "out");
      // Paths are put in single quotes for the shell, so names like "~$deck.zizo" reach the tool
      // as written.
      const ToolRun run = RunToolAsIs(
          std::string(mode) + " --out '" + (inputs / "out") + "' -- '" + input + "'", tmp.path());
      EXPECT_EQ(run.status, 1) << mode << " " << c.name << "\n" << run.out;
      // The path, the line and the newline must appear together, so a partial or longer message
      // fails.
      EXPECT_NE(run.out.find(input + c.line + "\n"), std::string::npos)
          << mode << " " << c.name << "\n"
          << run.out;
      EXPECT_EQ(run.out.find("Repaired"), std::string::npos) << mode << " " << c.name;
      // An empty out folder means nothing was saved for a file that is not a deck.
      EXPECT_TRUE(fs::is_empty(inputs / "out")) << mode << " " << c.name;
      // The bytes of the input must be the same before and after the run.
      EXPECT_EQ(ReadFile(input), c.bytes) << "the input is never changed";
    }
  }
}

TEST(NotADeckTest, WhatATransferDidToADeckIsSaid) {
  // The corpus is read from a folder; when it has no files, the test skips rather than fails.
  const std::vector<fs::path> corpus = CorpusFiles(ZIZO_OFFICE_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_OFFICE_CORPUS_DIR << ": transfer test skipped";
  }
  const std::string archive = ReadFile(corpus.front());
  // Every byte loses its high bit, as a 7-bit transfer does. For example, 0xC8 (200) becomes 0x48
  // (72).
  std::string seven_bit = archive;
  for (char& byte : seven_bit) {
    byte = static_cast<char>(byte & 0x7F);
  }
  // The expected offsets come from two wrappings of the same archive. Suppose the archive is 1000
  // bytes and the response without the page after it is 1180. Then the headers hold bytes 0 to
  // 180, and the page starts at 1180.
  const struct {
    const char* name;
    std::string bytes;
    // -1 is not an exit status. It marks a case that accepts either of two.
    int status;  // -1: 1 or 3
    std::string line;
  } cases[] = {
      {"download.zizo", InWebResponse(archive, true), 0,
       " was saved with a web server's response around it: bytes 0 to " +
           std::to_string(InWebResponse(archive, false).size() - archive.size()) +
           " hold its status line \"HTTP/1.1 200 OK\" and headers, and the bytes from " +
           std::to_string(InWebResponse(archive, false).size()) +
           " on a page after the package; they are left out, and the package inside is "
           "repaired...."},
      {"edited.zizo", WithZerosAsSpaces(archive), 3,
       " was re-saved as text, which turned every zero byte into a space: the zero bytes were "
       "put back where the package's records call for them and where each part's CRC-32 proves "
       "them...."},
      {"mailed.zizo", seven_bit, -1,
       " was sent through a 7-bit transfer, which cleared the high bit of every byte (no byte "
       "of it is over 127, which compressed data always has): no compressed part can be read, "
       "and only parts stored whole whose CRC-32 still holds are kept...."},
  };
  // Each deck runs with no options, so the tool saves where it would by default.
  for (const auto& c : cases) {
    TempDir tmp, inputs;
    const std::string input = inputs / c.name;
    WriteFile(input, c.bytes);
    const ToolRun run = RunToolAsIs("'" + input + "'", tmp.path());
    // A 7-bit deck may keep nothing of its presentation (status 1) or something (status 3).
    if (c.status == -1) {
      // A 7-bit deck may keep nothing (1) or only some stored parts (3), depending on the archive.
      EXPECT_TRUE(run.status == 1 || run.status == 3) << c.name << "\n" << run.out;
    } else {
      EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out;
    }
    // The message that says what the transfer did must appear whole, whatever the status.
    EXPECT_NE(run.out.find(input + c.line + "\n"), std::string::npos) << c.name << "\n" << run.out;
  }
}

}  // namespace
}  // namespace zizo::testing
