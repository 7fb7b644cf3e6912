// Fuzzes the salvage path: any bytes as an input file go through deep salvage, one input in two
// through completion and packing as a save packs, and one in four through the whole repair job,
// literal and deep, too. Besides the sanitizers, it checks that the scan finds the same entries
// whatever its buffer size, that the file ends in one clear outcome, that nothing is written
// outside the file's work folder, and that the package reads back holding every file of the folder,
// each part called whole as it was found unless completion edited it, whether packed by deflating
// or copied from the input.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "completion/package_completion.h"
#include "jobs/file_findings.h"
#include "jobs/outcome_file.h"
#include "jobs/repair_job.h"
#include "jobs/verified_parts.h"
#include "package/folder_packer.h"
#include "platform/latin1.h"
#include "platform/unique_fd.h"
#include "salvage/foreign_file.h"
#include "salvage/salvage_pass.h"
#include "salvage/transfer_marks.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_reader.h"
#include "workspace/folder_part_store.h"
#include "workspace/workspace.h"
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
  // nothing of the presentation), or named as no deck at all, and not repaired.
  const bool repaired = view.rows[0].data == kRowRepaired;
  const std::string named_end = "; it is not repaired....\r\n";
  const bool named = std::any_of(view.log.begin(), view.log.end(), [&](const LogLine& line) {
    return line.colour == kRed && line.text.rfind(input, 0) == 0 &&
           line.text.size() > named_end.size() &&
           line.text.compare(line.text.size() - named_end.size(), named_end.size(), named_end) == 0;
  });
  const bool not_repaired =
      named ||
      view.HasLine({input + " holds no presentation parts and is not repaired....\r\n", kRed}) ||
      view.HasLine({input + " holds no slide or slide master that survived and is not "
                            "repaired....\r\n",
                    kRed});
  if (view.HasLine({input + "  Repaired....\r\n", kGreen}) != repaired || not_repaired == repaired)
    std::abort();

  // Nothing is written but the work folder and, for a deck that lost parts, its outcome beside it.
  const std::string folder = view.rows[0].work_folder;
  const std::string outcome =
      folder.empty() ? std::string()
                     : fs::path(OutcomeFilePath(folder)).lexically_relative(tmp).string();
  for (const auto& item : fs::recursive_directory_iterator(tmp)) {
    std::string path = item.path().lexically_relative(tmp).string();
    if (path != "ptmTmp" && path.rfind("ptmTmp/in.zizo0", 0) != 0 && path != outcome)
      std::abort();
  }
}

std::string EntryNameOf(const fs::path& file, const fs::path& folder) {
  return NarrowLatin1(file.lexically_relative(folder).generic_string()).value_or("?");
}

// The files below `folder` by the entry names a package gives them: their '/'-separated paths
// relative to it, one byte per code point.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file())
      files[EntryNameOf(item.path(), folder)] = ReadFile(item.path());
  }
  return files;
}

