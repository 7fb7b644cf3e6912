// Packing a work folder: names relative to it, in listing order, no folders as entries, and a
// package that takes its name only when it is complete.
#include "package/folder_packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "platform/folder_listing.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

// Entry names of an archive in central-directory order.
std::vector<std::string> EntryNames(const std::string& archive) {
  std::vector<std::string> names;
  size_t end = archive.size() - 22;
  uint16_t count = static_cast<uint16_t>(static_cast<unsigned char>(archive[end + 10]) |
                                         (static_cast<unsigned char>(archive[end + 11]) << 8));
  size_t at = static_cast<unsigned char>(archive[end + 16]) |
              (static_cast<unsigned char>(archive[end + 17]) << 8) |
              (static_cast<unsigned char>(archive[end + 18]) << 16);
  for (int i = 0; i < count; ++i) {
    size_t n = static_cast<unsigned char>(archive[at + 28]) |
               (static_cast<unsigned char>(archive[at + 29]) << 8);
    names.push_back(archive.substr(at + 46, n));
    at += 46 + n + 9;
  }
  return names;
}

// The order the file system lists the tree in: depth first, listing order.
std::vector<std::string> ListingOrder(const std::string& folder, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const FolderItem& item : ListFolder(folder)) {
    if (item.kind == ItemKind::Folder) {
      auto below = ListingOrder(folder + "/" + item.name, prefix + item.name + "/");
      names.insert(names.end(), below.begin(), below.end());
    } else if (item.kind == ItemKind::File) {
      names.push_back(prefix + item.name);
    }
  }
  return names;
}

class FolderPackerTest : public ::testing::Test {
 protected:
  void File(const std::string& relative, const std::string& content) {
    fs::path path = work_.path() / relative;
    fs::create_directories(path.parent_path());
    WriteFile(path, content);
  }
  std::string Out() const { return out_ / "VORNEX_deck.zizo"; }

  TempDir work_;
  TempDir out_;
  FolderPacker packer_;
};

TEST_F(FolderPackerTest, EveryFileBecomesAnEntryInListingOrder) {
  File("docProps/app.xml", "app");
  File("ppt/slides/slide1.xml", "slide");
  File("[Content_Types].xml", "types");
  File("_rels/.rels", "rels");
  File("a/b/c/d/deep.xml", "deep");
  fs::create_directories(work_.path() / "ppt/media");  // empty: leaves no trace
  ASSERT_TRUE(packer_.PackFolder(work_.path().string(), Out()));
  const std::string archive = ReadFile(Out());
  std::vector<std::string> names = EntryNames(archive);
  EXPECT_EQ(names, ListingOrder(work_.path().string()));
  // Name order, depth first: the same package on every machine.
  EXPECT_EQ(names,
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "a/b/c/d/deep.xml",
                                      "docProps/app.xml", "ppt/slides/slide1.xml"}));
  EXPECT_EQ(ReadZipParts(archive).at("a/b/c/d/deep.xml").data, "deep");
  struct stat st {};
  ::stat(Out().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FolderPackerTest, TrailingSeparatorIsNormalised) {
  File("ppt/presentation.xml", "p");
  ASSERT_TRUE(packer_.PackFolder(work_.path().string() + "//", Out()));
  EXPECT_EQ(EntryNames(ReadFile(Out())), std::vector<std::string>{"ppt/presentation.xml"});
}

TEST_F(FolderPackerTest, EmptyFolderGivesAnArchiveOfOnlyTheEndRecord) {
  ASSERT_TRUE(packer_.PackFolder(work_.path().string(), Out()));
  EXPECT_EQ(ReadFile(Out()).size(), 22u);
}

TEST_F(FolderPackerTest, FailuresKeepAnEarlierPackageAndLeaveNoTemporaryFile) {
  WriteFile(Out(), "an earlier good package");
  EXPECT_FALSE(packer_.PackFolder((work_.path() / "missing").string(), Out()));
  EXPECT_EQ(ReadFile(Out()), "an earlier good package");
  const PackResult nowhere =
      packer_.PackFolder(work_.path().string(), (out_.path() / "no/dir/x.zizo").string());
  EXPECT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error, ENOENT);
  {
    const std::string noise = Incompressible(50000, 1);
    File("ppt/media/image1.png", noise);  // does not compress below the limit
    FileSizeLimit limit(20000);           // the package cannot grow past it, as on a full disk
    const PackResult full = packer_.PackFolder(work_.path().string(), Out());
    EXPECT_FALSE(full);
    EXPECT_EQ(full.error, EFBIG);
  }
  EXPECT_EQ(ReadFile(Out()), "an earlier good package");
  EXPECT_EQ(CountFilesWithPrefix(out_.path(), ".zizo-part"), 0);
}

