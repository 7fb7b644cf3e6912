// Real packages damaged in the ways that every general ZIP tool loses data on, repaired by
// zizo-repair with deep salvage (its default), and opened by a real office suite: a lying size
// field, zeroed sectors, one and two bit flips in compressed data, a zeroed start, another
// package appended, text-mode transfers both ways, local headers whose signatures are gone, and
// a blank span in the largest slide's data.
// Prints, per kind of damage, how many opened, how many kept their page count, and how much of
// the original text came back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <set>

#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/office.h"
#include "support/strict_package.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Damage that takes nothing the deck needs: every package must come back with its pages and
// all its text.
bool RecoversEverything(const DeckDamage& kind) {
  return kind.tag == std::string("lying-size") || kind.tag == std::string("appended") ||
         kind.tag == std::string("text-mode") || kind.tag == std::string("hidden-headers");
}

// Whether the damaged file still holds the presentation part's entry exactly as it was.
bool KeepsPresentationPart(const std::string& archive, const std::string& damaged) {
  for (const EntryExtent& e : LocalEntryExtents(archive)) {
    if (e.name == "ppt/presentation.xml") {
      const size_t length = static_cast<size_t>(e.data_end - e.header_offset);
      return damaged.size() >= e.data_end &&
             damaged.compare(static_cast<size_t>(e.header_offset), length, archive,
                             static_cast<size_t>(e.header_offset), length) == 0;
    }
  }
  return false;
}

// Each deck is damaged in a third of the ways, a different third from its neighbours', so that
// every kind of damage meets a third of the decks and a run stays within the suite's time; set
// ZIZO_E2E_EVERY_DAMAGE=1 to damage every deck in every way.
bool Sampled(size_t deck, size_t kind) {
  static const bool every = std::getenv("ZIZO_E2E_EVERY_DAMAGE") != nullptr;
  return every || (deck + kind) % 3 == 0;
}

struct Tally {
  int files = 0, opened = 0, same_pages = 0, with_presentation = 0;
  double recall = 0;
};

