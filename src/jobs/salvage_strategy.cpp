// The two salvage strategies.
#include "jobs/salvage_strategy.h"

#include "engine/deep_scan.h"
#include "engine/salvage_scan.h"
#include "jobs/deep_extraction.h"
#include "jobs/entry_extraction.h"

namespace zizo {

namespace {

// Every usable header as it stands, parts copied or inflated by their sizes, and the built-in
// content types where the salvaged ones are missing or short.
class PlainStrategy final : public SalvageStrategy {
 public:
  void Scan(ScanSource& source, const RunFlag& run_flag, EntryTable& table) const override {
    ScanEntries(source, run_flag, table);
  }
  void Extract(ViewOps& view, const std::string& workFolder,
               const std::string& sourcePath) const override {
    ExtractAllEntries(view, workFolder, sourcePath);
  }
  bool ListsAfterExtraction() const override { return false; }
};

// Streamed entries measured from their data, every part checked, the package completed.
class DeepStrategy final : public SalvageStrategy {
 public:
  void Scan(ScanSource& source, const RunFlag& run_flag, EntryTable& table) const override {
    DeepScanEntries(source, run_flag, table);
  }
  void Extract(ViewOps& view, const std::string& workFolder,
               const std::string& sourcePath) const override {
    DeepExtractAll(view, workFolder, sourcePath);
  }
  bool ListsAfterExtraction() const override { return true; }
};

}  // namespace

const SalvageStrategy& StrategyFor(SalvageMode mode) {
  static const PlainStrategy plain;
  static const DeepStrategy deep;
  if (mode == SalvageMode::Deep) {
    return deep;
  }
  return plain;
}

}  // namespace zizo