// The run flag is polled between parts: Exit abandons the package on one thread or many, an
// earlier file of its name is kept and no temporary file is left; a Stop lets it finish.
TEST_F(FolderPackerTest, ExitAbandonsThePackageAndAStopLetsItFinish) {
  for (int i = 0; i < 40; ++i)
    File("ppt/slides/slide" + std::to_string(i) + ".xml", std::string(5000, 'a' + i % 26));
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    FolderPacker packer(threads);
    for (int32_t flag : {kRunFlagExit, 0, 1}) {
      WriteFile(Out(), "an earlier good package");
      RunFlag run{flag};
      PackOptions options;
      options.run_flag = &run;
      const PackResult packed = packer.PackFolder(work_.path().string(), Out(), options);
      EXPECT_EQ(packed.stopped, flag == kRunFlagExit) << flag;
      EXPECT_EQ(packed.written, flag != kRunFlagExit) << flag;
      if (flag == kRunFlagExit) {
        EXPECT_EQ(ReadFile(Out()), "an earlier good package");
      } else {
        EXPECT_EQ(ReadZipParts(ReadFile(Out())).size(), 40u);
      }
      EXPECT_EQ(CountFilesWithPrefix(out_.path(), ".zizo-part"), 0);
    }
  }
}

// An Exit while one large part is deflated stops the package within that part, on one thread
// or many: the part (2 GiB, sparse, so it costs no disk) takes seconds to deflate, and a packer
// that asked only between parts would finish and name the package.
TEST_F(FolderPackerTest, ExitWithinALargePartAbandonsThePackageAtOnce) {
  fs::create_directories(work_.path() / "ppt/media");
  fs::resize_file(
      [&] {
        WriteFile(work_.path() / "ppt/media/movie.bin", "");
        return work_.path() / "ppt/media/movie.bin";
      }(),
      2ull << 30);
  for (unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    WriteFile(Out(), "an earlier good package");
    RunFlag run{1};
    std::thread leaving([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      run = kRunFlagExit;
    });
    PackOptions options;
    options.run_flag = &run;
    const PackResult packed =
        FolderPacker(threads).PackFolder(work_.path().string(), Out(), options);
    leaving.join();
    EXPECT_TRUE(packed.stopped);
    EXPECT_FALSE(packed.written);
    EXPECT_EQ(packed.error, 0) << "stopped, not failed";
    EXPECT_EQ(ReadFile(Out()), "an earlier good package");
    EXPECT_EQ(CountFilesWithPrefix(out_.path(), ".zizo-part"), 0);
  }
}

TEST_F(FolderPackerTest, FileThePackageCannotTakeIsLeftOutAndTheRestWritten) {
  const std::string too_long =
      std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(30, 'c');
  File(too_long, "");
  File("ppt/slides/slide1.xml", "slide");
  File("ppt/media/caf\xC3\xA9\xE2\x82\xAC.png", "a name no package spells");
  const PackResult result = packer_.PackFolder(work_.path().string(), Out());
  ASSERT_TRUE(result);
  ASSERT_EQ(result.leftOut.size(), 2u);
  EXPECT_EQ(result.leftOut[0].entryName, too_long);
  EXPECT_EQ(result.leftOut[0].error, ENAMETOOLONG);
  EXPECT_EQ(result.leftOut[1].error, EILSEQ);
  EXPECT_EQ(EntryNames(ReadFile(Out())), std::vector<std::string>{"ppt/slides/slide1.xml"});
}

// Work folders holding every part of each corpus package (a cut of them where the test only
// needs a few), as a repair would leave them.
void UnpackInto(const fs::path& archive, const fs::path& folder) {
  for (const auto& [name, part] : ReadZipParts(ReadFile(archive))) {
    if (name.empty() || name.back() == '/' || name.find("..") != std::string::npos)
      continue;
    const fs::path path = folder / name;
    fs::create_directories(path.parent_path());
    WriteFile(path, part.data);
  }
}

