// Deep salvage of one entry: its data read by the shape of its entry, and what the reading
// shows of it.
#include <algorithm>

#include "platform/run_flag.h"
#include "salvage/entry_salvager.h"
#include "salvage/repairs/inserted_run.h"
#include "zip/record_boundary.h"
#include "zip/zip_format.h"

namespace zizo {

ShapeRead EntrySalvager::ReadByShape() {
  if (sizes_.compressed == 0 && sizes_.uncompressed == 0) {
    return Streamed();
  }
  return header_.method == zip::kMethodDeflated ? Deflated() : Stored();
}

ShapeRead EntrySalvager::Streamed() {
  if (header_.method == zip::kMethodDeflated) {
    return StreamedDeflated();
  }
  if ((header_.flags & zip::kFlagDataDescriptor) != 0) {
    return StreamedStored();
  }
  return {};  // zero sizes and no descriptor: an empty part or a folder, nothing
}

ShapeRead EntrySalvager::StreamedDeflated() {
  if (!context_.budget.Allows()) {
    return Judged(ReadEnd::Unusable, {Damage::BudgetSpent, data_});
  }
  const DataRead read =
      InflateData(source_, data_, kLargestPart, SinkOf(*output_), context_.run_flag);
  Measured(read);
  if (auto halted = Interrupted(read)) {
    return *halted;
  }
  if (read.ending != Ending::StreamEnd) {
    context_.budget.Spend(read.consumed);
    // Where it ends may still be told by its descriptor, just before the next record.
    std::optional<RepairAsk> repair;
    if (std::optional<StatedDescriptor> found = FindDescriptorAhead(false)) {
      claims_.StateCrc(Witness::Descriptor, found->crc32);
      outcome_.next = found->next;
      repair = SetBitsRight(found->compressed, {found->uncompressed, found->crc32}, read);
    } else if (read.ending == Ending::Broken) {
      repair = RunInsideStreamed(read);
    }
    return Judged(ReadEnd::BrokenOff, ShownBy(read), std::nullopt, repair);
  }
  const uint64_t end = data_ + read.consumed;
  if (auto descriptor = DescriptorAt(source_, end, read.consumed, read.produced)) {
    claims_.StateCrc(Witness::Descriptor, descriptor->crc32);
    outcome_.next = end + descriptor->length;
    if (read.crc32 == claims_.Crc()) {
      return Judged(ReadEnd::Whole, {Damage::None, 0});
    }
    return Judged(ReadEnd::Damaged, {Damage::CrcMismatch, data_}, claims_.CrcAgainst(read.crc32),
                  SetBitsRight(read.consumed, {read.produced, claims_.Crc()}, read));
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
    // No descriptor follows where the stream ended: it may have run on into another file's
    // bytes inside its data, and ended by chance.
    if (std::optional<RepairAsk> ask = RunInsideStreamed(read);
        ask && read.crc32 != claims_.Crc()) {
      return Judged(ReadEnd::Damaged, {Damage::CrcMismatch, data_}, claims_.CrcAgainst(read.crc32),
                    ask);
    }
    return Judged(ReadEnd::Unchecked, {Damage::NoCrc, data_});
  }
  claims_.StateCrc(Witness::Descriptor, other->crc32);
  outcome_.next = other->next;
  if (read.crc32 == claims_.Crc()) {
    return Judged(ReadEnd::Whole, {Damage::None, 0});  // only the sizes were damaged
  }
  const Conflict sizes = other->uncompressed != read.produced
                             ? Conflict{Field::UncompressedSize, Witness::Descriptor,
                                        other->uncompressed, Witness::Data, read.produced}
                             : Conflict{Field::CompressedSize, Witness::Descriptor,
                                        other->compressed, Witness::Data, read.consumed};
  return Judged(
      ReadEnd::Damaged, {Damage::SizesDisagree, end}, sizes,
      RunBefore(*other, read)
          .value_or(SetBitsRight(other->compressed, {other->uncompressed, other->crc32}, read)));
}

ShapeRead EntrySalvager::StreamedStored() {
  auto measured = context_.stored.Measure(source_, data_, context_.run_flag);
  if (!measured) {
    if (context_.run_flag.Stopped()) {
      return ShapeRead::Halted(ShapeRead::Halt::Stopped);
    }
    // No descriptor gives the CRC-32 of the bytes before it. One that states its own
    // distance from the data still bounds it: the data is damaged.
    if (std::optional<StatedDescriptor> found = FindDescriptorAhead(true)) {
      claims_.StateCrc(Witness::Descriptor, found->crc32);
      return CopyStored(found->compressed, found->next);
    }
    return Judged(ReadEnd::Unusable, {Damage::NoEnd, data_});
  }
  outcome_.next = data_ + measured->length;
  if (measured->compressed == 0) {
    return {};  // an empty part: nothing to salvage
  }
  claims_.StateCrc(Witness::Descriptor, measured->crc32);
  return CopyStored(measured->compressed, data_ + measured->length);
}

ShapeRead EntrySalvager::Deflated() {
  const bool honest_extent = InFile(sizes_.compressed) && IsEntryEnd(data_ + sizes_.compressed);
  if (honest_extent) {
    claims_.extent = sizes_.compressed;
  }
  if (!honest_extent && !context_.budget.Allows()) {
    return Judged(ReadEnd::Unusable, {Damage::BudgetSpent, data_});
  }
  // The declared size may lie: the stream may go on past it, within what this file may spend
  // on checks, and its CRC-32 decides.
  const uint64_t limit =
      std::min(kLargestPart, sizes_.uncompressed + std::min(kLargestPart, context_.budget.Left()));
  std::optional<DataRead> whole;
  if (honest_extent && claims_.CrcKnown() && !copy_) {
    whole = InflateWhole(source_, data_, sizes_.compressed, sizes_.uncompressed, claims_.Crc(),
                         SinkOf(*output_));
  }
  const DataRead read =
      whole ? *whole : InflateData(source_, data_, limit, SinkOf(*output_), context_.run_flag);
  Measured(read);
  if (read.produced > sizes_.uncompressed) {
    context_.budget.Spend(read.produced - sizes_.uncompressed);
  }
  if (auto halted = Interrupted(read)) {
    return *halted;
  }
  if (read.ending == Ending::StreamEnd) {
    LearnCrcFromDescriptor(data_ + read.consumed, read.consumed, read.produced);
  }
  const bool crc_matches =
      read.ending == Ending::StreamEnd && claims_.CrcKnown() && read.crc32 == claims_.Crc();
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
    return Judged(ReadEnd::Whole, {Damage::None, 0}, sizes);
  }
  // Data that ends before its entry's end may have lost the CR bytes of a text-mode
  // transfer; data its entry's end bounds, a flipped bit or two.
  std::optional<RepairAsk> repair;
  if (!honest_extent) {
    repair = RepairAsk{RepairAsk::Kind::PutBackCrs, 0, {}, read};
  } else {
    LearnCrcFromDescriptor(data_ + sizes_.compressed, sizes_.compressed, sizes_.uncompressed);
    if (read.ending != Ending::OutOfInput) {
      repair = SetBitsRight(sizes_.compressed, {sizes_.uncompressed, claims_.Crc()}, read);
    }
  }
  ShapeRead damaged = DeflatedDamaged(read, limit, ends_as_declared);
  damaged.repair = repair;
  return damaged;
}

