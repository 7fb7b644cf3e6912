// What zizo-repair leaves for later: the --report JSON, valid against the schema the README
// points to and agreeing with the log; and saved files that never replace a file of the
// destination unless --overwrite asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cli/tool_run.h"
#include "support/files.h"
#include "support/office.h"
#include "support/sample_package.h"
#include "support/strict_package.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// A Python with the jsonschema module, the first of those tried; empty when there is none.
std::string SchemaChecker() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string probe = std::string(python) + " -c 'import jsonschema' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0)
      return python;
  }
  return {};
}

// The deck of `slides` slides with slide 2 zeroed away: repaired with it left empty.
std::string DeckWithoutSlideTwo(int slides) {
  const ZipBuilder zip = BuildDeckPackage(slides, 1);
  std::string bytes = zip.LocalPart();
  for (const auto& e : zip.Entries()) {
    if (e.name == "ppt/slides/slide2.xml")
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(e.header_offset),
                  e.data_offset + e.data_size - e.header_offset, '\0');
  }
  return bytes;
}

class ReportTest : public ::testing::Test {
 protected:
  TempDir tmp_;
  TempDir inputs_;
};

TEST_F(ReportTest, ReportValidatesAgainstItsSchemaAndAgreesWithTheLog) {
  const std::string python = SchemaChecker();
  if (python.empty())
    GTEST_SKIP() << "no Python with jsonschema: scripts/setup installs python3-jsonschema";
  const std::string whole = inputs_ / "whole.zizo", damaged = inputs_ / "damaged.zizo",
                    missing = inputs_ / "missing.zizo";
  WriteFile(whole, BuildDeckPackage(3, 1).Finish());
  WriteFile(damaged, DeckWithoutSlideTwo(4));
  fs::create_directories(inputs_.path() / "out");
  const std::string report = inputs_ / "report.json";
  std::string args = "--report " + Quote(report) + " --out " + Quote(inputs_ / "out");
  for (const std::string& file : {whole, damaged, missing})
    AppendQuoted(args, file);
  const ToolRun run = RunToolAsIs(args, tmp_.path());
  EXPECT_EQ(run.status, 1) << run.err;

  // Valid against the schema, and what it says of each file, in the order given.
  const fs::path facts = inputs_ / "facts";
  const std::string check =
      python +
      " -c '\nimport json, jsonschema, sys\nschema = json.load(open(sys.argv[1]))\n"
      "report = json.load(open(sys.argv[2]))\njsonschema.validate(report, schema)\n"
      "for f in report[\"files\"]:\n"
      "    print(f[\"path\"].rsplit(\"/\", 1)[-1], f[\"verdict\"], f[\"exit\"], f[\"saved\"],\n"
      "          \" \".join(s[\"state\"] for s in f.get(\"slides\", [])),\n"
      "          f.get(\"summary\", {}).get(\"emptySlides\", \"-\"), len(f.get(\"outcome\", [])) > "
      "0)\n' " +
      Quote(std::string(ZIZO_SOURCE_DIR) + "/doc/report.schema.json") + " " + Quote(report) + " >" +
      Quote(facts.string()) + " 2>&1";
  ASSERT_EQ(std::system(check.c_str()), 0) << ReadFile(facts) << ReadFile(report);
  EXPECT_EQ(ReadFile(facts),
            "whole.zizo whole 0 whole whole whole whole 0 True\n"
            "damaged.zizo repaired-with-losses 3 whole whole empty whole whole 1 True\n"
            "missing.zizo not-repaired 1 not-asked  - False\n");
  // The words of the report are the words of the log.
  EXPECT_NE(run.out.find("    Slide 2 is empty: the content was lost, and an empty slide keeps "
                         "its place.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(ReadFile(report).find("\"Slide 2 is empty: the content was lost, and an empty slide "
                                  "keeps its place.\""),
            std::string::npos);
  // Both saved decks open wherever their originals do.
  const fs::path original_whole = inputs_ / "original-whole.zizo",
                 original_damaged = inputs_ / "original-damaged.zizo";
  WriteFile(original_whole, BuildDeckPackage(3, 1).Finish());
  WriteFile(original_damaged, BuildDeckPackage(4, 1).Finish());
  EXPECT_EQ(NewStrictBreaksOfFiles(original_whole, inputs_ / "out/VORNEX_whole.zizo"), "");
  EXPECT_EQ(NewStrictBreaksOfFiles(original_damaged, inputs_ / "out/VORNEX_damaged.zizo"), "");
  // The saved deck that lost a slide has its outcome beside it; the whole one has none.
  EXPECT_NE(ReadFile(inputs_ / "out/VORNEX_damaged.zizo.txt").find("Slide 2 is empty"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(inputs_ / "out/VORNEX_whole.zizo.txt"));
}

TEST_F(ReportTest, SavedFilesNeverReplaceAFileUnlessOverwriteIsGiven) {
  const std::string a = inputs_ / "a.zizo";
  WriteFile(a, BuildDeckPackage(2, 1).Finish());
  const fs::path out = inputs_ / "out";
  fs::create_directories(out);
  WriteFile(out / "VORNEX_a.zizo", "edited by its user");

  const ToolRun kept = RunToolAsIs("--out " + Quote(out.string()) + " " + Quote(a), tmp_.path());
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(ReadFile(out / "VORNEX_a.zizo"), "edited by its user");
  EXPECT_EQ(ReadZipParts(ReadFile(out / "VORNEX_a (2).zizo")).count("ppt/presentation.xml"), 1u);
  EXPECT_NE(kept.out.find(a + " is saved as VORNEX_a (2).zizo, as VORNEX_a.zizo is in the folder "
                              "already and is kept....\n"),
            std::string::npos)
      << kept.out;

  const ToolRun again = RunToolAsIs("--out " + Quote(out.string()) + " " + Quote(a), tmp_.path());
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(fs::exists(out / "VORNEX_a (3).zizo")) << "the next free name";

  const ToolRun replaced =
      RunToolAsIs("--overwrite --out " + Quote(out.string()) + " " + Quote(a), tmp_.path());
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(ReadZipParts(ReadFile(out / "VORNEX_a.zizo")).count("ppt/presentation.xml"), 1u);
  for (const char* saved : {"VORNEX_a.zizo", "VORNEX_a (2).zizo", "VORNEX_a (3).zizo"})
    EXPECT_EQ(NewStrictBreaksOfFiles(a, out / saved), "") << saved;
  EXPECT_NE(replaced.out.find(a + " replaces VORNEX_a.zizo, which was in the folder....\n"),
            std::string::npos)
      << replaced.out;
}

}  // namespace
}  // namespace zizo::testing
