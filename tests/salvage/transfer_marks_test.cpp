// What a transfer left around or across a package is told before the scan: a web server's
// response saved with a download (the package inside still comes back whole), and a 7-bit
// transfer's cleared high bits.
#include "salvage/transfer_marks.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/unique_fd.h"
#include "salvage/salvage_fixture.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TransferMarks MarksOf(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir / "in", bytes);
  UniqueFd fd(::open((dir / "in").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), bytes.size());
  RunFlag run{1};
  return ReadTransferMarks(source, run);
}

std::vector<fs::path> EveryThirdDeck() {
  std::vector<fs::path> decks;
  for (const char* folder : {ZIZO_CORPUS_DIR, ZIZO_OFFICE_CORPUS_DIR}) {
    const std::vector<fs::path> corpus = CorpusFiles(folder);
    for (size_t i = 0; i < corpus.size(); i += 3) {
      decks.push_back(corpus[i]);
    }
  }
  return decks;
}

TEST(TransferMarksTest, ADeckInAWebResponseComesBackWholeAndTheResponseIsTold) {
  const std::vector<fs::path> decks = EveryThirdDeck();
  if (decks.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": web response test skipped";
  }
  for (const fs::path& deck : decks) {
    const std::string archive = ReadFile(deck);
    for (const bool page : {false, true}) {
      const std::string saved = InWebResponse(archive, page);
      const uint64_t headers = InWebResponse(archive, false).size() - archive.size();
      const TransferMarks marks = MarksOf(saved);
      ASSERT_TRUE(marks.webResponse) << deck;
      EXPECT_EQ(marks.webResponse->statusLine, "HTTP/1.1 200 OK");
      EXPECT_EQ(marks.webResponse->headersEnd, headers);
      EXPECT_EQ(marks.webResponse->pageAt,
                page ? std::optional<uint64_t>(headers + archive.size()) : std::nullopt)
          << deck;
      EXPECT_FALSE(marks.highBitCleared);
      ExpectEveryPartWhole(archive, SalvageBytes(saved), deck.filename().string());
    }
  }
}

TEST(TransferMarksTest, SevenBitTransferIsToldAndNothingElseIs) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types/>").Add("ppt/slides/slide1.xml", WordySlide(5000));
  const std::string archive = zip.Finish();
  std::string cleared = archive;
  for (char& byte : cleared) {
    byte = static_cast<char>(byte & 0x7F);
  }
  EXPECT_TRUE(MarksOf(cleared).highBitCleared);
  EXPECT_FALSE(MarksOf(archive).highBitCleared);
  EXPECT_FALSE(MarksOf(archive).webResponse);

  // Stored text alone has no byte over 127 of its own: that is no transfer's mark.
  ZipBuilder stored;
  stored.Add("[Content_Types].xml", std::string(3000, 't'), Method::Stored);
  std::string text = stored.Finish();
  for (char& byte : text) {
    byte = static_cast<char>(byte & 0x7F);
  }
  EXPECT_FALSE(MarksOf(text).highBitCleared);

  // The status line is said as printable ASCII only.
  const TransferMarks odd = MarksOf("HTTP/1.1 200 \xC3\xA9t\xE9\r\n\r\n" + archive);
  ASSERT_TRUE(odd.webResponse);
  EXPECT_EQ(odd.webResponse->statusLine, "HTTP/1.1 200 ??t?");

  // A response whose blank line is not followed by a package is no saved download of one.
  EXPECT_FALSE(MarksOf("HTTP/1.1 200 OK\r\n\r\nnot a package" + archive).webResponse);
}

TEST(TransferMarksTest, CorpusDecksSentThroughSevenBitsAreTold) {
  const std::vector<fs::path> decks = EveryThirdDeck();
  if (decks.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": 7-bit test skipped";
  }
  for (const fs::path& deck : decks) {
    std::string archive = ReadFile(deck);
    EXPECT_FALSE(MarksOf(archive).highBitCleared) << deck;
    for (char& byte : archive) {
      byte = static_cast<char>(byte & 0x7F);
    }
    EXPECT_TRUE(MarksOf(archive).highBitCleared) << deck;
  }
}

}  // namespace
}  // namespace zizo::testing
