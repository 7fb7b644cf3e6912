// The header a run of another file's bytes split, put back together from both sides of the run.
#include "salvage/split_header.h"

#include <algorithm>
#include <string>

#include "salvage/entry_salvage.h"
#include "salvage/repairs/inserted_run.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// A name as a part's is: a path whose last segment has an extension of letters and digits.
bool LooksLikeAPartName(const std::string& name) {
  if (name.empty() || std::any_of(name.begin(), name.end(), IsControlByte)) {
    return false;
  }
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  if (dot == std::string::npos || dot + 1 == name.size() || name.size() - dot > 6 ||
      (slash != std::string::npos && slash > dot)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The headers one split inside its fixed fields at `sector` may have been: its fields before
// the sector, then those after a run, with the name after them.
std::vector<LocalHeader> HeadersAcrossRunInFields(ScanSource& source, uint64_t offset,
                                                  uint64_t sector, size_t most) {
  namespace local = zip::local;
  std::vector<LocalHeader> headers;
  unsigned char fixed[local::kFixedSize];
  const auto before = static_cast<size_t>(sector - offset);
  if (source.ReadAt(offset, fixed, before) != static_cast<ssize_t>(before)) {
    return headers;
  }
  for (uint64_t run = kSector; run <= kLongestInsertedRun && headers.size() < most;
       run += kSector) {
    if (source.ReadAt(sector + run, fixed + before, sizeof fixed - before) !=
        static_cast<ssize_t>(sizeof fixed - before)) {
      break;
    }
    LocalHeader header = HeaderFromFixedFields(fixed, offset + run);
    header.name_bytes.resize(header.name_length);
    if (header.name_length == 0 ||
        source.ReadAt(header.offset + local::kFixedSize, header.name_bytes.data(),
                      header.name_length) != static_cast<ssize_t>(header.name_length) ||
        !IsPlausibleHeader(header) || !LooksLikeAPartName(header.name_bytes)) {
      continue;
    }
    headers.push_back(std::move(header));
  }
  return headers;
}

}  // namespace

bool SplitInItsFields(uint64_t offset) {
  const uint64_t sector = (offset / kSector + 1) * kSector;
  return sector < offset + zip::local::kFixedSize;
}

std::vector<LocalHeader> HeadersAcrossRun(ScanSource& source, const LocalHeader& split,
                                          size_t most) {
  std::vector<LocalHeader> headers;
  const uint64_t name_start = split.offset + zip::local::kFixedSize;
  const uint64_t sector = (split.offset / kSector + 1) * kSector;
  if (sector < name_start) {
    return HeadersAcrossRunInFields(source, split.offset, sector, most);
  }
  if (sector >= split.AfterName()) {
    return headers;
  }
  const auto before = static_cast<size_t>(sector - name_start);
  const size_t after = split.name_length - before;
  // The name before the run is the header's own, and a name a part may have so far.
  if (split.name_bytes.size() < before ||
      std::any_of(split.name_bytes.begin(),
                  split.name_bytes.begin() + static_cast<std::ptrdiff_t>(before), IsControlByte)) {
    return headers;
  }
  std::string rest(after, '\0');
  for (uint64_t run = kSector; run <= kLongestInsertedRun && headers.size() < most;
       run += kSector) {
    if (source.ReadAt(sector + run, rest.data(), after) != static_cast<ssize_t>(after)) {
      break;
    }
    std::string name = split.name_bytes.substr(0, before) + rest;
    if (!LooksLikeAPartName(name)) {
      continue;
    }
    LocalHeader header = split;
    header.offset = split.offset + run;
    header.name_bytes = std::move(name);
    headers.push_back(std::move(header));
  }
  return headers;
}

}  // namespace zizo
