// Deep repair of packages built in code, as the job runs it and the log says it: a truncated
// package made to open, content types made from the parts present, a damaged part reported by
// its CRC-32, and the plain scan's own log.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "jobs/repair_job.h"
#include "jobs/save_job.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/sample_package.h"
#include "support/xml_values.h"
#include "support/zip_builder.h"
#include "xml/xml_document.h"
#include "zip/entry_table.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// The parts of a three-slide presentation in the order office suites write them.
ZipBuilder ThreeSlidePackage() {
  const std::string rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string r_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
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
  std::string presentation =
      "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
      "xmlns:r=\"" +
      r_ns +
      "\"><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId2\"/><p:sldId id=\"257\" r:id=\"rId3\"/>"
      "<p:sldId id=\"258\" r:id=\"rId4\"/></p:sldIdLst></p:presentation>";
  std::string presentation_rels = "<Relationships xmlns=\"" + rels_ns + "\">";
  for (int i = 1; i <= 3; ++i) {
    presentation_rels += "<Relationship Id=\"rId" + std::to_string(i + 1) +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/slide\" Target=\"slides/slide" +
                         std::to_string(i) + ".xml\"/>";
  }
  presentation_rels +=
      "<Relationship Id=\"rId9\" Type=\"http://example.org/hyperlink\" "
      "Target=\"https://example.org/\" TargetMode=\"External\"/></Relationships>";
  ZipBuilder zip;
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

class DeepRepairTest : public ::testing::Test {
 protected:
  // Repairs `bytes` in deep mode and returns the work folder.
  fs::path Repair(const std::string& bytes) {
    input_ = inputs_ / "deck.zizo";
    WriteFile(input_, bytes);
    view_.AddFiles({input_});
    params_.mode = SalvageMode::Deep;
    OnRepairFiles(params_, [this] { RepairWorker(params_); });
    return view_.rows[0].work_folder;
  }

  bool Logged(const std::string& text, Colour colour) const {
    return std::find(view_.log.begin(), view_.log.end(), LogLine{input_ + text, colour}) !=
           view_.log.end();
  }

  TempDir tmp_;
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  std::string input_;
  RecordingView view_;
  RunFlag run_flag_{0};
  JobParams params_{&run_flag_, &view_, {}, {}, {}, {}};
};

TEST_F(DeepRepairTest, TruncatedPackageKeepsItsLastSlidesPlaceAndStillOpens) {
  ZipBuilder zip = ThreeSlidePackage();
  // Cut in the middle of the last slide: slide 3 and the document properties are gone.
  const auto& slide3 = zip.Entries()[7];
  fs::path folder = Repair(zip.LocalPart().substr(0, slide3.data_offset + 10));

  auto tree = ReadTree(folder);
  EXPECT_EQ(tree["ppt/slides/slide2.xml"], std::string(3000, '2'));
  ASSERT_TRUE(ReadXmlFile((folder / "ppt/slides/slide3.xml").string()))
      << "the lost slide keeps its place as an empty slide";
  EXPECT_EQ(ChildAttributes(folder / "ppt/_rels/presentation.xml.rels", "Relationship", "Target"),
            (std::vector<std::string>{"slides/slide1.xml", "slides/slide2.xml", "slides/slide3.xml",
                                      "https://example.org/"}));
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
  for (const char* part :
       {"/ppt/slides/slide2.xml", "/ppt/slides/slide3.xml", "/ppt/slideMasters/slideMaster1.xml",
        "/docProps/core.xml", "/docProps/app.xml"}) {
    EXPECT_NE(std::find(overrides.begin(), overrides.end(), part), overrides.end()) << part;
  }
  EXPECT_EQ(ChildAttributes(folder / "[Content_Types].xml", "Default", "Extension"),
            (std::vector<std::string>{"rels", "xml", "png"}));

  EXPECT_TRUE(
      Logged(" slide ppt/slides/slide3.xml was lost and keeps its place as an empty "
             "slide....\r\n",
             kRed));
  EXPECT_TRUE(Logged(" part docProps/app.xml was missing and is written anew....\r\n", kBlack));
  EXPECT_TRUE(Logged(
      " part ppt/slides/_rels/slide1.xml.rels was missing and is written anew....\r\n", kBlack))
      << "the relationships a surviving slide gets are said too";
  EXPECT_TRUE(
      Logged(" part ppt/slides/slide3.xml is lost: the file ends inside its data, at byte " +
                 std::to_string(slide3.data_offset + 10) + "....\r\n",
             kRed));
  // Eight content types added to one part, said in one line.
  EXPECT_TRUE(Logged(
      " [Content_Types].xml now gives 8 content types: those of *.png, /ppt/slides/slide2.xml, "
      "/ppt/theme/theme1.xml, /ppt/slideLayouts/slideLayout1.xml, "
      "/ppt/slideMasters/slideMaster1.xml and 3 more....\r\n",
      kBlack));
  // Theme, layout, master and their relationships, the empty slide and the relationships of
  // all three slides, and both property parts; one part edited. All but the empty slide and its
  // relationships are parts the deck had (every deck has them, or its package relationships name
  // them): lost and written anew.
  EXPECT_TRUE(
      Logged(" deep salvage: 8 parts found, 7 recovered, 0 CRC-32 mismatches, 10 lost (9 of them "
             "not found in the file), "
             "11 synthesised, 1 edited, 0 relationships dropped....\r\n",
             kBlack))
      << ::testing::PrintToString(view_.log);
  EXPECT_TRUE(
      Logged(" lost to the damage: 1 of 8 parts found, 1 slide left empty, 9 parts lost and "
             "written anew (slides may show another layout than they had)....\r\n",
             kRed))
      << ::testing::PrintToString(view_.log);
  EXPECT_TRUE(Logged("  Repaired....\r\n", kGreen));
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses) << "not the green tick";
}

