// Deep salvage of one file.
#include "salvage/salvage_pass.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/os_error.h"
#include "salvage/directory_witness.h"
#include "salvage/entry_salvage.h"
#include "salvage/leading_run.h"
#include "salvage/other_package.h"
#include "salvage/package_boundary.h"
#include "salvage/part_kind.h"
#include "salvage/repairs/inserted_run.h"
#include "salvage/split_header.h"
#include "zip/local_header.h"
#include "zip/zip_format.h"

namespace zizo {

namespace {

// Copies of kept parts in a row, outside the deck's own extent, that make another package: a
// single copy is a part written twice, a run of them a second deck.
constexpr int kCopiesThatBeginAPackage = 2;
// A package holds at most this many entries without ZIP64 records; more records are not read.
constexpr size_t kMostDirectoryRecords = 65535;
// Entries of one name left out for a part kept after another package began, held to be read
// again: a few, as copies are.
constexpr size_t kMostShadowed = 4;
// Headers a split one may have been, read to find the one its part's CRC-32 proves.
constexpr size_t kHeadersAcrossRunTried = 4;
// Split headers put back together in one file, each read on both sides of a run of a sector
// to a megabyte: a few, as clusters of another file in one deck are.
constexpr int kMostSplitHeaders = 64;
// End records held to tell another package's parts by: a few, as packages in one file are.
constexpr size_t kMostEndRecordsHeld = 16;

class DeepPass {
 public:
  // `leading`: the package begins after sectors of another file, which are not read.
  DeepPass(ScanSource& source, PartStore& store, RunCheck run_flag,
           std::optional<LeadingRun> leading = std::nullopt)
      : leading_(leading),
        source_(source),
        store_(store),
        run_flag_(run_flag),
        boundary_(source, run_flag),
        context_(source, run_flag, store, boundary_) {}

  SalvageFindings Run(const std::function<void(uint64_t)>& progress) {
    uint64_t position = StartOfTheDeck();
    while (position < source_.Length()) {
      if (run_flag_.Stopped()) {
        findings_.cutShort = true;
        break;
      }
      auto hit = source_.FindRecord(
          position,
          ScanSource::kLocalHeaders | ScanSource::kEndRecords | ScanSource::kCentralHeaders,
          run_flag_);
      if (!hit) {
        findings_.cutShort = run_flag_.Stopped();
        break;
      }
      std::optional<uint64_t> next = Step(*hit);
      if (package_after_run_) {
        return std::move(findings_);  // read again from there, as the deck
      }
      if (!next) {
        break;
      }
      // Every step moves forward, whatever the entry's fields say.
      position = std::max(*next, hit->offset + 1);
      if (progress) {
        progress(position);
      }
    }
    if (!findings_.cutShort) {
      const std::set<uint64_t> placed = ReadByDirectory(context_, directory_, findings_);
      if (findings_.otherPackageAt) {
        LeaveOutTheOtherPackagesParts(placed);
      }
      ForgetNamesTheDirectoryRead();
    }
    return std::move(findings_);
  }

  // Where a package was found to begin after sectors of another file, the scan stopping there:
  // the parts found before are that file's, and the file is read again from there.
  std::optional<uint64_t> PackageAfterRun() const { return package_after_run_; }

 private:
  // Where the scan begins: the start of the file, or the start of the package after sectors of
  // another file.
  uint64_t StartOfTheDeck() {
    findings_.leadingRun =
        leading_ ? leading_ : LeadingRunByDirectory(source_, boundary_, run_flag_);
    return findings_.leadingRun ? findings_.leadingRun->end : 0;
  }

  // Whether the root part whose header is at `offset` begins the package after sectors of
  // another file, where nothing else has told where the deck begins or ends.
  bool BeginsThePackageAfterARun(uint64_t offset, const std::string& name) {
    if (leading_ || findings_.otherPackageAt || boundary_.Ended() || !last_header_ ||
        findings_.parts.empty()) {
      return false;
    }
    const PartFinding& last = findings_.parts.back();
    return BeginsPackageAfterARun(source_, *last_header_,
                                  last.header == last_header_->offset && IsWhole(last.check),
                                  offset, name);
  }

