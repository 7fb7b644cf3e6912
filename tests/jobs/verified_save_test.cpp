// The save after a deep repair copies the data of every part the repair verified from the input
// as it is, and deflates again every part it did not verify or that changed since: a part edited
// in the work folder, every part of an input changed after the repair, parts set right,
// recovered in part or written by completion. The plain mode saves as the writer always has.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "jobs/repair_job.h"
#include "jobs/save_job.h"
#include "package/folder_packer.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"
#include "support/zip_reader.h"

namespace zizo::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;

// An entry of a package as it lies in the file.
struct HeldEntry {
  uint16_t method = 0;
  std::string data;  // as held: compressed for a deflated entry
};

// Every entry of an intact package, by name, with its data as the package holds it.
std::map<std::string, HeldEntry> HeldEntries(const std::string& archive) {
  std::map<std::string, HeldEntry> entries;
  for (const EntryExtent& extent : LocalEntryExtents(archive)) {
    entries[extent.name] = {
        extent.method, archive.substr(extent.data_offset, extent.data_end - extent.data_offset)};
  }
  return entries;
}

// Bytes that do not compress, as a picture's are.
std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

// A whole deck whose deflated parts were deflated at level 1, so that data copied from it is
// told from data the writer deflates again (at level 8); with a stored picture that does not
// compress, and a stored one that does. Parts named in `left_out` are not written.
struct Input {
  std::string bytes;
  std::map<std::string, HeldEntry> held;  // what each entry holds, by name
  std::map<std::string, std::string> parts;
};

Input FastDeflatedDeck(const std::set<std::string>& left_out = {}) {
  ZipBuilder deck = BuildDeckPackage(3, 2);
  std::vector<std::pair<std::string, std::string>> parts;
  for (const ZipBuilder::Written& entry : deck.Entries()) {
    parts.emplace_back(entry.name, entry.data);
  }
  parts.emplace_back("ppt/media/image1.png", Noise(200000, 1));
  parts.emplace_back("ppt/media/image2.bmp", std::string(100000, 'b'));
  Input input;
  for (const auto& [name, data] : parts) {
    if (left_out.count(name) != 0) {
      continue;
    }
    const bool stored = name.rfind("ppt/media/", 0) == 0;
    const std::string held = stored ? data : DeflateRaw(data, 1);
    LocalHeaderFields fields;
    fields.method = stored ? kStored : kDeflated;
    fields.crc = Crc32(data);
    fields.compressed_size = static_cast<uint32_t>(held.size());
    fields.uncompressed_size = static_cast<uint32_t>(data.size());
    fields.name = name;
    input.bytes += LocalHeaderBytes(fields) + held;
    input.held[name] = {fields.method, held};
    input.parts[name] = data;
  }
  return input;
}

// Data framed as deflate's stored blocks, as the save frames a stored picture it copies.
std::string InStoredBlocks(const std::string& data) {
  std::string framed;
  for (size_t at = 0; at < data.size(); at += 65535) {
    const size_t length = std::min<size_t>(65535, data.size() - at);
    const bool last = at + length == data.size();
    framed += static_cast<char>(last ? 1 : 0);
    framed += static_cast<char>(length & 0xFF);
    framed += static_cast<char>(length >> 8);
    framed += static_cast<char>(~length & 0xFF);
    framed += static_cast<char>((~length >> 8) & 0xFF);
    framed += data.substr(at, length);
  }
  return framed;
}

class VerifiedSaveTest : public ::testing::Test {
 protected:
  // Repairs `bytes` as the file "deck.zizo" in `mode`; the work folder.
  fs::path Repair(const std::string& bytes, SalvageMode mode = SalvageMode::Deep) {
    input_ = inputs_ / "deck.zizo";
    WriteFile(input_, bytes);
    view_.AddFiles({input_});
    params_.mode = mode;
    OnRepairFiles(params_, [this] { RepairWorker(params_); });
    EXPECT_EQ(view_.rows[0].data, kRowRepaired);
    return view_.rows[0].work_folder;
  }

  // Saves the repaired row; the package's entries as it holds them.
  std::map<std::string, HeldEntry> Save() {
    view_.destination = out_.path().string();
    OnSaveFiles(params_, [this] { SaveWorker(params_); });
    saved_ = ReadFile(out_.path() / "VORNEX_deck.zizo");
    return HeldEntries(saved_);
  }