// The start of a whole deck zeroed and its directory cut off: every part the scan finds is
// whole, but the package's lists and the slides' relationships are written anew, and the deck
// is no whole repair: the row is amber and the red line says what was written anew.
TEST_F(DeepRepairTest, PartsTheDeckHadWrittenAnewAreARepairWithLosses) {
  const ZipBuilder zip = BuildDeckPackage(3, 1);
  std::string bytes = zip.LocalPart();
  uint64_t zeroed = 0;
  for (const auto& e : zip.Entries()) {
    if (e.name.rfind("ppt/slides/slide", 0) == 0) {
      zeroed = e.header_offset;  // every list before the first slide goes, and its relationships
      break;
    }
  }
  ASSERT_GT(zeroed, 0u);
  std::fill_n(bytes.begin(), zeroed, '\0');
  Repair(bytes);
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses) << ::testing::PrintToString(view_.log);
  const auto line = std::find_if(view_.log.begin(), view_.log.end(), [&](const LogLine& l) {
    return l.text.find(" lost to the damage:") != std::string::npos;
  });
  ASSERT_NE(line, view_.log.end()) << ::testing::PrintToString(view_.log);
  EXPECT_EQ(line->colour, kRed);
  EXPECT_NE(line->text.find(" parts lost and written anew (slides may show another layout than "
                            "they had)"),
            std::string::npos)
      << line->text;
}

// A deck whose slides and masters are lost is not repaired and no package is saved, but the
// pictures, sounds, movies and embedded files that survived are what a user can still use: the
// save copies them into the file's media folder, whether or not media extraction is asked for,
// and says how many and where.
TEST_F(DeepRepairTest, WhatSurvivesOfADeckNotRepairedIsSavedInItsMediaFolder) {
  ZipBuilder zip;
  zip.Add("docProps/app.xml", "<Properties/>")
      .Add("ppt/media/image1.png", Incompressible(5000, 1), Method::Stored)
      .Add("ppt/media/media1.mp4", Incompressible(7000, 2), Method::Stored)
      .Add("ppt/embeddings/Microsoft_Excel_Sheet1.xlsx", Incompressible(3000, 3), Method::Stored)
      .Add("ppt/slides/slide1.xml", "<p:sld>" + std::string(4000, 'x') + "</p:sld>");
  std::string bytes = zip.LocalPart();
  const auto& slide = zip.Entries().back();
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(slide.data_offset + 2), 30, '\0');
  Repair(bytes);
  EXPECT_EQ(view_.rows[0].image, kImageNotRepaired);
  EXPECT_EQ(view_.rows[0].data, kRowSurvivorsOnly);
  EXPECT_TRUE(
      Logged(" 1 picture, 1 sound or movie and 1 embedded file survived: saving copies "
             "them into the folder deck.zizo_MediaContent of the destination....\r\n",
             kRed))
      << ::testing::PrintToString(view_.log);

  TempDir out;
  view_.destination = out.path().string();
  view_.checked = false;  // not asked for: what survived is copied all the same
  OnSaveFiles(params_, [this] { SaveWorker(params_); });
  EXPECT_FALSE(fs::exists(out / "VORNEX_deck.zizo")) << "no package of a deck not repaired";
  for (size_t i = 1; i < 4; ++i) {
    const auto& part = zip.Entries()[i];
    EXPECT_EQ(ReadFile(out / "deck.zizo_MediaContent" / fs::path(part.name).filename()), part.data)
        << part.name;
  }
  EXPECT_FALSE(fs::exists(out / "deck.zizo_MediaContent/app.xml"));
  EXPECT_TRUE(
      Logged(" is not repaired; 3 files that survived (pictures, sounds, movies and "
             "embedded files) are saved in " +
                 (out / "deck.zizo_MediaContent") + "....\r\n",
             kRed))
      << ::testing::PrintToString(view_.log);
  ASSERT_FALSE(view_.boxes.empty());
  EXPECT_NE(view_.boxes.back().text.find("no file was repaired; what survived of 1 file(s) is "
                                         "saved in"),
            std::string::npos)
      << view_.boxes.back().text;
}

