// Measuring entries written in streaming form.
#include "zip/descriptors.h"

#include <zlib.h>

#include <algorithm>
#include <queue>
#include <unordered_set>
#include <vector>

#include "platform/byte_buffer.h"
#include "zip/crc32.h"
#include "zip/read_sizes.h"
#include "zip/record_boundary.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr size_t kChunk = kSalvageChunk;
constexpr uint64_t kLargestStoredEntry = 0xFFFFFFFFull;
constexpr size_t kLongestDescriptor = zip::kSignedDescriptor64Size;
// Every position of a chunk must show a whole local header too (the resolving pass reads them).
constexpr size_t kOverlap = std::max(kLongestDescriptor, zip::local::kFixedSize);

using zip::ReadLe32;
using zip::ReadLe64;

// The shapes a descriptor takes, in the order they are tried at one position.
enum class Shape { Signed32, Signed64, Bare32, Bare64 };
constexpr Shape kShapes[] = {Shape::Signed32, Shape::Signed64, Shape::Bare32, Shape::Bare64};

size_t ShapeLength(Shape shape) {
  switch (shape) {
    case Shape::Signed32:
      return zip::kSignedDescriptorSize;
    case Shape::Signed64:
      return zip::kSignedDescriptor64Size;
    case Shape::Bare32:
      return zip::kBareDescriptorSize;
    case Shape::Bare64:
      return zip::kBareDescriptor64Size;
  }
  return 0;
}

// The sizes and CRC-32 field a descriptor of `shape` at `p` (`left` bytes readable) states;
// nothing when it cannot be one.
struct Stated {
  uint64_t compressed, uncompressed;
  uint32_t crc32;
};
std::optional<Stated> StatedBy(Shape shape, const unsigned char* p, size_t left) {
  if (left < ShapeLength(shape))
    return std::nullopt;
  const bool is_signed = ReadLe32(p) == zip::kDataDescriptorSignature;
  switch (shape) {
    case Shape::Signed32:
      if (!is_signed)
        return std::nullopt;
      return Stated{ReadLe32(p + 8), ReadLe32(p + 12), ReadLe32(p + 4)};
    case Shape::Signed64:
      if (!is_signed)
        return std::nullopt;
      return Stated{ReadLe64(p + 8), ReadLe64(p + 16), ReadLe32(p + 4)};
    case Shape::Bare32:
      return Stated{ReadLe32(p + 4), ReadLe32(p + 8), ReadLe32(p)};
    case Shape::Bare64:
      return Stated{ReadLe64(p + 4), ReadLe64(p + 12), ReadLe32(p)};
  }
  return std::nullopt;
}

// The first shape at `p` that states exactly these sizes.
std::optional<Descriptor> DescriptorStating(const unsigned char* p, size_t left,
                                            uint64_t compressed, uint64_t uncompressed) {
  for (Shape shape : kShapes) {
    auto stated = StatedBy(shape, p, left);
    if (stated && stated->compressed == compressed && stated->uncompressed == uncompressed) {
      return Descriptor{ShapeLength(shape), stated->crc32};
    }
  }
  return std::nullopt;
}

// Candidates are positions whose next words state the distance from the data's start as both
// sizes; only those pay for bringing the running CRC-32 of the bytes before them up to date.
std::optional<StreamedEntry> SearchForwards(ScanSource& source, uint64_t data_offset,
                                            RunCheck run_flag) {
  ByteBuffer buffer(kChunk + kOverlap);
  uint32_t crc = 0;
  uint64_t crc_end = data_offset;  // crc covers [data_offset, crc_end)
  for (uint64_t start = data_offset; start < source.Length(); start += kChunk) {
    if (run_flag.Stopped())
      return std::nullopt;
    const ssize_t got = source.ReadAt(start, buffer.data(), buffer.size());
    if (got <= 0)
      return std::nullopt;
    const auto filled = static_cast<size_t>(got);
    const size_t positions = std::min(filled, kChunk);
    for (size_t i = 0; i < positions; ++i) {
      const uint64_t distance = start + i - data_offset;
      if (distance > kLargestStoredEntry)
        return std::nullopt;
      // Every shape holds the compressed size's low word after the CRC-32, or starts with its
      // signature: most positions are passed over on that alone.
      const unsigned char* p = buffer.data() + i;
      const bool may_be_bare = filled - i >= zip::kBareDescriptorSize &&
                               ReadLe32(p + 4) == static_cast<uint32_t>(distance);
      if (!may_be_bare && !(filled - i >= 2 && p[0] == 'P' && p[1] == 'K'))
        continue;
      auto descriptor = DescriptorStating(p, filled - i, distance, distance);
      if (!descriptor)
        continue;
      // Bring the CRC-32 up to this position; the bytes since crc_end are all in the buffer.
      const auto from = static_cast<size_t>(crc_end - start);
      crc = Crc32(crc, buffer.data() + from, i - from);
      crc_end = start + i;
      if (crc == descriptor->crc32) {
        return StreamedEntry{distance, distance, crc, true, distance + descriptor->length};
      }
    }
    // Carry the CRC-32 to the end of this chunk before the next one replaces the buffer.
    const auto from = static_cast<size_t>(crc_end - start);
    crc = Crc32(crc, buffer.data() + from, positions - from);
    crc_end = start + positions;
  }
  return std::nullopt;
}

