// Every change completion makes to a salvaged deck is an edit of its result, once, with the
// kind it is: parts written anew or replaced, parts edited, relationships added, re-pointed and
// dropped, content types added; and every part it could not write is a failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "completion/package_completion.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/strict_package.h"
#include "support/xml_values.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

class CompletionEditsTest : public ::testing::Test {
 protected:
  // The deck's parts as files of the work folder, but those named.
  void WriteDeck(const ZipBuilder& deck, const std::set<std::string>& lost = {}) {
    for (const auto& e : deck.Entries()) {
      if (lost.count(e.name) != 0)
        continue;
      fs::create_directories((folder_.path() / e.name).parent_path());
      WriteFile(folder_.path() / e.name, e.data);
    }
  }

  // Completes the folder; every edit is said once, and every part whose bytes changed is
  // among those completion says it wrote.
  PackageCompletion Complete(const std::set<std::string>& lost = {}, bool damaged = false) {
    const std::map<std::string, std::string> before = ReadTree(folder_.path());
    PackageCompletion result = CompletePackage(folder_.path().string(), lost, {}, damaged);
    for (const auto& [part, bytes] : ReadTree(folder_.path())) {
      const auto was = before.find(part);
      if (was == before.end() || was->second != bytes) {
        EXPECT_EQ(result.written.count(part), 1u) << part << " changed, and is not said written";
      }
    }
    std::vector<CompletionEdit> seen;
    for (const CompletionEdit& edit : result.edits) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), edit), 0)
          << "an edit said twice: " << edit.part << " " << edit.id << " " << edit.target;
      seen.push_back(edit);
    }
    return result;
  }

  static bool Has(const PackageCompletion& result, const CompletionEdit& edit) {
    return std::find(result.edits.begin(), result.edits.end(), edit) != result.edits.end();
  }

  fs::path Path(const std::string& part) const { return folder_.path() / part; }

  TempDir folder_;
};

std::string DataOf(const ZipBuilder& zip, const std::string& name) {
  for (const auto& e : zip.Entries()) {
    if (e.name == name)
      return e.data;
  }
  return {};
}

// The presentation and its relationships lost with two of four slides: the slides salvage found
// lost keep their places as empty slides, and the presentation written anew lists all four in
// order; without word of them, it lists the two that survived.
TEST_F(CompletionEditsTest, LostSlidesKeepTheirPlacesInAPresentationWrittenAnew) {
  const ZipBuilder deck = BuildDeckPackage(4, 2);
  const std::set<std::string> lost = {"ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                                      "ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels",
                                      "ppt/slides/slide4.xml"};
  for (bool said : {true, false}) {
    SCOPED_TRACE(said ? "salvage said which parts were lost" : "no word of lost parts");
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    WriteDeck(deck, lost);
    const PackageCompletion result = Complete(said ? lost : std::set<std::string>{});
    std::vector<std::string> targets;
    const std::vector<std::string> ids =
        ChildAttributes(Path("ppt/presentation.xml"), "sldId", "id", kRNs);
    const std::vector<std::string> rel_ids =
        ChildAttributes(Path("ppt/_rels/presentation.xml.rels"), "Relationship", "Id");
    const std::vector<std::string> rel_targets =
        ChildAttributes(Path("ppt/_rels/presentation.xml.rels"), "Relationship", "Target");
    for (const std::string& id : ids) {
      for (size_t i = 0; i < rel_ids.size(); ++i) {
        if (rel_ids[i] == id)
          targets.push_back(rel_targets[i]);
      }
    }
    if (said) {
      EXPECT_EQ(targets, (std::vector<std::string>{"slides/slide1.xml", "slides/slide2.xml",
                                                   "slides/slide3.xml", "slides/slide4.xml"}));
      EXPECT_TRUE(Has(result, {EditKind::EmptySlide, "ppt/slides/slide2.xml"}));
      EXPECT_TRUE(Has(result, {EditKind::EmptySlide, "ppt/slides/slide4.xml"}));
      EXPECT_EQ(ReadFile(Path("ppt/slides/slide3.xml")), DataOf(deck, "ppt/slides/slide3.xml"))
          << "a surviving slide is not touched";
    } else {
      EXPECT_EQ(targets, (std::vector<std::string>{"slides/slide1.xml", "slides/slide3.xml"}));
    }
  }
}

