// Where one package ends and another begins in a file that holds more than one: a package
// followed by another whole one (a copy appended by mistake, a mix-up on disk), and a package
// inside another's entry (a stored embedded workbook) whose bytes the scan walks into when that
// entry's header was lost or its length changed. Parts of either must neither replace nor join
// the deck's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/run_flag.h"
#include "zip/scan_source.h"

namespace zizo {

// Whether a valid end-of-central-directory record starts at `offset`: both disk numbers 0, the
// same entry count on the disk and in all, a directory that fits before the record, and a
// comment that fits in the file.
bool IsEndRecordAt(ScanSource& source, uint64_t offset);

// Whether the valid end record at `offset` belongs to a larger file: its directory's size and
// offset put the package's start before the start of this file (the end of another file, which
// a cluster of it brought in). Never for one that leaves those fields to ZIP64 records.
bool IsEndOfALargerFile(ScanSource& source, uint64_t offset);

// The bytes of one package as its end record tells them: from its first local header (the
// record's directory offset counts from there) to the end of the record and its comment.
struct PackageExtent {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t end_record = 0;  // offset of the end record
  // Whether its first two headers, with the names its first records give, are where its
  // records place them (or a few bytes off, both). Where only a later header is (damage took
  // the first), the package is one only inside the data of an entry of the deck's: the records
  // of a cluster of another file, from a deck made like this one, may place a later header
  // where this deck has one of the same name.
  bool first_header_found = false;
};

// Every package of the file whose end record, central directory and first local header agree,
// in file order. At most a few thousand; a file of more crafted records gets the first ones.
std::vector<PackageExtent> FindPackageExtents(ScanSource& source, RunCheck run_flag);

// The deck's boundaries as the deep scan meets them, in file order.
class PackageBoundary {
 public:
  // The packages of `source` as their end records give them (FindPackageExtents).
  PackageBoundary(ScanSource& source, RunCheck run_flag);

  // The first local header of the deck was admitted at `offset`.
  void NoteDeckStart(uint64_t offset);

  // A package inside the deck that holds `offset` (an entry's bytes walked into), if any.
  std::optional<PackageExtent> InnerPackageAt(uint64_t offset);

  // A stored entry whose data is a package and whose size fits nothing (damage took the
  // package's end record, or the header after it): the bytes from `start` to `end`, as its
  // size says, are that package's, but for a header the deck's central directory names.
  void NoteEntryPackage(uint64_t start, uint64_t end);
  // The same for one the file ends inside (a stored workbook cut short): its bytes up to `end`,
  // the end of the file, are that package's when another package seems to begin there.
  void NoteCutEntryPackage(uint64_t start, uint64_t end);

  // The package whose first header is within a few bytes of `offset` (an entry's data that is
  // itself a package), if any.
  std::optional<PackageExtent> PackageStartingNear(uint64_t offset) const;

  // A valid end record at `offset`: the deck's own ends it; one of a package that begins after
  // the deck's first header (an embedded one) does not, nor one whose directory places no
  // header of this file (brought in with a cluster of another file).
  void NoteEndRecord(ScanSource& source, uint64_t offset);

  // The package whose end record ends the file, when whole sectors of another file come before
  // it (a cluster put in at the very start of the deck): its directory counts its offsets from
  // the end of those bytes and places every header where one of the name it gives lies, and no
  // package of its own ends among them. The deck is that package; nothing otherwise.
  std::optional<PackageExtent> PackageAfterLeadingRun();

  // Whether the deck's own end record was met: every later header is another package's.
  bool Ended() const { return ended_; }

  // Whether `offset` lies inside a package that begins at `start` (or a few bytes off) and
  // whose end record gives its extent, or which begins an entry's data (NoteEntryPackage,
  // NoteCutEntryPackage).
  bool InsideAPackageFrom(uint64_t start, uint64_t offset) const;

  // Whether `offset` lies inside the deck's own extent as its end record gives it.
  bool InsideDeck(uint64_t offset) const;

  // Called for each local header in file order with its entry name (backslash-separated):
  // true when it begins another package. That is a header after the end record of the deck,
  // or a second "[Content_Types].xml" or "_rels\.rels" outside the deck's own extent.
  bool BeginsAnotherPackage(uint64_t offset, const std::string& entryName);

 private:
  bool IsInner(const PackageExtent& extent) const;
  std::optional<PackageExtent> DeckExtent() const;

  // Where a package's central directory places each entry's header, and the span of its data.
  struct DirectoryPlaces {
    std::set<uint64_t> headers;
    std::vector<std::pair<uint64_t, uint64_t>> entries;
  };

  // Whether the deck's own central directory names a local header at `offset`; false when the
  // deck's directory is not known.
  bool DeckDirectoryNames(uint64_t offset);
  // Whether the central directory of the deck, or before its first header is known of a package
  // that holds `extent`, places an entry whose data holds `extent`.
  bool InsideADeckEntry(const PackageExtent& extent);
  // The places `package`'s central directory gives, read once.
  const DirectoryPlaces& PlacesOf(const PackageExtent& package);

  ScanSource& source_;
  std::vector<PackageExtent> extents_;
  std::vector<std::pair<uint64_t, uint64_t>> entry_packages_;
  std::vector<std::pair<uint64_t, uint64_t>> cut_entry_packages_;
  // Each package's directory places, by the offset of its end record, read when first asked.
  std::map<uint64_t, DirectoryPlaces> directories_;
  std::optional<uint64_t> deck_start_;
  int parts_ = 0;
  bool ended_ = false;
  bool seen_content_types_ = false;
  bool seen_root_relationships_ = false;
};

}  // namespace zizo
