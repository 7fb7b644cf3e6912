// Deep salvage of one entry.
#include "salvage/entry_salvage.h"

#include <algorithm>

#include "deflate/deflate_resync.h"
#include "salvage/repairs/bit_repair.h"
#include "salvage/repairs/lost_cr_search.h"
#include "salvage/repairs/repair_plan.h"
#include "salvage/verdict.h"
#include "xml/xml_document.h"
#include "xml/xml_recovery.h"
#include "zip/entry_data.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// No part of a presentation comes near this; it only bounds what a streamed entry may inflate to.
constexpr uint64_t kLargestPart = 1ull << 40;
// An XML part larger than this is not held in memory to be judged or made whole: recovery takes
// about twice a part's size.
constexpr size_t kLargestHeldXml = kLargestRecoveredXml;

using Ending = DataRead::Ending;

// Where a stored entry's data may end when its size fields fit nothing.
constexpr unsigned kRecordsAfterData = ScanSource::kLocalHeaders | ScanSource::kDataDescriptors |
                                       ScanSource::kCentralHeaders | ScanSource::kEndRecords;

DataSink SinkOf(PartSink& sink) {
  return [&sink](const unsigned char* data, size_t size) { return sink.Write(data, size); };
}

// Why a read that did not come out whole stopped, as damage, and where it shows.
struct Shown {
  Damage damage;
  uint64_t at;
};

class EntrySalvager {
 public:
  EntrySalvager(SalvageContext& context, const LocalHeader& header)
      : context_(context),
        source_(context.source),
        header_(header),
        name_(context.spelling.Canonical(EntryNameFrom(header.name_bytes))),
        data_(header.DataOffset()),
        sizes_(SizesWithZip64(context.source, header)),
        kind_(KindOfPart(name_)),
        is_xml_(kind_.xml),
        copy_(!context.only_whole && context.kept.count(name_) != 0),
        output_(Open()),
        crc_witness_(context.header_witness) {
    // With bit 3 set and no CRC-32 in the header, the header's CRC-32 says nothing.
    crc_known_ = (header.flags & zip::kFlagDataDescriptor) == 0 || header.crc32 != 0;
    crc_ = header.crc32;
    row_.entryName = name_;
    row_.dataOffset = data_;
    row_.compressedSize = sizes_.compressed;
    row_.uncompressedSize = sizes_.uncompressed;
    row_.method = header.method;
    finding_.name = name_;
    finding_.header = header.offset;
  }

  EntryOutcome Run() {
    outcome_.next = data_;
    if (sizes_.compressed == 0 && sizes_.uncompressed == 0) {
      Streamed();
    } else if (header_.method == zip::kMethodDeflated) {
      Deflated();
    } else {
      Stored();
    }
    return Finish();
  }

 private:
  // A copy of a part already kept is read only to learn where it ends.
  std::unique_ptr<PartSink> Open() {
    DiscardingPartStore nothing;
    return copy_ ? nothing.Open(name_) : context_.store.Open(name_);
  }

  EntryOutcome Finish() {
    row_.crc32 = crc_;
    row_.crcKnown = crc_known_;
    row_.check = copy_ ? EntryCheck::Lost : finding_.check;
    // The last use of this reading: what it found moves into the outcome.
    if (described_) {
      outcome_.row = std::move(row_);
      outcome_.finding = std::move(finding_);
    }
    outcome_.copy = copy_ && described_;
    for (int error : output_->Errors()) {
      outcome_.errors.push_back(error);
    }
    return std::move(outcome_);
  }

  // --- Entries with zero sizes in the header, measured from their own data ------------------

  void Streamed() {
    if (header_.method == zip::kMethodDeflated) {
      StreamedDeflated();
    } else if ((header_.flags & zip::kFlagDataDescriptor) != 0) {
      StreamedStored();
    }
    // A stored entry with zero sizes and no descriptor is an empty part or a folder: nothing.
  }