TEST(DamagedClientTest, DeepSalvageOpensWhatOtherToolsLose) {
  std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": damaged-package client test skipped";
  }
  if (!Sampled(0, 1)) {
    std::cout << "[ damaged  ] each deck damaged in a third of the ways; "
                 "ZIZO_E2E_EVERY_DAMAGE=1 damages every deck in every way\n";
  }
  TempDir work;
  for (const char* folder : {"damaged", "saved", "pdf-originals", "pdf-saved"}) {
    fs::create_directories(work.path() / folder);
  }
  std::string files;
  std::vector<fs::path> saved;
  std::set<std::string> with_presentation;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string archive = ReadFile(corpus[i]);
    const std::string other = ReadFile(corpus[(i + 1) % corpus.size()]);
    for (size_t k = 0; k < DeckDamages().size(); ++k) {
      if (!Sampled(i, k)) {
        continue;
      }
      const DeckDamage& kind = DeckDamages()[k];
      const std::string name = corpus[i].stem().string() + "-" + kind.tag + ".zizo";
      const std::string damaged = kind.apply(archive, other);
      if (KeepsPresentationPart(archive, damaged))
        with_presentation.insert(corpus[i].stem().string() + "-" + kind.tag);
      WriteFile(work.path() / "damaged" / name, damaged);
      AppendQuoted(files, (work.path() / "damaged" / name).string());
      saved.push_back(work.path() / "saved" / ("VORNEX_" + name));
    }
  }
  // Damaged packages lose parts (status 3); one that kept nothing of a presentation is not
  // repaired (status 1).
  const int status =
      Shell(Quote(ZIZO_REPAIR_BINARY) + " --out " + Quote((work.path() / "saved").string()) +
            files + " > " + Quote((work.path() / "log.txt").string()) + " 2>&1");
  EXPECT_TRUE(status == 1 || status == 3) << status << "\n" << ReadFile(work.path() / "log.txt");
  const std::set<std::string> not_repaired = FilesNotRepaired(ReadFile(work.path() / "log.txt"));
  for (size_t i = 0; i < saved.size(); ++i) {
    const std::string input =
        (work.path() / "damaged" / saved[i].filename().string().substr(7)).string();
    EXPECT_EQ(fs::exists(saved[i]), not_repaired.count(input) == 0) << saved[i];
  }
  // A strict reader opens every copy wherever it opens the original.
  for (size_t i = 0, row = 0; i < corpus.size(); ++i) {
    for (size_t k = 0; k < DeckDamages().size(); ++k) {
      if (!Sampled(i, k))
        continue;
      const fs::path& copy = saved[row++];
      if (fs::exists(copy)) {
        EXPECT_EQ(NewStrictBreaksOfFiles(corpus[i], copy), "") << copy.filename();
      }
    }
  }
  if (const std::string reason = OfficeUnavailableReason(); !reason.empty()) {
    GTEST_SKIP() << reason << ": packages repaired, but not opened";
  }

  ConvertToPdf(corpus, work.path() / "pdf-originals", work.path() / "profile");
  ConvertToPdf(saved, work.path() / "pdf-saved", work.path() / "profile");
  std::map<std::string, Tally> tallies;
  Tally all;
  for (size_t i = 0; i < corpus.size(); ++i) {
    const std::string stem = corpus[i].stem().string();
    const fs::path original_pdf = work.path() / "pdf-originals" / (stem + ".pdf");
    const int expected = PageCount(original_pdf, work.path());
    ASSERT_GT(expected, 0) << stem << ": the original itself must convert";
    const std::vector<std::string> original_words = PdfWords(original_pdf, work.path());
    for (size_t k = 0; k < DeckDamages().size(); ++k) {
      if (!Sampled(i, k)) {
        continue;
      }
      const DeckDamage& kind = DeckDamages()[k];
      const std::string name = stem + "-" + kind.tag;
      const fs::path pdf = work.path() / "pdf-saved" / ("VORNEX_" + name + ".pdf");
      const int pages = PageCount(pdf, work.path());
      const double recall = WordRecall(original_words, PdfWords(pdf, work.path()));
      const bool kept_presentation = with_presentation.count(name) != 0;
      if (kept_presentation && fs::exists(work.path() / "saved" / ("VORNEX_" + name + ".zizo"))) {
        EXPECT_GT(pages, 0) << name << ": kept its presentation part, but did not open";
      }
      if (RecoversEverything(kind)) {
        EXPECT_EQ(pages, expected) << name;
        EXPECT_GE(recall, 0.999) << name;
      }
      if (kind.tag == std::string("blank-in-slide")) {
        EXPECT_EQ(pages, expected) << name << ": a slide recovered in part keeps its page";
      }
      if (kind.tag == std::string("stored-cut")) {
        EXPECT_EQ(pages, expected) << name << ": a picture or workbook kept as found costs no page";
        EXPECT_GE(recall, 0.999) << name << ": nor any word";
      }
      for (Tally* tally : {&tallies[kind.tag], &all}) {
        ++tally->files;
        tally->with_presentation += kept_presentation ? 1 : 0;
        tally->opened += pages > 0 ? 1 : 0;
        tally->same_pages += pages == expected ? 1 : 0;
        tally->recall += recall;
      }
      if (pages != expected || recall < 0.999) {
        std::cout << "[ damaged  ] " << name << ": " << pages << " of " << expected
                  << " pages, text " << std::fixed << std::setprecision(1) << recall * 100
                  << " %\n";
      }
    }
  }
  auto line = [](const std::string& what, const Tally& t) {
    std::cout << "[ damaged  ] " << std::left << std::setw(15) << what << std::right << " opened "
              << t.opened << "/" << t.files << " (" << t.with_presentation
              << " kept their presentation part), page count kept " << t.same_pages << "/"
              << t.files << ", text " << std::fixed << std::setprecision(1)
              << 100 * t.recall / t.files << " %\n";
  };
  for (const DeckDamage& kind : DeckDamages()) {
    line(kind.tag, tallies[kind.tag]);
  }
  line("all", all);
  EXPECT_GE(all.recall / all.files, 0.8) << "at least 80 % of the original text comes back";
}

}  // namespace
}  // namespace zizo::testing