TEST_F(CompletionEditsTest, SlideWhoseLayoutWasLostIsRepointedAndItIsSaid) {
  WriteDeck(BuildDeckPackage(2, 1), {"ppt/slideLayouts/slideLayout2.xml"});
  const PackageCompletion result = Complete();
  EXPECT_TRUE(
      Has(result, {EditKind::RelationshipRepointed, "ppt/slides/_rels/slide2.xml.rels", "rId1",
                   "ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout2.xml"}))
      << ::testing::PrintToString(result.PartsOf(EditKind::RelationshipRepointed));
  EXPECT_EQ(ChildAttributes(Path("ppt/slides/_rels/slide2.xml.rels"), "Relationship", "Target"),
            std::vector<std::string>{"../slideLayouts/slideLayout1.xml"});
  // The master's relationship to the lost layout goes, and so does its list entry.
  EXPECT_EQ(result.Count(EditKind::RelationshipDropped), 1);
  EXPECT_TRUE(Has(result, {EditKind::Edited, "ppt/slideMasters/slideMaster1.xml", "", "", "",
                           "its list entries of the dropped relationships are removed"}));
  EXPECT_TRUE(result.failures.empty());
}

// A master whose layouts were all lost gets one made anew where its first one was: its
// relationship and list entry hold again, and name it once.
TEST_F(CompletionEditsTest, LayoutMadeAnewIsListedOnceByItsMaster) {
  WriteDeck(BuildDeckPackage(1, 1),
            {"ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
             "ppt/slideLayouts/slideLayout2.xml", "ppt/slideLayouts/_rels/slideLayout2.xml.rels"});
  const PackageCompletion result = Complete();
  const fs::path master_rels = Path("ppt/slideMasters/_rels/slideMaster1.xml.rels");
  std::vector<std::string> layouts;
  const auto targets = ChildAttributes(master_rels, "Relationship", "Target");
  const auto ids = ChildAttributes(master_rels, "Relationship", "Id");
  std::string layout_id;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].find("slideLayout") != std::string::npos) {
      layouts.push_back(targets[i]);
      layout_id = ids[i];
    }
  }
  EXPECT_EQ(layouts, std::vector<std::string>{"../slideLayouts/slideLayout1.xml"});
  EXPECT_EQ(ChildAttributes(Path("ppt/slideMasters/slideMaster1.xml"), "sldLayoutId", "id", kRNs),
            std::vector<std::string>{layout_id});
  EXPECT_TRUE(Has(result, {EditKind::WrittenAnew, "ppt/slideLayouts/slideLayout1.xml"}));
  EXPECT_TRUE(Has(result, {EditKind::WrittenAnew, "ppt/slideLayouts/_rels/slideLayout1.xml.rels"}));
}

TEST_F(CompletionEditsTest, PartThatCouldNotBeReadIsReplacedNotMissing) {
  const ZipBuilder deck = BuildDeckPackage(2, 1);
  WriteDeck(deck);
  WriteFile(Path("ppt/_rels/presentation.xml.rels"), "<Relationships><cut");
  const PackageCompletion result = Complete();
  EXPECT_TRUE(Has(result, {EditKind::Replaced, "ppt/_rels/presentation.xml.rels"}));
  EXPECT_EQ(result.Count(EditKind::WrittenAnew), 0) << "nothing was missing";
  EXPECT_TRUE(Has(result, {EditKind::Edited, "ppt/presentation.xml", "", "", "",
                           "its lists of masters and slides name the parts that survived"}));
}

TEST_F(CompletionEditsTest, SlideRelationshipsWrittenAnewAndContentTypesAddedAreEdits) {
  const ZipBuilder deck = BuildDeckPackage(2, 1);
  WriteDeck(deck, {"ppt/slides/_rels/slide1.xml.rels"});
  std::string types = ReadFile(Path("[Content_Types].xml"));
  const std::string slide2 = "<Override PartName=\"/ppt/slides/slide2.xml\"";
  const size_t at = types.find(slide2);
  ASSERT_NE(at, std::string::npos);
  types.erase(at, types.find("/>", at) + 2 - at);
  WriteFile(Path("[Content_Types].xml"), types);

  const PackageCompletion result = Complete();
  EXPECT_TRUE(Has(result, {EditKind::WrittenAnew, "ppt/slides/_rels/slide1.xml.rels"}));
  EXPECT_TRUE(Has(
      result, {EditKind::ContentTypeAdded, "[Content_Types].xml", "", "/ppt/slides/slide2.xml"}));
  EXPECT_EQ(result.edits.size(), 2u) << "nothing else changed";
}

