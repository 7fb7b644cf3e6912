// A cluster of another file inside the deck (a file carved from a disk image, or put back
// together from the wrong sectors): the records it brings (local headers, central directory
// records, an end record) are no evidence that the deck's own parts around it belong to another
// package. Every part of the deck comes back whole, nothing of it is called lost, and no
// boundary is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "salvage/salvage_fixture.h"
#include "support/files.h"
#include "support/sample_package.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

constexpr size_t kCluster = 4096;

// Another deck, with pictures, so that its last cluster holds the data and local headers of its
// last parts, its central directory and its end record.
std::string OtherPackage() {
  ZipBuilder other = BuildDeckPackage(5, 4);
  other.Add("ppt/media/image1.png", Incompressible(9000, 7), Method::Stored)
      .Add("docProps/app.xml", "<Properties>another deck's</Properties>");
  return other.Finish();
}

ZipBuilder Deck() {
  ZipBuilder deck = BuildDeckPackage(6, 3);
  deck.Add("ppt/media/image2.png", Incompressible(6000, 3), Method::Stored)
      .Add("docProps/app.xml", "<Properties>the deck's</Properties>");
  return deck;
}

// Every part of the deck kept as it was written: as found, or, where the cluster was put in
// inside a part (`inside_a_part`), with the cluster taken out of it.
void ExpectTheDeckWhole(const ZipBuilder& deck, const Salvaged& s, bool inside_a_part = false) {
  for (const auto& e : deck.Entries()) {
    const PartFinding* part = s.Find(e.name);
    ASSERT_NE(part, nullptr) << e.name << " not found";
    if (inside_a_part)
      EXPECT_TRUE(IsWhole(part->check)) << e.name;
    else
      EXPECT_EQ(part->check, EntryCheck::Good) << e.name;
    ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
    EXPECT_EQ(*s.Kept(e.name), e.data) << e.name;
  }
  for (const PartFinding& part : s.findings.parts) {
    EXPECT_NE(part.check, EntryCheck::Lost) << part.name << ": no part of the deck was lost";
  }
  EXPECT_TRUE(s.findings.inner.empty()) << "the deck's parts are no package inside it";
}