  // Whether the saved entry `name` holds what the writer makes of the work folder's file:
  // its bytes deflated at level 8.
  bool DeflatedAgain(const std::map<std::string, HeldEntry>& saved, const fs::path& folder,
                     const std::string& name) const {
    const HeldEntry& entry = saved.at(name);
    return entry.method == kDeflated && entry.data == DeflateRaw(ReadFile(folder / name), 8);
  }

  TempDir tmp_;
  ScopedTmpDir scoped_{tmp_.path()};
  TempDir inputs_;
  TempDir out_;
  std::string input_;
  std::string saved_;
  RecordingView view_;
  RunFlag run_flag_{0};
  JobParams params_{&run_flag_, &view_, {}, {}, {}, {}};
};

TEST_F(VerifiedSaveTest, VerifiedPartsAreCopiedFromTheInputAndInflateToTheirFiles) {
  const Input input = FastDeflatedDeck();
  const fs::path folder = Repair(input.bytes);
  const std::map<std::string, HeldEntry> saved = Save();

  int copied = 0;
  for (const auto& [name, held] : input.held) {
    ASSERT_TRUE(saved.count(name)) << name;
    if (held.method == kDeflated && saved.at(name).data == held.data) {
      ++copied;
    }
  }
  // Completion may write a part anew; every slide, layout and master is as the input held it.
  for (const std::string name : {"ppt/slides/slide1.xml", "ppt/slides/slide2.xml",
                                 "ppt/slides/slide3.xml", "ppt/slideMasters/slideMaster1.xml"}) {
    ASSERT_TRUE(input.held.count(name)) << name;
    EXPECT_EQ(saved.at(name).method, kDeflated) << name;
    EXPECT_EQ(saved.at(name).data, input.held.at(name).data) << name << " is copied as it was";
  }
  EXPECT_GE(copied, static_cast<int>(input.held.size()) - 4);
  // The picture that does not compress is framed as stored blocks; the one that does, and any
  // part it would store, is as the writer always made it.
  EXPECT_EQ(saved.at("ppt/media/image1.png").method, kDeflated);
  EXPECT_EQ(saved.at("ppt/media/image1.png").data,
            InStoredBlocks(input.parts.at("ppt/media/image1.png")));
  EXPECT_TRUE(DeflatedAgain(saved, folder, "ppt/media/image2.bmp"));
  // Every entry, copied or not, gives the work folder's file, to other readers too.
  for (const auto& [name, part] : ReadZipParts(saved_)) {
    EXPECT_EQ(part.data, ReadFile(folder / name)) << name;
  }
  const std::string package = out_ / "VORNEX_deck.zizo";
  if (std::system("command -v unzip >/dev/null && command -v bsdtar >/dev/null") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + package + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(std::system(("bsdtar -xOf '" + package + "' >/dev/null").c_str()), 0);
  } else {
    std::cout << "unzip or bsdtar is not installed: the package is not read by them\n";
  }
  EXPECT_TRUE(view_.HasLine({input_ + " saving of file done....\r\n", kGreen}));
}

TEST_F(VerifiedSaveTest, PartChangedInTheWorkFolderAfterTheRepairIsDeflatedAgain) {
  const Input input = FastDeflatedDeck();
  const fs::path folder = Repair(input.bytes);
  // One part of the same length with other bytes, one longer, one only touched.
  std::string same_length = ReadFile(folder / "ppt/slides/slide1.xml");
  same_length[same_length.rfind("Slide 1")] = 'X';
  WriteFile(folder / "ppt/slides/slide1.xml", same_length);
  WriteFile(folder / "ppt/slides/slide2.xml",
            ReadFile(folder / "ppt/slides/slide2.xml") + "<!-- -->");
  ::utime((folder / "ppt/slides/slide3.xml").c_str(), nullptr);
  const std::map<std::string, HeldEntry> saved = Save();

  EXPECT_TRUE(DeflatedAgain(saved, folder, "ppt/slides/slide1.xml"));
  EXPECT_TRUE(DeflatedAgain(saved, folder, "ppt/slides/slide2.xml"));
  EXPECT_EQ(saved.at("ppt/slides/slide3.xml").data, input.held.at("ppt/slides/slide3.xml").data)
      << "a file only touched still holds the part its CRC-32 says";
  EXPECT_EQ(ReadZipParts(saved_).at("ppt/slides/slide1.xml").data, same_length);
}

