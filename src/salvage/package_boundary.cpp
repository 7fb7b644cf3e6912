// Where one package ends and another begins.
#include "salvage/package_boundary.h"

#include <algorithm>
#include <iterator>

#include "salvage/part_kind.h"
#include "salvage/repairs/inserted_run.h"
#include "zip/central_record.h"
#include "zip/local_header.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// A file of crafted records gets no more than this many packages looked at.
constexpr size_t kMostExtents = 4096;
// How far the first header of a package inside an entry may be from where the entry's data
// starts: a byte lost or added before it by damage.
constexpr uint64_t kStartSlack = 64;

// Where the package of the end record at `offset` starts by the record's own fields: its
// directory offset counts from the package's first byte. Nothing when the fields cannot say.
std::optional<uint64_t> ImpliedStart(ScanSource& source, uint64_t offset) {
  namespace end = zip::end_record;
  unsigned char record[end::kFixedSize];
  if (source.ReadAt(offset, record, sizeof record) != static_cast<ssize_t>(sizeof record))
    return std::nullopt;
  const uint32_t size = zip::ReadLe32(record + end::kDirectorySize);
  const uint32_t at = zip::ReadLe32(record + end::kDirectoryOffset);
  if (size == zip::kZip64Marker || at == zip::kZip64Marker || uint64_t{size} + at > offset)
    return std::nullopt;
  return offset - size - at;
}

// The local-header offsets (from the package's start) that the first `most` central headers of
// the directory at `directory` give, as far as the directory is whole.
std::vector<uint64_t> LocalOffsets(ScanSource& source, uint64_t directory, uint64_t end,
                                   int most = 64) {
  std::vector<uint64_t> offsets;
  uint64_t at = directory;
  unsigned char central[zip::kCentralHeaderSize];
  for (int i = 0; i < most && at + sizeof central <= end; ++i) {
    if (source.ReadAt(at, central, sizeof central) != static_cast<ssize_t>(sizeof central) ||
        zip::ReadLe32(central) != zip::kCentralHeaderSignature)
      break;
    offsets.push_back(zip::ReadLe32(central + zip::central::kLocalHeaderOffset));
    at += sizeof central + zip::ReadLe16(central + zip::central::kNameLength) +
          zip::ReadLe16(central + zip::central::kExtraLength) +
          zip::ReadLe16(central + zip::central::kCommentLength);
  }
  return offsets;
}

// The nearest local header within kStartSlack bytes of `at` that carries the name the first
// record of the directory at `directory` gives: another entry's header near there (the header of
// the entry a package is stored in) is no start of that package.
std::optional<uint64_t> LocalHeaderNear(ScanSource& source, uint64_t at, uint64_t directory) {
  const std::optional<CentralRecord> first = ReadCentralRecord(source, directory);
  if (!first)
    return std::nullopt;
  const auto named = [&](uint64_t offset) {
    const std::optional<LocalHeader> header = ReadLocalHeader(source, offset);
    return header && header->name_bytes == first->name_bytes;
  };
  const uint64_t from = at > kStartSlack ? at - kStartSlack : 0;
  unsigned char around[2 * kStartSlack + 4];
  const ssize_t got = source.ReadAt(from, around, sizeof around);
  auto distance = [at](uint64_t x) { return x > at ? x - at : at - x; };
  std::optional<uint64_t> found;
  for (ssize_t i = 0; got >= 4 && i <= got - 4; ++i) {
    const uint64_t here = from + static_cast<uint64_t>(i);
    if (zip::ReadLe32(around + i) == zip::kLocalHeaderSignature &&
        (!found || distance(here) < distance(*found)) && named(here))
      found = here;
  }
  return found;
}

// How many of the first `most` records of the directory at `directory` have a local header
// carrying their name where they place it, for a package that begins at `start`. A signature
// alone, where the records of a cluster of another file happen to point, says nothing.
size_t HeadersNamed(ScanSource& source, uint64_t directory, uint64_t start, size_t most) {
  size_t named = 0;
  uint64_t at = directory;
  for (size_t i = 0; i < most; ++i) {
    const std::optional<CentralRecord> record = ReadCentralRecord(source, at);
    if (!record)
      break;
    at = record->end;
    if (start + record->local_offset >= directory)
      continue;
    const std::optional<LocalHeader> header = ReadLocalHeader(source, start + record->local_offset);
    if (header && header->name_bytes == record->name_bytes)
      ++named;
  }
  return named;
}