// The data offset of a stored streamed entry whose local header starts at `p`, if it is one.
std::optional<uint64_t> StoredStreamedDataAt(const unsigned char* p, size_t left, uint64_t at) {
  namespace local = zip::local;
  if (left < local::kFixedSize || ReadLe32(p) != zip::kLocalHeaderSignature)
    return std::nullopt;
  if (zip::ReadLe16(p + local::kMethod) != zip::kMethodStored ||
      (zip::ReadLe16(p + local::kFlags) & zip::kFlagDataDescriptor) == 0 ||
      ReadLe32(p + local::kCompressedSize) != 0 || ReadLe32(p + local::kUncompressedSize) != 0)
    return std::nullopt;
  return at + local::kFixedSize + zip::ReadLe16(p + local::kNameLength) +
         zip::ReadLe16(p + local::kExtraLength);
}

}  // namespace

std::optional<Descriptor> DescriptorAt(ScanSource& source, uint64_t offset, uint64_t compressed,
                                       uint64_t uncompressed) {
  unsigned char bytes[kLongestDescriptor];
  const ssize_t got = offset < source.Length() ? source.ReadAt(offset, bytes, sizeof bytes) : 0;
  if (got <= 0)
    return std::nullopt;
  return DescriptorStating(bytes, static_cast<size_t>(got), compressed, uncompressed);
}

std::optional<StatedDescriptor> DescriptorNextTo(ScanSource& source, uint64_t offset) {
  unsigned char bytes[kLongestDescriptor];
  const ssize_t got = offset < source.Length() ? source.ReadAt(offset, bytes, sizeof bytes) : 0;
  if (got <= 0)
    return std::nullopt;
  const auto left = static_cast<size_t>(got);
  const bool is_signed = left >= 4 && ReadLe32(bytes) == zip::kDataDescriptorSignature;
  // A signature says it is one; a bare one is told by the record that follows it. Of the two
  // lengths of each kind, the one a record follows is taken, else the short one.
  const Shape shapes[2] = {is_signed ? Shape::Signed32 : Shape::Bare32,
                           is_signed ? Shape::Signed64 : Shape::Bare64};
  for (Shape shape : shapes) {
    auto stated = StatedBy(shape, bytes, left);
    if (stated && IsRecordBoundary(source, offset + ShapeLength(shape)))
      return StatedDescriptor{offset, stated->compressed, stated->uncompressed, stated->crc32,
                              offset + ShapeLength(shape)};
  }
  if (auto stated = is_signed ? StatedBy(Shape::Signed32, bytes, left) : std::nullopt)
    return StatedDescriptor{offset, stated->compressed, stated->uncompressed, stated->crc32,
                            offset + ShapeLength(Shape::Signed32)};
  return std::nullopt;
}