TEST(ForeignClusterTest, LastClusterOfAnotherPackageInsideTheDeckTakesNothingOfIt) {
  const ZipBuilder deck = Deck();
  const std::string bytes = deck.Finish();
  const std::string other = OtherPackage();
  ASSERT_GT(other.size(), 2 * kCluster);
  const std::string cluster = other.substr(other.size() - kCluster);
  struct Case {
    const char* what;
    size_t at;
    bool after_the_deck;  // what follows the deck's end record is said to be another package's
  };
  const Case cases[] = {
      {"at the start", 0, false},
      {"in the middle, between two entries",
       deck.Entries()[deck.Entries().size() / 2].header_offset, false},
      {"before the deck's central directory", deck.LocalPart().size(), false},
      {"after the deck's end record", bytes.size(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Salvaged s = SalvageBytes(bytes.substr(0, c.at) + cluster + bytes.substr(c.at));
    ExpectTheDeckWhole(deck, s);
    EXPECT_EQ(s.findings.otherPackageAt.has_value(), c.after_the_deck);
  }
  // Without the deck's directory, the other file's parts before its end record, of names the
  // deck has, give way to the deck's own after it, and the directory records the cluster brings
  // are not read.
  const std::string local = deck.LocalPart();
  for (const Case& c : cases) {
    if (c.after_the_deck || c.at > local.size())
      continue;
    SCOPED_TRACE(std::string(c.what) + ", without the deck's directory");
    const Salvaged s = SalvageBytes(local.substr(0, c.at) + cluster + local.substr(c.at));
    ExpectTheDeckWhole(deck, s);
    EXPECT_FALSE(s.findings.otherPackageAt.has_value());
    const bool gave_way = std::any_of(s.findings.copies.begin(), s.findings.copies.end(),
                                      [](const LeftOutCopy& copy) {
                                        return copy.name == EntryName("docProps/app.xml") &&
                                               copy.gaveWay == GaveWay::BeforeOtherEnd;
                                      });
    EXPECT_EQ(gave_way, c.at < local.size()) << "the other file's properties, left out, are said";
  }
}

// The first cluster of another deck (its content types, its relationships and its first parts)
// inside the deck: the other package seems to begin there, but the deck's parts after it are
// the deck's by the deck's directory. Without the directory, the deck's parts of the names the
// other package's relationships give stay the deck's when nothing else of their name is found:
// every part of the deck is kept, and none of the other's is taken for the deck's.
TEST(ForeignClusterTest, FirstClusterOfAnotherPackageInsideTheDeckTakesNothingOfIt) {
  const ZipBuilder deck = Deck();
  const std::string other = OtherPackage();
  const std::string cluster = other.substr(0, kCluster);
  const size_t middle = deck.Entries()[deck.Entries().size() / 2].header_offset;
  // A sector's start inside a part's data, where the cluster cuts a part of the deck as it
  // would cut one of its own at the deck's start: the deck goes on after it.
  size_t inside_a_part = 0;
  for (const auto& e : deck.Entries()) {
    const size_t sector = (e.data_offset + 64 + 511) / 512 * 512;
    if (sector + 64 < e.data_offset + e.data_size) {
      inside_a_part = sector;
      break;
    }
  }
  ASSERT_NE(inside_a_part, 0u);
  for (size_t at : {middle, deck.LocalPart().size(), inside_a_part}) {
    SCOPED_TRACE("at byte " + std::to_string(at));
    const std::string bytes = deck.Finish();
    ExpectTheDeckWhole(deck, SalvageBytes(bytes.substr(0, at) + cluster + bytes.substr(at)),
                       at == inside_a_part);
    const std::string local = deck.LocalPart();
    const Salvaged s = SalvageBytes(local.substr(0, at) + cluster + local.substr(at));
    // Parts that both packages' relationships name, with nothing else of their name found, are
    // kept: whose they are is in doubt, and a whole part is not left out on a guess.
    for (const auto& e : deck.Entries()) {
      const std::string* kept = s.Kept(e.name);
      ASSERT_NE(kept, nullptr) << e.name << " left out";
      EXPECT_TRUE(*kept == e.data) << e.name << ": the other package's part was taken";
    }
  }
}

// `length` bytes of `package` that end ten bytes into the name of one of its local headers.
std::string CutInsideAName(const std::string& package, size_t length) {
  for (size_t at = length; at + 40 < package.size(); ++at) {
    if (package.compare(at, 4, "PK\x03\x04") == 0 && package[at + 26] > 12)
      return package.substr(at + 40 - length, length);
  }
  ADD_FAILURE() << "no header with a name of more than 12 bytes";
  return {};
}

// Sectors of another file put in at the very start of the deck, its first cluster or its last:
// the deck's end record ends the file and its directory counts from the end of those sectors,
// so the package begins there and nothing before it is the deck's. Without the directory, the
// deck's first header stands on a sector's start inside the data of the other file's part that
// the sectors cut, which tells the same; the other file's last cluster, which holds its end
// record, makes what the deck has of it give way to the deck's own after it. Bytes before the
// package that hold no part (a stub) are read as ever, with no line.
TEST(ForeignClusterTest, ClusterAtTheVeryStartOfTheDeckComesBeforeThePackage) {
  const ZipBuilder deck = Deck();
  const std::string bytes = deck.Finish(), local = deck.LocalPart();
  const std::string other = OtherPackage();
  struct Case {
    const char* what;
    std::string before;
    std::optional<LeadingRun> with_directory;
    std::optional<LeadingRun> without_directory;
  };
  const Case cases[] = {
      {"another deck's first cluster", other.substr(0, kCluster), LeadingRun{kCluster, true},
       LeadingRun{kCluster, false}},
      {"another deck's last cluster", other.substr(other.size() - kCluster),
       LeadingRun{kCluster, true}, std::nullopt},
      {"two sectors of its first cluster", other.substr(0, 1024), LeadingRun{1024, true},
       LeadingRun{1024, false}},
      {"two sectors of its middle that end inside a header's name", CutInsideAName(other, 1024),
       LeadingRun{1024, true}, LeadingRun{1024, false}},
      {"a sector that holds no part", std::string(512, 'x'), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const bool directory : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (directory ? "" : ", without the deck's directory"));
      const Salvaged s = SalvageBytes(c.before + (directory ? bytes : local));
      ExpectTheDeckWhole(deck, s);
      const std::optional<LeadingRun>& leading = directory ? c.with_directory : c.without_directory;
      EXPECT_EQ(s.findings.leadingRun, leading);
      EXPECT_FALSE(s.findings.otherPackageAt.has_value());
      if (leading) {
        EXPECT_TRUE(s.findings.copies.empty()) << "nothing before the package is read";
      }
    }
  }
}

// The first cluster of another deck made from the same template, put in inside the deck: its
// headers stand where the deck's records, counted from the end of the cluster, place the deck's
// first parts, with the same names and fields, up to the part the cluster was put in, whose
// other deck's copy differs. The package does not begin after the cluster.
TEST(ForeignClusterTest, ClusterOfADeckFromTheSameTemplateInsideTheDeckIsNoLeadingRun) {
  const ZipBuilder deck = Deck();
  const std::string bytes = deck.Finish();
  const auto straddles = std::find_if(deck.Entries().begin(), deck.Entries().end(), [](auto& e) {
    return e.header_offset < kCluster && kCluster < e.data_offset + e.data_size;
  });
  ASSERT_NE(straddles, deck.Entries().end());
  std::string cluster = bytes.substr(0, kCluster);
  // The other deck's part of that name holds other bytes, and its header another CRC-32.
  cluster[straddles->header_offset + 14] ^= 0x5a;
  for (size_t i = straddles->data_offset; i < kCluster; ++i)
    cluster[i] = static_cast<char>(cluster[i] ^ 0x21);
  const Salvaged s = SalvageBytes(bytes.substr(0, kCluster) + cluster + bytes.substr(kCluster));
  EXPECT_FALSE(s.findings.leadingRun.has_value());
  for (const auto& e : deck.Entries()) {
    const PartFinding* part = s.Find(e.name);
    ASSERT_NE(part, nullptr) << e.name << " not found";
    EXPECT_TRUE(IsWhole(part->check)) << e.name << ": the cluster is taken out of the part";
    ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
    EXPECT_EQ(*s.Kept(e.name), e.data) << e.name;
  }
}

// The first cluster of another deck put in on a sector's start inside a damaged part near the
// start of a deck without its directory, which taking the cluster out does not make whole: the
// deck's next header stands where that part ends with the cluster inside it, so the cluster is
// the other file's, and the deck's parts before it stay the deck's.
TEST(ForeignClusterTest, ClusterInsideADamagedPartNearTheStartIsNoLeadingRun) {
  const ZipBuilder deck = Deck();
  const std::string local = deck.LocalPart();
  const auto cut = std::find_if(deck.Entries().begin(), deck.Entries().end(), [](auto& e) {
    const size_t sector = (e.data_offset + 64 + 511) / 512 * 512;
    return sector + 64 < e.data_offset + e.data_size;
  });
  ASSERT_NE(cut, deck.Entries().end());
  const size_t at = (cut->data_offset + 64 + 511) / 512 * 512;
  std::string damaged = local;
  damaged[cut->data_offset + 8] ^= 0x10;
  const std::string other = OtherPackage();
  const Salvaged s =
      SalvageBytes(damaged.substr(0, at) + other.substr(0, kCluster) + damaged.substr(at));
  EXPECT_FALSE(s.findings.leadingRun.has_value());
  for (const auto& e : deck.Entries()) {
    if (e.header_offset >= cut->header_offset)
      break;
    const std::string* kept = s.Kept(e.name);
    ASSERT_NE(kept, nullptr) << e.name << " before the cluster left out";
    EXPECT_TRUE(*kept == e.data) << e.name << ": the other package's part was taken";
  }
}

// The records of another package that a picture's bytes happen to hold, inside its data, are
// the picture's bytes.
TEST(ForeignClusterTest, RecordsOfAnotherPackageInsideAStoredPictureArePictureBytes) {
  const std::string other = OtherPackage();
  const std::string picture =
      Incompressible(5000, 11) + other.substr(other.size() - kCluster) + Incompressible(5000, 12);
  ZipBuilder deck = BuildDeckPackage(3, 2);
  deck.Add("ppt/media/image1.png", picture, Method::Stored)
      .Add("ppt/slides/slide4.xml", WordySlide(3000));
  for (bool with_directory : {true, false}) {
    SCOPED_TRACE(with_directory ? "with the deck's directory" : "the deck's directory lost");
    ExpectTheDeckWhole(deck, SalvageBytes(with_directory ? deck.Finish() : deck.LocalPart()));
  }
}

// The picture's bytes hold a part of a name the deck has too: the deck's own part, before or
// after the picture, is the deck's, and the one inside the picture's data is picture bytes.
TEST(ForeignClusterTest, APartOfTheDecksNameInsideAStoredPictureIsPictureBytes) {
  const std::string other = OtherPackage();
  const std::string picture =
      Incompressible(5000, 11) + other.substr(other.size() - kCluster) + Incompressible(5000, 12);
  for (bool properties_first : {true, false}) {
    SCOPED_TRACE(properties_first ? "the deck's properties before the picture" : "after it");
    ZipBuilder deck = BuildDeckPackage(3, 2);
    if (properties_first)
      deck.Add("docProps/app.xml", "<Properties>the deck's</Properties>");
    deck.Add("ppt/media/image1.png", picture, Method::Stored);
    if (!properties_first)
      deck.Add("docProps/app.xml", "<Properties>the deck's</Properties>");
    for (bool with_directory : {true, false}) {
      SCOPED_TRACE(with_directory ? "with the deck's directory" : "the deck's directory lost");
      ExpectTheDeckWhole(deck, SalvageBytes(with_directory ? deck.Finish() : deck.LocalPart()));
    }
  }
}

// A cluster of another deck inserted inside a stored picture: the picture's data runs on past
// its size, and records of the other deck lie inside it, among them a part of a name the deck has
// too. Inserted on a sector of the file, the cluster is found by the picture's CRC-32 and taken
// out: the picture comes back whole, and the other deck's part is none of the deck's. Elsewhere
// (half a sector on), the picture is damaged and never called whole, and the deck's own part of
// that name is still the deck's.
TEST(ForeignClusterTest, AClusterInsertedInsideAStoredPictureIsTakenOutWhereTheCrcSays) {
  const std::string other = OtherPackage();
  const std::string cluster = other.substr(other.size() - kCluster);
  ZipBuilder deck = BuildDeckPackage(3, 2);
  deck.Add("ppt/media/image1.png", Incompressible(40000, 21), Method::Stored)
      .Add("docProps/app.xml", "<Properties>the deck's</Properties>");
  const auto& picture = deck.Entries()[deck.Entries().size() - 2];
  const uint64_t sector = (picture.data_offset / 512 + 20) * 512;
  for (uint64_t at : {sector, sector + 256}) {
    for (bool with_directory : {true, false}) {
      SCOPED_TRACE("inserted at byte " + std::to_string(at) +
                   (with_directory ? ", with the deck's directory" : ", the directory lost"));
      const std::string bytes = with_directory ? deck.Finish() : deck.LocalPart();
      const Salvaged s = SalvageBytes(bytes.substr(0, at) + cluster + bytes.substr(at));
      const PartFinding* image = s.Find("ppt/media/image1.png");
      ASSERT_NE(image, nullptr);
      if (at == sector) {
        EXPECT_EQ(image->check, EntryCheck::Corrected);
        EXPECT_EQ(image->takenOut, kCluster);
        EXPECT_EQ(image->at, at);
        ASSERT_NE(s.Kept(picture.name), nullptr);
        EXPECT_TRUE(*s.Kept(picture.name) == picture.data) << "the picture as it was written";
      } else {
        EXPECT_FALSE(IsWhole(image->check)) << "bytes of another file are no part of it";
        const bool said = std::any_of(s.findings.copies.begin(), s.findings.copies.end(),
                                      [](const LeftOutCopy& copy) {
                                        return copy.name == EntryName("docProps/app.xml") &&
                                               copy.gaveWay == GaveWay::InsideOverrun;
                                      });
        EXPECT_TRUE(said) << "the other file's properties, left out, are said";
      }
      for (const auto& e : deck.Entries()) {
        if (e.name == picture.name) {
          continue;
        }
        const PartFinding* part = s.Find(e.name);
        ASSERT_NE(part, nullptr) << e.name;
        EXPECT_EQ(part->check, EntryCheck::Good) << e.name;
        ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
        EXPECT_EQ(*s.Kept(e.name), e.data) << e.name << ": another file's part taken for it";
      }
    }
  }
}

// The stored picture is the deck's last part and the directory is lost: nothing follows its data,
// which runs on past its size to the end of the file, and the cluster is taken out all the same.
TEST(ForeignClusterTest, AClusterInsideTheLastStoredPartIsTakenOutWithNoRecordAfterIt) {
  const std::string other = OtherPackage();
  ZipBuilder deck = BuildDeckPackage(3, 2);
  deck.Add("ppt/media/image1.png", Incompressible(40000, 21), Method::Stored);
  const auto& picture = deck.Entries().back();
  const uint64_t sector = (picture.data_offset / 512 + 20) * 512;
  const std::string local = deck.LocalPart();
  for (const std::string& cluster :
       {other.substr(other.size() / 2, kCluster), other.substr(other.size() - kCluster)}) {
    const Salvaged s = SalvageBytes(local.substr(0, sector) + cluster + local.substr(sector));
    const PartFinding* image = s.Find(picture.name);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->check, EntryCheck::Corrected);
    EXPECT_EQ(image->takenOut, kCluster);
    ASSERT_NE(s.Kept(picture.name), nullptr);
    EXPECT_TRUE(*s.Kept(picture.name) == picture.data) << "the picture as it was written";
  }
}

