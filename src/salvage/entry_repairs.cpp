// Deep salvage of one entry: the repairs tried where its data is damaged, and a mend kept once
// its data gives what was expected.
#include <algorithm>

#include "deflate/deflate_resync.h"
#include "salvage/entry_salvager.h"
#include "salvage/repairs/inserted_run.h"
#include "salvage/repairs/lost_cr_search.h"
#include "salvage/repairs/repair_plan.h"
#include "xml/xml_recovery.h"
#include "zip/crc32.h"
#include "zip/record_boundary.h"
#include "zip/zip_format.h"

namespace zizo {

// TryRepair picks the repair the reading asked for. PutBackCrs first tries restoring lost CR bytes
// and falls back to taking out an inserted run only when that gives nothing. SetBitsRight leaves
// the switch and reaches TryCorrect below.
std::optional<Mended> EntrySalvager::TryRepair(const RepairAsk& ask) {
  switch (ask.kind) {
    case RepairAsk::Kind::PutBackCrs:
      // Data whose size ends at no record is shorter than its size says (a transfer took CR
      // bytes), or longer (another file's bytes came into it).
      if (std::optional<Mended> mended = TryPutBackCrs()) {
        return mended;
      }
      return TryTakeOutRun(ask);
    case RepairAsk::Kind::TakeOutRun:
      return TryTakeOutRun(ask);
    case RepairAsk::Kind::SetBitsRight:
      break;
  }
  return TryCorrect(ask.length, ask.expected, ask.read);
}

std::optional<Mended> EntrySalvager::TryCorrect(uint64_t length, const ExpectedData& expected,
                                                const DataRead& read) {
  // Copies, entries whose CRC-32 is unknown, empty or oversized data, and a spent repair budget
  // all get no attempt.
  if (copy_ || !claims_.CrcKnown() || length == 0 || length > kLargestRepairable ||
      !context_.repair_budget.Allows()) {
    return std::nullopt;
  }
  const std::optional<std::string> data = DataBytes(length);
  if (!data || (is_xml_ && BlankRun(*data))) {
    return std::nullopt;  // a span of blank bytes is more damage than a bit or two
  }
  // Damage counts as a broken stream only when it broke before the declared length. With length
  // 1000, a Broken ending at 400 consumed gives StreamBroken with breaks_at 400. A Broken ending
  // at 1000 consumed is treated as whole data with another CRC.
  const bool broken = read.ending == Ending::Broken && read.consumed < length;
  RepairInput input{*data, expected,
                    broken ? DamageKind::StreamBroken : DamageKind::WholeButOtherCrc, is_xml_};
  input.breaks_at = read.consumed;
  std::optional<Mended> mended =
      TryPlan(PlanFor(input.kind, is_xml_), input, context_.repair_budget, context_.run_flag);
  // A plan's result counts only if SetRight inflates its compressed bytes to the expected size and
  // CRC-32. SetRight also swaps in the corrected output.
  if (!mended || !SetRight(*mended->compressed, expected)) {
    return std::nullopt;
  }
  return mended;
}

// TryPutBackCrs tries 1 to kMostLostCrs lost bytes. The data is then that much shorter than its
// size, and a length is weighed only where a record begins. With size 500 and lost 2, length 498
// is tried only if a record starts at data_ + 498. The first such boundary decides: if its plan
// fails, larger losses are not tried.
std::optional<Mended> EntrySalvager::TryPutBackCrs() {
  if (copy_ || !claims_.CrcKnown() || sizes_.compressed > kLargestRepairable ||
      !context_.repair_budget.Allows()) {
    return std::nullopt;
  }
  for (int lost = 1; lost <= kMostLostCrs; ++lost) {
    const uint64_t length = sizes_.compressed - static_cast<uint64_t>(lost);
    // This check skips a lost count that would leave no data or make the unsigned subtraction
    // above wrap.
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

std::optional<Mended> EntrySalvager::TryTakeOutRun(const RepairAsk& ask) {
  const DataRead& read = ask.read;
  // A run whose length the reading already found is taken out of deflated data directly. Its
  // starts are bounded by where the read stopped, and next comes from the ask only on success.
  if (ask.run != 0) {
    std::optional<Mended> mended = copy_ ? std::nullopt
                                         : TakeRunOutOfDeflated(ask.length, ask.expected, ask.run,
                                                                ask.end, data_ + read.consumed);
    if (mended) {
      outcome_.next = ask.next;
    }
    return mended;
  }
  const uint64_t size = sizes_.compressed;
  if (copy_ || !claims_.CrcKnown() || !InFile(size)) {
    return std::nullopt;
  }
  // The run ends where a record begins, whole sectors after the data's size ends; the run's
  // own bytes may hold records too (another package's directory), so a few such ends are tried.
  const uint64_t declared_end = data_ + size;
  int tried = 0;
  // Candidate runs are whole sectors long (1, 2, 3 sectors and so on) up to kLongestInsertedRun.
  // Only ends that land on an entry end or the file's end count toward kRunEndsTried.
  for (uint64_t run = kSector; run <= kLongestInsertedRun && tried < kRunEndsTried;
       run += kSector) {
    // Each later run is longer still, so once the span leaves the file or the budget is spent, no
    // later candidate can be read.
    if (!InFile(size + run) || !context_.repair_budget.Allows()) {
      return std::nullopt;
    }
    const uint64_t end = declared_end + run;
    if (end != source_.Length() && !IsEntryEnd(end)) {
      continue;
    }
    ++tried;
    std::optional<Mended> mended =
        header_.method == zip::kMethodDeflated
            ? TakeRunOutOfDeflated(size, {sizes_.uncompressed, claims_.Crc()}, run, end,
                                   data_ + read.consumed)
            : TakeRunOutOfStored(run, end);
    if (mended) {
      return mended;
    }
  }
  return std::nullopt;
}

// Stored data is the part itself, so removing the run must leave bytes whose CRC-32 is the claimed
// one. The budget is charged before the search, whether or not a run is found.
std::optional<Mended> EntrySalvager::TakeRunOutOfStored(uint64_t run, uint64_t end) {
  const uint64_t size = sizes_.compressed;
  context_.repair_budget.Spend(2 * (size + run));
  const std::optional<uint64_t> at =
      FindInsertedRun(source_, data_, size, run, claims_.Crc(), context_.run_flag);
  if (!at) {
    return std::nullopt;
  }
  std::unique_ptr<PartSink> mended = context_.store.Open(name_);
  const DataRead before = CopyData(source_, data_, *at - data_, SinkOf(*mended), context_.run_flag);
  // If the part before the run failed to copy, its result stands in for the part after, so the
  // check below fails.
  const DataRead after =
      before.ending == Ending::Complete
          ? CopyData(source_, *at + run, end - *at - run, SinkOf(*mended), context_.run_flag)
          : before;
  // The two CRC-32s are joined using the length after the run. A failure keeps the sink's errors
  // and discards the sink, leaving the current output in place.
  if (after.ending != Ending::Complete ||
      Crc32Combine(before.crc32, after.crc32, after.consumed) != claims_.Crc()) {
    for (int error : mended->Errors()) {
      outcome_.errors.push_back(error);
    }
    mended->Discard();
    return std::nullopt;
  }
  output_->Discard();
  output_ = std::move(mended);
  // After the run is removed, stored data is its own content, so both sizes are the declared size.
  row_.compressedSize = size;
  row_.uncompressedSize = size;
  outcome_.next = end;
  Mended taken;
  taken.at = *at - data_;
  taken.taken_out = run;
  return taken;
}

std::optional<Mended> EntrySalvager::TakeRunOutOfDeflated(uint64_t size,
                                                          const ExpectedData& expected,
                                                          uint64_t run, uint64_t end,
                                                          uint64_t broke_at) {
  if (size > kLargestRepairable || broke_at < data_) {
    return std::nullopt;
  }
  const std::optional<std::string> data = DataBytes(size + run);
  if (!data) {
    return std::nullopt;
  }
  // The run begins on a sector before where the stream broke (or ended, reading the run).
  std::vector<uint64_t> starts;
  const uint64_t last = std::min(broke_at, data_ + size);
  // Starts are sector boundaries strictly after data_, up to the stream's break or the data's end,
  // stored relative to data_. If data_ is sector-aligned, the first start is one sector in, so a
  // run at offset 0 is never tried.
  for (uint64_t at = (data_ / kSector + 1) * kSector; at <= last; at += kSector) {
    starts.push_back(at - data_);
  }
  const std::optional<uint64_t> before =
      FindRunInDeflated(*data, run, starts, expected, context_.repair_budget, context_.run_flag);
  if (!before) {
    return std::nullopt;
  }
  // The stream is rebuilt without the run's bytes and must then inflate to the expected size and
  // CRC-32.
  const std::string without = data->substr(0, static_cast<size_t>(*before)) +
                              data->substr(static_cast<size_t>(*before + run));
  if (!SetRight(without, expected)) {
    return std::nullopt;
  }
  outcome_.next = end;
  Mended taken;
  taken.at = *before;
  taken.taken_out = run;
  return taken;
}

bool EntrySalvager::SetRight(const std::string& data, const ExpectedData& expected) {
  std::unique_ptr<PartSink> corrected = context_.store.Open(name_);
  // The expected size bounds inflation. Success needs a true stream end plus matching CRC-32 and
  // size. Only then is the old output discarded and the corrected sink kept.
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

// Every repair reads from the data's start. A short read gives nullopt rather than partial bytes.
std::optional<std::string> EntrySalvager::DataBytes(uint64_t length) const {
  std::string data(static_cast<size_t>(length), '\0');
  if (source_.ReadAt(data_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    return std::nullopt;
  }
  return data;
}

std::optional<std::string> EntrySalvager::RecoverText() {
  std::optional<std::string> recovered;
  // Empty held XML, or XML beyond kLargestHeldXml, gives nothing to recover from.
  if (std::optional<std::string> bytes = XmlBytes(); bytes && !bytes->empty()) {
    recovered = RecoverXml(*bytes);
  }
  if (recovered) {
    ReadPastDamage(*recovered);
  }
  return recovered;
}

void EntrySalvager::ReadPastDamage(std::string& recovered) {
  // Reading past damage spends its own budget, separate from the repair budget. It needs a claimed
  // extent no larger than kLargestReadPast.
  if (!claims_.extent || *claims_.extent > kLargestReadPast ||
      !context_.read_past_budget.Allows()) {
    return;
  }
  const std::optional<std::string> data = DataBytes(*claims_.extent);
  if (!data) {
    return;
  }
  RepairInput input{*data, {sizes_.uncompressed, claims_.Crc()}, DamageKind::XmlCut, is_xml_};
  // The plan sees the text already recovered, and on success its text replaces it.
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
  // The plan's position is relative to the data, so it is turned into a file offset.
  finding_.readPastAt = data_ + mended->at;
}

}  // namespace zizo
