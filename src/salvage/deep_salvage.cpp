// Deep salvage of a file as a transfer left it: a transfer that changed the file as a whole is
// undone first, and the package salvaged from the file as it was.
#include "salvage/nul_space_undo.h"
#include "salvage/salvage_pass.h"
#include "salvage/text_mode_transfer.h"

namespace zizo {

namespace {

// The findings of a file whose reading the run flag stopped before anything was read.
SalvageFindings CutShort() {
  SalvageFindings stopped;
  stopped.cutShort = true;
  return stopped;
}

// Salvages `source`, or the file with its zero bytes put back when a text editor turned them
// into spaces. Its parts' streams are left out: their bytes are the file's as it was.
SalvageFindings SalvageWithZerosPutBack(ScanSource& source, PartStore& store, RunCheck run_flag,
                                        const std::function<void(uint64_t)>& progress) {
  NulSpaceUndo undo = UndoNulsTurnedSpaces(source, run_flag);
  if (undo.stopped) {
    return CutShort();
  }
  if (!undo.undone) {
    SalvageFindings findings = SalvagePackage(source, store, run_flag, progress);
    if (undo.damaged) {
      findings.spacesForZeros = SpacesForZeros::NotPutBack;
      findings.spacesForZerosError = undo.error;
    }
    return findings;
  }
  ScanSource undone(undo.undone->fd.Get(), undo.undone->length);
  SalvageFindings findings = SalvagePackage(undone, store, run_flag, progress);
  findings.spacesForZeros = SpacesForZeros::PutBack;
  for (PartFinding& part : findings.parts) {
    part.stream.reset();
  }
  return findings;
}

}  // namespace

SalvageFindings DeepSalvage(ScanSource& source, PartStore& store, RunCheck run_flag,
                            const std::function<void(uint64_t)>& progress) {
  TextModeUndo undo = UndoTextModeTransfer(source, run_flag);
  if (undo.stopped) {
    return CutShort();
  }
  if (undo.damaged && !undo.undone) {
    SalvageFindings findings = SalvagePackage(source, store, run_flag, progress);
    findings.textMode = TextMode::NotUndone;
    findings.textModeError = undo.error;
    return findings;
  }
  if (!undo.damaged) {
    return SalvageWithZerosPutBack(source, store, run_flag, progress);
  }
  // Positions in the file as it was are shown as the same share of the file as it is.
  ScanSource undone(undo.undone->fd.Get(), undo.undone->length);
  const long double scale =
      undo.undone->length == 0
          ? 1.0L
          : static_cast<long double>(source.Length()) / static_cast<long double>(undone.Length());
  SalvageFindings findings = SalvagePackage(undone, store, run_flag, [&](uint64_t position) {
    if (progress) {
      progress(static_cast<uint64_t>(static_cast<long double>(position) * scale));
    }
  });
  findings.textMode = TextMode::Undone;
  for (PartFinding& part : findings.parts) {
    part.stream.reset();  // its bytes are the file's as it was, not as it is
  }
  return findings;
}

SalvageFindings DeepScanEntries(ScanSource& source, RunCheck run_flag, EntryTable& table) {
  DiscardingPartStore nothing;
  SalvageFindings findings = DeepSalvage(source, nothing, run_flag);
  table = RowsOf(findings);
  return findings;
}

}  // namespace zizo