  void NoteUnusableName(uint64_t offset, const LocalHeader& header) {
    if (findings_.unusableNames.size() >= kMostUnusableNames) {
      ++findings_.unusableNamesUnsaid;
      return;
    }
    std::string shown = EntryNameFrom(header.name_bytes);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    std::replace_if(shown.begin(), shown.end(), IsControlByte, '?');
    findings_.unusableNames.push_back({offset, std::move(shown)});
  }

  // A header whose name was damaged may still be read by its central record, under the name
  // the record gives: that part's finding tells what became of it, once.
  void ForgetNamesTheDirectoryRead() {
    std::erase_if(findings_.unusableNames, [&](const UnusableName& unusable) {
      return std::any_of(findings_.parts.begin(), findings_.parts.end(),
                         [&](const PartFinding& part) { return part.header == unusable.header; });
    });
  }

  // A header whose name runs on into bytes no name may hold may have been split by a run of
  // another file's bytes: put back together from both sides of it, the part its CRC-32 proves
  // whole is kept. Where the scan goes on after it; nothing when no header it may have been is.
  std::optional<uint64_t> ReadAcrossRun(const LocalHeader& split) {
    if (splits_tried_ >= kMostSplitHeaders) {
      return std::nullopt;
    }
    ++splits_tried_;
    for (const LocalHeader& header : HeadersAcrossRun(source_, split, kHeadersAcrossRunTried)) {
      const std::string name = EntryNameFrom(header.name_bytes);
      if (context_.kept.count(context_.spelling.Canonical(name)) != 0) {
        continue;
      }
      std::optional<EntryOutcome> outcome = ReadToTakeAPlace(header);
      if (!outcome) {
        return std::nullopt;
      }
      if (!TakesAPlace(*outcome)) {
        continue;
      }
      if (outcome->relationships) {
        other_.NoteDeckRelationships(name, std::move(*outcome->relationships));
      }
      outcome->finding->takenOut = header.offset - split.offset;
      outcome->finding->at = (split.offset / kSector + 1) * kSector;
      const uint64_t next = outcome->next;
      Record(std::move(*outcome), name);
      return next;
    }
    return std::nullopt;
  }