namespace {

// A descriptor just before one of the next `most_records` ZIP records after `data_offset` that
// `fits`, by what it states and where it lies.
template <typename Fits>
std::optional<StatedDescriptor> DescriptorBeforeRecords(ScanSource& source, uint64_t data_offset,
                                                        int most_records, RunCheck run_flag,
                                                        uint64_t& searched, const Fits& fits) {
  uint64_t from = data_offset + 1;
  for (int i = 0; i < most_records && from <= source.Length(); ++i) {
    auto hit = source.FindRecord(
        from, ScanSource::kLocalHeaders | ScanSource::kCentralHeaders | ScanSource::kEndRecords,
        run_flag);
    const uint64_t record = hit ? hit->offset : source.Length();
    searched += record - std::min(record, from);
    for (Shape shape : kShapes) {
      const size_t length = ShapeLength(shape);
      if (record < data_offset + length)
        continue;
      const uint64_t at = record - length;
      unsigned char bytes[kLongestDescriptor];
      if (source.ReadAt(at, bytes, length) != static_cast<ssize_t>(length))
        continue;
      auto stated = StatedBy(shape, bytes, length);
      if (stated && fits(*stated, at))
        return StatedDescriptor{at, stated->compressed, stated->uncompressed, stated->crc32,
                                record};
    }
    if (!hit)
      break;
    from = record + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<StatedDescriptor> DescriptorBeforeNextRecord(ScanSource& source, uint64_t data_offset,
                                                           bool stored, RunCheck run_flag,
                                                           uint64_t& searched) {
  constexpr int kMostRecords = 8;
  return DescriptorBeforeRecords(source, data_offset, kMostRecords, run_flag, searched,
                                 [&](const Stated& stated, uint64_t at) {
                                   return stated.compressed == at - data_offset &&
                                          (!stored || stated.uncompressed == stated.compressed);
                                 });
}

std::optional<StatedDescriptor> DescriptorPastRun(ScanSource& source, uint64_t data_offset,
                                                  uint64_t sector, uint64_t longest_run,
                                                  RunCheck run_flag, uint64_t& searched) {
  // A cluster of another file may hold many small entries' records.
  constexpr int kMostRecords = 64;
  return DescriptorBeforeRecords(source, data_offset, kMostRecords, run_flag, searched,
                                 [&](const Stated& stated, uint64_t at) {
                                   const uint64_t distance = at - data_offset;
                                   if (stated.compressed >= distance || stated.compressed == 0) {
                                     return false;
                                   }
                                   const uint64_t run = distance - stated.compressed;
                                   return run % sector == 0 && run <= longest_run;
                                 });
}

std::optional<StreamedEntry> StoredEntryMeasure::Measure(ScanSource& source, uint64_t data_offset,
                                                         RunCheck run_flag) {
  if (data_offset >= source.Length())
    return std::nullopt;
  if (resolved_from_ && data_offset >= *resolved_from_) {
    auto found = resolved_.find(data_offset);
    return found == resolved_.end() ? std::nullopt : std::optional(found->second);
  }
  if (auto found = SearchForwards(source, data_offset, run_flag))
    return found;
  if (!run_flag.Stopped())
    ResolveFrom(source, data_offset, run_flag);
  return std::nullopt;
}

// One pass from `from` to the end of the file. It notes the data offset of every stored
// streamed header it passes and the running CRC-32 there; at each position, every descriptor
// shape whose two sizes agree names the start its data would have. When that start is a noted
// one, the CRC-32 of the bytes between follows from the two running values (crc32_combine), so
// each candidate costs a few multiplications instead of a pass over its bytes.
void StoredEntryMeasure::ResolveFrom(ScanSource& source, uint64_t from, RunCheck run_flag) {
  resolved_from_ = from;
  std::unordered_map<uint64_t, uint32_t> starts;  // data offset -> CRC-32 of [from, offset)
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<>> wanted;
  wanted.push(from);
  ByteBuffer buffer(kChunk + kOverlap);
  uint32_t crc = 0;  // of [from, crc_end)
  uint64_t crc_end = from;
  for (uint64_t start = from; start < source.Length(); start += kChunk) {
    if (run_flag.Stopped())
      return;
    const ssize_t got = source.ReadAt(start, buffer.data(), buffer.size());
    if (got <= 0)
      return;
    const auto filled = static_cast<size_t>(got);
    const size_t positions = std::min(filled, kChunk);
    auto crc_up_to = [&](size_t i) {
      const auto at = static_cast<size_t>(crc_end - start);
      crc = Crc32(crc, buffer.data() + at, i - at);
      crc_end = start + i;
      return crc;
    };
    for (size_t i = 0; i < positions; ++i) {
      const uint64_t p = start + i;
      const unsigned char* bytes = buffer.data() + i;
      const size_t left = filled - i;
      while (!wanted.empty() && wanted.top() <= p) {
        if (wanted.top() == p)
          starts.emplace(p, crc_up_to(i));
        wanted.pop();
      }
      const bool signature = bytes[0] == 'P' && bytes[1] == 'K';
      if (signature) {
        if (auto data = StoredStreamedDataAt(bytes, left, p); data && *data < source.Length())
          wanted.push(*data);
      }
      // Most positions can be no descriptor of a stored entry here: its two sizes are equal and
      // no larger than the distance back to where this pass began.
      const uint64_t reach = p - from;
      const bool bare32 = left >= zip::kBareDescriptorSize &&
                          ReadLe32(bytes + 4) == ReadLe32(bytes + 8) &&
                          ReadLe32(bytes + 4) <= reach;
      const bool bare64 = left >= zip::kBareDescriptor64Size &&
                          ReadLe64(bytes + 4) == ReadLe64(bytes + 12) &&
                          ReadLe64(bytes + 4) <= reach;
      if (!signature && !bare32 && !bare64)
        continue;
      uint64_t considered[std::size(kShapes)];
      size_t considered_count = 0;
      for (Shape shape : kShapes) {
        auto stated = StatedBy(shape, bytes, left);
        if (!stated || stated->compressed != stated->uncompressed ||
            stated->compressed > p - from || stated->compressed > kLargestStoredEntry)
          continue;
        const uint64_t data_start = p - stated->compressed;
        if (std::find(considered, considered + considered_count, data_start) !=
            considered + considered_count)
          continue;  // only the first shape that names a start counts, as a forward search does
        considered[considered_count++] = data_start;
        auto noted = starts.find(data_start);
        if (noted == starts.end() || resolved_.count(data_start) != 0)
          continue;
        const uint32_t between =
            crc_up_to(i) ^ static_cast<uint32_t>(crc32_combine(
                               noted->second, 0, static_cast<z_off_t>(stated->compressed)));
        if (between == stated->crc32) {
          resolved_.emplace(data_start,
                            StreamedEntry{stated->compressed, stated->compressed, between, true,
                                          stated->compressed + ShapeLength(shape)});
        }
      }
    }
    crc_up_to(positions);
  }
}

}  // namespace zizo