// The package of the valid end record at `offset`, when its directory's first central header
// names a local header where the record puts the package's start. A byte lost or added inside
// the package (a text-mode transfer, a damaged sector) moves the end record against the start:
// then the first header is looked for a little around where the record puts it, nearest first.
// Where damage took the first header, a later one the directory names will do.
std::optional<PackageExtent> ExtentOf(ScanSource& source, uint64_t offset) {
  namespace end = zip::end_record;
  const std::optional<uint64_t> start = ImpliedStart(source, offset);
  unsigned char record[end::kFixedSize];
  if (!start || source.ReadAt(offset, record, sizeof record) != static_cast<ssize_t>(sizeof record))
    return std::nullopt;
  const uint64_t directory = offset - zip::ReadLe32(record + end::kDirectorySize);
  const uint64_t extent_end =
      offset + end::kFixedSize + zip::ReadLe16(record + end::kCommentLength);
  const std::vector<uint64_t> locals = LocalOffsets(source, directory, offset);
  if (locals.empty())
    return std::nullopt;
  const uint64_t first = *start + locals.front();
  if (first < directory &&
      HeadersNamed(source, directory, *start, 2) == std::min<size_t>(2, locals.size()))
    return PackageExtent{*start, extent_end, offset, true};
  if (const std::optional<uint64_t> found =
          first < directory ? LocalHeaderNear(source, first, directory) : std::nullopt;
      found && *found + *start >= first &&
      (locals.size() < 2 || HeadersNamed(source, directory, *found + *start - first, 2) == 2))
    return PackageExtent{*found + *start - first, extent_end, offset, true};
  // Where damage took the first header, a later one with the name its record gives will do.
  if (HeadersNamed(source, directory, *start, locals.size()) > 0)
    return PackageExtent{*start, extent_end, offset, false};
  return std::nullopt;
}

// Whether the end record at `offset` leaves its directory's place to ZIP64 records, which the
// package extents do not read.
bool PointsToZip64Records(ScanSource& source, uint64_t offset) {
  namespace end = zip::end_record;
  unsigned char record[end::kFixedSize];
  if (source.ReadAt(offset, record, sizeof record) != static_cast<ssize_t>(sizeof record))
    return false;
  return zip::ReadLe32(record + end::kDirectorySize) == zip::kZip64Marker ||
         zip::ReadLe32(record + end::kDirectoryOffset) == zip::kZip64Marker;
}

// Whether every record of the directory of the end record at `end_record` has a local header
// where it places it, for a package that begins at `start`, that carries its name, and its
// CRC-32 and compressed size but where a descriptor gives them. Another deck made from the same
// template may hold headers of the same names at the same places: its parts differ.
bool PlacesEveryHeader(ScanSource& source, uint64_t end_record, uint64_t start) {
  namespace end = zip::end_record;
  unsigned char fields[end::kFixedSize];
  if (source.ReadAt(end_record, fields, sizeof fields) != static_cast<ssize_t>(sizeof fields))
    return false;
  const size_t entries = zip::ReadLe16(fields + end::kEntries);
  uint64_t at = end_record - zip::ReadLe32(fields + end::kDirectorySize);
  for (size_t i = 0; i < entries; ++i) {
    const std::optional<CentralRecord> record = ReadCentralRecord(source, at);
    if (!record)
      return false;
    at = record->end;
    const std::optional<LocalHeader> header = ReadLocalHeader(source, start + record->local_offset);
    if (!header || header->name_bytes != record->name_bytes)
      return false;
    if ((header->flags & zip::kFlagDataDescriptor) == 0 &&
        (header->crc32 != record->crc32 || header->compressed_size != record->compressed_size))
      return false;
  }
  return true;
}

}  // namespace

