// Entries read again by their central directory records.
#include "salvage/directory_witness.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/os_error.h"
#include "zip/central_record.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// What a part's reading is worth: whole over kept damaged over lost.
int Worth(EntryCheck check) {
  if (IsWhole(check)) {
    return 2;
  }
  return IsKept(check) ? 1 : 0;
}

class DirectoryReading {
 public:
  // Records that follow each other without a gap: one directory, or what a cluster of another
  // file brought of one.
  struct RecordRun {
    size_t first = 0;
    size_t last = 0;  // one past
  };

  DirectoryReading(SalvageContext& context, SalvageFindings& findings)
      : context_(context), findings_(findings) {
    // Up to 65,535 records meet as many parts: each is looked up by name, never by a search.
    known_.reserve(findings_.parts.size());
    for (size_t i = 0; i < findings_.parts.size(); ++i) {
      known_.emplace(findings_.parts[i].name, i);
    }
  }

  void Run(const std::vector<uint64_t>& offsets) {
    std::vector<CentralRecord> records = ChainedRecords(offsets);
    // Each record's part name, spelled once: the shift and the reading both look it up.
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const CentralRecord& record : records) {
      names.push_back(context_.spelling.Canonical(EntryNameFrom(record.name_bytes)));
    }
    const int64_t shift = Shift(records, names);
    const std::vector<RecordRun> runs = RunsOf(records);
    std::vector<bool> placed(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
      placed[r] = PlacesAnEntry(records, names, runs[r], shift);
    }
    const bool any_placed = std::find(placed.begin(), placed.end(), true) != placed.end();
    for (size_t i = 0; i < findings_.parts.size(); ++i) {
      scanned_at_.emplace(findings_.parts[i].header, i);
    }
    findings_.parts.reserve(findings_.parts.size() + records.size());
    const std::set<uint64_t> other_ends = EndsPartsGaveWayBefore();
    for (size_t r = 0; r < runs.size(); ++r) {
      if (IsTheOtherPackages(records, runs[r], shift)) {
        continue;  // its parts are left out, as that package's
      }
      if (other_ends.count(records[runs[r].last - 1].end) != 0) {
        // The directory of an end record that parts before it were left out by, as another
        // package's: its records are that package's too.
        NotRead({records[runs[r].first].offset, records[runs[r].last - 1].end});
        continue;
      }
      if (!placed[r] && IsEndOfALargerFile(context_.source, records[runs[r].last - 1].end)) {
        // The end of another file, its last records with it: they place nothing here.
        NotRead({records[runs[r].first].offset, records[runs[r].last - 1].end});
        continue;
      }
      if (any_placed && !placed[r]) {
        NotRead({records[runs[r].first].offset, records[runs[r].last - 1].end});
        continue;
      }
      for (size_t i = runs[r].first; i < runs[r].last; ++i) {
        if (context_.run_flag.Stopped()) {
          findings_.cutShort = true;
          return;
        }
        Read(records[i], names[i], shift);
      }
    }
    ForgetSuperseded();
  }

  const std::set<uint64_t>& Placed() const { return placed_; }

 private:
  // Records of a directory: plausible, each followed by another record or the directory's end.
  std::vector<CentralRecord> ChainedRecords(const std::vector<uint64_t>& offsets) {
    std::vector<CentralRecord> records;
    for (uint64_t offset : offsets) {
      std::optional<CentralRecord> record = ReadCentralRecord(context_.source, offset);
      if (!record || !IsChained(context_.source, *record)) {
        continue;
      }
      LocalHeader fields;
      fields.method = record->method;
      fields.name_bytes = record->name_bytes;
      fields.name_length = static_cast<uint16_t>(record->name_bytes.size());
      if (IsPlausibleHeader(fields)) {
        records.push_back(std::move(*record));
      }
    }
    return records;
  }

  // How far this file's local headers lie from where the directory places them (bytes before
  // the package move them all): the shift most of the entries found by both witnesses agree on.
  int64_t Shift(const std::vector<CentralRecord>& records, const std::vector<std::string>& names) {
    std::map<int64_t, int> votes;
    for (size_t i = 0; i < records.size(); ++i) {
      if (const PartFinding* found = FindingOf(names[i])) {
        ++votes[static_cast<int64_t>(found->header) -
                static_cast<int64_t>(records[i].local_offset)];
      }
    }
    int64_t shift = 0;
    int most = 0;
    for (const auto& [candidate, count] : votes) {
      if (count > most) {
        shift = candidate;
        most = count;
      }
    }
    // Bytes put inside the package (a cluster of another file) move only the headers after
    // them: a shift that several entries agree on is where a header may be, too.
    // Tried most agreed first.
    std::vector<std::pair<int, int64_t>> others;
    for (const auto& [candidate, count] : votes) {
      if (candidate != shift && count >= 2) {
        others.emplace_back(count, candidate);
      }
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    for (const auto& [count, candidate] : others) {
      other_shifts_.push_back(candidate);
    }
    return shift;
  }

  // Where the record's local header is: by the shift of most entries, or by another that
  // several agree on, where a header of the record's name is there and not by the first.
  int64_t LocalOf(const CentralRecord& record, int64_t shift) {
    const int64_t local = static_cast<int64_t>(record.local_offset) + shift;
    if (NamesAt(record, local)) {
      return local;
    }
    for (int64_t other : other_shifts_) {
      const int64_t moved = static_cast<int64_t>(record.local_offset) + other;
      if (NamesAt(record, moved)) {
        return moved;
      }
    }
    return local;
  }

  bool NamesAt(const CentralRecord& record, int64_t local) {
    if (local < 0) {
      return false;
    }
    const std::optional<LocalHeader> there =
        ReadLocalHeader(context_.source, static_cast<uint64_t>(local));
    return there && there->name_bytes == record.name_bytes;
  }

  static std::vector<RecordRun> RunsOf(const std::vector<CentralRecord>& records) {
    std::vector<RecordRun> runs;
    for (size_t i = 0; i < records.size(); ++i) {
      if (runs.empty() || records[i - 1].end != records[i].offset) {
        runs.push_back({i, i});
      }
      runs.back().last = i + 1;
    }
    return runs;
  }

  // Whether two records of the run (or the one of a run of one) hold `holds`.
  template <typename Holds>
  static bool TwoOfTheRun(const RecordRun& run, Holds holds) {
    const size_t needed = std::min<size_t>(2, run.last - run.first);
    size_t count = 0;
    for (size_t i = run.first; i < run.last && count < needed; ++i) {
      count += holds(i) ? 1 : 0;
    }
    return count == needed;
  }

  // Whether the records of the run place their entries where this file holds them (where the
  // scan found the part, or where a local header of its name is). A run of the deck's
  // directory does; one brought in with a cluster of another file names parts (as every deck
  // does) at places that hold other things, but for its first part at the package's first
  // byte, where a deck that follows the cluster has its own: two records must.
  bool PlacesAnEntry(const std::vector<CentralRecord>& records,
                     const std::vector<std::string>& names, const RecordRun& run, int64_t shift) {
    return TwoOfTheRun(run, [&](size_t i) {
      const int64_t local = static_cast<int64_t>(records[i].local_offset) + shift;
      const PartFinding* found = FindingOf(names[i]);
      return (local >= 0 && found != nullptr && found->header == static_cast<uint64_t>(local)) ||
             NamesAt(records[i], local);
    });
  }

  // The end records of other packages that parts kept before them gave way to later copies by.
  std::set<uint64_t> EndsPartsGaveWayBefore() const {
    std::set<uint64_t> ends;
    for (const LeftOutCopy& copy : findings_.copies) {
      if (copy.gaveWay == GaveWay::BeforeOtherEnd) {
        ends.insert(copy.otherEnd);
      }
    }
    return ends;
  }

  // Whether the run is the directory of another package that began inside the file: the
  // package its end record bounds begins there, or it places its entries after that package's
  // start, where the deck's own directory places the deck's first parts before it (two of
  // them, as a package's content types stand at its first byte in both). A second package made
  // like the deck has parts of the same names and sizes, which the shift most entries agree on
  // may place at the deck's own headers.
  bool IsTheOtherPackages(const std::vector<CentralRecord>& records, const RecordRun& run,
                          int64_t shift) {
    if (!findings_.otherPackageAt) {
      return false;
    }
    if (context_.boundary.InsideAPackageFrom(*findings_.otherPackageAt,
                                             records[run.first].offset)) {
      return true;
    }
    return !TwoOfTheRun(run, [&](size_t i) {
      const int64_t local = LocalOf(records[i], shift);
      return local >= 0 && static_cast<uint64_t>(local) < *findings_.otherPackageAt;
    });
  }

  PartFinding* FindingOf(const std::string& name) {
    const auto found = known_.find(name);
    return found == known_.end() ? nullptr : &findings_.parts[found->second];
  }

  void Read(const CentralRecord& record, const std::string& name, int64_t shift) {
    PartFinding* found = FindingOf(name);
    const int64_t local = LocalOf(record, shift);
    if (local < 0 || static_cast<uint64_t>(local) >= context_.source.Length()) {
      return;
    }
    placed_.insert(static_cast<uint64_t>(local));
    const LocalHeader header = HeaderFromRecord(context_.source, record, local);
    std::optional<LocalHeader> there = ReadLocalHeader(context_.source, local);
    const bool names_it = there && there->name_bytes == record.name_bytes;
    // A whole part found under the name at another header than the directory places it (one of
    // another file's, which a cluster of it brought in before the deck's own) gives way to the
    // deck's own, where that is whole.
    const bool placed_elsewhere =
        found != nullptr && IsWhole(found->check) && names_it && found->header != header.offset;
    if (found != nullptr && !placed_elsewhere &&
        (IsWhole(found->check) || found->damage == Damage::NotWritten)) {
      return;  // whole already, or refused by the machine rather than damaged
    }
    if (found == nullptr && !names_it && HoldsAWholePart(header.offset)) {
      return;  // a part of another name stands there, whole: the record is not this file's
    }
    if (found != nullptr && found->header == header.offset && there && SameFields(*there, header)) {
      return;  // the local header said what the directory says: nothing new to read by
    }
    // Where the header there no longer holds the entry's name, or a damaged part is kept, only
    // what the CRC-32 proves whole is taken.
    const ReadOptions options{Witness::Directory,
                              !names_it || (found != nullptr && IsKept(found->check))};
    EntryOutcome outcome = SalvageEntry(context_, header, options);
    if (outcome.stopped) {
      findings_.cutShort = true;
      return;
    }
    if (!outcome.finding || !outcome.row || outcome.copy) {
      return;  // no part, or the bytes of one kept already: nothing to take
    }
    outcome.finding->byDirectory = true;
    if (found == nullptr && !IsWhole(outcome.finding->check) && options.only_whole) {
      // Only the directory knows the part, and what lies where it places it is not the part:
      // lost, and said.
      outcome.finding->check = EntryCheck::Lost;
      outcome.row->check = EntryCheck::Lost;
    } else if (placed_elsewhere && IsWhole(outcome.finding->check)) {
      LeaveOutAsCopy(*found);
    } else if (Worth(outcome.finding->check) <= (found != nullptr ? Worth(found->check) : -1)) {
      return;
    }
    for (int error : outcome.errors) {
      if (IsMachineFailure(error)) {
        findings_.failures.push_back({outcome.finding->name, error});
        break;
      }
    }
    const bool whole = IsWhole(outcome.finding->check);
    Take(name, found, std::move(*outcome.finding), std::move(*outcome.row));
    if (whole) {
      NoteSuperseded(record, name, shift);
    }
  }

  // Whether the scan found a part at the header at `offset` and kept it whole.
  bool HoldsAWholePart(uint64_t offset) const {
    const auto scanned = scanned_at_.find(offset);
    return scanned != scanned_at_.end() && IsWhole(findings_.parts[scanned->second].check);
  }

  // The header the record places, damaged in its name (a run of another file's bytes inside
  // it, say), was read by the scan as a part of another name, lost: the part the record read
  // whole is the one finding of that header.
  void NoteSuperseded(const CentralRecord& record, const std::string& name, int64_t shift) {
    std::vector<int64_t> shifts = {0, shift};
    shifts.insert(shifts.end(), other_shifts_.begin(), other_shifts_.end());
    for (int64_t moved : shifts) {
      const int64_t at = static_cast<int64_t>(record.local_offset) + moved;
      const auto scanned = at < 0 ? scanned_at_.end() : scanned_at_.find(static_cast<uint64_t>(at));
      if (scanned == scanned_at_.end()) {
        continue;
      }
      const PartFinding& part = findings_.parts[scanned->second];
      if (part.check == EntryCheck::Lost && part.name != name) {
        superseded_.insert(part.header);
      }
    }
  }

  void ForgetSuperseded() {
    if (superseded_.empty()) {
      return;
    }
    std::erase_if(findings_.parts, [&](const PartFinding& part) {
      return !part.byDirectory && part.check == EntryCheck::Lost &&
             superseded_.count(part.header) != 0;
    });
  }

  // Records of another package's directory, not read: said, but for those of a package inside
  // the deck that the scan passed over (an embedded workbook's), which is said already.
  void NotRead(const RecordSpan& span) {
    const bool inner = std::any_of(findings_.inner.begin(), findings_.inner.end(),
                                   [&](const InnerPackage& package) {
                                     return package.start <= span.start && span.end <= package.end;
                                   });
    // Those after another package began are as like as not its own directory.
    const bool after_other = findings_.otherPackageAt && *findings_.otherPackageAt <= span.start;
    if (!inner && !after_other) {
      findings_.otherDirectories.push_back(span);
    }
  }

  // The part found first under a name, which the directory's part replaces: a copy left out.
  void LeaveOutAsCopy(const PartFinding& found) {
    const auto before =
        std::count_if(findings_.parts.begin(), findings_.parts.end(),
                      [&](const PartFinding& part) { return part.header < found.header; });
    SalvagedEntry row = found.row;
    row.check = EntryCheck::Lost;
    findings_.copies.push_back(
        {found.name, found.header, std::move(row), found.listedName, static_cast<size_t>(before)});
  }

  static bool SameFields(const LocalHeader& a, const LocalHeader& b) {
    return a.method == b.method && a.crc32 == b.crc32 && a.compressed_size == b.compressed_size &&
           a.uncompressed_size == b.uncompressed_size && (a.flags & zip::kFlagDataDescriptor) == 0;
  }

  // The part as the directory's record read it: a part of its own, or in place of what the
  // local header read, listed where that was.
  void Take(const std::string& name, PartFinding* found, PartFinding&& finding,
            SalvagedEntry&& row) {
    finding.row = std::move(row);
    if (found == nullptr) {
      finding.listedName = name;
      known_.emplace(name, findings_.parts.size());
      findings_.parts.push_back(std::move(finding));
      return;
    }
    finding.listedName = std::move(found->listedName);
    *found = std::move(finding);
  }

  SalvageContext& context_;
  SalvageFindings& findings_;
  std::unordered_map<std::string, size_t> known_;  // index in findings_.parts of each name
  std::vector<int64_t> other_shifts_;
  std::set<uint64_t> placed_;  // where the records read place their local headers
  // The parts the scan found, by their headers, and the headers of lost ones the directory's
  // reading supersedes.
  std::unordered_map<uint64_t, size_t> scanned_at_;
  std::set<uint64_t> superseded_;
};

}  // namespace

std::set<uint64_t> ReadByDirectory(SalvageContext& context, const std::vector<uint64_t>& records,
                                   SalvageFindings& findings) {
  if (records.empty()) {
    return {};
  }
  DirectoryReading reading(context, findings);
  reading.Run(records);
  return reading.Placed();
}

}  // namespace zizo
