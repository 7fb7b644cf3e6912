// The search for a flipped bit: bounded by what it inflates, not by what it reads, and stopped
// by the run flag between trials.
#include "zip/bit_repair.h"

#include <gtest/gtest.h>

#include "support/zip_builder.h"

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

TEST(BitRepairTest, OneFlippedBitIsFoundWithinAFewTimesItsPartsLength) {
  std::string text = "<sld>";
  for (int i = 0; text.size() < 100000; ++i)
    text += "<t>shape " + std::to_string(i * 7919 % 1000) + "</t>";
  text += "</sld>";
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

}  // namespace
}  // namespace zizo::testing