ShapeRead EntrySalvager::DeflatedDamaged(const DataRead& read, uint64_t limit,
                                         bool ends_as_declared) {
  if (read.ending == Ending::StreamEnd && read.produced > sizes_.uncompressed) {
    return Judged(ReadEnd::BrokenOff, {Damage::TooLong, data_ + read.consumed},
                  Conflict{Field::UncompressedSize, options_.witness, sizes_.uncompressed,
                           Witness::Data, read.produced});
  }
  if (read.ending == Ending::StreamEnd &&
      (ends_as_declared || read.produced == sizes_.uncompressed)) {
    // Whole by its sizes, but its bytes do not give the CRC-32 (or none is known).
    return claims_.CrcKnown() ? Judged(ReadEnd::Damaged, {Damage::CrcMismatch, data_},
                                       claims_.CrcAgainst(read.crc32))
                              : Judged(ReadEnd::Unchecked, {Damage::NoCrc, data_});
  }
  if (read.ending == Ending::StreamEnd) {
    return Judged(ReadEnd::BrokenOff, {Damage::SizesDisagree, data_ + read.consumed},
                  Conflict{Field::CompressedSize, options_.witness, sizes_.compressed,
                           Witness::Data, read.consumed});
  }
  if (read.ending == Ending::Overrun) {
    return Judged(ReadEnd::BrokenOff, {Damage::TooLong, data_ + read.consumed},
                  Conflict{Field::UncompressedSize, options_.witness, sizes_.uncompressed,
                           Witness::Data, read.produced + (read.produced < limit ? 0 : 1)});
  }
  return Judged(ReadEnd::BrokenOff, ShownBy(read));
}

