// Files that are no deck are told by their first bytes; anything that may hold a package, even
// one damaged past its start, is left to the scan.
#include "salvage/foreign_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "platform/unique_fd.h"
#include "support/files.h"
#include "support/foreign_files.h"
#include "support/zip_builder.h"

namespace zizo::testing {
namespace {

// Writes the bytes to a file in a temporary folder, opens it read-only and recognises it through a
// ScanSource over that descriptor, sized to the byte count and read in `buffer_size` chunks. The
// folder and descriptor last only for this call.
std::optional<ForeignFile> Recognise(const std::string& bytes,
                                     const std::string& name = "deck.zizo",
                                     size_t buffer_size = ScanSource::kDefaultBufferSize) {
  TempDir dir;
  WriteFile(dir / "in", bytes);
  UniqueFd fd(::open((dir / "in").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), bytes.size(), buffer_size);
  // A flag of 1 lets recognition run; AStopLeavesTheFileToTheScan shows that with 0 nothing is
  // returned.
  RunFlag run{1};
  return RecogniseForeignFile(source, name, run);
}

// A small package: the cases that append it, or put it after other bytes, expect no result,
// because a package anywhere in the file leaves the file to the scan.
std::string Deck() {
  ZipBuilder zip;
  zip.Add("[Content_Types].xml", "<Types/>").Add("ppt/presentation.xml", std::string(500, 'p'));
  return zip.Finish();
}

// With `kind` empty, RecogniseForeignFile must return nothing. `size` is read only for a Pointer,
// and `detail` defaults to empty, so a case that gives none expects an empty detail.
struct Case {
  const char* what;
  std::string bytes;
  std::string name;
  std::optional<ForeignKind> kind;  // nothing: left to the scan
  uint64_t size = 0;                // a pointer's: the size of the file it names
  std::string detail;
};

TEST(ForeignFileTest, EachKindIsToldByItsBytes) {
  // Zeros alone are NoData, but the cases below with a package or a single 'x' after the same
  // 70000 zeros expect no result, so one byte that is not zero decides.
  const std::string zeros(70000, '\0');
  const std::string page =
      "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head></html>";
  // Name and bytes both count for a lock file: lock-file bytes under "deck.zizo" give nothing, and
  // so does a deck under "~$deck.zizo".
  const std::vector<Case> cases = {
      {"encrypted package",
       CompoundFile({{"\x06"
                      "DataSpaces",
                      "EncryptionInfo", "EncryptedPackage"}}),
       "deck.zizo", ForeignKind::Encrypted},
      {"older binary presentation",
       CompoundFile({{"Current User", "PowerPoint Document", "Pictures", "\x05SummaryInformation",
                      "\x05"
                      "DocumentSummaryInformation"}}),
       "deck.zizo", ForeignKind::OldPresentation},
      {"older binary presentation, 4096-byte sectors", CompoundFile({{"PowerPoint Document"}, 12}),
       "deck.zizo", ForeignKind::OldPresentation},
      {"word-processing binary", CompoundFile({{"WordDocument", "1Table"}}), "deck.zizo",
       ForeignKind::OtherCompound, 0, "a word-processing document"},
      {"workbook binary", CompoundFile({{"Workbook"}}), "deck.zizo", ForeignKind::OtherCompound, 0,
       "a workbook"},
      {"compound file of no known kind", CompoundFile({{"Contents"}}), "deck.zizo",
       ForeignKind::OtherCompound},
      {"compound file whose directory loops", CompoundFile({{"a", "b", "c", "d", "e"}, 9, true}),
       "deck.zizo", ForeignKind::UnreadCompound},
      {"compound file whose directory leads past its end",
       CompoundFile({{"a", "b", "c", "d", "e"}, 9, false, true}), "deck.zizo",
       ForeignKind::UnreadCompound},
      {"a protected deck's names in a second directory sector",
       CompoundFile({{"a", "b", "c", "EncryptionInfo", "EncryptedPackage"}}), "deck.zizo",
       ForeignKind::Encrypted},
      {"compound file cut inside its header",
       CompoundFile({{"PowerPoint Document"}}).substr(0, 300), "deck.zizo",
       ForeignKind::UnreadCompound},
      {"lock file", LockFileBytes("Jane Doe"), "~$deck.zizo", ForeignKind::LockFile, 0, "Jane Doe"},
      {"lock file whose user name is unreadable", std::string(165, '\x01'), "~$deck.zizo",
       ForeignKind::LockFile},
      {"lock file whose user name holds a terminal's control",
       LockFileBytes("Jane\x9B"
                     "2J"),
       "~$deck.zizo", ForeignKind::LockFile},
      {"a lock file's bytes under a deck's name", LockFileBytes("Jane Doe"), "deck.zizo",
       std::nullopt},
      {"version-control pointer", PointerFileBytes(4851234), "deck.zizo", ForeignKind::Pointer,
       4851234},
      {"empty file", "", "deck.zizo", ForeignKind::NoData},
      {"zeros", zeros, "deck.zizo", ForeignKind::NoData},
      {"zeros, then a package", zeros + Deck(), "deck.zizo", std::nullopt},
      {"zeros, then one byte", zeros + "x", "deck.zizo", std::nullopt},
      {"web page", page, "deck.zizo", ForeignKind::WebPage},
      {"web page after a byte-order mark and blank lines", "\xEF\xBB\xBF\r\n\r\n" + page,
       "deck.zizo", ForeignKind::WebPage},
      {"a server's error response",
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\nNo such file\r\n", "deck.zizo",
       ForeignKind::WebPage},
      {"text", "meeting notes\n\tsee the deck\n", "deck.zizo", ForeignKind::Text},
      {"a server's response around a package",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + Deck(), "deck.zizo", std::nullopt},
      {"text far before a package", std::string(100000, 'a') + Deck(), "deck.zizo", std::nullopt},
      {"a deck", Deck(), "deck.zizo", std::nullopt},
      {"a deck under a lock file's name", Deck(), "~$deck.zizo", std::nullopt},
      {"random bytes", std::string("\x01\x02\x03\x04\xFF", 5), "deck.zizo", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case is run twice, once with a 7-byte buffer, so any marker longer than 7 bytes is
    // split across reads, and once with the default buffer. The expectation is the same for both
    // sizes.
    for (const size_t buffer : {size_t{7}, ScanSource::kDefaultBufferSize}) {
      const std::optional<ForeignFile> found = Recognise(c.bytes, c.name, buffer);
      // ASSERT rather than EXPECT: if a result came back where none was expected, the `*c.kind`
      // below would read an empty optional.
      ASSERT_EQ(found.has_value(), c.kind.has_value()) << c.what;
      if (found) {
        EXPECT_EQ(found->kind, *c.kind) << c.what;
        // Size is not checked for the four compound kinds.
        if (c.kind != ForeignKind::Encrypted && c.kind != ForeignKind::OldPresentation &&
            c.kind != ForeignKind::OtherCompound && c.kind != ForeignKind::UnreadCompound) {
          // A pointer reports the size it names (4851234), not its own length. Every other kind
          // reports the input's length, for example 0 for the empty file and 70000 for the zeros.
          EXPECT_EQ(found->size, c.kind == ForeignKind::Pointer ? c.size : c.bytes.size())
              << c.what;
        }
        EXPECT_EQ(found->detail, c.detail) << c.what;
      }
    }
  }
}

TEST(ForeignFileTest, ASignatureAcrossTwoReadsIsStillSeen) {
  // The local header's signature straddles the reader's chunks wherever it falls.
  for (size_t lead = 65530; lead < 65540; ++lead) {
    // At lead 65534, for example, the deck's four-byte local header signature sits at bytes 65534
    // to 65537, on either side of byte 65536. Across the ten leads it starts at every offset
    // around that boundary.
    const std::optional<ForeignFile> found = Recognise(std::string(lead, 'a') + Deck());
    EXPECT_FALSE(found.has_value()) << lead;
  }
}

TEST(ForeignFileTest, AStopLeavesTheFileToTheScan) {
  TempDir dir;
  const std::string zeros(1 << 20, '\0');
  WriteFile(dir / "in", zeros);
  UniqueFd fd(::open((dir / "in").c_str(), O_RDONLY));
  ScanSource source(fd.Get(), zeros.size());
  // A flag of 0 means stopped. The same megabyte of zeros would otherwise be NoData, as in the
  // zeros case above, so the empty result comes from the stop.
  RunFlag stopped{0};
  EXPECT_FALSE(RecogniseForeignFile(source, "deck.zizo", stopped).has_value());
}

// Only `entryName` is set on each row, with names backslash-separated as the scan's table holds
// them. That is all RecogniseOtherPackage is given here.
EntryTable Entries(const std::vector<std::string>& names) {
  EntryTable table;
  for (const std::string& name : names) {
    SalvagedEntry entry;
    entry.entryName = name;
    table.Append(name, entry);
  }
  return table;
}

// An empty `kind` means the names may still belong to a deck, so RecogniseOtherPackage must return
// nothing.
TEST(ForeignFileTest, APackageOfAnotherKindIsToldByItsPartNames) {
  const struct {
    std::vector<std::string> names;
    std::optional<std::string> kind;
  } cases[] = {
      {{"[Content_Types].xml", "_rels\\.rels", "word\\document.xml", "word\\styles.xml"},
       "a word-processing document"},
      {{"[Content_Types].xml", "xl\\workbook.xml", "xl\\worksheets\\sheet1.xml"}, "a workbook"},
      {{"[Content_Types].xml", "visio\\document.xml"}, "a drawing"},
      {{"mimetype", "content.xml", "META-INF\\manifest.xml"}, "an OpenDocument file"},
      {{"notes.txt", "photos\\one.jpg"}, "an archive"},
      // A deck, however little of it is left, is the scan's.
      {{"[Content_Types].xml", "ppt\\slides\\slide1.xml"}, std::nullopt},
      {{"PPT\\media\\image1.png", "word\\document.xml"}, std::nullopt},
      // A package that lost its main parts may still be a deck: the names do not tell.
      {{"[Content_Types].xml", "docProps\\app.xml"}, std::nullopt},
      {{"_rels\\.rels"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<ForeignFile> found = RecogniseOtherPackage(Entries(c.names));
    // The first name is used to tell the cases apart in a failure message.
    ASSERT_EQ(found.has_value(), c.kind.has_value()) << c.names.front();
    if (found) {
      // Every kind found here is OtherPackage; the detail names which kind.
      EXPECT_EQ(found->kind, ForeignKind::OtherPackage);
      EXPECT_EQ(found->detail, *c.kind);
    }
  }
}

}  // namespace
}  // namespace zizo::testing