// Decks written by office suites hold what completion must take as whole: a hyperlink whose
// target is only a fragment (a place in its own slide) and a second master kept for its theme
// alone, with no layout at all. Nothing is edited.
TEST_F(CompletionEditsTest, FragmentTargetsAndAMasterWithoutLayoutsAreWhole) {
  WriteDeck(BuildDeckPackage(2, 1));
  auto insert_before = [this](const std::string& part, const std::string& end,
                              const std::string& text) {
    std::string bytes = ReadFile(Path(part));
    const size_t at = bytes.rfind(end);
    ASSERT_NE(at, std::string::npos) << part;
    WriteFile(Path(part), bytes.insert(at, text));
  };
  const std::string rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  insert_before("ppt/slides/_rels/slide1.xml.rels", "</Relationships>",
                "<Relationship Id=\"rId2\" Type=\"" + rel_ns + "hyperlink\" Target=\"#_ftn1\"/>");
  insert_before("ppt/_rels/presentation.xml.rels", "</Relationships>",
                "<Relationship Id=\"rId9\" Type=\"" + rel_ns +
                    "slideMaster\" Target=\"slideMasters/slideMaster2.xml\"/>");
  insert_before("ppt/presentation.xml", "</p:sldMasterIdLst>",
                "<p:sldMasterId id=\"2147483660\" r:id=\"rId9\"/>");
  insert_before("[Content_Types].xml", "</Types>",
                "<Override PartName=\"/ppt/slideMasters/slideMaster2.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.presentationml."
                "slideMaster+xml\"/>");
  std::string master = DataOf(BuildDeckPackage(2, 1), "ppt/slideMasters/slideMaster1.xml");
  const size_t list = master.find("<p:sldLayoutIdLst>");
  ASSERT_NE(list, std::string::npos);
  master.erase(list, master.find("</p:sldLayoutIdLst>") + 19 - list);
  WriteFile(Path("ppt/slideMasters/slideMaster2.xml"), master);
  WriteFile(Path("ppt/slideMasters/_rels/slideMaster2.xml.rels"),
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
            "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                rel_ns + "theme\" Target=\"../theme/theme1.xml\"/></Relationships>");
  const std::map<std::string, std::string> before = ReadTree(folder_.path());

  const PackageCompletion result = Complete();
  EXPECT_TRUE(result.edits.empty()) << result.edits.front().part << " " << result.edits.front().id;
  EXPECT_EQ(ReadTree(folder_.path()), before);
}

// A relationships folder spelled in capitals is still its part's: the targets resolve against
// the slide's folder, and the layout it names is not taken for lost.
TEST_F(CompletionEditsTest, RelationshipsFolderInCapitalsResolvesAgainstItsPart) {
  WriteDeck(BuildDeckPackage(2, 1));
  fs::create_directories(Path("ppt/slides/_RELS"));
  fs::rename(Path("ppt/slides/_rels/slide2.xml.rels"), Path("ppt/slides/_RELS/slide2.xml.rels"));
  const PackageCompletion result = Complete();
  EXPECT_EQ(result.Count(EditKind::RelationshipDropped), 0)
      << "../slideLayouts/slideLayout2.xml is there";
}

TEST_F(CompletionEditsTest, PackageRelationshipsNeverNameAPresentationThatIsNotThere) {
  fs::create_directories(Path("docProps"));
  WriteFile(Path("docProps/core.xml"), "<core/>");
  fs::create_directories(Path("ppt/media"));
  WriteFile(Path("ppt/media/image1.png"), "png");
  const PackageCompletion result = Complete();
  const auto targets = ChildAttributes(Path("_rels/.rels"), "Relationship", "Target");
  EXPECT_EQ(std::count(targets.begin(), targets.end(), "ppt/presentation.xml"), 0)
      << "no presentation part was written";
  EXPECT_FALSE(fs::exists(Path("ppt/presentation.xml")));
}

