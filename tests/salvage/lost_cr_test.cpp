// A file sent through a text-mode transfer that made every CR LF into LF: an entry whose
// compressed data held CR LF gets its CR bytes put back where its CRC-32 says, and the rest of
// the deck is found as written.
#include <gtest/gtest.h>

#include <random>

#include "salvage/repairs/lost_cr_search.h"
#include "salvage/salvage_fixture.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

size_t CountCrLf(const std::string& bytes) {
  size_t count = 0;
  for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; ++at)
    ++count;
  return count;
}

std::string WithoutCrBeforeLf(std::string bytes) {
  for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos;)
    bytes.erase(at, 1);
  return bytes;
}

// A deck whose slide's compressed data holds `pairs` CR LF and which holds no other.
std::optional<ZipBuilder> DeckWithCrLfInTheSlide(size_t pairs) {
  std::mt19937 random(11);
  for (int attempt = 0; attempt < 20000; ++attempt) {
    std::string slide = "<p:sld xmlns:p=\"urn:p\">";
    for (int i = 0; i < 600; ++i)
      slide += "<t>" + std::to_string(random() % 100000) + "</t>";
    slide += "</p:sld>";
    ZipBuilder zip;
    zip.Add("[Content_Types].xml", "<Types/>");
    zip.Add("ppt/slides/slide1.xml", slide);
    zip.Add("docProps/app.xml", "<Properties/>");
    const std::string bytes = zip.LocalPart();
    const auto& entry = zip.Entries()[1];
    const std::string data = bytes.substr(entry.data_offset, entry.data_size);
    if (CountCrLf(data) == pairs && CountCrLf(bytes) == pairs)
      return zip;
  }
  return std::nullopt;
}

TEST(LostCrTest, CrBytesATransferTookArePutBackByTheCrc) {
  for (size_t pairs : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(pairs) + " CR LF in the slide's data");
    const std::optional<ZipBuilder> zip = DeckWithCrLfInTheSlide(pairs);
    ASSERT_TRUE(zip);
    const Salvaged s = SalvageBytes(WithoutCrBeforeLf(zip->LocalPart()));
    const PartFinding* part = s.Find("ppt/slides/slide1.xml");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->check, EntryCheck::Corrected);
    EXPECT_EQ(part->restoredCrs, static_cast<int>(pairs));
    for (const auto& e : zip->Entries()) {
      ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
      EXPECT_TRUE(*s.Kept(e.name) == e.data) << e.name;
    }
  }
}

TEST(LostCrTest, NoPlaceFoundWhenTheDataHasOtherDamage) {
  const std::optional<ZipBuilder> zip = DeckWithCrLfInTheSlide(1);
  ASSERT_TRUE(zip);
  const auto& entry = zip->Entries()[1];
  std::string data = WithoutCrBeforeLf(zip->LocalPart().substr(entry.data_offset, entry.data_size));
  data[data.size() / 3] ^= 0x55;  // more than the transfer did
  WorkBudget budget(64u << 20);
  RunFlag running{1};
  EXPECT_FALSE(PutBackLostCrs(data, 1, {entry.data.size(), Crc32(entry.data)}, budget, running));
}

}  // namespace
}  // namespace zizo::testing
