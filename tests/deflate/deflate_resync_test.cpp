// Decoding a damaged deflate stream again past its damage: the text after a damaged span of a
// real slide comes back, and no byte called known differs from the original.
#include "deflate/deflate_resync.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "deflate/deflate_symbols.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/text_runs.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"
#include "xml/shape_splice.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Every slide of the corpus, by deck and name.
std::vector<std::string> CorpusSlides() {
  std::vector<std::string> slides;
  for (const fs::path& deck : CorpusFiles(ZIZO_CORPUS_DIR)) {
    try {
      for (auto& [name, part] : ReadZipParts(ReadFile(deck))) {
        if (std::regex_match(name, std::regex("ppt/slides/slide[0-9]+\\.xml"))) {
          slides.push_back(part.data);
        }
      }
    } catch (const std::exception&) {
      // a deck this reader cannot read gives no slides
    }
  }
  return slides;
}

// The top-level shapes of a slide's shape tree that use no namespace but the slide's own three.
std::vector<std::string> PlainShapes(const std::string& slide) {
  std::vector<std::string> shapes;
  for (size_t at = slide.find("<p:sp>"); at != std::string::npos;
       at = slide.find("<p:sp>", at + 1)) {
    const size_t end = slide.find("</p:sp>", at);
    if (end == std::string::npos) {
      break;
    }
    std::string shape = slide.substr(at, end + 7 - at);
    if (!std::regex_search(shape, std::regex("<(mc|a14|p14|a16|asvg):"))) {
      shapes.push_back(std::move(shape));
    }
    at = end;
  }
  return shapes;
}

// The largest corpus slide, with the plain shapes of every other corpus slide added to its
// shape tree (ids made new) until it is at least `size` bytes: a tall slide of real markup.
std::string TallCorpusSlide(size_t size) {
  std::vector<std::string> slides = CorpusSlides();
  if (slides.empty()) {
    return {};
  }
  std::sort(slides.begin(), slides.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string slide = slides.front();
  std::string added;
  int id = 1000;
  for (size_t i = 1; i < slides.size() && slide.size() + added.size() < size; ++i) {
    for (std::string shape : PlainShapes(slides[i])) {
      shape =
          std::regex_replace(shape, std::regex("(<p:cNvPr id=\")[0-9]+"),
                             "$1" + std::to_string(id++), std::regex_constants::format_first_only);
      added += shape;
    }
  }
  slide.insert(slide.rfind("</p:spTree>"), added);
  return slide;
}

// Where in the text the deflated bytes up to `input` reach, by inflating just those.
size_t OutputAt(const std::string& deflated, size_t input) {
  const DecodedRun run = DecodeDeflate(deflated, 0, 0, nullptr, ~0ull, input * 8);
  return run.output;
}

// Every literal and copy, put back together, makes what zlib inflates; the run ends where the
// stream does, and taken up inside a block with its codes, it reads in step with the run from
// the start.
TEST(DeflateSymbolsTest, ReadsCorpusPartsAsZlibWroteThem) {
  const std::vector<std::string> slides = CorpusSlides();
  if (slides.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": decoder test skipped";
  }
  for (const int level : {1, 6, 9}) {
    const std::string& slide = slides[static_cast<size_t>(level) % slides.size()];
    const std::string deflated = DeflateRaw(slide, level);
    const DecodedRun run = DecodeDeflate(deflated, 0, 0, nullptr, ~0ull, deflated.size() * 8);
    ASSERT_TRUE(run.finished) << "level " << level;
    EXPECT_EQ((run.end_bit + 7) / 8, deflated.size());
    for (const DeflateSymbol& symbol : run.symbols) {
      ASSERT_LE(symbol.distance, 32768);
    }
    const std::string out = DecodedText(run);
    EXPECT_EQ(out, slide) << "level " << level;
    const DeflateSymbol& middle = run.symbols[run.symbols.size() / 2];
    ASSERT_NE(middle.block, kStoredBlock);
    const DecodedRun resumed = DecodeDeflate(deflated, middle.bit, 32768, &run.blocks[middle.block],
                                             ~0ull, deflated.size() * 8);
    EXPECT_TRUE(resumed.finished);
    EXPECT_EQ(resumed.symbols.size(), run.symbols.size() - run.symbols.size() / 2);
  }
}

// Any bytes at all, blank spans among them, are read without harm, and the search stops when the
// budget is spent.
TEST(ResumeAfterDamageTest, AnyBytesAreReadSafelyWithinTheBudget) {
  std::mt19937 random(7);
  std::string text = "<p:spTree>";
  for (int i = 0; i < 300; ++i) {
    text += "<p:sp><a:t>Run " + std::to_string(i * 7919 % 1000) + "</a:t></p:sp>";
  }
  text += "</p:spTree>";
  int read_past = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::string data = trial % 2 == 0 ? DeflateRaw(text + std::to_string(trial), 6)
                                      : std::string(40 + random() % 400, '\0');
    for (char& c : data) {
      if (trial % 2 == 1 || (trial % 4 == 0 && random() % 16 == 0)) {
        c = static_cast<char>(random());
      }
    }
    const size_t blank = data.size() / 4 + random() % (data.size() / 2);
    std::fill(data.begin() + static_cast<long>(blank),
              data.begin() + static_cast<long>(std::min(data.size(), blank + 8 + random() % 64)),
              '\0');
    RunFlag running{1};
    WorkBudget budget(trial % 3 == 0 ? 100 : 1u << 20);
    const std::optional<ResumedText> resumed = ResumeAfterDamage(
        {data, trial % 4 != 0, std::nullopt, 1u << 16}, budget, RunCheck::FileInHand(running));
    read_past += resumed.has_value();
    if (resumed) {
      EXPECT_LE(resumed->known, resumed->text.size());
    }
  }
  std::cout << read_past << " of 200 streams read past a blank span\n";
}