// Parts deflated on several threads give the package one thread writes, byte for byte: over
// every corpus package, and over parts too large to hold in memory between small ones.
TEST_F(FolderPackerTest, ParallelPackageIsTheOneThreadPackageByteForByte) {
  std::vector<fs::path> corpus = CorpusFiles(ZIZO_CORPUS_DIR);
  if (corpus.empty())
    std::cout << "[ SKIPPED  ] no corpus at " << ZIZO_CORPUS_DIR << ": only the made-up folder\n";
  FolderPacker one(1), four(4);
  ASSERT_EQ(four.Threads(), 4u);
  auto compare = [&](const fs::path& folder, const std::string& what) {
    SCOPED_TRACE(what);
    const std::string a = (out_.path() / "one.zizo").string(),
                      b = (out_.path() / "four.zizo").string();
    // The headers carry each file's access time, which the first reading of a new file moves;
    // a first package lets it settle before the two that are compared.
    ASSERT_TRUE(one.PackFolder(folder.string(), a));
    ASSERT_TRUE(one.PackFolder(folder.string(), a));
    ASSERT_TRUE(four.PackFolder(folder.string(), b));
    EXPECT_TRUE(ReadFile(a) == ReadFile(b)) << "the packages differ";
  };
  for (const fs::path& archive : corpus) {
    TempDir folder;
    UnpackInto(archive, folder.path());
    compare(folder.path(), archive.filename().string());
  }
  const std::string noise = Incompressible(9 << 20, 7);
  for (int i = 0; i < 40; ++i)
    File("ppt/slides/slide" + std::to_string(i) + ".xml", std::string(3000 + i * 97, 's'));
  File("ppt/media/image1.png", noise);                    // too large to hold: into a scratch file
  File("ppt/media/video1.mp4", noise.substr(1 << 20));    // held, near the limit
  File("ppt/embeddings/old.zip", noise.substr(0, 1000));  // stored, by its name
  compare(work_.path(), "made-up folder");
}

// Parts too large to hold are deflated apart in scratch files that leave nothing behind, and
// where none can be made, the writing thread deflates them: the package is the same.
TEST_F(FolderPackerTest, LargePartsGiveTheSamePackageWithOrWithoutScratchFiles) {
  const std::string noise = Incompressible(9 << 20, 3);
  File("ppt/embeddings/oleObject1.bin", noise);
  File("ppt/embeddings/oleObject2.bin", noise.substr(0, (8 << 20) + 1) + std::string(1 << 20, 'o'));
  File("ppt/slides/slide1.xml", std::string(3000, 's'));
  TempDir scratch;
  FolderPacker two(2);
  const std::string one_thread = (out_.path() / "one.zizo").string();
  ASSERT_TRUE(FolderPacker(1).PackFolder(work_.path().string(), one_thread));
  ASSERT_TRUE(FolderPacker(1).PackFolder(work_.path().string(), one_thread)) << "times settle";
  for (const std::string& folder : {scratch.path().string(), (scratch.path() / "gone").string()}) {
    SCOPED_TRACE(folder);
    PackOptions options;
    options.scratch_folder = folder;
    ASSERT_TRUE(two.PackFolder(work_.path().string(), Out(), options));
    EXPECT_TRUE(ReadFile(Out()) == ReadFile(one_thread)) << "the packages differ";
    EXPECT_TRUE(fs::is_empty(scratch.path()));
  }
}

// A part left out, or a package that fails in the middle, ends the same on several threads as
// on one: the same parts left out with the same reasons, the same errno for the package.
TEST_F(FolderPackerTest, FailuresInTheMiddleEndAsOnOneThread) {
  for (int i = 0; i < 30; ++i)
    File("ppt/slides/slide" + std::to_string(i) + ".xml", std::string(4000, 'a' + i % 26));
  File("ppt/slides/slide15\xE2\x82\xAC.xml", "a name no package spells");
  File(std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(30, 'c'),
       "a name too long");
  std::vector<PackResult> results;
  std::vector<std::string> packages;
  ASSERT_TRUE(FolderPacker(1).PackFolder(work_.path().string(), Out()).written)
      << "access times settle";
  for (unsigned threads : {1u, 4u}) {
    FolderPacker packer(threads);
    results.push_back(packer.PackFolder(work_.path().string(), Out()));
    packages.push_back(ReadFile(Out()));
  }
  ASSERT_TRUE(results[0] && results[1]);
  ASSERT_EQ(results[0].leftOut.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(results[1].leftOut[i].entryName, results[0].leftOut[i].entryName);
    EXPECT_EQ(results[1].leftOut[i].error, results[0].leftOut[i].error);
  }
  EXPECT_TRUE(packages[0] == packages[1]);

  const std::string noise = Incompressible(60000, 3);
  File("ppt/media/image2.png", noise);  // cannot fit below the size limit
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    WriteFile(Out(), "an earlier good package");
    FolderPacker packer(threads);
    FileSizeLimit limit(40000);  // the package cannot grow past it, as on a full disk
    const PackResult full = packer.PackFolder(work_.path().string(), Out());
    EXPECT_FALSE(full);
    EXPECT_EQ(full.error, EFBIG);
    EXPECT_EQ(ReadFile(Out()), "an earlier good package");
  }
}

}  // namespace
}  // namespace zizo::testing
