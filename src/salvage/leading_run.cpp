// Sectors of another file before the deck.
#include "salvage/leading_run.h"

#include "salvage/part_kind.h"
#include "salvage/repairs/inserted_run.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// With no directory to say where the package begins, sectors of another file before it are
// taken for that file's only as far as a cluster of a disk runs.
constexpr uint64_t kLargestCluster = 64u << 10;
// How far from the start of a part's data a package stored as that part may begin: a byte lost
// or added before it by damage.
constexpr uint64_t kStoredPackageSlack = 64;

// Whether a record stands where the entry of `header` would end if a run of whole sectors, a
// cluster at most, were put inside it: then that run, not the start of the file, is another
// file's (its first cluster, put in inside one of the deck's parts).
bool GoesOnAfterARun(ScanSource& source, const LocalHeader& header) {
  const uint64_t end = header.DataOffset() + header.compressed_size;
  for (uint64_t run = kSector; run <= kLargestCluster; run += kSector) {
    unsigned char signature[4];
    if (source.ReadAt(end + run, signature, sizeof signature) !=
        static_cast<ssize_t>(sizeof signature)) {
      return false;
    }
    const uint32_t found = zip::ReadLe32(signature);
    if (found == zip::kLocalHeaderSignature || found == zip::kCentralHeaderSignature ||
        found == zip::kEndRecordSignature) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<LeadingRun> LeadingRunByDirectory(ScanSource& source, PackageBoundary& boundary,
                                                RunCheck run_flag) {
  const std::optional<PackageExtent> deck = boundary.PackageAfterLeadingRun();
  if (!deck) {
    return std::nullopt;
  }
  const auto header = source.FindRecord(0, ScanSource::kLocalHeaders, run_flag);
  if (!header || header->offset >= deck->start) {
    return std::nullopt;
  }
  return LeadingRun{deck->start, true};
}

bool BeginsPackageAfterARun(ScanSource& source, const LocalHeader& before, bool before_whole,
                            uint64_t offset, const std::string& name) {
  if (before_whole || !IsRootPartName(name) || offset % kSector != 0 || offset > kLargestCluster) {
    return false;
  }
  // Cut inside its fixed fields, the header's sizes are not its own: nothing to tell by. Nor is
  // the start of its data, where a package stored as a part begins.
  const uint64_t data = before.DataOffset();
  return (before.flags & zip::kFlagDataDescriptor) == 0 &&
         before.offset + zip::local::kFixedSize <= offset &&
         offset < data + before.compressed_size &&
         (offset < data || data + kStoredPackageSlack < offset) && !GoesOnAfterARun(source, before);
}

}  // namespace zizo
