// A flipped bit that leaves a deflate stream whole to its size, found by what it does to the
// CRC-32: every flip found gives the original bytes, and most such flips are found.
#include "salvage/repairs/silent_flip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <iostream>
#include <random>

#include "salvage/salvage_fixture.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"
#include "zip/crc32.h"
#include "zip/entry_data.h"

namespace zizo::testing {
namespace {

// Whether `damaged` inflates whole, using every byte, to as many bytes as `text` holds but to
// other bytes: a flip nothing shows but the CRC-32.
bool IsSilent(const std::string& damaged, const std::string& text) {
  const DataRead read = InflateBytes(damaged, text.size() + 1, [](auto, auto) { return true; });
  return read.ending == DataRead::Ending::StreamEnd && read.consumed == damaged.size() &&
         read.produced == text.size() && read.crc32 != Crc32(text);
}

std::string Inflated(const std::string& deflated, size_t size) {
  std::string out;
  InflateBytes(deflated, size + 1, [&out](const unsigned char* data, size_t n) {
    out.append(reinterpret_cast<const char*>(data), n);
    return true;
  });
  return out;
}

struct Tally {
  size_t silent = 0, found = 0;
};

// Flips `draws` bits of `deflated` drawn from `seed`, one at a time; of those that leave it
// silent, the search must give the original bytes or nothing.
Tally FlipAndSearch(const std::string& text, const std::string& deflated, int draws,
                    unsigned seed) {
  Tally tally;
  std::mt19937 random(seed);
  const ExpectedData expected{text.size(), Crc32(text)};
  for (int i = 0; i < draws; ++i) {
    const uint64_t bit =
        std::uniform_int_distribution<uint64_t>(0, deflated.size() * 8 - 1)(random);
    std::string damaged = deflated;
    FlipBit(damaged, bit);
    if (!IsSilent(damaged, text)) {
      continue;
    }
    ++tally.silent;
    RunFlag running{1};
    WorkBudget budget(4 * damaged.size() + (64u << 20));
    const std::optional<uint64_t> found = FindSilentFlip(damaged, expected, budget, running);
    if (found) {
      ++tally.found;
      FlipBit(damaged, *found);
      EXPECT_TRUE(Inflated(damaged, text.size()) == text)
          << "bit " << bit << " found as " << *found;
    }
  }
  return tally;
}

struct StreamCase {
  const char* name;
  int level;
  int strategy;
};

class SilentFlipTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SilentFlipTest, FlipsThatLeaveTheStreamWholeAreFoundNeverGuessed) {
  const StreamCase c = GetParam();
  const std::string text = WordySlide(60000);
  // Every flip of a stored block is silent, and each is weighed in eight places a byte.
  const int draws = c.level == 0 ? 60 : 250;
  const Tally tally = FlipAndSearch(text, DeflateRaw(text, c.level, 8, c.strategy), draws, 11);
  std::cout << c.name << ": " << tally.found << " of " << tally.silent << " silent flips found\n";
  ASSERT_GE(tally.silent, 20u) << "the draws hold flips that leave the stream whole";
  EXPECT_GE(tally.found * 100, tally.silent * 98) << "all but a few are found";
}

INSTANTIATE_TEST_SUITE_P(Streams, SilentFlipTest,
                         ::testing::Values(StreamCase{"level 1", 1, Z_DEFAULT_STRATEGY},
                                           StreamCase{"level 6", 6, Z_DEFAULT_STRATEGY},
                                           StreamCase{"level 9", 9, Z_DEFAULT_STRATEGY},
                                           StreamCase{"fixed codes", 6, Z_FIXED},
                                           StreamCase{"stored", 0, Z_DEFAULT_STRATEGY}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Parts of real decks, deflated as their writers did: the same holds on their markup.
TEST(SilentFlipCorpusTest, FlipsInRealPartsAreFoundNeverGuessed) {
  const std::vector<std::filesystem::path> decks = CorpusFiles(ZIZO_CORPUS_DIR);
  if (decks.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": silent flip corpus test skipped";
  }
  Tally all;
  for (size_t d = 0; d < decks.size(); d += 11) {
    for (const auto& [name, part] : ReadZipParts(ReadFile(decks[d]))) {
      if (part.data.size() < 2000 || part.data.size() > 400000) {
        continue;
      }
      const Tally tally = FlipAndSearch(part.data, DeflateRaw(part.data, 6), 30,
                                        static_cast<unsigned>(d + part.data.size()));
      all.silent += tally.silent;
      all.found += tally.found;
    }
  }
  std::cout << "corpus parts: " << all.found << " of " << all.silent << " silent flips found\n";
  ASSERT_GE(all.silent, 20u);
  EXPECT_GE(all.found * 100, all.silent * 98);
}

// A search with no budget, or stopped, gives nothing and reads nothing more.
TEST(SilentFlipTest, NoBudgetOrAStopEndsTheSearch) {
  const std::string text = WordySlide(20000);
  std::string damaged = DeflateRaw(text, 0);
  FlipBit(damaged, 8 * 1000 + 3);
  ASSERT_TRUE(IsSilent(damaged, text));
  const ExpectedData expected{text.size(), Crc32(text)};
  RunFlag running{1};
  WorkBudget none(text.size());
  EXPECT_FALSE(FindSilentFlip(damaged, expected, none, running));
  RunFlag stopped{0};
  WorkBudget plenty(64u << 20);
  EXPECT_FALSE(FindSilentFlip(damaged, expected, plenty, stopped));
  WorkBudget budget(64u << 20);
  EXPECT_EQ(FindSilentFlip(damaged, expected, budget, running), 8u * 1000 + 3);
}

// Far from the stream's end, in a slide a bit search from the end cannot reach: the part is set
// right and said to be one bit.
TEST(SilentFlipTest, SlideWithAFlipNothingShowsIsKeptWhole) {
  const std::string text = WordySlide(400000);
  const std::string deflated = DeflateRaw(text, 6);
  ASSERT_GT(deflated.size(), 40000u);
  std::optional<std::string> damaged;
  for (uint64_t bit = 8 * 1000; !damaged && bit < 8 * 2000; bit += 7) {
    std::string flipped = deflated;
    FlipBit(flipped, bit);
    if (IsSilent(flipped, text)) {
      damaged = flipped;
    }
  }
  ASSERT_TRUE(damaged) << "a flip near the start that leaves the stream whole";
  const Salvaged s = SalvageDamagedSlide(text, *damaged);
  const PartFinding* part = s.Find("ppt/slides/slide1.xml");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->check, EntryCheck::Corrected);
  EXPECT_EQ(part->correctedBits, 1);
  ASSERT_NE(s.Kept("ppt/slides/slide1.xml"), nullptr);
  EXPECT_TRUE(*s.Kept("ppt/slides/slide1.xml") == text);
}

}  // namespace
}  // namespace zizo::testing
