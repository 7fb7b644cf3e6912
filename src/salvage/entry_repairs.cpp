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

bool EntrySalvager::TryCorrect(uint64_t length, const ExpectedData& expected,
                               const DataRead& read) {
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

bool EntrySalvager::TryPutBackCrs() {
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

}  // namespace zizo