ShapeRead EntrySalvager::Stored() {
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
    if (crc && claims_.CrcKnown() && *crc == claims_.Crc()) {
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
    } else {
      context_.boundary.NoteCutEntryPackage(data_, source_.Length());
    }
  }
  // Nothing fits: the data runs to the next record, and its CRC-32 decides whether it is
  // whole (a size field that lies) or damaged (data whose length changed).
  // Records inside what its size gives may be another file's, brought in by a run of its bytes.
  const std::optional<RepairAsk> run_inside =
      InFile(sizes_.uncompressed) && sizes_.compressed == sizes_.uncompressed
          ? std::optional<RepairAsk>(
                RepairAsk{RepairAsk::Kind::TakeOutRun, sizes_.compressed, {}, {}})
          : std::nullopt;
  // With no record after it (the last part of a deck that lost its directory), the data runs
  // to the end of the file, where its size does not end it.
  const auto next = source_.FindRecord(data_, kRecordsAfterData, context_.run_flag);
  if (next || (InFile(sizes_.uncompressed) && sizes_.compressed == sizes_.uncompressed &&
               data_ + sizes_.uncompressed < source_.Length())) {
    const uint64_t end = next ? next->offset : source_.Length();
    claims_.size = Conflict{Field::CompressedSize, options_.witness, sizes_.compressed,
                            Witness::Data, end - data_};
    ShapeRead read = CopyStored(end - data_, end);
    if (read.reading && read.reading->end != ReadEnd::Whole) {
      read.repair = run_inside;
      if (run_inside && context_.overrun.size() < kMostOverruns) {
        context_.overrun.push_back({end, data_ + sizes_.uncompressed});
      }
    }
    return read;
  }
  // A file cut inside the data leaves its start, which an XML part, a picture, a sound or a
  // movie can use, as when its deflated data is cut short; anything else is lost to the cut.
  if (!InFile(sizes_.uncompressed) && !is_xml_ && !kind_.reads_when_cut_short) {
    return Judged(ReadEnd::Unusable, {Damage::CutShort, source_.Length()});
  }
  if (!InFile(sizes_.uncompressed) && context_.budget.Allows()) {
    const DataRead read =
        CopyData(source_, data_, sizes_.uncompressed, SinkOf(*output_), context_.run_flag);
    context_.budget.Spend(read.consumed);
    Measured(read);
    if (auto halted = Interrupted(read)) {
      return *halted;
    }
    return Judged(ReadEnd::BrokenOff, {Damage::CutShort, source_.Length()});
  }
  return Judged(ReadEnd::Unusable, {Damage::NoEnd, data_});
}