// The cluster inserted on a sector inside a part of each shape: deflated with its sizes in the
// header, streamed with its descriptor after the data (whose compressed size tells the run), and
// stored. However the stream reads the other file's bytes (it breaks, or ends by chance), the
// run is taken out where the CRC-32 says and every part of the deck comes back as written.
TEST(ForeignClusterTest, AClusterInsideAPartOfAnyShapeIsTakenOut) {
  const std::string other = OtherPackage();
  struct Case {
    const char* what;
    Method method;
    Sizes sizes;
  };
  const Case cases[] = {
      {"deflated", Method::Deflated, Sizes::InHeader},
      {"deflated, streamed", Method::Deflated, Sizes::DescriptorWithSignature},
      {"deflated, streamed with a bare descriptor", Method::Deflated,
       Sizes::DescriptorWithoutSignature},
      {"stored", Method::Stored, Sizes::InHeader},
  };
  for (const Case& c : cases) {
    ZipBuilder deck = BuildDeckPackage(3, 2);
    deck.Add("ppt/slides/slide4.xml", WordySlide(60000), c.method, c.sizes)
        .Add("docProps/app.xml", "<Properties>the deck's</Properties>");
    const auto& slide = deck.Entries()[deck.Entries().size() - 2];
    const uint64_t at = (slide.data_offset / kCluster + 2) * kCluster;
    ASSERT_LT(at, slide.data_offset + slide.data_size);
    for (const std::string& cluster :
         {other.substr(0, kCluster), other.substr(other.size() - kCluster)}) {
      for (bool with_directory : {true, false}) {
        SCOPED_TRACE(std::string(c.what) +
                     (with_directory ? ", with the deck's directory" : ", the directory lost"));
        const std::string bytes = with_directory ? deck.Finish() : deck.LocalPart();
        const Salvaged s = SalvageBytes(bytes.substr(0, at) + cluster + bytes.substr(at));
        const PartFinding* found = s.Find(slide.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->check, EntryCheck::Corrected);
        EXPECT_EQ(found->takenOut, kCluster);
        for (const auto& e : deck.Entries()) {
          ASSERT_NE(s.Kept(e.name), nullptr) << e.name;
          EXPECT_TRUE(*s.Kept(e.name) == e.data) << e.name;
        }
      }
    }
  }
}