// Deep salvage into a work folder: each part called whole is there. With `pack`, the folder is
// also completed, packed as a save packs and read back.
void SalvagePackAndReadBack(const std::string& input, uint64_t size, const fs::path& tmp,
                            bool pack) {
  const fs::path folder = tmp / "work";
  fs::create_directory(folder);
  UniqueFd fd(::open(input.c_str(), O_RDONLY));
  ScanSource source(fd.Get(), size);
  FolderPartStore store(folder.string());
  RunFlag run{1};
  const SalvageFindings findings = DeepSalvage(source, store, run);
  std::map<std::string, std::string> whole;  // by path below the folder
  for (const PartFinding& part : findings.parts) {
    if (part.check != EntryCheck::Good)
      continue;
    const EntryPath entry = PrepareEntryPath(folder.string(), part.name);
    if (entry.path.empty() || !fs::is_regular_file(entry.path))
      std::abort();  // called whole, yet not in the folder
    whole[EntryNameOf(entry.path, folder)] = ReadFile(entry.path);
  }
  if (!pack) {
    fs::remove_all(folder);
    return;
  }

  FileFindings found;
  found.salvage = findings;
  found.mode = SalvageMode::Deep;
  found.holdsPresentation = HoldsPresentation(found.salvage);
  found.completion = CompletePackage(folder.string());
  std::set<std::string> edited;
  for (const std::string& part : found.completion.written)
    edited.insert(NarrowLatin1(part).value_or("?"));
  // A part completion leaves out (the relationships of a lost part) is said as such.
  for (const std::string& part : found.completion.PartsOf(EditKind::LeftOut))
    edited.insert(NarrowLatin1(part).value_or("?"));
  // Packed as the save packs after a deep repair: what the repair verified copied from the input.
  const VerifiedStreams verified = VerifiedStreamsOf(input, fd.Get(), folder.string(), found);
  PackOptions options;
  options.verified = &verified;
  const std::string package = (tmp / "package.zizo").string();
  const PackResult packed = FolderPacker().PackFolder(folder.string(), package, options);
  if (!packed || !packed.leftOut.empty() || packed.copied > verified.parts.size())
    std::abort();

  // ReadZipParts throws on any damage, which ends the run as a crash.
  const std::map<std::string, ZipPart> parts = ReadZipParts(ReadFile(package));
  const std::map<std::string, std::string> files = FilesBelow(folder);
  if (parts.size() != files.size())
    std::abort();
  for (const auto& [name, bytes] : files) {
    const auto part = parts.find(name);
    if (part == parts.end() || part->second.data != bytes)
      std::abort();
  }
  for (const auto& [name, bytes] : whole) {
    const auto file = files.find(name);
    if (edited.count(name) == 0 && (file == files.end() || file->second != bytes))
      std::abort();
  }
  fs::remove_all(folder);
  fs::remove(package);
}

}  // namespace

// Which of the slower checks this input takes, chosen by its bytes so that a finding
// reproduces: the whole repair job in both modes (it writes work folders, the slowest of the
// checks) for one input in four, and completion, packing and reading back for one in two. Every
// input gets the scans and deep salvage's own properties; the run reaches many more inputs.
struct Checks {
  bool whole_job = false;
  bool pack = false;
};

Checks ChecksFor(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ data[i]) * 16777619u;
  return {hash % 4 == 0, (hash >> 8) % 2 == 0};
}

// The folders every input uses, made once: the input's, and the temporary folder the repair
// writes below (TMPDIR, set once, since each setenv keeps its string for good and a run whose
// allocations outlive it is run again to look for a leak).
fs::path g_inputs;
fs::path g_tmp;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static TempDir inputs;
  static TempDir tmp;
  g_inputs = inputs.path();
  g_tmp = tmp.path();
  ::setenv("TMPDIR", g_tmp.c_str(), 1);
  xmlInitParser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = g_inputs / "in.zizo";
  WriteFile(input, std::string(reinterpret_cast<const char*>(data), size));

  const Checks checks = ChecksFor(data, size);
  {
    // What the first bytes tell (a compound file's directory, a web response, a 7-bit
    // transfer) is read within its bounds from any bytes.
    UniqueFd fd(::open(input.c_str(), O_RDONLY));
    ScanSource source(fd.Get(), size);
    RunFlag run{1};
    (void)RecogniseForeignFile(source, size % 2 == 0 ? "in.zizo" : "~$in.zizo", run);
    (void)ReadTransferMarks(source, run);
  }
  for (bool deep : {false, true}) {
    if (!SameTables(Scan(input, size, 7, deep),
                    Scan(input, size, ScanSource::kDefaultBufferSize, deep))) {
      std::abort();
    }
    if (checks.whole_job)
      RepairAndCheck(input, g_tmp, deep);
  }
  SalvagePackAndReadBack(input, size, g_tmp, checks.pack);
  // What this input left: nothing of it reaches the next. The parser keeps the last error it
  // met until another replaces it.
  for (const auto& item : fs::directory_iterator(g_tmp))
    fs::remove_all(item.path());
  fs::remove(input);
  xmlResetLastError();
  return 0;
}