bool IsEndRecordAt(ScanSource& source, uint64_t offset) {
  namespace end = zip::end_record;
  unsigned char record[end::kFixedSize];
  if (offset > source.Length() || source.Length() - offset < end::kFixedSize ||
      source.ReadAt(offset, record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
    return false;
  }
  if (zip::ReadLe32(record) != zip::kEndRecordSignature) {
    return false;
  }
  const uint16_t entries_on_disk = zip::ReadLe16(record + end::kEntriesOnDisk);
  const uint16_t entries = zip::ReadLe16(record + end::kEntries);
  const uint32_t directory_size = zip::ReadLe32(record + end::kDirectorySize);
  const uint16_t comment = zip::ReadLe16(record + end::kCommentLength);
  return zip::ReadLe16(record + end::kThisDisk) == 0 &&
         zip::ReadLe16(record + end::kDirectoryDisk) == 0 && entries_on_disk == entries &&
         entries > 0 &&
         (directory_size == zip::kZip64Marker ||
          (directory_size <= offset &&
           directory_size >= uint64_t{entries} * zip::kCentralHeaderSize)) &&
         source.Length() - offset - end::kFixedSize >= comment;
}

bool IsEndOfALargerFile(ScanSource& source, uint64_t offset) {
  return IsEndRecordAt(source, offset) && !PointsToZip64Records(source, offset) &&
         !ImpliedStart(source, offset);
}

std::vector<PackageExtent> FindPackageExtents(ScanSource& source, RunCheck run_flag) {
  std::vector<PackageExtent> extents;
  uint64_t position = 0;
  while (extents.size() < kMostExtents) {
    auto hit = source.FindRecord(position, ScanSource::kEndRecords, run_flag);
    if (!hit)
      break;
    if (IsEndRecordAt(source, hit->offset)) {
      if (std::optional<PackageExtent> extent = ExtentOf(source, hit->offset))
        extents.push_back(*extent);
    }
    position = hit->offset + 1;
  }
  return extents;
}

PackageBoundary::PackageBoundary(ScanSource& source, RunCheck run_flag)
    : source_(source), extents_(FindPackageExtents(source, run_flag)) {}

void PackageBoundary::NoteEntryPackage(uint64_t start, uint64_t end) {
  entry_packages_.emplace_back(start, end);
}

void PackageBoundary::NoteCutEntryPackage(uint64_t start, uint64_t end) {
  cut_entry_packages_.emplace_back(start, end);
}

const PackageBoundary::DirectoryPlaces& PackageBoundary::PlacesOf(const PackageExtent& package) {
  const auto [read, added] = directories_.try_emplace(package.end_record);
  DirectoryPlaces& places = read->second;
  unsigned char end[zip::end_record::kFixedSize];
  if (!added ||
      source_.ReadAt(package.end_record, end, sizeof end) != static_cast<ssize_t>(sizeof end))
    return places;
  uint64_t at = package.end_record - zip::ReadLe32(end + zip::end_record::kDirectorySize);
  for (int i = 0; i < (1 << 20) && at < package.end_record; ++i) {
    const std::optional<CentralRecord> record = ReadCentralRecord(source_, at);
    if (!record)
      break;
    at = record->end;
    const uint64_t header = package.start + record->local_offset;
    places.headers.insert(header);
    const uint64_t data =
        header + zip::local::kFixedSize + record->name_bytes.size() + record->extra_length;
    places.entries.emplace_back(data, data + record->compressed_size);
  }
  return places;
}

bool PackageBoundary::DeckDirectoryNames(uint64_t offset) {
  const std::optional<PackageExtent> deck = DeckExtent();
  return deck && PlacesOf(*deck).headers.count(offset) != 0;
}

bool PackageBoundary::InsideADeckEntry(const PackageExtent& extent) {
  // Before the deck's first header is known (damage took the start of the file), the deck is
  // whichever package holds this one.
  std::vector<PackageExtent> decks;
  if (const std::optional<PackageExtent> deck = DeckExtent())
    decks.push_back(*deck);
  else
    std::copy_if(extents_.begin(), extents_.end(), std::back_inserter(decks),
                 [&](const PackageExtent& outer) {
                   return outer.start < extent.start && outer.end >= extent.end;
                 });
  return std::any_of(decks.begin(), decks.end(), [&](const PackageExtent& deck) {
    const std::vector<std::pair<uint64_t, uint64_t>>& entries = PlacesOf(deck).entries;
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
      return entry.first <= extent.start + kStartSlack && extent.end <= entry.second + kStartSlack;
    });
  });
}

void PackageBoundary::NoteDeckStart(uint64_t offset) {
  if (!deck_start_)
    deck_start_ = offset;
}

// The deck's own extent: the outermost one that holds its first header.
std::optional<PackageExtent> PackageBoundary::DeckExtent() const {
  if (!deck_start_)
    return std::nullopt;
  std::optional<PackageExtent> deck;
  for (const PackageExtent& e : extents_) {
    if (e.start <= *deck_start_ && *deck_start_ < e.end && (!deck || e.start < deck->start))
      deck = e;
  }
  return deck;
}