// The cluster inserted inside a local header's name: the scan reads a part of the damaged name,
// lost, and the directory reads the deck's part whole after the cluster. That one finding tells
// what became of the header: nothing is said lost.
TEST(ForeignClusterTest, AClusterInsideAHeadersNameLeavesNoPartOfThatNameLost) {
  const ZipBuilder deck = Deck();
  const std::string bytes = deck.Finish();
  const std::string other = OtherPackage();
  // Early in the file, so that the directory's records place most parts a cluster on.
  const auto& entry = deck.Entries()[2];
  const uint64_t at = entry.header_offset + 30 + entry.name.size() / 2;
  // The run begins with letters, so that the damaged name is one a part may have.
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string run = letters + other.substr(other.size() - kCluster + letters.size());
  ExpectTheDeckWhole(deck, SalvageBytes(bytes.substr(0, at) + run + bytes.substr(at)));
}

// The cluster inserted on the sector inside a local header's name, or inside its fixed fields,
// with or without the deck's directory: the header is put back together from both sides of it,
// and the part and every part after it come back whole, none of the other file's among them.
TEST(ForeignClusterTest, AHeaderSplitByAClusterIsPutBackTogether) {
  const std::string other = OtherPackage();
  struct Case {
    const char* what;
    uint64_t into;  // how far into the header the sector begins
  };
  const Case cases[] = {{"inside its name", 30 + 5}, {"inside its sizes", 20}};
  for (const Case& c : cases) {
    ZipBuilder deck = BuildDeckPackage(3, 2);
    // Bytes between entries (which the scan passes over) so that the next header crosses a
    // sector where the case says.
    const uint64_t length = deck.LocalPart().size();
    const uint64_t sector = (length + c.into + 511) / 512 * 512;
    deck.AddRaw(std::string(sector - c.into - length, ' '))
        .Add("ppt/slides/slide4.xml", WordySlide(3000))
        .Add("docProps/app.xml", "<Properties>the deck's</Properties>");
    const auto& slide = deck.Entries()[deck.Entries().size() - 2];
    ASSERT_EQ(slide.header_offset + c.into, sector);
    for (bool with_directory : {true, false}) {
      SCOPED_TRACE(std::string(c.what) +
                   (with_directory ? ", with the deck's directory" : ", the directory lost"));
      const std::string bytes = with_directory ? deck.Finish() : deck.LocalPart();
      const Salvaged s = SalvageBytes(bytes.substr(0, sector) +
                                      other.substr(other.size() - kCluster) + bytes.substr(sector));
      ExpectTheDeckWhole(deck, s);
      const PartFinding* found = s.Find(slide.name);
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->takenOut, kCluster);
      EXPECT_TRUE(s.findings.unusableNames.empty()) << s.findings.unusableNames.front().name;
    }
  }
}

}  // namespace
}  // namespace zizo::testing
