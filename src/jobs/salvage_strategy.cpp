// The two salvage strategies.
#include "jobs/salvage_strategy.h"

#include "jobs/deep_extraction.h"
#include "jobs/entry_extraction.h"
#include "zip/salvage_scan.h"

namespace zizo {

namespace {

// Every usable header as it stands, parts copied or inflated by their sizes, and the built-in
// content types where the salvaged ones are missing or short.
class PlainStrategy final : public SalvageStrategy {
 public:
  bool Scan(ViewOps& view, ScanSource& source, const std::string&,
            const RunFlag& run_flag) override {
    ScanEntries(source, run_flag, view.Entries());
    return KeepsRunning(run_flag);  // a Stop cuts the scan, and its entries are not all
  }
  FileFindings Finish(ViewOps& view, const std::string& workFolder, const ExclusiveFile& source,
                      const std::filesystem::path& scratchFolder,
                      const RunFlag& run_flag) override {
    FileFindings findings;
    findings.salvage = ExtractEntries(view, workFolder, source, scratchFolder, run_flag);
    return findings;
  }
  bool ListsAfterExtraction() const override { return false; }
};

// Every entry checked against its header while it is extracted in the scan's single pass,
// damaged parts recovered where they can be, and the package completed so that it opens.
class DeepStrategy final : public SalvageStrategy {
 public:
  void Name(const std::string& path) override { path_ = path; }
  bool Scan(ViewOps& view, ScanSource& source, const std::string& workFolder,
            const RunFlag& run_flag) override {
    found_ = DeepSalvageIntoFolder(view, source, workFolder, run_flag);
    return !found_.cutShort;
  }
  FileFindings Finish(ViewOps& view, const std::string& workFolder, const ExclusiveFile&,
                      const std::filesystem::path&, const RunFlag&) override {
    return CompleteDeepSalvage(view, workFolder, std::move(found_), path_);
  }
  bool ListsAfterExtraction() const override { return true; }

 private:
  SalvageFindings found_;
  std::string path_;
};

}  // namespace

std::unique_ptr<SalvageStrategy> MakeStrategy(SalvageMode mode) {
  if (mode == SalvageMode::Deep) {
    return std::make_unique<DeepStrategy>();
  }
  return std::make_unique<PlainStrategy>();
}

std::shared_ptr<SalvageStrategy> StrategyOf(const JobParams& params) {
  return params.strategy ? params.strategy
                         : std::shared_ptr<SalvageStrategy>(MakeStrategy(params.mode));
}

}  // namespace zizo