  // Takes the record at `hit`; where the scan goes on, or nothing when it ends here.
  std::optional<uint64_t> Step(const ScanSource::Hit& hit) {
    if (hit.signature == zip::kCentralHeaderSignature) {
      if (!boundary_.Ended() && directory_.size() < kMostDirectoryRecords) {
        directory_.push_back(hit.offset);
      }
      return hit.offset + 1;
    }
    if (hit.signature == zip::kEndRecordSignature) {
      if (IsEndRecordAt(source_, hit.offset)) {
        boundary_.NoteEndRecord(source_, hit.offset);
        if (end_records_.size() < kMostEndRecordsHeld) {
          end_records_.push_back(hit.offset);
        }
      }
      return hit.offset + 1;
    }
    std::optional<LocalHeader> header = ReadLocalHeader(source_, hit.offset);
    if (!header) {
      return std::nullopt;  // cut off by the end of the file
    }
    if (!IsPlausibleHeader(*header)) {
      const bool but_for_its_name = IsPlausibleButForItsName(*header);
      if ((but_for_its_name || SplitInItsFields(hit.offset)) && !boundary_.Ended()) {
        if (std::optional<uint64_t> next = ReadAcrossRun(*header)) {
          return next;
        }
      }
      if (but_for_its_name && !boundary_.Ended()) {
        NoteUnusableName(hit.offset, *header);
        last_header_ = header;  // cut inside its name, it may be where a run of sectors ends
      }
      return hit.offset + 1;  // bytes that only look like a header, or a name no part may have
    }
    if (boundary_.Ended()) {
      if (!findings_.otherPackageAt) {
        findings_.otherPackageAt = hit.offset;  // a header after the deck's end record
      }
      return std::nullopt;
    }
    // Inside the deck's own extent, or where the deck's records follow it (its parts, or its
    // directory), a package is an entry's bytes (an embedded workbook whose header was lost),
    // whatever its first part. One that runs to the end of the file is the deck itself, whose
    // own records put its start after bytes put before it; beyond the deck, a package that
    // starts with its own content types or relationships is another.
    if (std::optional<PackageExtent> inner = boundary_.InnerPackageAt(hit.offset);
        inner && (boundary_.InsideDeck(hit.offset) || RecordAfter(inner->end)) &&
        SkipsInnerPackage(hit.offset)) {
      return skip_to_;
    }
    const std::string name = EntryNameFrom(header->name_bytes);
    if (BeginsThePackageAfterARun(hit.offset, name)) {
      package_after_run_ = hit.offset;
      return std::nullopt;
    }
    last_header_ = header;
    if (findings_.otherPackageAt) {
      return StepAfterOtherPackage(*header, name);
    }
    if (boundary_.BeginsAnotherPackage(hit.offset, name)) {
      BeginOtherPackage(hit.offset, name);
      return StepAfterOtherPackage(*header, name);
    }
    boundary_.NoteDeckStart(hit.offset);
    if (std::optional<KeptElsewhere> earlier = KeptInAnotherFile(name, hit.offset)) {
      return ReadInPlaceOfAnotherFiles(*header, name, *earlier);
    }
    ReadOptions options;
    options.hold_relationships = true;  // a copy's are another package's, if a run of them is
    std::optional<EntryOutcome> read = ReadEntry(*header, options);
    if (!read) {
      return std::nullopt;
    }
    EntryOutcome& outcome = *read;
    if (outcome.copy) {
      return TakeCopy(hit.offset, name, std::move(outcome));
    }
    copies_in_a_row_ = 0;
    run_relationships_.clear();
    if (outcome.relationships && outcome.finding && IsKept(outcome.finding->check)) {
      other_.NoteDeckRelationships(name, std::move(*outcome.relationships));
    }
    const uint64_t next = outcome.next;
    Record(std::move(outcome), name);
    return next;
  }

  // The parts the other package's relationships name go; an entry of the same name that was
  // left out for one of them is read again, as the deck's.
  void LeaveOutTheOtherPackagesParts(const std::set<uint64_t>& placed) {
    const OtherPackageParts::LeftOut left_out = other_.LeaveOutTheirs(
        findings_, placed, ShadowedKeys(),
        [&](uint64_t header) {
          return boundary_.InsideAPackageFrom(*findings_.otherPackageAt, header);
        },
        store_, context_.kept);
    findings_.keptAfterOtherPackage = left_out.staying;
    for (const std::string& name : left_out.names) {
      found_names_.erase(name);
      const auto shadowed = shadowed_.find(name);
      if (shadowed == shadowed_.end()) {
        continue;
      }
      for (const LocalHeader& header : shadowed->second) {
        if (context_.kept.count(name) != 0) {
          break;
        }
        std::optional<EntryOutcome> outcome = ReadEntry(header, {});
        if (!outcome) {
          return;
        }
        if (!outcome->copy) {
          Record(std::move(*outcome), EntryNameFrom(header.name_bytes));
        }
      }
    }
  }

  // The names of the entries held to be read again, as the other package's relationships parts
  // name them.
  std::set<std::string> ShadowedKeys() const {
    std::set<std::string> keys;
    for (const auto& [name, headers] : shadowed_)
      keys.insert(RelationshipKey(name));
    return keys;
  }