TEST_F(DeepRepairTest, MissingOrBrokenContentTypesAreMadeFromThePartsPresent) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types xmlns=\"x\"><Default Extension=")  // cut short
      .Add("ppt/presentation.xml", "<p:presentation xmlns:p=\"urn:p\"/>")
      .Add("ppt/vbaProject.bin", "vba", Method::Stored)
      .Add("ppt/slides/slide1.xml", "<p:sld xmlns:p=\"urn:p\"/>")
      .Add("ppt/media/image1.JPG", "jpg", Method::Stored);
  fs::path folder = Repair(zip.LocalPart());

  XmlDoc types = ReadXmlFile((folder / "[Content_Types].xml").string());
  ASSERT_TRUE(types);
  std::map<std::string, std::string> by_key;
  for (xmlNode* n = xmlDocGetRootElement(types.get())->children; n; n = n->next) {
    std::string key =
        IsElement(n, "Default") ? AttributeText(n, "Extension") : AttributeText(n, "PartName");
    by_key[key] = AttributeText(n, "ContentType");
  }
  EXPECT_EQ(by_key["/ppt/presentation.xml"],
            "application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml");
  EXPECT_EQ(by_key["/ppt/slides/slide1.xml"],
            "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
  EXPECT_EQ(by_key["/ppt/vbaProject.bin"], "application/vnd.ms-office.vbaProject");
  EXPECT_EQ(by_key["jpg"], "image/jpeg");
  EXPECT_EQ(by_key["rels"], "application/vnd.openxmlformats-package.relationships+xml");
  // The package relationships and both property parts were lost with nothing naming them.
  EXPECT_EQ(
      ChildAttributes(folder / "_rels/.rels", "Relationship", "Target"),
      (std::vector<std::string>{"ppt/presentation.xml", "docProps/core.xml", "docProps/app.xml"}));
  EXPECT_TRUE(
      Logged(" part [Content_Types].xml could not be read and is written anew....\r\n", kBlack))
      << "it was there, cut short: not missing";
  EXPECT_TRUE(Logged(" part _rels/.rels was missing and is written anew....\r\n", kBlack));
}

TEST_F(DeepRepairTest, DamagedPartIsKeptAndReportedByItsCrc) {
  // Deflated as stored blocks, one byte changed inside a block: it still inflates to its
  // declared size, but not to the bytes its CRC-32 was taken of.
  const std::string data = "<a>" + std::string(4000, 'd') + "</a>";
  std::string deflated = DeflateRaw(data, 0);
  deflated[100] = 'X';  // in the text: still well-formed
  std::string damaged = data;
  damaged[100 - 5] = 'X';
  LocalHeaderFields header;
  header.method = 8;
  header.crc = Crc32(data);
  header.compressed_size = static_cast<uint32_t>(deflated.size());
  header.uncompressed_size = static_cast<uint32_t>(data.size());
  header.name = "ppt/slides/slide1.xml";
  ZipBuilder good;
  good.Add("ppt/slides/slide2.xml", std::string(500, 'g'));
  fs::path folder = Repair(LocalHeaderBytes(header) + deflated + good.LocalPart());

  EXPECT_EQ(ReadFile(folder / "ppt/slides/slide1.xml"), damaged) << "kept as found";
  EXPECT_EQ(view_.entries.EntryAt(0).check, EntryCheck::CrcMismatch);
  EXPECT_EQ(view_.entries.EntryAt(1).check, EntryCheck::Good);
  char crcs[80];
  std::snprintf(crcs, sizeof crcs, "the CRC-32 %08X, its data gives the CRC-32 %08X", Crc32(data),
                Crc32(damaged));
  EXPECT_TRUE(Logged(" part ppt/slides/slide1.xml does not match its CRC-32 (its header says " +
                         std::string(crcs) + ") and is kept as found....\r\n",
                     kRed))
      << ::testing::PrintToString(view_.log);
  EXPECT_TRUE(
      // The package's lists, its presentation and its design were never there: every deck
      // has them, so they were lost as far as anything can tell.
      Logged(" lost to the damage: 1 kept damaged, 11 parts lost and written anew (slides may "
             "show another layout than they had)....\r\n",
             kRed))
      << ::testing::PrintToString(view_.log);
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses);
}

