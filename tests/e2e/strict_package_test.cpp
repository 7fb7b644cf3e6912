// The tests' strict check itself: a whole deck keeps every rule, each fault a strict reader
// holds against a package breaks its rule, and a saved package is held only to the rules its
// original keeps.
#include "support/strict_package.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "support/corpus.h"
#include "support/files.h"
#include "support/sample_package.h"

namespace zizo::testing {
namespace {

// Only each entry's name and data are carried over; the two leading fields of every ZipPart stay
// zero.
std::map<std::string, ZipPart> PartsOf(const ZipBuilder& zip) {
  std::map<std::string, ZipPart> parts;
  for (const auto& e : zip.Entries())
    parts[e.name] = ZipPart{0, 0, e.data};
  return parts;
}

// Reduces the breaks to the set of rules they name, so a rule broken by several parts counts once.
// The package name defaults to deck.zizo; a different name changes what the main part's type is
// held to, as the deck.pptx check at the end of the fault test shows.
std::set<StrictRule> RulesBroken(const std::map<std::string, ZipPart>& parts,
                                 const std::string& name = "deck.zizo") {
  std::set<StrictRule> rules;
  for (const StrictBreak& b : StrictBreaks(parts, name))
    rules.insert(b.rule);
  return rules;
}

// Edits only the first occurrence of from. If it is absent, the assertion records a fatal failure
// and returns before editing, so a fault that does not apply cannot pass unnoticed.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(StrictPackageTest, WholeDecksKeepEveryRule) {
  // An empty text means no break at all: once for the sample under a .zizo name and once for a
  // built deck under a .pptx name.
  EXPECT_EQ(StrictBreaksText(StrictBreaks(PartsOf(BuildSamplePackage({})), "deck.zizo")), "");
  EXPECT_EQ(StrictBreaksText(StrictBreaks(PartsOf(BuildDeckPackage(3, 2)), "deck.pptx")), "");
}

TEST(StrictPackageTest, EachFaultBreaksItsRule) {
  using Parts = std::map<std::string, ZipPart>;
  // Each case pairs a rule with an edit meant to break it. The edits rely on parts and values the
  // whole sample holds, and Replace fails the case when its text is missing.
  const struct Case {
    StrictRule rule;
    std::function<void(Parts&)> fault;
  } cases[] = {
      {StrictRule::PartHasContentType,
       [](Parts& p) {
         p["ppt/media/sound1.wav"] = ZipPart{0, 0, "RIFF"};
       }},
      {StrictRule::OverrideNamesAPart, [](Parts& p) { p.erase("ppt/presProps.xml"); }},
      {StrictRule::RelationshipsBelongToAPart,
       [](Parts& p) {
         // The copied relationships now sit beside a slide9 part that the package does not have.
         p["ppt/slides/_rels/slide9.xml.rels"] = p["ppt/slides/_rels/slide1.xml.rels"];
       }},
      {StrictRule::UsedIdIsARelationship,
       [](Parts& p) {
         // The slide now embeds by an id that its relationships part was not written with.
         Replace(p["ppt/slides/slide2.xml"].data, "r:embed=\"rId2\"", "r:embed=\"rId7\"");
       }},
      {StrictRule::MainPartNamedOnce, [](Parts& p) { p.erase("_rels/.rels"); }},
      {StrictRule::XmlWellFormed,
       [](Parts& p) { Replace(p["ppt/slides/slide1.xml"].data, "<a:t>", "<a:schem:t>"); }},
      {StrictRule::SlideListWhole,
       [](Parts& p) { Replace(p["ppt/presentation.xml"].data, "id=\"257\"", "id=\"256\""); }},
      {StrictRule::MasterAndLayoutListsWhole,
       [](Parts& p) {
         Replace(p["ppt/slideMasters/slideMaster1.xml"].data, "id=\"2147483649\"", "id=\"12\"");
       }},
      {StrictRule::SlideHasOneLayout,
       [](Parts& p) { p.erase("ppt/slides/_rels/slide1.xml.rels"); }},
      {StrictRule::LayoutHasOneMaster,
       [](Parts& p) { p.erase("ppt/slideLayouts/_rels/slideLayout1.xml.rels"); }},
      {StrictRule::TargetIsThere, [](Parts& p) { p.erase("ppt/media/image1.png"); }},
  };
  // The sample as built, which the first test shows keeps every rule.
  const Parts whole = PartsOf(BuildSamplePackage({}));
  for (const Case& c : cases) {
    // The trace names the rule, so a failing case can be told apart from the others.
    SCOPED_TRACE(StrictRuleName(c.rule));
    // Every case starts from a fresh copy of the whole sample, so one fault never carries into the
    // next.
    Parts parts = whole;
    c.fault(parts);
    // A set holds each rule at most once, so this only asks that the rule is among those broken;
    // the same fault may break other rules too.
    EXPECT_EQ(RulesBroken(parts).count(c.rule), 1u)
        << StrictBreaksText(StrictBreaks(parts, "deck.zizo"));
    // Passing the broken parts as both original and copy must give no new breaks, because a copy
    // is held only to the rules its original keeps.
    EXPECT_EQ(NewStrictBreaks(parts, parts, "deck.zizo").size(), 0u)
        << "a rule the original breaks is not held against the copy";
  }
  // A macro-enabled deck saved under a plain deck's name.
  EXPECT_EQ(RulesBroken(whole, "deck.pptx").count(StrictRule::MainPartTypeFitsTheName), 1u);
}

// What the decks of both corpora break as they were written, said once: the rules a copy of
// them is not held to.
TEST(StrictPackageTest, CorpusDecksAsWritten) {
  std::vector<std::filesystem::path> decks = CorpusFiles(ZIZO_CORPUS_DIR);
  for (const auto& deck : CorpusFiles(ZIZO_OFFICE_CORPUS_DIR))
    decks.push_back(deck);
  if (decks.empty())
    GTEST_SKIP() << "no corpus beside the clone: the corpus's own rules are not listed";
  int keeping_all = 0;
  for (const auto& deck : decks) {
    std::map<std::string, ZipPart> parts;
    try {
      // An archive the reader cannot open is skipped, but it is still counted in the total printed
      // at the end.
      parts = ReadZipParts(ReadFile(deck));
    } catch (const std::exception&) {
      continue;
    }
    const std::vector<StrictBreak> breaks = StrictBreaks(parts, deck.filename().string());
    // A deck counts as keeping every rule only when it has no break at all.
    keeping_all += breaks.empty() ? 1 : 0;
    if (!breaks.empty())
      std::cout << "[ strict ] " << deck.filename().string() << " as written:\n"
                << StrictBreaksText(breaks);
  }
  // The total includes decks whose archive could not be read.
  std::cout << "[ strict ] " << keeping_all << " of " << decks.size()
            << " decks keep every rule as written\n";
}

}  // namespace
}  // namespace zizo::testing
