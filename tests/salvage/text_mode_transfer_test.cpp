// A file sent through a text-mode transfer (every LF made CR LF) is salvaged as it was before,
// byte for byte, and said; a package whose own bytes hold CR LF and no bare LF is left as it is.
#include "salvage/text_mode_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <iostream>

#include "platform/file_io.h"
#include "platform/unique_fd.h"
#include "salvage/salvage_fixture.h"
#include "salvage/salvage_limits.h"
#include "support/corpus.h"
#include "support/damage.h"
#include "support/files.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

TEST(TextModeTransferTest, CorpusDecksComeBackByteForByte) {
  const std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty()) {
    GTEST_SKIP() << "no corpus at " << ZIZO_CORPUS_DIR << ": text-mode transfer test skipped";
  }
  // Every third deck: each holds hundreds of LF bytes in its compressed data.
  for (size_t i = 0; i < corpus.size(); i += 3) {
    const std::string archive = ReadFile(corpus[i]);
    const Salvaged s = SalvageBytes(WithTextModeTransfer(archive));
    EXPECT_EQ(s.findings.textMode, TextMode::Undone) << corpus[i];
    ExpectEveryPartWhole(archive, s, corpus[i].filename().string());
  }
}

TEST(TextModeTransferTest, PackageBuiltInCodeComesBackAndIsSaid) {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types/>\n");
  zip.Add("ppt/slides/slide1.xml", std::string(3000, 'a') + "\n<p:sld/>\n");
  zip.Add("ppt/media/image1.png", Incompressible(20000, 7), Method::Stored);
  const std::string archive = zip.Finish();
  ASSERT_NE(archive.find('\n'), std::string::npos);
  const Salvaged s = SalvageBytes(WithTextModeTransfer(archive));
  EXPECT_EQ(s.findings.textMode, TextMode::Undone);
  ExpectEveryPartWhole(archive, s, "built");
}

// Stored text with CR LF line ends, in a package with no LF byte outside its text.
std::string StoredCrLfPackage() {
  for (char filler = 'a';; ++filler) {
    ZipBuilder zip;
    zip.Add("[Content_Types].xml", std::string("<Types>\r\n  <x/>\r\n</Types>\r\n") + filler,
            Method::Stored);
    zip.Add("ppt/slides/slide1.xml", std::string("<p:sld>\r\n") + filler + "</p:sld>\r\n",
            Method::Stored);
    std::string archive = zip.Finish();
    bool bare = false;
    for (size_t i = 0; i < archive.size(); ++i)
      bare = bare || (archive[i] == '\n' && (i == 0 || archive[i - 1] != '\r'));
    if (!bare)
      return archive;
  }
}

TEST(TextModeTransferTest, PackageWhoseOwnTextHasCrLfIsLeftAsItIs) {
  const std::string archive = StoredCrLfPackage();
  const Salvaged s = SalvageBytes(archive);
  EXPECT_EQ(s.findings.textMode, TextMode::None);
  ExpectEveryPartWhole(archive, s, "CR LF text");
  // Without its end record too: the first entry's data still ends at the next header.
  const Salvaged local = SalvageBytes(archive.substr(0, CentralDirectoryOffset(archive)));
  EXPECT_EQ(local.findings.textMode, TextMode::None);
  ExpectEveryPartWhole(archive, local, "CR LF text, no directory");
}

// The undone bytes of `bytes`, which begin with a header whose sizes fit nothing.
std::string Undone(const std::string& bytes) {
  TempDir dir;
  WriteFile(dir / "in.zizo", bytes);
  UniqueFd fd(::open((dir / "in.zizo").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), bytes.size());
  RunFlag run{1};
  TextModeUndo undo = UndoTextModeTransfer(source, run);
  EXPECT_TRUE(undo.damaged);
  EXPECT_EQ(undo.error, 0);
  if (!undo.undone)
    return "(not undone)";
  std::string out(static_cast<size_t>(undo.undone->length), '\0');
  EXPECT_EQ(ReadFullyAt(undo.undone->fd.Get(), out.data(), out.size(), 0),
            static_cast<ssize_t>(out.size()));
  return out;
}

std::string WithoutCrLf(std::string bytes) {
  for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; ++at)
    bytes.erase(at, 1);
  return bytes;
}

TEST(TextModeTransferTest, CrLfAcrossTheReadsSeamsAndLoneCrsAreUndoneExactly) {
  LocalHeaderFields header;
  header.name = "ppt/slides/slide1.xml";
  header.compressed_size = 5;  // fits nothing
  header.uncompressed_size = 5;
  const std::string start = LocalHeaderBytes(header);
  const size_t seam = kSalvageChunk;
  struct Case {
    const char* what;
    std::string around_seam;  // placed so that its second byte is the first after the seam
  };
  for (const Case& c : {Case{"CR LF across", "\r\n"}, Case{"CR, then CR LF", "\r\r\n"},
                        Case{"lone CR before", "\rx\r\n"}, Case{"lone CR at the seam", "\rx"}}) {
    std::string bytes =
        start + std::string(seam - 1 - start.size(), 'a') + c.around_seam + "b\r\n\r\r\nc\r";
    EXPECT_TRUE(Undone(bytes) == WithoutCrLf(bytes)) << c.what;
  }
}

}  // namespace
}  // namespace zizo::testing