  // The entry's part salvaged; nothing when the run flag stopped it, and the scan with it.
  std::optional<EntryOutcome> ReadEntry(const LocalHeader& header, const ReadOptions& options) {
    EntryOutcome outcome = SalvageEntry(context_, header, options);
    if (outcome.stopped) {
      findings_.cutShort = true;
      return std::nullopt;
    }
    return outcome;
  }

  // The part of the outcome, as found.
  void Record(EntryOutcome&& outcome, const std::string& listed) {
    if (!outcome.finding) {
      return;
    }
    for (int error : outcome.errors) {
      if (IsMachineFailure(error)) {
        findings_.failures.push_back({outcome.finding->name, error});
        break;
      }
    }
    outcome.finding->row = std::move(*outcome.row);
    outcome.finding->listedName = listed;
    found_names_.insert(outcome.finding->name);
    findings_.parts.push_back(std::move(*outcome.finding));
  }

  // After another package began with no end record of the deck's to bound the deck, the scan
  // goes on: a part of a name the deck has already, or a root part, is the other package's
  // (read only to learn where it ends); a part of a new name is kept as the deck's, and left out
  // at the end when the other package's relationships name it (OtherPackageParts).
  std::optional<uint64_t> StepAfterOtherPackage(const LocalHeader& header,
                                                const std::string& name) {
    const std::string canonical = context_.spelling.Canonical(name);
    if (const auto earlier = kept_after_index_.find(canonical);
        earlier != kept_after_index_.end() && !IsWhole(findings_.parts[earlier->second].check)) {
      return ReadInPlaceOfDamaged(header, name, earlier->second);
    }
    const bool theirs = found_names_.count(canonical) != 0 || IsRootPartName(name);
    ReadOptions options;
    options.left_out = theirs;
    options.hold_relationships = true;
    std::optional<EntryOutcome> outcome = ReadEntry(header, options);
    if (!outcome) {
      return std::nullopt;
    }
    if (outcome->relationships) {
      other_.NoteRelationships(name, *outcome->relationships, theirs);
    }
    const uint64_t next = outcome->next;
    if (theirs && kept_after_index_.count(canonical) != 0 &&
        shadowed_[canonical].size() < kMostShadowed) {
      shadowed_[canonical].push_back(header);  // read again if the part kept goes
    }
    if (!theirs && outcome->finding) {
      other_.NoteKept(header.offset);
      kept_after_index_[outcome->finding->name] = findings_.parts.size();
      Record(std::move(*outcome), name);
    }
    return next;
  }

  // A part of this name kept after the other package began is damaged or lost (a cluster of
  // another file cut it, say): this entry takes its place where its CRC-32 proves it whole.
  std::optional<uint64_t> ReadInPlaceOfDamaged(const LocalHeader& header, const std::string& name,
                                               size_t index) {
    std::optional<EntryOutcome> outcome = ReadToTakeAPlace(header);
    if (!outcome) {
      return std::nullopt;
    }
    if (TakesAPlace(*outcome)) {
      if (outcome->relationships) {
        other_.NoteRelationships(name, *outcome->relationships, false);
      }
      other_.NoteKept(header.offset);
      PutInPlace(std::move(*outcome), name, findings_.parts[index]);
    }
    return outcome->next;
  }

  // An entry read to take the place of a part kept before it: only a part its CRC-32 proves
  // whole is written, in place of the one kept. Nothing when the run flag stopped it.
  std::optional<EntryOutcome> ReadToTakeAPlace(const LocalHeader& header) {
    ReadOptions options;
    options.only_whole = true;
    options.hold_relationships = true;
    return ReadEntry(header, options);
  }

  static bool TakesAPlace(const EntryOutcome& outcome) {
    return outcome.finding && outcome.row && IsWhole(outcome.finding->check);
  }

  // The outcome's part, found under `name`, as the finding at `place`.
  static void PutInPlace(EntryOutcome&& outcome, const std::string& name, PartFinding& place) {
    outcome.finding->row = std::move(*outcome.row);
    outcome.finding->listedName = name;
    place = std::move(*outcome.finding);
  }

