// A slide whose deflated data lost a span of bytes keeps what came before the damage and gets
// back what the stream still holds after it: the shapes and text runs read past the damage are
// the original's, and the rest of the deck is found as written.
#include <gtest/gtest.h>

#include "salvage/salvage_fixture.h"
#include "support/text_runs.h"
#include "support/zip_builder.h"
#include "xml/xml_recovery.h"

namespace zizo::testing {
namespace {

// A slide of `count` boxes, each holding a line of its own.
std::string SlideOfBoxes(int count) {
  // Builds a slide of `count` text boxes with ids 2 to count+1. Each box's position and run text
  // ("Line n says k") come from `n` by multiplication and a modulus, so each run can be matched
  // against the original after salvage.
  std::string slide =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
      R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"><p:cSld><p:spTree>)";
  for (int i = 2; i < count + 2; ++i) {
    const std::string n = std::to_string(i);
    slide += R"(<p:sp><p:nvSpPr><p:cNvPr id=")" + n + R"(" name="Box )" + n +
             R"("/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=")" +
             std::to_string(i * 7919 % 9000000) + R"(" y=")" +
             std::to_string(i * 104729 % 6000000) +
             R"("/><a:ext cx="2000000" cy="400000"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>)"
             R"(<a:p><a:r><a:rPr lang="en-US"/><a:t>Line )" +
             n + " says " + std::to_string(i * 2654435761u % 100000) +
             "</a:t></a:r></a:p></p:txBody></p:sp>";
  }
  return slide + "</p:spTree></p:cSld></p:sld>";
}

TEST(ReadPastDamageTest, ShapesAfterABlankSpanComeBack) {
  const std::string slide = SlideOfBoxes(400);
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types/>");
  zip.Add("ppt/slides/slide1.xml", slide);
  zip.Add("docProps/app.xml", "<Properties/>");
  std::string bytes = zip.LocalPart();
  const auto& entry = zip.Entries()[1];
  // The damage starts a third of the way into the slide's compressed data, and 512 bytes from
  // there are set to zero.
  const size_t at = entry.data_offset + entry.data_size / 3;
  std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 512),
            '\0');

  const Salvaged s = SalvageBytes(bytes);
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Partial);
  EXPECT_GT(part->shapesReadPast, 0);
  // Reading past the damage must start at or after the damage's end (`at` + 512) and before the
  // entry's data ends.
  EXPECT_GE(part->readPastAt, at + 512);
  EXPECT_LT(part->readPastAt, entry.data_offset + entry.data_size);
  const std::string* kept = s.Kept("ppt/slides/slide1.xml");
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(IsWellFormedXml(*kept));
  const std::vector<std::string> original = RunTexts(slide);
  const std::vector<std::string> back = RunTexts(*kept);
  // A run that comes back may be cut, but it must hold only whole words of some original run.
  for (const std::string& run : back) {
    EXPECT_TRUE(WholeWordsOfARun(run, original)) << run;
  }
  EXPECT_GT(part->cutRunsReadPast, 0) << "runs the damage cut give their whole words";
  // At least one of the last 40 original runs is back, which shows the reading went on to the
  // slide's end.
  EXPECT_NE(std::find_first_of(back.begin(), back.end(), original.end() - 40, original.end()),
            back.end())
      << "lines near the end, long after the damage, come back";
  // With 400 boxes, more than 200 runs must come back.
  EXPECT_GT(back.size(), original.size() / 2);
  for (const auto& e : zip.Entries()) {
    if (e.name != "ppt/slides/slide1.xml") {
      ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
      EXPECT_EQ(*s.Kept(e.name), e.data) << e.name;
    }
  }
}

TEST(ReadPastDamageTest, NothingIsReadPastWhereNoEdgeOrBlockShows) {
  const std::string slide = SlideOfBoxes(60);
  ZipBuilder zip;
  zip.Add("ppt/slides/slide1.xml", slide);
  std::string bytes = zip.LocalPart();
  const auto& entry = zip.Entries()[0];
  // The 64 bytes are XORed with 0x5a+k for k from 0 to 63, which leaves garbage rather than the
  // blank span of the test above. Nothing may be read past it, so no shape or run is counted.
  for (size_t i = entry.data_offset + entry.data_size / 3, k = 0; k < 64; ++i, ++k) {
    bytes[i] = static_cast<char>(bytes[i] ^ (0x5a + k));
  }
  const Salvaged s = SalvageBytes(bytes);
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Partial);
  EXPECT_EQ(part->shapesReadPast + part->runsReadPast, 0);
}

}  // namespace
}  // namespace zizo::testing
