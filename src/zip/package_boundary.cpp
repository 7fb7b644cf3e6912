// Where one package ends and another begins.
#include "zip/package_boundary.h"

#include <algorithm>
#include <cctype>

#include "zip/zip_format.h"

namespace zizo {

namespace {

// Lengths must match as well as bytes, each compared by ASCII tolower, so "[content_types].XML"
// matches but "[Content_Types].xml2" does not.
bool SameNameIgnoringCase(const std::string& a, const char* b) {
  return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                    [](char x, char y) {
                      return std::tolower(static_cast<unsigned char>(x)) ==
                             std::tolower(static_cast<unsigned char>(y));
                    });
}

}  // namespace

bool IsEndRecordAt(ScanSource& source, uint64_t offset) {
  namespace end = zip::end_record;
  unsigned char record[end::kFixedSize];
  // The offset test comes first so the length subtraction cannot wrap.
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
  // The directory size must be the ZIP64 marker or fit before the record while holding one central
  // header per entry: 3 entries need at least 3 × kCentralHeaderSize bytes.
  return zip::ReadLe16(record + end::kThisDisk) == 0 &&
         zip::ReadLe16(record + end::kDirectoryDisk) == 0 && entries_on_disk == entries &&
         entries > 0 &&
         (directory_size == zip::kZip64Marker ||
          (directory_size <= offset &&
           directory_size >= uint64_t{entries} * zip::kCentralHeaderSize)) &&
         source.Length() - offset - end::kFixedSize >= comment;
}

bool PackageBoundary::BeginsAnotherPackage(const std::string& entryName) {
  // Once a package with parts has ended, every later header belongs to another.
  if (ended_) {
    return true;
  }
  // Points at the flag of whichever of the two names matches, so a second sighting of that name
  // begins another package; other names are only counted.
  bool* seen = nullptr;
  if (SameNameIgnoringCase(entryName, "[Content_Types].xml")) {
    seen = &seen_content_types_;
  } else if (SameNameIgnoringCase(entryName, "_rels\\.rels")) {
    seen = &seen_root_relationships_;
  }
  if (seen != nullptr) {
    if (*seen) {
      return true;
    }
    *seen = true;
  }
  // Counted so NoteEndRecord ends only a package that already had parts.
  ++parts_;
  return false;
}

}  // namespace zizo