// A part that cannot be written whole (here a file size limit) is a failure, and nothing of it
// is left behind cut short.
// A part written anew is one the deck lost when every deck has one, or when what survived of the
// deck's own lists names it; a part nothing names (document properties a deck need not have) and
// a lost slide's relationships (said with its empty slide) are not.
TEST_F(CompletionEditsTest, PartsWrittenAnewThatTheDeckHadAreLost) {
  const struct Case {
    const char* what;
    ZipBuilder deck;
    std::set<std::string> missing;  // parts not in the folder
    std::set<std::string> lost;     // of those, parts salvage found lost
    std::set<std::string> expected;
  } cases[] = {
      {"a slide's relationships",
       BuildDeckPackage(2, 1),
       {"ppt/slides/_rels/slide2.xml.rels"},
       {},
       {"ppt/slides/_rels/slide2.xml.rels"}},
      {"the package relationships, with properties the content types name",
       BuildSamplePackage({}),
       {"_rels/.rels", "docProps/app.xml"},
       {},
       {"_rels/.rels", "docProps/app.xml"}},
      {"the package relationships of a deck without properties",
       BuildDeckPackage(1, 1),
       {"_rels/.rels"},
       {},
       {"_rels/.rels"}},
      {"a lost slide and its relationships",
       BuildDeckPackage(3, 1),
       {"ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels"},
       {"ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels"},
       {}},
      {"the design",
       BuildDeckPackage(1, 1),
       {"ppt/theme/theme1.xml", "ppt/slideMasters/slideMaster1.xml",
        "ppt/slideMasters/_rels/slideMaster1.xml.rels"},
       {},
       {"ppt/theme/theme1.xml", "ppt/slideMasters/slideMaster1.xml",
        "ppt/slideMasters/_rels/slideMaster1.xml.rels"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    WriteDeck(c.deck, c.missing);
    const PackageCompletion result = Complete(c.lost);
    for (const std::string& part : c.expected)
      EXPECT_EQ(result.lostAndWrittenAnew.count(part), 1u) << part;
    for (const std::string& part : result.lostAndWrittenAnew) {
      EXPECT_EQ(c.expected.count(part), 1u) << part << " is said lost and written anew";
      EXPECT_EQ(result.written.count(part), 1u) << part;
    }
  }
}

// A lost part's content type and relationships go with it: a reader refuses an Override of a
// part that is not there, and a relationships part whose part is not there.
TEST_F(CompletionEditsTest, ContentTypeAndRelationshipsOfALostPartGo) {
  const ZipBuilder deck = BuildSamplePackage({});
  WriteDeck(deck, {"ppt/presProps.xml", "ppt/slides/slide2.xml"});
  WriteFile(Path("ppt/slides/_rels/slide9.xml.rels"),
            DataOf(deck, "ppt/slides/_rels/slide1.xml.rels"));
  const PackageCompletion result = Complete();
  EXPECT_TRUE(Has(result, {EditKind::LeftOut,
                           "ppt/slides/_rels/slide9.xml.rels",
                           {},
                           {},
                           {},
                           "the part whose relationships it holds is lost"}));
  EXPECT_FALSE(fs::exists(Path("ppt/slides/_rels/slide9.xml.rels")));
  const std::vector<std::string> overrides =
      ChildAttributes(Path("[Content_Types].xml"), "Override", "PartName");
  EXPECT_EQ(std::count(overrides.begin(), overrides.end(), "/ppt/presProps.xml"), 0);
  EXPECT_TRUE(Has(result, {EditKind::Edited,
                           "[Content_Types].xml",
                           {},
                           {},
                           {},
                           "it no longer gives the content types of 1 part that is not in the "
                           "package"}));
}

// References to lost parts hold again, and what a viewer could see keeps its place: the picture
// whose image is lost shows a placeholder, the lost chart's frame becomes a placeholder picture
// of its name, place and size, and the link to a lost part loses its link. The package then
// keeps every rule of the strict check.
TEST_F(CompletionEditsTest, ReferencesToLostPartsKeepWhatAViewerSees) {
  ZipBuilder deck = BuildSamplePackage({});
  WriteDeck(deck, {"ppt/media/image1.png"});
  std::string slide = DataOf(deck, "ppt/slides/slide1.xml");
  const std::string frame =
      "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"7\" name=\"Sales chart\"/>"
      "<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"100\" y=\"200\"/>"
      "<a:ext cx=\"3000\" cy=\"4000\"/></p:xfrm><a:graphic><a:graphicData uri=\"c\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/>"
      "</a:graphicData></a:graphic></p:graphicFrame>";
  const size_t tree_end = slide.find("</p:spTree>");
  ASSERT_NE(tree_end, std::string::npos);
  slide.insert(tree_end, frame);
  WriteFile(Path("ppt/slides/slide1.xml"), slide);
  const PackageCompletion result = Complete();

  EXPECT_EQ(ReadFile(Path("ppt/slides/slide1.xml")).find("graphicFrame"), std::string::npos);
  EXPECT_EQ(ChildAttributes(Path("ppt/slides/slide1.xml"), "cNvPr", "name").back(), "Sales chart");
  EXPECT_EQ(ChildAttributes(Path("ppt/slides/slide1.xml"), "off", "x").back(), "100");
  EXPECT_EQ(ChildAttributes(Path("ppt/slides/slide1.xml"), "ext", "cy").back(), "4000");
  EXPECT_TRUE(Has(result, {EditKind::Edited,
                           "ppt/slides/slide1.xml",
                           {},
                           {},
                           {},
                           "1 chart or diagram that is lost keeps its place as a placeholder"}));
  EXPECT_TRUE(Has(result, {EditKind::Edited,
                           "ppt/slides/slide2.xml",
                           {},
                           {},
                           {},
                           "1 picture whose image is lost keeps its place as a placeholder"}));
  EXPECT_TRUE(Has(result, {EditKind::WrittenAnew, "ppt/media/pictureLost.png"}));
  EXPECT_TRUE(Has(result, {EditKind::WrittenAnew, "ppt/media/objectLost.png"}));
  EXPECT_EQ(ReadFile(Path("ppt/media/pictureLost.png")).substr(1, 3), "PNG");
  EXPECT_EQ(result.lostAndWrittenAnew.count("ppt/media/pictureLost.png"), 0u)
      << "a placeholder is no part the deck had";

  std::map<std::string, ZipPart> saved;
  for (const auto& [name, bytes] : ReadTree(folder_.path()))
    saved[name] = ZipPart{0, 0, bytes};
  EXPECT_EQ(StrictBreaksText(StrictBreaks(saved, "deck.zizo")), "");
}

// A hyperlink to a part that is lost keeps its text and loses its link.
TEST_F(CompletionEditsTest, LinkToALostPartLosesItsLink) {
  ZipBuilder deck = BuildSamplePackage({});
  WriteDeck(deck);
  std::string slide = DataOf(deck, "ppt/slides/slide1.xml");
  const size_t text = slide.find("<a:t>");
  ASSERT_NE(text, std::string::npos);
  slide.insert(text, "<a:rPr lang=\"en-US\"><a:hlinkClick r:id=\"rId8\"/></a:rPr>");
  WriteFile(Path("ppt/slides/slide1.xml"), slide);
  const PackageCompletion result = Complete();
  EXPECT_TRUE(Has(
      result,
      {EditKind::Edited, "ppt/slides/slide1.xml", {}, {}, {}, "1 link to a lost part is removed"}));
  EXPECT_EQ(ChildAttributes(Path("ppt/slides/slide1.xml"), "hlinkClick", "id",
                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
            std::vector<std::string>{""});
}

// Each layout is listed by one master and names it, once the damage took the relationships of
// either: a layout whose own were lost takes the master that lists it; a master whose own were
// lost lists its layouts anew (its list's old entries named relationships that are gone).
TEST_F(CompletionEditsTest, LayoutsAndMastersWhoseRelationshipsWereLostNameEachOtherAgain) {
  for (const char* lost : {"ppt/slideLayouts/_rels/slideLayout2.xml.rels",
                           "ppt/slideMasters/_rels/slideMaster1.xml.rels"}) {
    SCOPED_TRACE(lost);
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    const ZipBuilder deck = BuildDeckPackage(2, 1);
    WriteDeck(deck, {lost});
    Complete({lost}, true);
    std::map<std::string, ZipPart> saved;
    for (const auto& [name, bytes] : ReadTree(folder_.path()))
      saved[name] = ZipPart{0, 0, bytes};
    EXPECT_EQ(StrictBreaksText(StrictBreaks(saved, "deck.pptx")), "");
  }
}

TEST_F(CompletionEditsTest, PartThatCannotBeWrittenIsAFailureNotAnEdit) {
  WriteDeck(BuildDeckPackage(2, 1),
            {"ppt/slideMasters/slideMaster1.xml", "ppt/slideMasters/_rels/slideMaster1.xml.rels",
             "ppt/slideLayouts/slideLayout1.xml", "ppt/slideLayouts/slideLayout2.xml",
             "ppt/slideLayouts/_rels/slideLayout1.xml.rels",
             "ppt/slideLayouts/_rels/slideLayout2.xml.rels", "ppt/theme/theme1.xml"});
  PackageCompletion result;
  {
    FileSizeLimit limit(1500);  // smaller than the plain theme and master written anew
    result = CompletePackage(folder_.path().string());
  }
  ASSERT_FALSE(result.failures.empty());
  for (const PartFailure& failure : result.failures) {
    EXPECT_EQ(failure.error, EFBIG) << failure.entryName;
    EXPECT_FALSE(fs::exists(Path(failure.entryName))) << failure.entryName << " left cut short";
    for (const CompletionEdit& edit : result.edits) {
      EXPECT_FALSE(edit.part == failure.entryName && edit.kind == EditKind::WrittenAnew)
          << failure.entryName << " said to be written";
    }
  }
}

}  // namespace
}  // namespace zizo::testing
