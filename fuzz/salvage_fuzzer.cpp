// Fuzzes the salvage path: any bytes as an input file go through the whole repair job, literal
// and deep. Besides the sanitizers, it checks that the scan finds the same entries whatever its
// buffer size, that the file ends in one clear outcome, and that nothing is written outside the
// file's work folder.
#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "jobs/repair_job.h"
#include "package/folder_packer.h"
#include "platform/latin1.h"
#include "platform/unique_fd.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_reader.h"
#include "zip/deep_salvage.h"
#include "zip/salvage_scan.h"

namespace fs = std::filesystem;
using namespace zizo;
using namespace zizo::testing;

namespace {

bool SameTables(const EntryTable& a, const EntryTable& b) {
  if (a.Count() != b.Count())
    return false;
  for (int i = 0; i < a.Count(); ++i) {
    const SalvagedEntry &x = a.EntryAt(i), &y = b.EntryAt(i);
    if (a.NameAt(i) != b.NameAt(i) || x.compressedSize != y.compressedSize ||
        x.uncompressedSize != y.uncompressedSize || x.dataOffset != y.dataOffset) {
      return false;
    }
  }
  return true;
}

EntryTable Scan(const std::string& path, uint64_t size, size_t buffer, bool deep) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY));
  ScanSource source(fd.Get(), size, buffer);
  RunFlag run{1};
  EntryTable table;
  if (deep) {
    DeepScanEntries(source, run, table);
  } else {
    ScanEntries(source, run, table);
  }
  return table;
}

void RepairAndCheck(const std::string& input, const fs::path& tmp, bool deep) {
  RecordingView view;
  view.AddFiles({input});
  RunFlag run{0};
  JobParams params;
  params.run_flag = &run;
  params.view = &view;
  params.mode = deep ? SalvageMode::Deep : SalvageMode::Plain;
  OnRepairFiles(params, [&] { RepairWorker(params); });
  // Every input ends in one clear outcome: repaired, or holding no parts (with deep salvage:
  // nothing of the presentation) and not repaired.
  const bool repaired = view.rows[0].data == kRowRepaired;
  const bool not_repaired =
      view.HasLine({input + " holds no presentation parts and is not repaired....\r\n", kRed}) ||
      view.HasLine({input + " holds no slide or slide master that survived and is not "
                            "repaired....\r\n",
                    kRed});
  if (view.HasLine({input + "  Repaired....\r\n", kGreen}) != repaired || not_repaired == repaired)
    std::abort();

  for (const auto& item : fs::recursive_directory_iterator(tmp)) {
    std::string path = item.path().lexically_relative(tmp).string();
    if (path != "ptmTmp" && path.rfind("ptmTmp/in.zizo0", 0) != 0)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TempDir inputs;
  TempDir tmp;
  ScopedTmpDir scoped(tmp.path());
  const std::string input = inputs / "in.zizo";
  WriteFile(input, std::string(reinterpret_cast<const char*>(data), size));

  for (bool deep : {false, true}) {
    if (!SameTables(Scan(input, size, 7, deep),
                    Scan(input, size, ScanSource::kDefaultBufferSize, deep))) {
      std::abort();
    }
    RepairAndCheck(input, tmp.path(), deep);
  }
  return 0;
}
