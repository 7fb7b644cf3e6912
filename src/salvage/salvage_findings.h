// What salvage found in one file, as one value: every part of the package with what became of
// it (kept whole, set right, kept in part or as found, or lost) and the evidence (where the
// damage shows, and the two values that disagree), the copies and packages left out, and the
// parts the machine could not write. The jobs say it; nothing here knows a screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/part_failure.h"
#include "salvage/salvage_limits.h"
#include "zip/entry_table.h"
#include "zip/source_stream.h"

namespace zizo {

// What shows that a part is not whole.
enum class Damage : uint8_t {
  None,
  CrcMismatch,        // its data came out whole but does not give its CRC-32
  StreamBroken,       // its deflate stream breaks at `at`
  CutShort,           // the file ends inside its data, at `at`
  TooLong,            // its data gives more bytes than its size field says
  SizesDisagree,      // the descriptor after its data states other sizes than the data has
  NoEnd,              // nothing tells where its data ends (no size, no descriptor that fits)
  NotWellFormed,      // an XML part whose text does not parse
  NoCrc,              // nothing to check it by: no CRC-32 in its header or after its data
  BudgetSpent,        // crafted headers before it used up what this file may spend on checks
  NotWritten,         // the file system refused it (`error`)
  TooLargeToRecover,  // damaged XML larger than kLargestRecoveredXml: not made whole
};

// Where a value was read: the local header, the data descriptor after the data, the data itself
// (measured), or the entry's central directory record.
enum class Witness : uint8_t { Header, Descriptor, Data, Directory };
enum class Field : uint8_t { Crc32, CompressedSize, UncompressedSize };

// Two witnesses of one field that disagree.
struct Conflict {
  Field field = Field::Crc32;
  Witness first = Witness::Header;
  uint64_t first_value = 0;
  Witness second = Witness::Data;
  uint64_t second_value = 0;
  bool operator==(const Conflict&) const = default;
};

struct PartFinding {
  std::string name;     // backslash-separated, as the entry table holds it
  uint64_t header = 0;  // offset of its local header
  // Good or Corrected: the part equals what was written (its CRC-32 proves it); NotChecked:
  // kept, with nothing to check it by; CrcMismatch: kept as found; Partial: what came before
  // the damage, made whole; Lost: not in the work folder.
  EntryCheck check = EntryCheck::NotChecked;
  Damage damage = Damage::None;
  uint64_t at = 0;  // the byte of the file where the damage shows
  std::optional<Conflict> conflict;
  int error = 0;  // errno, for NotWritten (0: the name leaves no file name)
  // Read where the central directory places it, by the directory's fields: its local header
  // is damaged, or read the part worse.
  bool byDirectory = false;
  int correctedBits = 0;  // for Corrected: how many flipped bits were set right (1 or 2)
  int restoredCrs = 0;    // for Corrected: how many CR bytes a text-mode transfer took, put back
  uint64_t takenOut = 0;  // for Corrected: bytes of another file inside its data, from `at`
  // For Partial: what was read past the damage and put back (whole shapes, and text runs of
  // others in a new text box, whole or the whole words of runs the damage cut), and the byte of
  // the file where reading was taken up again.
  int shapesReadPast = 0;
  int runsReadPast = 0;
  int cutRunsReadPast = 0;
  uint64_t readPastAt = 0;
  // For Good, read from the file as it is: the bytes that gave the part.
  std::optional<SourceStream> stream;
  // The entry as the table lists it: where its data lies and the sizes it was read with, under
  // its name as the header spelt it.
  SalvagedEntry row;
  std::string listedName;
};

// Why the copy found first gave way to a later one that its CRC-32 proves whole.
enum class GaveWay : uint8_t {
  No,             // a later copy, left out: the first stays
  InsideOverrun,  // it lay inside a stored part's data that ran on past it
  BeforeOtherEnd  // it lay before the end record of a package that is not the deck (`otherEnd`)
};

// A later entry of a part already kept: left out, the first copy stays. Or the first, which
// gave way to a later one (another file's bytes brought it in).
struct LeftOutCopy {
  std::string name;
  uint64_t header = 0;
  SalvagedEntry row;       // as the table lists it,
  std::string listedName;  // under the name its header spells
  size_t partsBefore = 0;  // how many of the parts came before it in the file
  GaveWay gaveWay = GaveWay::No;
  uint64_t otherEnd = 0;
};

// A package inside the file that is no part of the deck: the bytes of an entry (an embedded
// workbook, say) whose own header was lost, found by its end record.
struct InnerPackage {
  uint64_t start = 0;
  uint64_t end = 0;
};

// Bytes of the file from `start` to `end` that hold central directory records.
struct RecordSpan {
  uint64_t start = 0;
  uint64_t end = 0;
};

// Sectors of another file before the package, from the start of the file to `end`, where the
// package begins: its own central directory counts from there (`byDirectory`), or, with no
// directory to say, its first part's header stands on a sector's start where the header before
// it, or that header's data, is cut off.
struct LeadingRun {
  uint64_t end = 0;
  bool byDirectory = false;
  bool operator==(const LeadingRun&) const = default;
};

// A local header whose name holds control characters, which no part's name may hold: its part
// is left out. The name is shown with each control character as '?'.
struct UnusableName {
  uint64_t header = 0;
  std::string name;
};

// A text-mode transfer the file showed (every LF made CR LF), and what became of it.
enum class TextMode : uint8_t {
  None,       // no sign of one
  Undone,     // the file was salvaged as it was before the transfer
  NotUndone,  // the machine could not hold the file as it was (`textModeError`)
};

// Zero bytes a text editor turned into spaces, and what became of them.
enum class SpacesForZeros : uint8_t {
  None,        // no sign of it
  PutBack,     // the file was salvaged with its zero bytes put back where the bytes prove them
  NotPutBack,  // the machine could not hold the file set right (`spacesForZerosError`)
};

struct SalvageFindings {
  std::vector<PartFinding> parts;  // one per part of the package, in file order
  std::vector<LeftOutCopy> copies;
  std::vector<InnerPackage> inner;
  std::optional<uint64_t> otherPackageAt;  // where another package begins: its parts are left out
  // Where the package begins, when local headers of another file lie before it (a cluster put in
  // at the very start): the bytes before are not read.
  std::optional<LeadingRun> leadingRun;
  // Runs of central directory records, brought in with a cluster of another file, that place
  // none of their entries where this file holds them: not read, as another package's.
  std::vector<RecordSpan> otherDirectories;
  // Parts of names new to the deck found after another package began (`otherPackageAt`), which
  // nothing of that package names: kept as the deck's.
  int keptAfterOtherPackage = 0;
  // Headers left out for their names, the first kMostUnusableNames of them; the rest counted.
  std::vector<UnusableName> unusableNames;
  int unusableNamesUnsaid = 0;
  // Parts the machine could not write (a full disk, a file size limit), with the errno. They
  // are among `parts` too, lost.
  std::vector<PartFailure> failures;
  // The run flag ended the reading before the end of the file: what was found is not all.
  bool cutShort = false;
  // The plain scan checks nothing, yet knows of entries it found and did not write whole: data
  // that did not fit its sizes, or streamed entries with no size to take them by.
  int plainLeftOut = 0;
  TextMode textMode = TextMode::None;
  int textModeError = 0;  // errno (or kErrFreeSpaceReserve) for TextMode::NotUndone
  SpacesForZeros spacesForZeros = SpacesForZeros::None;
  int spacesForZerosError = 0;  // errno (or kErrFreeSpaceReserve) for NotPutBack

  int Count(EntryCheck check) const;
};

// The table of entries the findings describe, in file order: every part with its check, and
// every copy left out, as lost. The one list the view and the part table show.
EntryTable RowsOf(const SalvageFindings& findings);

// Whether the part was kept in the work folder, whole or not.
inline bool IsKept(EntryCheck check) {
  return check != EntryCheck::Lost;
}

// Whether the part is kept whole: its CRC-32 proves it, as found or set right.
inline bool IsWhole(EntryCheck check) {
  return check == EntryCheck::Good || check == EntryCheck::Corrected;
}

// Whether the part is kept damaged (in part, or as found).
inline bool IsDamaged(EntryCheck check) {
  return check == EntryCheck::Partial || check == EntryCheck::CrcMismatch;
}

}  // namespace zizo
