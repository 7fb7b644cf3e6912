// The search for a flipped bit: bounded by what it inflates, not by what it reads, and stopped
// by the run flag between trials.
#include "salvage/repairs/bit_repair.h"

#include <gtest/gtest.h>

#include <random>

#include "salvage/salvage_fixture.h"
#include "support/zip_builder.h"
#include "xml/xml_recovery.h"
#include "zip/entry_data.h"

namespace zizo::testing {
namespace {

// Four megabytes of text that deflate to a few kilobytes, and a CRC-32 no flip gives: every
// trial inflates up to the whole part to learn that it does not fit.
struct Compressible {
  std::string text;
  std::string deflated;
  ExpectedData expected;
};

Compressible FourMegabytes() {
  Compressible c;
  c.text = "<sld>";
  for (int i = 0; c.text.size() < (4u << 20); ++i)
    c.text += "<t>shape " + std::to_string(i % 50) + "</t>";
  c.text += "</sld>";
  c.deflated = DeflateRaw(c.text);
  c.expected = {c.text.size(), Crc32(c.text) ^ 1};
  return c;
}

TEST(BitRepairTest, EveryTrialsInflatedBytesComeOffTheBudget) {
  const Compressible c = FourMegabytes();
  ASSERT_LT(c.deflated.size(), c.text.size() / 100) << "a part that inflates a hundredfold";
  RunFlag running{1};
  WorkBudget budget(8 * c.text.size());
  uint64_t trials = 0;
  EXPECT_FALSE(
      FindFlippedBit(c.deflated, c.expected, c.deflated.size() - 1, budget, running, &trials));
  EXPECT_EQ(budget.Left(), 0u);
  EXPECT_LE(trials, 64u) << "a few parts' worth of trials, not eight per compressed byte";
}

TEST(BitRepairTest, RunFlagStopsTheSearchBetweenTrials) {
  const Compressible c = FourMegabytes();
  RunFlag stopped{0};
  WorkBudget budget(~uint64_t{0} / 2);
  uint64_t trials = 0;
  EXPECT_FALSE(
      FindFlippedBit(c.deflated, c.expected, c.deflated.size() - 1, budget, stopped, &trials));
  EXPECT_EQ(trials, 0u);
}

// A slide's worth of varied text (100 KB by default).
std::string SlideText(size_t size = 100000) {
  std::string text = "<sld>";
  for (int i = 0; text.size() < size; ++i)
    text += "<t>shape " + std::to_string(i * 7919 % 1000) + "</t>";
  return text + "</sld>";
}

TEST(BitRepairTest, OneFlippedBitIsFoundWithinAFewTimesItsPartsLength) {
  const std::string text = SlideText();
  const std::string deflated = DeflateRaw(text);
  // A flip in the middle whose damage shows (in the inflated XML, or as a broken stream).
  std::string damaged;
  std::optional<uint64_t> shows;
  uint64_t flipped = 0;
  for (int bit = 0; bit < 8 && !shows; ++bit) {
    damaged = deflated;
    flipped = (damaged.size() / 2) * 8 + static_cast<uint64_t>(bit);
    damaged[damaged.size() / 2] ^= static_cast<char>(1 << bit);
    shows = WhereDamageShows(damaged, true);
  }
  ASSERT_TRUE(shows);
  RunFlag running{1};
  WorkBudget budget(4 * damaged.size() + (64u << 20));  // what a file of this part may spend
  const auto bit = FindFlippedBit(damaged, {text.size(), Crc32(text)}, *shows, budget, running);
  ASSERT_TRUE(bit);
  EXPECT_EQ(*bit, flipped);
}

// Every trial of a pair inflates up to the rest of the part: within what a file may spend, a
// slide of this size is searched through.
constexpr size_t kTwoBitSlide = 4000;

// Two flips in one stream, lower bit first.
struct TwoFlips {
  std::string damaged;
  uint64_t first = 0, second = 0;
};

// Pairs of flipped bits up to a couple of hundred bytes apart, drawn from a fixed seed, that
// leave the slide's stream broken (those that do not are no case for the search).
std::vector<TwoFlips> BrokenPairs(const std::string& text, const std::string& deflated) {
  std::mt19937 random(5);
  std::vector<TwoFlips> pairs;
  for (int drawn = 0; drawn < 60; ++drawn) {
    TwoFlips flips{deflated};
    flips.first = std::uniform_int_distribution<uint64_t>(0, deflated.size() * 8 - 1)(random);
    flips.second = std::min<uint64_t>(
        deflated.size() * 8 - 1,
        flips.first + 8 * std::uniform_int_distribution<uint64_t>(1, 200)(random) + random() % 8);
    flips.damaged[flips.first / 8] ^= static_cast<char>(1 << (flips.first % 8));
    flips.damaged[flips.second / 8] ^= static_cast<char>(1 << (flips.second % 8));
    const DataRead read =
        InflateBytes(flips.damaged, text.size() + 1, [](auto, auto) { return true; });
    if (read.ending == DataRead::Ending::Broken)
      pairs.push_back(std::move(flips));
  }
  return pairs;
}

// The length `data` inflates to, where it ends whole at its last byte.
std::optional<uint64_t> WholeLength(const std::string& data, std::string* inflated = nullptr) {
  const DataRead read = InflateBytes(data, 1u << 20, [&](auto bytes, auto n) {
    if (inflated != nullptr)
      inflated->append(reinterpret_cast<const char*>(bytes), n);
    return true;
  });
  if (read.ending != DataRead::Ending::StreamEnd || read.consumed != data.size())
    return std::nullopt;
  return read.produced;
}

// Pairs of flipped bits as BrokenPairs draws them that leave the slide's stream whole, to its
// end, with XML that is not well-formed: `same_length` those that inflate to the slide's length;
// or else those that inflate to another, where one flip alone would have kept it.
std::vector<TwoFlips> WholePairs(const std::string& text, const std::string& deflated,
                                 bool same_length) {
  std::mt19937 random(11);
  std::vector<TwoFlips> pairs;
  for (int drawn = 0; drawn < 4000 && pairs.size() < 24; ++drawn) {
    TwoFlips flips{deflated};
    flips.first = std::uniform_int_distribution<uint64_t>(0, deflated.size() * 8 - 1)(random);
    flips.second =
        flips.first + 8 * std::uniform_int_distribution<uint64_t>(1, 200)(random) + random() % 8;
    if (flips.second >= deflated.size() * 8 - 8)
      continue;  // a flip of the bits after the last code is no damage
    const auto kept_alone = [&](uint64_t bit) {
      std::string one = deflated;
      FlipBit(one, bit);
      return WholeLength(one) == text.size();
    };
    FlipBit(flips.damaged, flips.first);
    FlipBit(flips.damaged, flips.second);
    std::string inflated;
    const std::optional<uint64_t> length = WholeLength(flips.damaged, &inflated);
    if (!length || IsWellFormedXml(inflated) || (*length == text.size()) != same_length)
      continue;
    if (same_length || kept_alone(flips.first) != kept_alone(flips.second))
      pairs.push_back(std::move(flips));
  }
  return pairs;
}

// Two flips that leave a slide's stream whole but its XML broken: a pair the search finds gives
// the slide as it was, and a good share of them are found, whether the flips kept the length
// (their changes to the CRC-32 explain it together) or one did not (a flip near where the XML
// goes wrong gives the length back).
class WholeStreamPairTest : public ::testing::TestWithParam<bool> {};

TEST_P(WholeStreamPairTest, TwoFlippedBitsOfAWholeStreamAreFoundNeverGuessed) {
  const std::string text = WordySlide(kTwoBitSlide);
  const std::vector<TwoFlips> pairs = WholePairs(text, DeflateRaw(text), GetParam());
  ASSERT_GE(pairs.size(), 12u);
  size_t found = 0;
  for (const TwoFlips& flips : pairs) {
    RunFlag running{1};
    WorkBudget budget(4 * flips.damaged.size() + (64u << 20));  // what a file of it may spend
    if (const auto pair =
            FindTwoFlipsInWholeXml(flips.damaged, {text.size(), Crc32(text)}, budget, running)) {
      // Another pair may give the same bytes (a copy's distance read as another that copies
      // the same text): what counts is that the slide comes back as it was.
      std::string repaired = flips.damaged;
      FlipBit(repaired, pair->first);
      FlipBit(repaired, pair->second);
      std::string inflated;
      WholeLength(repaired, &inflated);
      EXPECT_TRUE(inflated == text) << "pair " << pair->first << ", " << pair->second
                                    << " in place of " << flips.first << ", " << flips.second;
      ++found;
    }
  }
  EXPECT_GE(found * 3, pairs.size() * 2) << found << " of " << pairs.size() << " pairs found";
}

INSTANTIATE_TEST_SUITE_P(LengthKeptOrNot, WholeStreamPairTest, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "LengthKept" : "LengthChanged";
                         });

// What the two-bit search makes of a broken pair: the pair it found, if any.
std::optional<std::pair<uint64_t, uint64_t>> SearchPair(const std::string& text,
                                                        const TwoFlips& flips) {
  const std::optional<uint64_t> shows = WhereDamageShows(flips.damaged, true);
  if (!shows)
    return std::nullopt;
  RunFlag running{1};
  WorkBudget budget(4 * flips.damaged.size() + (64u << 20));  // what a file of it may spend
  return FindTwoFlippedBits(flips.damaged, {text.size(), Crc32(text)}, *shows, true, budget,
                            running);
}

// Two flips that break a slide's stream: a pair the search finds is the pair that was flipped,
// never another that only gives the same CRC-32, and a good share of them are found.
TEST(BitRepairTest, TwoFlippedBitsOfABrokenStreamAreFoundNeverGuessed) {
  const std::string text = WordySlide(kTwoBitSlide);
  const std::vector<TwoFlips> pairs = BrokenPairs(text, DeflateRaw(text));
  ASSERT_GE(pairs.size(), 20u);
  size_t found = 0;
  for (const TwoFlips& flips : pairs) {
    if (const auto pair = SearchPair(text, flips)) {
      EXPECT_EQ(*pair, (std::pair{flips.first, flips.second}));
      ++found;
    }
  }
  EXPECT_GE(found * 4, pairs.size()) << found << " of " << pairs.size() << " pairs found";
}

// One flip that breaks a large slide's stream near its start, and one far on that nothing but
// the CRC-32 shows: with the first undone the stream ends whole, and the other is weighed for
// in one pass, however far from the break it lies.
TEST(BitRepairTest, AFlipNothingShowsIsFoundWithOneThatBreaksTheStream) {
  const std::string text = WordySlide(300000);
  const std::string deflated = DeflateRaw(text);
  const auto inflates = [&text](const std::string& data) {
    return InflateBytes(data, text.size() + 1, [](auto, auto) { return true; });
  };
  // The first flip from `from` on for which `fits` holds, left flipped in `damaged`.
  const auto flip_first = [](std::string& damaged, uint64_t from, auto fits) {
    for (uint64_t bit = from; bit < from + 4000; ++bit) {
      FlipBit(damaged, bit);
      if (fits(damaged))
        return std::optional<uint64_t>(bit);
      FlipBit(damaged, bit);
    }
    return std::optional<uint64_t>();
  };
  std::string damaged = deflated;
  const std::optional<uint64_t> silent =
      flip_first(damaged, 8 * (deflated.size() * 3 / 4), [&](const std::string& data) {
        const DataRead read = inflates(data);
        return read.ending == DataRead::Ending::StreamEnd && read.produced == text.size();
      });
  ASSERT_TRUE(silent);
  const std::optional<uint64_t> breaking = flip_first(
      damaged, 8 * 200,
      [&](const std::string& data) { return inflates(data).ending == DataRead::Ending::Broken; });
  ASSERT_TRUE(breaking);
  RunFlag running{1};
  WorkBudget budget(4 * damaged.size() + (64u << 20));  // what a file of this part may spend
  const auto pair = FindTwoFlippedBits(damaged, {text.size(), Crc32(text)},
                                       inflates(damaged).consumed, true, budget, running);
  ASSERT_TRUE(pair);
  EXPECT_EQ(*pair, (std::pair{*breaking, *silent}));
}

// `damaged`, the slide of a package: set right, and said to be two bits.
void ExpectSetRightFromTwoBits(const std::string& text, const std::string& damaged) {
  const Salvaged s = SalvageDamagedSlide(text, damaged);
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Corrected);
  EXPECT_EQ(part->correctedBits, 2);
  ASSERT_NE(s.Kept("ppt/slides/slide1.xml"), nullptr);
  EXPECT_TRUE(*s.Kept("ppt/slides/slide1.xml") == text);
  ASSERT_NE(s.Kept("docProps/app.xml"), nullptr);
}

// A pair the search finds, in a slide of a package: set right, and said to be two bits.
TEST(BitRepairTest, SlideWithTwoDamagedBitsIsKeptWholeAndSaid) {
  const std::string text = WordySlide(kTwoBitSlide);
  const std::string deflated = DeflateRaw(text);
  std::optional<TwoFlips> found;
  for (TwoFlips& flips : BrokenPairs(text, deflated)) {
    if (SearchPair(text, flips)) {
      found = std::move(flips);
      break;
    }
  }
  ASSERT_TRUE(found);
  ExpectSetRightFromTwoBits(text, found->damaged);
}

// The same where the stream stays whole and only its XML shows the damage, however the pair
// changed its length.
TEST_P(WholeStreamPairTest, SlideWithTwoDamagedBitsIsKeptWholeAndSaid) {
  const std::string text = WordySlide(kTwoBitSlide);
  const std::vector<TwoFlips> pairs = WholePairs(text, DeflateRaw(text), GetParam());
  ASSERT_FALSE(pairs.empty());
  ExpectSetRightFromTwoBits(text, pairs.front().damaged);
}

}  // namespace
}  // namespace zizo::testing