// Names that cannot be used as they are stored are said: one that leads out of the package's
// folders or holds a colon is kept under the name it is written as, and one with a control
// character, which no part's name may hold, is left out and counted lost.
TEST_F(DeepRepairTest, RewrittenAndUnusableNamesAreSaid) {
  ZipBuilder zip = ThreeSlidePackage();
  zip.Add("../../outside.xml", "<o/>")
      .Add("a/../../up.xml", "<u/>")
      .Add("ppt/c:olon.xml", "<c/>")
      .Add(
          "ppt/sl\x01"
          "de9.xml",
          "<w/>");
  const uint64_t unusable = zip.Entries().back().header_offset;
  fs::path folder = Repair(zip.Finish());

  EXPECT_EQ(ReadFile(folder / "outside.xml"), "<o/>");
  EXPECT_EQ(ReadFile(folder / "a/up.xml"), "<u/>");
  EXPECT_EQ(ReadFile(folder / "ppt/colon.xml"), "<c/>");
  const std::string why =
      ": its name leads out of the package's folders or holds a colon, which a part's name may "
      "not....\r\n";
  EXPECT_TRUE(Logged(" part ../../outside.xml is kept as outside.xml" + why, kBlack))
      << ::testing::PrintToString(view_.log);
  EXPECT_TRUE(Logged(" part a/../../up.xml is kept as a/up.xml" + why, kBlack));
  EXPECT_TRUE(Logged(" part ppt/c:olon.xml is kept as ppt/colon.xml" + why, kBlack));
  EXPECT_TRUE(Logged(" the local header at byte " + std::to_string(unusable) +
                         " names its part \"ppt/sl?de9.xml\", with control characters ('?' "
                         "here) that no part's name may hold; its part is left out....\r\n",
                     kRed));
  EXPECT_TRUE(
      Logged(" deep salvage: 14 parts found, 13 recovered, 0 CRC-32 mismatches, 9 lost (8 of them "
             "not found in the file), "
             "8 synthesised, 1 edited, 0 relationships dropped....\r\n",
             kBlack))
      << ::testing::PrintToString(view_.log);
  EXPECT_EQ(view_.rows[0].image, kImageRepairedWithLosses);
}

// A control character that damage put into a local header's name leaves the part to its
// central record, which still names it: the part is read there, whole, and not said lost.
TEST_F(DeepRepairTest, NameDamagedInItsHeaderAloneIsReadByTheDirectory) {
  ZipBuilder zip = ThreeSlidePackage();
  const ZipBuilder::Written& slide2 = zip.Entries()[6];
  std::string bytes = zip.Finish();
  bytes[slide2.header_offset + 30 + 10] = '\x01';  // in "ppt/slides/slide2.xml"
  fs::path folder = Repair(bytes);

  EXPECT_EQ(ReadFile(folder / "ppt/slides/slide2.xml"), slide2.data);
  EXPECT_TRUE(
      Logged(" part ppt/slides/slide2.xml was read where the central directory places it, "
             "as its local header is damaged; its CRC-32 proves it whole....\r\n",
             kBlack))
      << ::testing::PrintToString(view_.log);
  for (const LogLine& line : view_.log) {
    EXPECT_EQ(line.text.find("control characters"), std::string::npos) << line.text;
  }
}

TEST_F(DeepRepairTest, LiteralModeKeepsItsOwnLogAndTemplate) {
  ZipBuilder zip = ThreeSlidePackage();
  params_.mode = SalvageMode::Plain;
  input_ = inputs_ / "deck.zizo";
  WriteFile(input_, zip.LocalPart());
  view_.AddFiles({input_});
  OnRepairFiles(params_, [this] { RepairWorker(params_); });
  for (const LogLine& line : view_.log) {
    EXPECT_EQ(line.text.find("deep salvage"), std::string::npos);
  }
  EXPECT_EQ(view_.entries.EntryAt(0).check, EntryCheck::NotChecked);
}

}  // namespace
}  // namespace zizo::testing