TEST_F(VerifiedSaveTest, InputChangedAfterTheRepairMakesEveryPartDeflate) {
  const Input input = FastDeflatedDeck();
  const fs::path folder = Repair(input.bytes);
  WriteFile(input_, input.bytes + "more");
  const std::map<std::string, HeldEntry> saved = Save();
  for (const auto& [name, entry] : saved) {
    EXPECT_TRUE(DeflatedAgain(saved, folder, name)) << name;
  }
  EXPECT_TRUE(view_.HasLine(
      {input_ + " was changed after the repair, so every part is compressed anew....\r\n",
       kBlack}));
  EXPECT_TRUE(view_.HasLine({input_ + " saving of file done....\r\n", kGreen}));
}

TEST_F(VerifiedSaveTest, InputGoneAfterTheRepairMakesEveryPartDeflate) {
  const Input input = FastDeflatedDeck();
  const fs::path folder = Repair(input.bytes);
  fs::remove(input_);
  const std::map<std::string, HeldEntry> saved = Save();
  for (const auto& [name, entry] : saved) {
    EXPECT_TRUE(DeflatedAgain(saved, folder, name)) << name;
  }
  EXPECT_TRUE(view_.HasLine({input_ + " cannot be read again (No such file or directory), so every "
                                      "part is compressed anew....\r\n",
                             kBlack}));
}

TEST_F(VerifiedSaveTest, CorrectedRecoveredInPartAndWrittenAnewPartsAreDeflatedAgain) {
  Input input = FastDeflatedDeck({"[Content_Types].xml"});
  // One flipped bit in one slide, and a span of zeros in another.
  auto data_of = [&](const std::string& name) {
    const size_t at = input.bytes.find(input.held.at(name).data);
    EXPECT_NE(at, std::string::npos);
    return at;
  };
  const size_t flipped =
      data_of("ppt/slides/slide2.xml") + input.held.at("ppt/slides/slide2.xml").data.size() / 2;
  input.bytes[flipped] = static_cast<char>(input.bytes[flipped] ^ 0x10);
  const size_t zeroed =
      data_of("ppt/slides/slide3.xml") + input.held.at("ppt/slides/slide3.xml").data.size() / 2;
  std::fill_n(input.bytes.begin() + static_cast<long>(zeroed), 16, '\0');
  const fs::path folder = Repair(input.bytes);
  const std::map<std::string, HeldEntry> saved = Save();

  EXPECT_EQ(ReadFile(folder / "ppt/slides/slide2.xml"), input.parts.at("ppt/slides/slide2.xml"))
      << "the flipped bit was set right";
  for (const std::string name :
       {"ppt/slides/slide2.xml", "ppt/slides/slide3.xml", "[Content_Types].xml"}) {
    EXPECT_TRUE(DeflatedAgain(saved, folder, name)) << name;
  }
  EXPECT_EQ(saved.at("ppt/slides/slide1.xml").data, input.held.at("ppt/slides/slide1.xml").data);
}

// The headers carry each file's access time, which the first reading of a new file moves: a
// package made first lets it settle before the save and the package it is compared with.
TEST_F(VerifiedSaveTest, PlainModeSavesWhatTheWriterAlwaysMade) {
  const Input input = FastDeflatedDeck();
  const fs::path folder = Repair(input.bytes, SalvageMode::Plain);
  ASSERT_TRUE(FolderPacker().PackFolder(folder, out_ / "packed.zizo").written);
  Save();
  ASSERT_TRUE(FolderPacker().PackFolder(folder, out_ / "packed.zizo").written);
  EXPECT_EQ(saved_, ReadFile(out_ / "packed.zizo"));
}

TEST_F(VerifiedSaveTest, DeepRepairSavedWithThePlainSettingDeflatesEveryPart) {
  const Input input = FastDeflatedDeck();
  const fs::path folder = Repair(input.bytes);
  ASSERT_TRUE(FolderPacker().PackFolder(folder, out_ / "packed.zizo").written);
  params_.mode = SalvageMode::Plain;  // the setting was changed between the two jobs
  Save();
  ASSERT_TRUE(FolderPacker().PackFolder(folder, out_ / "packed.zizo").written);
  EXPECT_EQ(saved_, ReadFile(out_ / "packed.zizo"));
}

}  // namespace
}  // namespace zizo::testing