// A package inside the deck: one that another package's extent holds, or one that starts after
// the deck's first header.
bool PackageBoundary::IsInner(const PackageExtent& extent) const {
  if (deck_start_ && *deck_start_ < extent.start)
    return true;
  return std::any_of(extents_.begin(), extents_.end(), [&](const PackageExtent& other) {
    return other.start < extent.start && other.end >= extent.end;
  });
}

std::optional<PackageExtent> PackageBoundary::InnerPackageAt(uint64_t offset) {
  std::optional<PackageExtent> found;
  for (const PackageExtent& e : extents_) {
    if (e.start <= offset && offset < e.end && IsInner(e) && (!found || e.start < found->start) &&
        (e.first_header_found || InsideADeckEntry(e)))
      found = e;
  }
  if (found) {
    return found;
  }
  for (const auto& [start, end] : entry_packages_) {
    if (start <= offset && offset < end && !DeckDirectoryNames(offset)) {
      return PackageExtent{start, end, end, true};
    }
  }
  return std::nullopt;
}

std::optional<PackageExtent> PackageBoundary::PackageStartingNear(uint64_t offset) const {
  std::optional<PackageExtent> found;
  uint64_t best = kStartSlack + 1;
  for (const PackageExtent& e : extents_) {
    const uint64_t distance = e.start > offset ? e.start - offset : offset - e.start;
    if (distance < best && e.end > offset) {
      best = distance;
      found = e;
    }
  }
  return found;
}

std::optional<PackageExtent> PackageBoundary::PackageAfterLeadingRun() {
  if (extents_.empty())
    return std::nullopt;
  const PackageExtent& last = extents_.back();
  if (last.end != source_.Length() || !last.first_header_found || last.start == 0 ||
      last.start % kSector != 0 || last.start > kLongestInsertedRun)
    return std::nullopt;
  // A package that ends before it is a second one, whose bytes are no cluster of another file.
  if (std::any_of(extents_.begin(), extents_.end() - 1,
                  [&](const PackageExtent& e) { return e.end <= last.start; }))
    return std::nullopt;
  if (!PlacesEveryHeader(source_, last.end_record, last.start))
    return std::nullopt;
  return last;
}

void PackageBoundary::NoteEndRecord(ScanSource& source, uint64_t offset) {
  const auto extent =
      std::find_if(extents_.begin(), extents_.end(),
                   [offset](const PackageExtent& e) { return e.end_record == offset; });
  if (extent != extents_.end() && IsInner(*extent))
    return;  // an embedded package's end is not the deck's
  const std::optional<uint64_t> start = ImpliedStart(source, offset);
  if (start && deck_start_ && *start > *deck_start_)
    return;  // nor is the end of one that began inside the deck
  if (extent == extents_.end() && !PointsToZip64Records(source, offset))
    return;  // nor the end of one whose directory and headers are not where it says
  ended_ = parts_ > 0;
}

bool PackageBoundary::InsideAPackageFrom(uint64_t start, uint64_t offset) const {
  const auto holds = [&](uint64_t from, uint64_t to) {
    return from + kStartSlack >= start && from <= start + kStartSlack && from <= offset &&
           offset < to;
  };
  const auto holds_span = [&](const std::pair<uint64_t, uint64_t>& span) {
    return holds(span.first, span.second);
  };
  return std::any_of(extents_.begin(), extents_.end(),
                     [&](const PackageExtent& e) { return holds(e.start, e.end); }) ||
         std::any_of(entry_packages_.begin(), entry_packages_.end(), holds_span) ||
         std::any_of(cut_entry_packages_.begin(), cut_entry_packages_.end(), holds_span);
}

bool PackageBoundary::InsideDeck(uint64_t offset) const {
  const std::optional<PackageExtent> deck = DeckExtent();
  return deck && offset < deck->end;
}

bool PackageBoundary::BeginsAnotherPackage(uint64_t offset, const std::string& entryName) {
  if (ended_) {
    return true;
  }
  bool* seen = nullptr;
  if (SameNameIgnoringCase(entryName, "[Content_Types].xml")) {
    seen = &seen_content_types_;
  } else if (SameNameIgnoringCase(entryName, "_rels\\.rels")) {
    seen = &seen_root_relationships_;
  }
  if (seen != nullptr) {
    // A second one inside the deck's own extent belongs to no other package: it is a copy
    // (or a workbook's own, inside an entry), which is left out as such.
    if (*seen && !InsideDeck(offset)) {
      return true;
    }
    *seen = true;
  }
  ++parts_;
  return false;
}

}  // namespace zizo
