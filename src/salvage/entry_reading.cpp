// Deep salvage of one entry: its data read by the shape of its entry, and what the reading
// shows of it.
#include <algorithm>

#include "platform/run_flag.h"
#include "salvage/entry_salvager.h"
#include "zip/record_boundary.h"
#include "zip/zip_format.h"

namespace zizo {

void EntrySalvager::Streamed() {
  if (header_.method == zip::kMethodDeflated) {
    StreamedDeflated();
  } else if ((header_.flags & zip::kFlagDataDescriptor) != 0) {
    StreamedStored();
  }
  // A stored entry with zero sizes and no descriptor is an empty part or a folder: nothing.
}

void EntrySalvager::StreamedDeflated() {
  if (!context_.budget.Allows()) {
    return Decide(Found(ReadEnd::Unusable, {Damage::BudgetSpent, data_}));
  }
  const DataRead read =
      InflateData(source_, data_, kLargestPart, SinkOf(*output_), context_.run_flag);
  Measured(read);
  if (Interrupted(read)) {
    return;
  }
  if (read.ending != Ending::StreamEnd) {
    context_.budget.Spend(read.consumed);
    // Where it ends may still be told by its descriptor, just before the next record.
    if (std::optional<StatedDescriptor> found = FindDescriptorAhead(false)) {
      TakeCrcFrom(*found);
      outcome_.next = found->next;
      if (TryCorrect(found->compressed, {found->uncompressed, found->crc32}, read)) {
        return;
      }
    }
    return Decide(Found(ReadEnd::BrokenOff, ShownBy(read), std::nullopt));
  }
  const uint64_t end = data_ + read.consumed;
  if (auto descriptor = DescriptorAt(source_, end, read.consumed, read.produced)) {
    crc_ = descriptor->crc32;
    crc_known_ = true;
    crc_witness_ = Witness::Descriptor;
    outcome_.next = end + descriptor->length;
    if (read.crc32 == crc_) {
      return Decide(Found(ReadEnd::Whole, {Damage::None, 0}));
    }
    if (TryCorrect(read.consumed, {read.produced, crc_}, read)) {
      return;
    }
    return Decide(Found(ReadEnd::Damaged, {Damage::CrcMismatch, data_}, CrcConflict(read)));
  }
  // A descriptor that states other sizes than the data has is evidence of damage, and its
  // CRC-32 decides. It is the one just before the next record that states its own distance
  // from the data (the stream broke off early, or ran on into the next entry), or else one
  // right after the stream's end, when the stream did not run into another entry's header.
  std::optional<StatedDescriptor> other = FindDescriptorAhead(false);
  if (!other && !HeaderWithin(end)) {
    other = DescriptorNextTo(source_, end);
    if (other && other->compressed == 0) {
      other.reset();  // zero bytes that only look like a bare descriptor
    }
  }
  if (!other) {
    outcome_.next = end;
    return Decide(Found(ReadEnd::Unchecked, {Damage::NoCrc, data_}));
  }
  TakeCrcFrom(*other);
  outcome_.next = other->next;
  if (read.crc32 == crc_) {
    return Decide(Found(ReadEnd::Whole, {Damage::None, 0}));  // only the sizes were damaged
  }
  if (TryCorrect(other->compressed, {other->uncompressed, other->crc32}, read)) {
    return;
  }
  const Conflict sizes = other->uncompressed != read.produced
                             ? Conflict{Field::UncompressedSize, Witness::Descriptor,
                                        other->uncompressed, Witness::Data, read.produced}
                             : Conflict{Field::CompressedSize, Witness::Descriptor,
                                        other->compressed, Witness::Data, read.consumed};
  Decide(Found(ReadEnd::Damaged, {Damage::SizesDisagree, end}, sizes));
}

void EntrySalvager::StreamedStored() {
  auto measured = context_.stored.Measure(source_, data_, context_.run_flag);
  if (!measured) {
    if (context_.run_flag.Stopped()) {
      outcome_.stopped = true;
      return;
    }
    // No descriptor gives the CRC-32 of the bytes before it. One that states its own
    // distance from the data still bounds it: the data is damaged.
    if (std::optional<StatedDescriptor> found = FindDescriptorAhead(true)) {
      TakeCrcFrom(*found);
      return CopyStored(found->compressed, found->next);
    }
    return Decide(Found(ReadEnd::Unusable, {Damage::NoEnd, data_}));
  }
  outcome_.next = data_ + measured->length;
  if (measured->compressed == 0) {
    return;  // an empty part: nothing to salvage
  }
  crc_ = measured->crc32;
  crc_known_ = true;
  crc_witness_ = Witness::Descriptor;
  CopyStored(measured->compressed, data_ + measured->length);
}

void EntrySalvager::Deflated() {
  const bool honest_extent = InFile(sizes_.compressed) && IsEntryEnd(data_ + sizes_.compressed);
  if (honest_extent) {
    deflated_extent_ = sizes_.compressed;
  }
  if (!honest_extent && !context_.budget.Allows()) {
    return Decide(Found(ReadEnd::Unusable, {Damage::BudgetSpent, data_}));
  }
  // The declared size may lie: the stream may go on past it, within what this file may spend
  // on checks, and its CRC-32 decides.
  const uint64_t limit =
      std::min(kLargestPart, sizes_.uncompressed + std::min(kLargestPart, context_.budget.Left()));
  std::optional<DataRead> whole;
  if (honest_extent && crc_known_ && !copy_) {
    whole = InflateWhole(source_, data_, sizes_.compressed, sizes_.uncompressed, crc_,
                         SinkOf(*output_));
  }
  const DataRead read =
      whole ? *whole : InflateData(source_, data_, limit, SinkOf(*output_), context_.run_flag);
  Measured(read);
  if (read.produced > sizes_.uncompressed) {
    context_.budget.Spend(read.produced - sizes_.uncompressed);
  }
  if (Interrupted(read)) {
    return;
  }
  if (read.ending == Ending::StreamEnd) {
    LearnCrcFromDescriptor(data_ + read.consumed, read.consumed, read.produced);
  }
  const bool crc_matches = read.ending == Ending::StreamEnd && crc_known_ && read.crc32 == crc_;
  const bool ends_as_declared =
      read.ending == Ending::StreamEnd && read.consumed == sizes_.compressed;
  if (crc_matches || ends_as_declared) {
    outcome_.next = data_ + read.consumed;
  } else if (honest_extent) {
    outcome_.next = data_ + sizes_.compressed;
  } else {
    context_.budget.Spend(read.consumed);
  }
  if (crc_matches) {
    std::optional<Conflict> sizes;
    if (read.produced != sizes_.uncompressed) {
      sizes = Conflict{Field::UncompressedSize, options_.witness, sizes_.uncompressed,
                       Witness::Data, read.produced};
    }
    return Decide(Found(ReadEnd::Whole, {Damage::None, 0}, sizes));
  }
  if (!honest_extent && TryPutBackCrs()) {
    return;
  }
  if (honest_extent) {
    LearnCrcFromDescriptor(data_ + sizes_.compressed, sizes_.compressed, sizes_.uncompressed);
  }
  if (honest_extent && read.ending != Ending::OutOfInput &&
      TryCorrect(sizes_.compressed, {sizes_.uncompressed, crc_}, read)) {
    return;
  }
  if (read.ending == Ending::StreamEnd && read.produced > sizes_.uncompressed) {
    return Decide(Found(ReadEnd::BrokenOff, {Damage::TooLong, data_ + read.consumed},
                        Conflict{Field::UncompressedSize, options_.witness, sizes_.uncompressed,
                                 Witness::Data, read.produced}));
  }
  if (read.ending == Ending::StreamEnd &&
      (ends_as_declared || read.produced == sizes_.uncompressed)) {
    // Whole by its sizes, but its bytes do not give the CRC-32 (or none is known).
    return crc_known_
               ? Decide(Found(ReadEnd::Damaged, {Damage::CrcMismatch, data_}, CrcConflict(read)))
               : Decide(Found(ReadEnd::Unchecked, {Damage::NoCrc, data_}));
  }
  if (read.ending == Ending::StreamEnd) {
    return Decide(Found(ReadEnd::BrokenOff, {Damage::SizesDisagree, data_ + read.consumed},
                        Conflict{Field::CompressedSize, options_.witness, sizes_.compressed,
                                 Witness::Data, read.consumed}));
  }
  if (read.ending == Ending::Overrun) {
    return Decide(Found(ReadEnd::BrokenOff, {Damage::TooLong, data_ + read.consumed},
                        Conflict{Field::UncompressedSize, options_.witness, sizes_.uncompressed,
                                 Witness::Data, read.produced + (read.produced < limit ? 0 : 1)}));
  }
  Decide(Found(ReadEnd::BrokenOff, ShownBy(read), std::nullopt));
}

void EntrySalvager::Stored() {
  std::vector<uint64_t> sizes = {sizes_.uncompressed};
  if (sizes_.compressed != sizes_.uncompressed) {
    sizes.push_back(sizes_.compressed);
  }
  for (uint64_t size : sizes) {
    if (InFile(size) && IsEntryEnd(data_ + size)) {
      return CopyStored(size, data_ + size);
    }
  }
  for (uint64_t size : sizes) {
    if (!context_.budget.Allows() || !InFile(size)) {
      continue;
    }
    context_.budget.Spend(size);
    auto crc = DataCrc32(source_, data_, size, context_.run_flag);
    if (crc && crc_known_ && *crc == crc_) {
      return CopyStored(size, data_ + size);
    }
  }
  if (StartsWithLocalHeader()) {
    if (auto package = context_.boundary.PackageStartingNear(data_)) {
      return CopyStored(package->end - data_, package->end);
    }
    // Its own end record is gone too: the bytes its size gives are the package's, so that its
    // parts are not taken for the deck's.
    if (InFile(sizes_.uncompressed)) {
      context_.boundary.NoteEntryPackage(data_, data_ + sizes_.uncompressed);
    }
  }
  // Nothing fits: the data runs to the next record, and its CRC-32 decides whether it is
  // whole (a size field that lies) or damaged (data whose length changed).
  if (auto next = source_.FindRecord(data_, kRecordsAfterData, context_.run_flag)) {
    size_conflict_ = Conflict{Field::CompressedSize, options_.witness, sizes_.compressed,
                              Witness::Data, next->offset - data_};
    return CopyStored(next->offset - data_, next->offset);
  }
  // A file cut inside the data leaves its start, which an XML part, a picture, a sound or a
  // movie can use, as when its deflated data is cut short; anything else is lost to the cut.
  if (!InFile(sizes_.uncompressed) && !is_xml_ && !kind_.reads_when_cut_short) {
    return Decide(Found(ReadEnd::Unusable, {Damage::CutShort, source_.Length()}));
  }
  if (!InFile(sizes_.uncompressed) && context_.budget.Allows()) {
    const DataRead read =
        CopyData(source_, data_, sizes_.uncompressed, SinkOf(*output_), context_.run_flag);
    context_.budget.Spend(read.consumed);
    Measured(read);
    if (Interrupted(read)) {
      return;
    }
    return Decide(Found(ReadEnd::BrokenOff, {Damage::CutShort, source_.Length()}, std::nullopt));
  }
  Decide(Found(ReadEnd::Unusable, {Damage::NoEnd, data_}));
}

bool EntrySalvager::StartsWithLocalHeader() {
  unsigned char bytes[4];
  return source_.ReadAt(data_, bytes, sizeof bytes) == 4 &&
         zip::ReadLe32(bytes) == zip::kLocalHeaderSignature;
}

void EntrySalvager::CopyStored(uint64_t size, uint64_t next) {
  const DataRead read = CopyData(source_, data_, size, SinkOf(*output_), context_.run_flag);
  Measured(read);
  outcome_.next = next;
  if (Interrupted(read)) {
    return;
  }
  LearnCrcFromDescriptor(data_ + size, size, size);
  if (read.ending != Ending::Complete) {
    return Decide(Found(ReadEnd::BrokenOff, {Damage::CutShort, source_.Length()}, std::nullopt));
  }
  if (!crc_known_) {
    return Decide(Found(ReadEnd::Unchecked, {Damage::NoCrc, data_}));
  }
  if (read.crc32 == crc_) {
    return Decide(Found(ReadEnd::Whole, {Damage::None, 0}, size_conflict_));
  }
  if (size_conflict_) {
    return Decide(
        Found(ReadEnd::SizeChanged, {Damage::SizesDisagree, data_ + size}, size_conflict_));
  }
  Decide(Found(ReadEnd::Damaged, {Damage::CrcMismatch, data_}, CrcConflict(read)));
}

void EntrySalvager::LearnCrcFromDescriptor(uint64_t end, uint64_t compressed,
                                           uint64_t uncompressed) {
  if (crc_known_) {
    return;
  }
  if (auto descriptor = DescriptorAt(source_, end, compressed, uncompressed)) {
    crc_known_ = true;
    crc_ = descriptor->crc32;
    crc_witness_ = Witness::Descriptor;
  }
}

void EntrySalvager::TakeCrcFrom(const StatedDescriptor& descriptor) {
  crc_ = descriptor.crc32;
  crc_known_ = true;
  crc_witness_ = Witness::Descriptor;
}

std::optional<StatedDescriptor> EntrySalvager::FindDescriptorAhead(bool stored) {
  if (!context_.budget.Allows()) {
    return std::nullopt;
  }
  uint64_t searched = 0;
  auto found = DescriptorBeforeNextRecord(source_, data_, stored, context_.run_flag, searched);
  context_.budget.Spend(searched);
  return found;
}

bool EntrySalvager::HeaderWithin(uint64_t end) {
  auto hit = source_.FindRecord(data_, ScanSource::kLocalHeaders, context_.run_flag);
  return hit && hit->offset < end;
}

bool EntrySalvager::InFile(uint64_t size) const {
  return data_ <= source_.Length() && size <= source_.Length() - data_;
}

bool EntrySalvager::IsEntryEnd(uint64_t offset) {
  return IsRecordBoundary(source_, offset) ||
         DescriptorAt(source_, offset, sizes_.compressed, sizes_.uncompressed).has_value();
}

Conflict EntrySalvager::CrcConflict(const DataRead& read) const {
  return {Field::Crc32, crc_witness_, crc_, Witness::Data, read.crc32};
}

Shown EntrySalvager::ShownBy(const DataRead& read) const {
  if (read.ending == Ending::OutOfInput) {
    return {Damage::CutShort, source_.Length()};
  }
  return {Damage::StreamBroken, data_ + read.consumed};
}

void EntrySalvager::Measured(const DataRead& read) {
  row_.compressedSize = read.consumed;
  row_.uncompressedSize = read.produced;
}

bool EntrySalvager::Interrupted(const DataRead& read) {
  if (read.ending == Ending::Stopped) {
    Abandon();
    return true;
  }
  if (read.ending == Ending::SinkFailed) {
    LoseUnwritten();
    return true;
  }
  return false;
}

}  // namespace zizo
