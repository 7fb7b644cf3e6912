// Deep salvage never keeps less than the plain scan: every part the plain scan takes from a
// damaged real deck whose bytes come out whole (equal to the original's) is kept whole by deep
// salvage, equal to the original too. Over both corpora and every damage kind the tests make.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "salvage/salvage_fixture.h"
#include "salvage/scan_fixture.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// `compressed` inflated as raw deflate to `size` bytes; nothing when it does not end whole.
std::optional<std::string> RawInflated(const std::string& compressed, uint64_t size) {
  if (size > (64u << 20))
    return std::nullopt;
  std::string out(static_cast<size_t>(size), '\0');
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK)
    return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&z, Z_FINISH);
  const bool whole = result == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  return whole ? std::optional<std::string>(out) : std::nullopt;
}

// What the plain scan's row holds, as the file gives it.
std::optional<std::string> PlainData(const std::string& bytes, const SalvagedEntry& row) {
  if (row.dataOffset > bytes.size() || row.compressedSize > bytes.size() - row.dataOffset)
    return std::nullopt;
  const std::string data = bytes.substr(row.dataOffset, row.compressedSize);
  if (row.method == 0)
    return data.size() == row.uncompressedSize ? std::optional<std::string>(data) : std::nullopt;
  return RawInflated(data, row.uncompressedSize);
}

TEST(PlainScanFloorTest, DeepSalvageKeepsWholeEveryPartThePlainScanTakesWhole) {
  static const bool every = std::getenv("ZIZO_E2E_EVERY_DAMAGE") != nullptr;
  std::vector<fs::path> decks = CorpusFiles(ZIZO_CORPUS_DIR);
  for (const fs::path& deck : CorpusFiles(ZIZO_OFFICE_CORPUS_DIR))
    decks.push_back(deck);
  if (decks.empty())
    GTEST_SKIP() << "no corpus beside the clone: the plain-scan floor test is skipped";
  const std::vector<DeckDamage>& kinds = DeckDamages();
  int files = 0, whole_parts = 0;
  for (size_t d = 0; d < decks.size(); ++d) {
    const std::string archive = ReadFile(decks[d]);
    const std::string other = ReadFile(decks[(d + 1) % decks.size()]);
    std::map<std::string, ZipPart> original;
    try {
      original = ReadZipParts(archive);
    } catch (const std::exception&) {
      continue;  // a deck of the corpus its own reader cannot take whole says nothing here
    }
    for (size_t k = 0; k < kinds.size(); ++k) {
      // Every deck meets every other kind; ZIZO_E2E_EVERY_DAMAGE=1 runs them all.
      if (!every && (d + k) % 2 != 0)
        continue;
      SCOPED_TRACE(decks[d].filename().string() + " " + kinds[k].tag);
      const std::string bytes = kinds[k].apply(archive, other);
      const EntryTable plain = ScanBytes(bytes, 1 << 20);
      const Salvaged deep = SalvageBytes(bytes);
      ++files;
      for (int i = 0; i < plain.Count(); ++i) {
        const SalvagedEntry& row = plain.EntryAt(i);
        std::string name = row.entryName;
        std::replace(name.begin(), name.end(), '\\', '/');
        const auto written = original.find(name);
        if (written == original.end())
          continue;
        const std::optional<std::string> data = PlainData(bytes, row);
        if (!data || *data != written->second.data)
          continue;
        ++whole_parts;
        const PartFinding* part = deep.Find(name);
        ASSERT_NE(part, nullptr) << name << ": the plain scan takes it whole, deep salvage not";
        EXPECT_TRUE(part->check == EntryCheck::Good || part->check == EntryCheck::Corrected)
            << name << ": the plain scan takes it whole, deep salvage says check "
            << static_cast<int>(part->check);
        const std::string* kept = deep.Kept(name);
        ASSERT_NE(kept, nullptr) << name;
        EXPECT_TRUE(*kept == written->second.data) << name << " kept, but not as written";
      }
    }
  }
  std::cout << "[ floor ] " << files << " damaged decks: " << whole_parts
            << " parts the plain scan takes whole, each kept whole by deep salvage\n";
}

}  // namespace
}  // namespace zizo::testing
