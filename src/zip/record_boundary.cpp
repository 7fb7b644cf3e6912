// Telling where an entry really ends.
#include "zip/record_boundary.h"

#include "zip/zip_format.h"

namespace zizo {

bool IsRecordBoundary(ScanSource& source, uint64_t offset) {
  // Data may end exactly at the end of the file.
  if (offset == source.Length()) {
    return true;
  }
  unsigned char window[4];
  // Fewer than four readable bytes cannot hold a signature.
  if (offset > source.Length() || source.ReadAt(offset, window, sizeof window) != 4) {
    return false;
  }
  // Only the signature is checked, so matching bytes inside data also count as a boundary.
  switch (zip::ReadLe32(window)) {
    case zip::kLocalHeaderSignature:
    case zip::kDataDescriptorSignature:
    case zip::kCentralHeaderSignature:
    case zip::kEndRecordSignature:
    case zip::kZip64EndRecordSignature:
    case zip::kZip64LocatorSignature:
      return true;
    default:
      return false;
  }
}

}  // namespace zizo