  // A part kept under a name, whose header lay where another file's bytes brought it in.
  struct KeptElsewhere {
    size_t index;  // in findings_.parts
    GaveWay why;
    uint64_t other_end = 0;
  };

  // The part kept under `name`, when its header lay where another file's bytes brought it in
  // and the header at `offset` lies outside them: inside stored data before it that still ran
  // by its size, or before an end record the scan met (the deck going on after it, that end
  // record is another package's: a cluster of another file, or a package before the deck).
  std::optional<KeptElsewhere> KeptInAnotherFile(const std::string& name, uint64_t offset) {
    if (context_.overrun.empty() && end_records_.empty()) {
      return std::nullopt;
    }
    const auto kept = context_.kept.find(context_.spelling.Canonical(name));
    if (kept == context_.kept.end()) {
      return std::nullopt;
    }
    for (size_t i = findings_.parts.size(); i-- > 0;) {
      const PartFinding& part = findings_.parts[i];
      if (part.name != kept->first || !IsKept(part.check)) {
        continue;
      }
      if (context_.InsideOverrun(part.header) && !context_.InsideOverrun(offset)) {
        return KeptElsewhere{i, GaveWay::InsideOverrun};
      }
      for (uint64_t end : end_records_) {
        if (part.header < end && end < offset) {
          return KeptElsewhere{i, GaveWay::BeforeOtherEnd, end};
        }
      }
      return std::nullopt;
    }
    return std::nullopt;
  }

  // This entry, outside the other file's bytes, takes the kept part's place where its CRC-32
  // proves it whole, and the one kept first is left out as a copy.
  std::optional<uint64_t> ReadInPlaceOfAnotherFiles(const LocalHeader& header,
                                                    const std::string& name,
                                                    const KeptElsewhere& earlier) {
    std::optional<EntryOutcome> outcome = ReadToTakeAPlace(header);
    if (!outcome) {
      return std::nullopt;
    }
    if (TakesAPlace(*outcome)) {
      if (outcome->relationships) {
        other_.NoteDeckRelationships(name, std::move(*outcome->relationships));
      }
      PartFinding& first = findings_.parts[earlier.index];
      findings_.copies.push_back({first.name, first.header, std::move(first.row),
                                  std::move(first.listedName), earlier.index, earlier.why,
                                  earlier.other_end});
      PutInPlace(std::move(*outcome), name, first);
    }
    return outcome->next;
  }

  bool RecordAfter(uint64_t offset) {
    return source_
        .FindRecord(
            offset,
            ScanSource::kLocalHeaders | ScanSource::kCentralHeaders | ScanSource::kEndRecords,
            run_flag_)
        .has_value();
  }

  // Whether `offset` is inside a package of its own within the file: it is said once, and the
  // scan goes on at its end (skip_to_).
  bool SkipsInnerPackage(uint64_t offset) {
    std::optional<PackageExtent> inner = boundary_.InnerPackageAt(offset);
    if (!inner) {
      return false;
    }
    if (findings_.inner.empty() || findings_.inner.back().start != inner->start) {
      findings_.inner.push_back({inner->start, inner->end});
    }
    skip_to_ = inner->end;
    return true;
  }

  // A later copy of a part already kept is left out. A run of them outside the deck's own
  // extent is another package, which begins at the first of them.
  std::optional<uint64_t> TakeCopy(uint64_t offset, const std::string& listed,
                                   EntryOutcome&& outcome) {
    const std::string name = outcome.row->entryName;
    findings_.copies.push_back(
        {name, offset, std::move(*outcome.row), listed, findings_.parts.size()});
    if (boundary_.InsideDeck(offset)) {
      return outcome.next;
    }
    if (copies_in_a_row_++ == 0) {
      run_start_ = offset;
      run_relationships_.clear();
    }
    if (outcome.relationships) {
      run_relationships_.emplace_back(listed, std::move(*outcome.relationships));
    }
    if (copies_in_a_row_ < kCopiesThatBeginAPackage) {
      return outcome.next;
    }
    findings_.copies.resize(findings_.copies.size() - static_cast<size_t>(copies_in_a_row_));
    BeginOtherPackage(run_start_, name);
    for (const auto& [rels, text] : run_relationships_) {
      other_.NoteRelationships(rels, text, true);
    }
    return outcome.next;
  }