  void StreamedDeflated() {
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

  void StreamedStored() {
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

  // --- Entries with sizes in the header -----------------------------------------------------

  // The stream must end where the header says, or give the bytes its CRC-32 was taken of. When
  // neither holds, the header is not trusted and the scan goes on right after it rather than
  // skipping what it declares.
  void Deflated() {
    const bool honest_extent = InFile(sizes_.compressed) && IsEntryEnd(data_ + sizes_.compressed);
    if (honest_extent) {
      deflated_extent_ = sizes_.compressed;
    }
    if (!honest_extent && !context_.budget.Allows()) {
      return Decide(Found(ReadEnd::Unusable, {Damage::BudgetSpent, data_}));
    }
    // The declared size may lie: the stream may go on past it, within what this file may spend
    // on checks, and its CRC-32 decides.
    const uint64_t limit = std::min(
        kLargestPart, sizes_.uncompressed + std::min(kLargestPart, context_.budget.Left()));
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
        sizes = Conflict{Field::UncompressedSize, context_.header_witness, sizes_.uncompressed,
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
                          Conflict{Field::UncompressedSize, context_.header_witness,
                                   sizes_.uncompressed, Witness::Data, read.produced}));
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
                          Conflict{Field::CompressedSize, context_.header_witness,
                                   sizes_.compressed, Witness::Data, read.consumed}));
    }
    if (read.ending == Ending::Overrun) {
      return Decide(
          Found(ReadEnd::BrokenOff, {Damage::TooLong, data_ + read.consumed},
                Conflict{Field::UncompressedSize, context_.header_witness, sizes_.uncompressed,
                         Witness::Data, read.produced + (read.produced < limit ? 0 : 1)}));
    }
    Decide(Found(ReadEnd::BrokenOff, ShownBy(read), std::nullopt));
  }

  // A stored entry's data is as long as its size fields say; one that lies (a flipped bit) is
  // passed over for the other when that one fits. It fits where a ZIP record or the end of
  // the file follows its data, or where its bytes give the CRC-32 of the header. A package
  // stored as an entry is bounded by its own end record when neither fits (damage changed its
  // length).
  void Stored() {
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
      size_conflict_ = Conflict{Field::CompressedSize, context_.header_witness, sizes_.compressed,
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

  bool StartsWithLocalHeader() {
    unsigned char bytes[4];
    return source_.ReadAt(data_, bytes, sizeof bytes) == 4 &&
           zip::ReadLe32(bytes) == zip::kLocalHeaderSignature;
  }

  void CopyStored(uint64_t size, uint64_t next) {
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

  // --- Evidence -----------------------------------------------------------------------------

  // An entry with bit 3 may carry its CRC-32 only in the descriptor after its data.
  void LearnCrcFromDescriptor(uint64_t end, uint64_t compressed, uint64_t uncompressed) {
    if (crc_known_) {
      return;
    }
    if (auto descriptor = DescriptorAt(source_, end, compressed, uncompressed)) {
      crc_known_ = true;
      crc_ = descriptor->crc32;
      crc_witness_ = Witness::Descriptor;
    }
  }

  void TakeCrcFrom(const StatedDescriptor& descriptor) {
    crc_ = descriptor.crc32;
    crc_known_ = true;
    crc_witness_ = Witness::Descriptor;
  }

  std::optional<StatedDescriptor> FindDescriptorAhead(bool stored) {
    if (!context_.budget.Allows()) {
      return std::nullopt;
    }
    uint64_t searched = 0;
    auto found = DescriptorBeforeNextRecord(source_, data_, stored, context_.run_flag, searched);
    context_.budget.Spend(searched);
    return found;
  }

  // Whether a local header lies after this entry's header and before `end`.
  bool HeaderWithin(uint64_t end) {
    auto hit = source_.FindRecord(data_, ScanSource::kLocalHeaders, context_.run_flag);
    return hit && hit->offset < end;
  }

  // Whether `size` bytes from the data's start lie within the file: the sum of a size a damaged
  // header gives and the data's offset may pass the file's end, or even wrap around.
  bool InFile(uint64_t size) const {
    return data_ <= source_.Length() && size <= source_.Length() - data_;
  }

  bool IsEntryEnd(uint64_t offset) {
    return IsRecordBoundary(source_, offset) ||
           DescriptorAt(source_, offset, sizes_.compressed, sizes_.uncompressed).has_value();
  }

  Conflict CrcConflict(const DataRead& read) const {
    return {Field::Crc32, crc_witness_, crc_, Witness::Data, read.crc32};
  }

  Shown ShownBy(const DataRead& read) const {
    if (read.ending == Ending::OutOfInput) {
      return {Damage::CutShort, source_.Length()};
    }
    return {Damage::StreamBroken, data_ + read.consumed};
  }

  void Measured(const DataRead& read) {
    row_.compressedSize = read.consumed;
    row_.uncompressedSize = read.produced;
  }

  // The run flag or a failed write ended the reading: nothing more is tried.
  bool Interrupted(const DataRead& read) {
    if (read.ending == Ending::Stopped) {
      output_->Discard();
      outcome_.stopped = true;
      return true;
    }
    if (read.ending == Ending::SinkFailed) {
      LoseUnwritten();
      return true;
    }
    return false;
  }

  // --- Repairs ------------------------------------------------------------------------------

  // Deflated data of `length` bytes that does not give `expected` may have lost a bit or two:
  // found, they are set right and the part is kept whole.
  bool TryCorrect(uint64_t length, const ExpectedData& expected, const DataRead& read) {
    if (copy_ || !crc_known_ || length == 0 || length > kLargestRepairable ||
        !context_.repair_budget.Allows()) {
      return false;
    }
    const std::optional<std::string> data = DataBytes(length);
    if (!data || (is_xml_ && BlankRun(*data))) {
      return false;  // a span of blank bytes is more damage than a bit or two
    }
    const bool broken = read.ending == Ending::Broken && read.consumed < length;
    RepairInput input{*data, expected,
                      broken ? DamageKind::StreamBroken : DamageKind::WholeButOtherCrc, is_xml_};
    input.breaks_at = read.consumed;
    const std::optional<Mended> mended =
        TryPlan(PlanFor(input.kind, is_xml_), input, context_.repair_budget, context_.run_flag);
    if (!mended || !KeepSetRight(*mended->compressed, expected)) {
      return false;
    }
    finding_.at = data_ + mended->at;
    finding_.correctedBits = mended->corrected_bits;
    return true;
  }

  // A text-mode transfer that made CR LF into LF shortened the data by a byte for each: where
  // the data ends a byte or two before its header says, the CR bytes are put back where the
  // CRC-32 says.
  bool TryPutBackCrs() {
    if (copy_ || !crc_known_ || sizes_.compressed > kLargestRepairable ||
        !context_.repair_budget.Allows()) {
      return false;
    }
    for (int lost = 1; lost <= kMostLostCrs; ++lost) {
      const uint64_t length = sizes_.compressed - static_cast<uint64_t>(lost);
      if (sizes_.compressed <= static_cast<uint64_t>(lost) || !InFile(length) ||
          !IsRecordBoundary(source_, data_ + length)) {
        continue;
      }
      const std::optional<std::string> data = DataBytes(length);
      if (!data) {
        return false;
      }
      const ExpectedData expected{sizes_.uncompressed, crc_};
      RepairInput input{*data, expected, DamageKind::ShortByFewBytes, is_xml_};
      input.lost = lost;
      const std::optional<Mended> mended =
          TryPlan(PlanFor(input.kind, is_xml_), input, context_.repair_budget, context_.run_flag);
      if (!mended || !KeepSetRight(*mended->compressed, expected)) {
        return false;
      }
      outcome_.next = data_ + length;
      finding_.at = data_ + mended->at;
      finding_.restoredCrs = mended->restored_crs;
      return true;
    }
    return false;
  }

  // The first `length` bytes of the entry's data, as the file holds them; nothing when the file
  // cannot give them all.
  std::optional<std::string> DataBytes(uint64_t length) const {
    std::string data(static_cast<size_t>(length), '\0');
    if (source_.ReadAt(data_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
      return std::nullopt;
    }
    return data;
  }

  // Keeps the part that `data`, set right, inflates to, when it gives `expected`.
  bool KeepSetRight(const std::string& data, const ExpectedData& expected) {
    std::unique_ptr<PartSink> corrected = context_.store.Open(name_);
    const DataRead whole = InflateBytes(data, expected.uncompressed, SinkOf(*corrected));
    if (whole.ending != Ending::StreamEnd || whole.crc32 != expected.crc32 ||
        whole.produced != expected.uncompressed) {
      for (int error : corrected->Errors()) {
        outcome_.errors.push_back(error);
      }
      return false;
    }
    output_->Discard();
    output_ = std::move(corrected);
    Measured(whole);
    Decide(Found(ReadEnd::Corrected, {Damage::None, 0}));
    return true;
  }

  // --- What is kept -------------------------------------------------------------------------

  std::optional<std::string> XmlBytes() const {
    return is_xml_ ? output_->Bytes(kLargestHeldXml) : std::nullopt;
  }

  // What the reading found, as the judge weighs it.
  EntryReading Found(ReadEnd end, Shown shown, std::optional<Conflict> conflict = std::nullopt) {
    return {end, shown.damage, shown.at, std::move(conflict), row_.uncompressedSize};
  }

  // Judges the part by what its reading found, makes its text whole when the verdict asks for
  // it, and keeps or loses it as the verdict says.
  void Decide(const EntryReading& reading) {
    TextState text;
    if (is_xml_ && WeighsItsText(reading.end)) {
      text.parses = ParsesWhole();
    }
    // A copy is left out whatever it holds: its text is never made whole.
    text.too_large = !copy_ && row_.uncompressedSize > kLargestHeldXml;
    Verdict verdict = Judge(reading, kind_, text);
    std::optional<std::string> recovered;
    if (verdict.action == Action::RecoverText) {
      if (!copy_) {
        recovered = RecoverText();
      }
      text.recovered = copy_ || recovered.has_value();
      verdict = Judge(reading, kind_, text);
    }
    if (verdict.action == Action::Lose) {
      return Lose({verdict.damage, verdict.at}, verdict.conflict);
    }
    Describe({verdict.damage, verdict.at}, verdict.conflict);
    Keep(verdict.check, verdict.check == EntryCheck::Partial ? recovered : std::nullopt);
  }

  // What came before the damage, made whole, with what can be read past it put back.
  std::optional<std::string> RecoverText() {
    std::optional<std::string> recovered;
    if (std::optional<std::string> bytes = XmlBytes(); bytes && !bytes->empty()) {
      recovered = RecoverXml(*bytes);
    }
    if (recovered) {
      ReadPastDamage(*recovered);
    }
    return recovered;
  }

  // Shapes and text that follow the damage in a deflated slide, read again past it and put
  // back into what was recovered before it. Only a stream whose extent its entry's end proves
  // is read, within what the file may still spend on reading past damage.
  void ReadPastDamage(std::string& recovered) {
    if (!deflated_extent_ || *deflated_extent_ > kLargestReadPast ||
        !context_.read_past_budget.Allows()) {
      return;
    }
    const std::optional<std::string> data = DataBytes(*deflated_extent_);
    if (!data) {
      return;
    }
    RepairInput input{*data, {sizes_.uncompressed, crc_}, DamageKind::XmlCut, is_xml_};
    input.recovered = &recovered;
    input.largest_text = kLargestHeldXml;
    std::optional<Mended> mended =
        TryPlan(PlanFor(input.kind, is_xml_), input, context_.read_past_budget, context_.run_flag);
    if (!mended) {
      return;
    }
    recovered = std::move(*mended->text);
    finding_.shapesReadPast = mended->shapes;
    finding_.runsReadPast = mended->runs;
    finding_.cutRunsReadPast = mended->cut_runs;
    finding_.readPastAt = data_ + mended->at;
  }

  bool ParsesWhole() const {
    std::optional<std::string> bytes = XmlBytes();
    return bytes && IsWellFormedXml(*bytes);
  }

  void Describe(Shown shown, std::optional<Conflict> conflict) {
    finding_.damage = shown.damage;
    finding_.at = shown.at;
    finding_.conflict = conflict;
  }

  // Writes the part under its name, unless it is a copy of one already kept.
  void Keep(EntryCheck check, const std::optional<std::string>& replacement = std::nullopt) {
    described_ = true;
    const bool whole = check == EntryCheck::Good || check == EntryCheck::Corrected;
    if (copy_ || (context_.only_whole && !whole)) {
      output_->Discard();
      finding_.check = check;
      return;
    }
    if (!output_->Commit(replacement)) {
      return LoseUnwritten();
    }
    finding_.check = check;
    context_.kept[name_] = check;
    if (check == EntryCheck::Good && !replacement) {
      // The bytes read from the data's start are the part's, as its CRC-32 proved.
      finding_.stream =
          SourceStream{data_, row_.compressedSize, header_.method, crc_, row_.uncompressedSize};
    }
  }

  void Lose(Shown shown, std::optional<Conflict> conflict = std::nullopt) {
    output_->Discard();
    described_ = true;
    Describe(shown, conflict);
    finding_.check = EntryCheck::Lost;
  }

  void LoseUnwritten() {
    const std::vector<int>& errors = output_->Errors();
    Lose({Damage::NotWritten, data_});
    finding_.error = errors.empty() ? 0 : errors.front();
  }

  SalvageContext& context_;
  ScanSource& source_;
  const LocalHeader& header_;
  const std::string name_;
  const uint64_t data_;
  const EntrySizes sizes_;
  const PartKind kind_;
  const bool is_xml_;
  const bool copy_;
  std::unique_ptr<PartSink> output_;
  // A stored entry measured to the next record: its header's size and the measured one.
  std::optional<Conflict> size_conflict_;
  bool crc_known_ = false;
  uint32_t crc_ = 0;
  Witness crc_witness_;
  bool described_ = false;  // the entry held a part, whatever became of it
  // The length of a deflated stream whose end its entry's end proves.
  std::optional<uint64_t> deflated_extent_;
  SalvagedEntry row_;
  PartFinding finding_;
  EntryOutcome outcome_;
};

}  // namespace

bool IsPlausibleButForItsName(const LocalHeader& header) {
  return (header.method == zip::kMethodStored || header.method == zip::kMethodDeflated) &&
         !header.name_bytes.empty() && header.name_bytes.size() >= header.name_length;
}

bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool IsPlausibleHeader(const LocalHeader& header) {
  return IsPlausibleButForItsName(header) &&
         std::none_of(header.name_bytes.begin(), header.name_bytes.end(), IsControlByte);
}

EntryOutcome SalvageEntry(SalvageContext& context, const LocalHeader& header) {
  return EntrySalvager(context, header).Run();
}

}  // namespace zizo
