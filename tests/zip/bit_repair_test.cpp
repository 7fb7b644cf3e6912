// The search for a flipped bit: bounded by what it inflates, not by what it reads, and stopped
// by the run flag between trials.
#include "zip/bit_repair.h"

#include <gtest/gtest.h>

#include <random>

#include "support/zip_builder.h"
#include "zip/entry_data.h"
#include "zip/salvage_fixture.h"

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
  uint64_t budget = 8 * c.text.size();
  uint64_t trials = 0;
  EXPECT_FALSE(
      FindFlippedBit(c.deflated, c.expected, c.deflated.size() - 1, budget, running, &trials));
  EXPECT_EQ(budget, 0u);
  EXPECT_LE(trials, 64u) << "a few parts' worth of trials, not eight per compressed byte";
}

TEST(BitRepairTest, RunFlagStopsTheSearchBetweenTrials) {
  const Compressible c = FourMegabytes();
  RunFlag stopped{0};
  uint64_t budget = ~uint64_t{0} / 2;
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
  uint64_t budget = 4 * damaged.size() + (64u << 20);  // what a file of this part may spend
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

// What the two-bit search makes of a broken pair: the pair it found, if any.
std::optional<std::pair<uint64_t, uint64_t>> SearchPair(const std::string& text,
                                                        const TwoFlips& flips) {
  const std::optional<uint64_t> shows = WhereDamageShows(flips.damaged, true);
  if (!shows)
    return std::nullopt;
  RunFlag running{1};
  uint64_t budget = 4 * flips.damaged.size() + (64u << 20);  // what a file of it may spend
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
  uint64_t budget = 4 * damaged.size() + (64u << 20);  // what a file of this part may spend
  const auto pair = FindTwoFlippedBits(damaged, {text.size(), Crc32(text)},
                                       inflates(damaged).consumed, true, budget, running);
  ASSERT_TRUE(pair);
  EXPECT_EQ(*pair, (std::pair{*breaking, *silent}));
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
  const Salvaged s = SalvageDamagedSlide(text, found->damaged);
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Corrected);
  EXPECT_EQ(part->correctedBits, 2);
  ASSERT_NE(s.Kept("ppt/slides/slide1.xml"), nullptr);
  EXPECT_TRUE(*s.Kept("ppt/slides/slide1.xml") == text);
  ASSERT_NE(s.Kept("docProps/app.xml"), nullptr);
}

}  // namespace
}  // namespace zizo::testing
