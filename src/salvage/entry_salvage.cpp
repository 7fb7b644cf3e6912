// Deep salvage of one entry: the verdict on its part, and what is kept or lost.
#include "salvage/entry_salvage.h"

#include <algorithm>

#include "salvage/entry_salvager.h"
#include "xml/xml_document.h"
#include "xml/xml_recovery.h"
#include "zip/zip_format.h"

namespace zizo {

// Read, then the repair the damage asks for; the judge weighs the mend, or else the reading.
EntryOutcome EntrySalvager::Run() {
  // next starts at the data's start. A successful repair moves it to where the data really ends.
  outcome_.next = data_;
  const ShapeRead read = ReadByShape();
  if (read.halt == ShapeRead::Halt::Stopped) {
    Abandon();
  } else if (read.halt == ShapeRead::Halt::Unwritten) {
    LoseUnwritten();
  } else if (std::optional<Mended> mended = read.repair ? TryRepair(*read.repair) : std::nullopt) {
    KeepMended(*mended);
  } else if (read.reading) {
    Decide(*read.reading);
  }
  return Finish();
}

std::unique_ptr<PartSink> EntrySalvager::Open() {
  DiscardingPartStore nothing;
  // A copy writes into a discarding store, so nothing of it is stored.
  return copy_ ? nothing.Open(name_) : context_.store.Open(name_);
}

EntryOutcome EntrySalvager::Finish() {
  row_.crc32 = claims_.Crc();
  row_.crcKnown = claims_.CrcKnown();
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

std::optional<std::string> EntrySalvager::XmlBytes() const {
  return is_xml_ ? output_->Bytes(kLargestHeldXml) : std::nullopt;
}

EntryReading EntrySalvager::Found(ReadEnd end, Shown shown, std::optional<Conflict> conflict) {
  return {end, shown.damage, shown.at, std::move(conflict), row_.uncompressedSize};
}

// Decide judges twice when asked for text recovery. The first verdict has no recovery, then the
// verdict is weighed again with the result. A copy counts as recovered without trying. Recovered
// text replaces the output only for a Partial check.
void EntrySalvager::Decide(const EntryReading& reading) {
  if (options_.hold_relationships && IsRelationshipsPartName(name_)) {
    outcome_.relationships = XmlBytes();
  }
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

bool EntrySalvager::ParsesWhole() const {
  std::optional<std::string> bytes = XmlBytes();
  return bytes && IsWellFormedXml(*bytes);
}

void EntrySalvager::Describe(Shown shown, std::optional<Conflict> conflict) {
  finding_.damage = shown.damage;
  finding_.at = shown.at;
  finding_.conflict = conflict;
}

void EntrySalvager::Keep(EntryCheck check, const std::optional<std::string>& replacement) {
  described_ = true;
  // A copy, or a non-whole check under only_whole, is discarded, but its check is still recorded.
  if (copy_ || (options_.only_whole && !IsWhole(check))) {
    output_->Discard();
    finding_.check = check;
    return;
  }
  // If the output cannot be committed, the entry is lost as unwritten rather than kept.
  if (!output_->Commit(replacement)) {
    return LoseUnwritten();
  }
  finding_.check = check;
  context_.kept[name_] = check;
  if (check == EntryCheck::Good && !replacement) {
    // The bytes read from the data's start are the part's, as its CRC-32 proved.
    finding_.stream = SourceStream{data_, row_.compressedSize, header_.method, claims_.Crc(),
                                   row_.uncompressedSize};
  }
}

void EntrySalvager::Lose(Shown shown, std::optional<Conflict> conflict) {
  output_->Discard();
  described_ = true;
  Describe(shown, conflict);
  finding_.check = EntryCheck::Lost;
}

void EntrySalvager::LoseUnwritten() {
  const std::vector<int>& errors = output_->Errors();
  // The first error of the output is recorded, or 0 if there is none.
  Lose({Damage::NotWritten, data_});
  finding_.error = errors.empty() ? 0 : errors.front();
}

void EntrySalvager::KeepMended(const Mended& mended) {
  // A mend is judged as a corrected reading with no damage, placed at the file offset of the mend.
  Decide(Found(ReadEnd::Corrected, {Damage::None, data_ + mended.at}));
  finding_.correctedBits = mended.corrected_bits;
  finding_.restoredCrs = mended.restored_crs;
  finding_.takenOut = mended.taken_out;
}

void EntrySalvager::Abandon() {
  output_->Discard();
  outcome_.stopped = true;
}

bool SalvageContext::InsideOverrun(uint64_t offset) const {
  return std::any_of(overrun.begin(), overrun.end(), [offset](const RecordSpan& span) {
    // Spans are half-open: start is inside, end is not.
    return span.start <= offset && offset < span.end;
  });
}

bool IsPlausibleButForItsName(const LocalHeader& header) {
  return (header.method == zip::kMethodStored || header.method == zip::kMethodDeflated) &&
         !header.name_bytes.empty() && header.name_bytes.size() >= header.name_length;
}

bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Bytes below 0x20 and DEL (0x7F) count as control bytes.
  return byte < 0x20 || byte == 0x7F;
}

bool IsPlausibleHeader(const LocalHeader& header) {
  return IsPlausibleButForItsName(header) &&
         std::none_of(header.name_bytes.begin(), header.name_bytes.end(), IsControlByte);
}

EntryOutcome SalvageEntry(SalvageContext& context, const LocalHeader& header,
                          const ReadOptions& options) {
  // Each entry gets a fresh salvager, which runs once.
  return EntrySalvager(context, header, options).Run();
}

}  // namespace zizo