bool EntrySalvager::StartsWithLocalHeader() {
  unsigned char bytes[4];
  return source_.ReadAt(data_, bytes, sizeof bytes) == 4 &&
         zip::ReadLe32(bytes) == zip::kLocalHeaderSignature;
}

ShapeRead EntrySalvager::CopyStored(uint64_t size, uint64_t next) {
  const DataRead read = CopyData(source_, data_, size, SinkOf(*output_), context_.run_flag);
  Measured(read);
  outcome_.next = next;
  if (auto halted = Interrupted(read)) {
    return *halted;
  }
  LearnCrcFromDescriptor(data_ + size, size, size);
  if (read.ending != Ending::Complete) {
    return Judged(ReadEnd::BrokenOff, {Damage::CutShort, source_.Length()});
  }
  if (!claims_.CrcKnown()) {
    return Judged(ReadEnd::Unchecked, {Damage::NoCrc, data_});
  }
  if (read.crc32 == claims_.Crc()) {
    return Judged(ReadEnd::Whole, {Damage::None, 0}, claims_.size);
  }
  if (claims_.size) {
    return Judged(ReadEnd::SizeChanged, {Damage::SizesDisagree, data_ + size}, claims_.size);
  }
  return Judged(ReadEnd::Damaged, {Damage::CrcMismatch, data_}, claims_.CrcAgainst(read.crc32));
}

void EntrySalvager::LearnCrcFromDescriptor(uint64_t end, uint64_t compressed,
                                           uint64_t uncompressed) {
  if (claims_.CrcKnown()) {
    return;
  }
  if (auto descriptor = DescriptorAt(source_, end, compressed, uncompressed)) {
    claims_.StateCrc(Witness::Descriptor, descriptor->crc32);
  }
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

std::optional<RepairAsk> EntrySalvager::RunInsideStreamed(const DataRead& read) {
  if (!context_.budget.Allows()) {
    return std::nullopt;
  }
  uint64_t searched = 0;
  const std::optional<StatedDescriptor> past =
      DescriptorPastRun(source_, data_, kSector, kLongestInsertedRun, context_.run_flag, searched);
  context_.budget.Spend(searched);
  if (!past) {
    return std::nullopt;
  }
  claims_.StateCrc(Witness::Descriptor, past->crc32);
  return RunBefore(*past, read);
}

std::optional<RepairAsk> EntrySalvager::RunBefore(const StatedDescriptor& descriptor,
                                                  const DataRead& read) const {
  const uint64_t distance = descriptor.offset - data_;
  if (descriptor.offset < data_ || descriptor.compressed == 0 ||
      descriptor.compressed >= distance) {
    return std::nullopt;
  }
  const uint64_t run = distance - descriptor.compressed;
  if (run % kSector != 0 || run > kLongestInsertedRun) {
    return std::nullopt;
  }
  RepairAsk ask{RepairAsk::Kind::TakeOutRun,
                descriptor.compressed,
                {descriptor.uncompressed, descriptor.crc32},
                read};
  ask.run = run;
  ask.end = descriptor.offset;
  ask.next = descriptor.next;
  return ask;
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

std::optional<ShapeRead> EntrySalvager::Interrupted(const DataRead& read) {
  if (read.ending == Ending::Stopped) {
    return ShapeRead::Halted(ShapeRead::Halt::Stopped);
  }
  if (read.ending == Ending::SinkFailed) {
    return ShapeRead::Halted(ShapeRead::Halt::Unwritten);
  }
  return std::nullopt;
}

ShapeRead EntrySalvager::Judged(ReadEnd end, Shown shown, std::optional<Conflict> conflict,
                                std::optional<RepairAsk> repair) {
  return {ShapeRead::Halt::None, Found(end, shown, std::move(conflict)), std::move(repair)};
}

RepairAsk EntrySalvager::SetBitsRight(uint64_t length, const ExpectedData& expected,
                                      const DataRead& read) const {
  return {RepairAsk::Kind::SetBitsRight, length, expected, read};
}

}  // namespace zizo