  // Another package begins at `offset`, at the entry `name`. A package begins with its content
  // types and relationships as a rule: those kept just before, after the deck's own parts, are
  // that package's first parts, and are taken back out of the deck. (Not when `name` is itself
  // content types: a deck may write its own last.)
  void BeginOtherPackage(uint64_t offset, const std::string& name) {
    findings_.otherPackageAt = offset;
    if (SameNameIgnoringCase(name, "[content_types].xml")) {
      return;
    }
    for (int taken = 0; taken < 2 && findings_.parts.size() > 1; ++taken) {
      const PartFinding& last = findings_.parts.back();
      if (!IsRootPartName(last.name)) {
        return;
      }
      if (IsKept(last.check)) {
        if (const int error = store_.Remove(last.name); error != 0) {
          findings_.failures.push_back({last.name, error});
          return;
        }
      }
      // The deck holds no such part now: the directory may still find the deck's own.
      context_.kept.erase(last.name);
      found_names_.erase(last.name);
      findings_.otherPackageAt = last.header;
      findings_.parts.pop_back();
    }
  }

  const std::optional<LeadingRun> leading_;
  std::optional<uint64_t> package_after_run_;
  // The last header read: of an entry, or one cut inside its name.
  std::optional<LocalHeader> last_header_;
  ScanSource& source_;
  PartStore& store_;
  RunCheck run_flag_;
  PackageBoundary boundary_;
  SalvageContext context_;
  SalvageFindings findings_;
  std::vector<uint64_t> directory_;  // central directory records the scan met, in file order
  OtherPackageParts other_;
  std::set<std::string> found_names_;  // of every part found, kept or lost
  // Entries left out after the other package began for a part of their name kept after it.
  std::map<std::string, std::vector<LocalHeader>> shadowed_;
  // The index in findings_.parts of each part kept after the other package began.
  std::map<std::string, size_t> kept_after_index_;
  // The relationships parts among the copies in a row, which are the other package's when the
  // run turns out to begin one.
  std::vector<std::pair<std::string, std::string>> run_relationships_;
  uint64_t skip_to_ = 0;
  int copies_in_a_row_ = 0;
  uint64_t run_start_ = 0;
  int splits_tried_ = 0;
  // End records the scan met, in file order: a part kept before one of them, of a name found
  // again after it, was another package's.
  std::vector<uint64_t> end_records_;
};

}  // namespace

// Where a package begins after sectors of another file, the parts found before it go and the
// file is read again from there.
SalvageFindings SalvagePackage(ScanSource& source, PartStore& store, RunCheck run_flag,
                               const std::function<void(uint64_t)>& progress) {
  DeepPass first(source, store, run_flag);
  SalvageFindings findings = first.Run(progress);
  const std::optional<uint64_t> start = first.PackageAfterRun();
  if (!start) {
    return findings;
  }
  std::vector<PartFailure> failures;
  for (const PartFinding& part : findings.parts) {
    if (IsKept(part.check)) {
      if (const int error = store.Remove(part.name); error != 0) {
        failures.push_back({part.name, error});
      }
    }
  }
  SalvageFindings again =
      DeepPass(source, store, run_flag, LeadingRun{*start, false}).Run(progress);
  again.failures.insert(again.failures.end(), failures.begin(), failures.end());
  return again;
}

}  // namespace zizo
