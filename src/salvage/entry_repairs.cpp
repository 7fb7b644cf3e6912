// Deep salvage of one entry: the repairs tried where its data is damaged, and a mend kept once
// its data gives what was expected.
#include <algorithm>

#include "deflate/deflate_resync.h"
#include "salvage/entry_salvager.h"
#include "salvage/repairs/lost_cr_search.h"
#include "salvage/repairs/repair_plan.h"
#include "xml/xml_recovery.h"
#include "zip/record_boundary.h"

namespace zizo {

std::optional<Mended> EntrySalvager::TryRepair(const RepairAsk& ask) {
  return ask.kind == RepairAsk::Kind::PutBackCrs ? TryPutBackCrs()
                                                 : TryCorrect(ask.length, ask.expected, ask.read);
}

std::optional<Mended> EntrySalvager::TryCorrect(uint64_t length, const ExpectedData& expected,
                                                const DataRead& read) {
  if (copy_ || !claims_.CrcKnown() || length == 0 || length > kLargestRepairable ||
      !context_.repair_budget.Allows()) {
    return std::nullopt;
  }
  const std::optional<std::string> data = DataBytes(length);
  if (!data || (is_xml_ && BlankRun(*data))) {
    return std::nullopt;  // a span of blank bytes is more damage than a bit or two
  }
  const bool broken = read.ending == Ending::Broken && read.consumed < length;
  RepairInput input{*data, expected,
                    broken ? DamageKind::StreamBroken : DamageKind::WholeButOtherCrc, is_xml_};
  input.breaks_at = read.consumed;
  std::optional<Mended> mended =
      TryPlan(PlanFor(input.kind, is_xml_), input, context_.repair_budget, context_.run_flag);
  if (!mended || !SetRight(*mended->compressed, expected)) {
    return std::nullopt;
  }
  return mended;
}

std::optional<Mended> EntrySalvager::TryPutBackCrs() {
  if (copy_ || !claims_.CrcKnown() || sizes_.compressed > kLargestRepairable ||
      !context_.repair_budget.Allows()) {
    return std::nullopt;
  }
  for (int lost = 1; lost <= kMostLostCrs; ++lost) {
    const uint64_t length = sizes_.compressed - static_cast<uint64_t>(lost);
    if (sizes_.compressed <= static_cast<uint64_t>(lost) || !InFile(length) ||
        !IsRecordBoundary(source_, data_ + length)) {
      continue;
    }
    const std::optional<std::string> data = DataBytes(length);
    if (!data) {
      return std::nullopt;
    }
    const ExpectedData expected{sizes_.uncompressed, claims_.Crc()};
    RepairInput input{*data, expected, DamageKind::ShortByFewBytes, is_xml_};
    input.lost = lost;
    std::optional<Mended> mended =
        TryPlan(PlanFor(input.kind, is_xml_), input, context_.repair_budget, context_.run_flag);
    if (!mended || !SetRight(*mended->compressed, expected)) {
      return std::nullopt;
    }
    outcome_.next = data_ + length;  // the data ends where the next record begins
    return mended;
  }
  return std::nullopt;
}

bool EntrySalvager::SetRight(const std::string& data, const ExpectedData& expected) {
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
  return true;
}

std::optional<std::string> EntrySalvager::DataBytes(uint64_t length) const {
  std::string data(static_cast<size_t>(length), '\0');
  if (source_.ReadAt(data_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    return std::nullopt;
  }
  return data;
}

std::optional<std::string> EntrySalvager::RecoverText() {
  std::optional<std::string> recovered;
  if (std::optional<std::string> bytes = XmlBytes(); bytes && !bytes->empty()) {
    recovered = RecoverXml(*bytes);
  }
  if (recovered) {
    ReadPastDamage(*recovered);
  }
  return recovered;
}

void EntrySalvager::ReadPastDamage(std::string& recovered) {
  if (!claims_.extent || *claims_.extent > kLargestReadPast ||
      !context_.read_past_budget.Allows()) {
    return;
  }
  const std::optional<std::string> data = DataBytes(*claims_.extent);
  if (!data) {
    return;
  }
  RepairInput input{*data, {sizes_.uncompressed, claims_.Crc()}, DamageKind::XmlCut, is_xml_};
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

}  // namespace zizo