// The first `length` bytes a stream decodes to, read as far as it reads.
std::string DecodedPrefix(const std::string& deflated, size_t length) {
  return DecodedText(DecodeDeflate(deflated, 0, 0, nullptr, length, deflated.size() * 8))
      .substr(0, length);
}

struct SpanCase {
  size_t slide_size;  // 0: the largest corpus slide as it is
  size_t span;
  bool zeros;
  bool small_blocks = false;  // deflated in blocks of a few hundred symbols, as some writers do
};

// `text` deflated by zlib with the least memory it takes, which ends a block every 128 symbols.
std::string DeflateInSmallBlocks(const std::string& text) {
  return DeflateRaw(text, 6, 1, Z_DEFAULT_STRATEGY);
}

class ResumeAfterSpanTest : public ::testing::TestWithParam<SpanCase> {};

// The words of the text runs in `text` whose every byte is known.
std::vector<std::string> KnownWords(const std::string& text) {
  std::vector<std::string> words;
  const std::regex run("<a:t>([^<\x01]*)</a:t>");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), run); it != std::sregex_iterator();
       ++it) {
    std::istringstream run_text((*it)[1].str());
    for (std::string word; run_text >> word;) {
      words.push_back(word);
    }
  }
  return words;
}

TEST_P(ResumeAfterSpanTest, NoByteCalledKnownDiffersFromTheOriginal) {
  const SpanCase c = GetParam();
  const std::string slide = TallCorpusSlide(c.slide_size);
  if (slide.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": resync test skipped";
  }
  const std::string deflated = c.small_blocks ? DeflateInSmallBlocks(slide) : DeflateRaw(slide, 6);
  ASSERT_GT(deflated.size(), c.span + 1024) << "the slide holds text before and after the span";
  std::string damaged = deflated;
  const size_t at = (deflated.size() - c.span) / 3;
  std::mt19937 random(static_cast<unsigned>(c.span));
  for (size_t i = at; i < at + c.span; ++i) {
    damaged[i] = c.zeros ? '\0' : static_cast<char>(random());
  }
  RunFlag running{1};
  WorkBudget budget(64ull << 20);
  const std::optional<ResumedText> resumed = ResumeAfterDamage(
      {damaged, true, slide.size(), 16u << 20}, budget, RunCheck::FileInHand(running));
  if (c.zeros) {
    ASSERT_TRUE(resumed) << "blank bytes show where the damage ends";
  } else if (!resumed) {
    std::cout << "no block begins past " << c.span << " overwritten bytes in " << deflated.size()
              << " deflated\n";
    return;
  }
  const size_t damage_ends = OutputAt(deflated, at + c.span);
  EXPECT_EQ(DecodedPrefix(damaged, resumed->before), slide.substr(0, resumed->before))
      << "the text kept before the damage is the original's";
  EXPECT_GE(slide.size() - resumed->text.size(), damage_ends);
  const size_t placed = slide.size() - resumed->text.size();
  size_t wrong = 0;
  for (size_t i = 0; i < resumed->text.size(); ++i) {
    wrong += resumed->text[i] != kUnknownByte && resumed->text[i] != slide[placed + i];
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(resumed->known,
            resumed->text.size() - static_cast<size_t>(std::count(
                                       resumed->text.begin(), resumed->text.end(), kUnknownByte)));
  std::cout << "span of " << c.span << (c.zeros ? " blank" : " overwritten") << " bytes in "
            << deflated.size() << " deflated: text from " << placed << " of " << slide.size()
            << " read again, " << resumed->known << " bytes known, "
            << KnownWords(resumed->text).size() << " of "
            << WordsOf(RunTexts(slide, damage_ends)).size()
            << " words after the damage in whole runs\n";
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ResumeAfterSpanTest,
    ::testing::Values(SpanCase{0, 64, true}, SpanCase{0, 512, true}, SpanCase{120000, 64, true},
                      SpanCase{120000, 512, true}, SpanCase{120000, 4096, true},
                      SpanCase{0, 64, false}, SpanCase{120000, 64, false},
                      SpanCase{120000, 512, false}, SpanCase{120000, 4096, false},
                      SpanCase{120000, 512, false, true}, SpanCase{120000, 4096, false, true},
                      SpanCase{0, 512, false, true}));

// Spans of 16 to 271 blank or overwritten bytes at 50 places in each of two corpus slides,
// deflated as zlib does by default and in small blocks: whatever is read past the damage holds
// no byte called known that differs from the original, and past blank bytes, it is read.
TEST(ResumeAfterDamageProperty, NoByteCalledKnownDiffersAnywhere) {
  const std::string slide = TallCorpusSlide(0);
  if (slide.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": resync property test skipped";
  }
  for (const std::string& text : {slide, TallCorpusSlide(120000)}) {
    for (const bool small_blocks : {false, true}) {
      const std::string deflated = small_blocks ? DeflateInSmallBlocks(text) : DeflateRaw(text, 6);
      for (const bool zeros : {false, true}) {
        int read_past = 0;
        for (unsigned seed = 0; seed < 50; ++seed) {
          std::mt19937 random(seed);
          const size_t span = 16 + random() % 256;
          const size_t at = 200 + random() % (deflated.size() - span - 400);
          std::string damaged = deflated;
          for (size_t i = at; i < at + span; ++i) {
            damaged[i] = zeros ? '\0' : static_cast<char>(random());
          }
          RunFlag running{1};
          WorkBudget budget(64ull << 20);
          const std::optional<ResumedText> resumed = ResumeAfterDamage(
              {damaged, true, text.size(), 16u << 20}, budget, RunCheck::FileInHand(running));
          if (!resumed) {
            continue;
          }
          ++read_past;
          ASSERT_EQ(DecodedPrefix(damaged, resumed->before), text.substr(0, resumed->before))
              << "seed " << seed;
          const size_t placed = text.size() - resumed->text.size();
          for (size_t i = 0; i < resumed->text.size(); ++i) {
            ASSERT_TRUE(resumed->text[i] == kUnknownByte || resumed->text[i] == text[placed + i])
                << "seed " << seed << " byte " << i;
          }
        }
        if (zeros) {
          EXPECT_GE(read_past, 45)
              << "blank spans in " << text.size() << " bytes, small blocks " << small_blocks;
        }
      }
    }
  }
}

// Every corpus slide that deflates to 600 bytes or more, with 16 or 64 bytes of its deflated
// data blanked a third of the way in: each run put back into the slide past the damage, whole
// or cut, holds only whole words of a run of the original after the damage, and runs the damage
// cut give back words that whole runs alone do not.
TEST(ResumeAfterDamageProperty, RunsPutBackHoldOnlyTheOriginalsWords) {
  const std::vector<std::string> slides = CorpusSlides();
  if (slides.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": resync property test skipped";
  }
  size_t damaged = 0, words_after = 0, words_back = 0, cut_runs = 0;
  for (const std::string& slide : slides) {
    const std::string deflated = DeflateRaw(slide, 6);
    const size_t root_end = slide.find('>', slide.find("<p:sld"));
    if (deflated.size() < 600 || root_end == std::string::npos) {
      continue;
    }
    const std::string skeleton =
        slide.substr(0, root_end + 1) + "<p:cSld><p:spTree></p:spTree></p:cSld></p:sld>";
    for (const size_t span : {16, 64}) {
      std::string data = deflated;
      const size_t at = deflated.size() / 3;
      std::fill(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + span),
                '\0');
      RunFlag running{1};
      WorkBudget budget(64ull << 20);
      const std::optional<ResumedText> resumed = ResumeAfterDamage(
          {data, true, slide.size(), 16u << 20}, budget, RunCheck::FileInHand(running));
      const std::vector<std::string> original = RunTexts(slide, OutputAt(deflated, at + span));
      ++damaged;
      words_after += WordsOf(original).size();
      if (!resumed) {
        continue;
      }
      const SplicedShapes spliced = SpliceShapes(skeleton, {resumed->text}, kUnknownByte);
      const std::vector<std::string> back = RunTexts(spliced.xml);
      for (const std::string& run : back) {
        ASSERT_TRUE(WholeWordsOfARun(run, original)) << run;
      }
      words_back += WordsOf(back).size();
      cut_runs += static_cast<size_t>(spliced.pieces);
    }
  }
  EXPECT_GT(cut_runs, 0u);
  std::cout << damaged << " damaged slides: " << words_back << " of " << words_after
            << " words after the damage put back, from " << cut_runs
            << " runs the damage cut among others\n";
}

}  // namespace
}  // namespace zizo::testing
