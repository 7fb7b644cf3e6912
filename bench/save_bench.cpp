// Save benchmark.
//   save      packing a repaired work folder into a package, on one thread and on every core,
//             against zlib level-8 raw deflate of the same bytes in memory on one core;
//   tool      the whole command-line job (repair and save) on a damaged package, beside the
//             peers Info-ZIP "zip -FF" and "bsdtar -xf" + "zip -r" when they are installed,
//             with the tool's peak memory.
// Usage: save_bench [--megabytes N] [--rounds N]      (defaults 256 and 3)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "jobs/repair_job.h"
#include "package/folder_packer.h"
#include "support/files.h"
#include "support/recording_view.h"

using namespace zizo;
using namespace zizo::testing;
using namespace zizo::bench;
namespace fs = std::filesystem;

namespace {

void DeflateInMemory(const std::vector<std::string>& files) {
  std::vector<unsigned char> out(16384);
  for (const std::string& data : files) {
    z_stream z{};
    deflateInit2(&z, 8, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = deflate(&z, Z_FINISH);
    }
    deflateEnd(&z);
  }
}

struct ProcessRun {
  bool ran = false;
  double seconds = 0;
  long max_rss_kb = -1;
};

// Runs `command` through the shell, timing it. Its peak memory comes from /usr/bin/time, a
// small process of its own, since a child forked from this large one would count our pages.
ProcessRun RunProcess(const std::string& command, const fs::path& scratch) {
  const fs::path rss_file = scratch / "rss.txt";
  const bool timed = fs::exists("/usr/bin/time");
  std::string line = command;
  if (timed) {
    std::string quoted;
    for (char ch : command)
      quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    line = "/usr/bin/time -f %M -o '" + rss_file.string() + "' sh -c '" + quoted + "'";
  }
  auto start = std::chrono::steady_clock::now();
  int status = std::system(line.c_str());
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ProcessRun run{WIFEXITED(status) && WEXITSTATUS(status) == 0, took.count(), -1};
  if (timed && fs::exists(rss_file)) {
    std::string text = ReadFile(rss_file);
    run.max_rss_kb = std::atol(text.substr(text.find_last_of('\n', text.size() - 2) + 1).c_str());
  }
  return run;
}

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const BenchArgs args = ParseBenchArgs(argc, argv);
  const size_t megabytes = args.megabytes;
  const int rounds = args.rounds;
  TempDir dir;
  ScopedTmpDir scoped(dir.path());
  const std::string damaged = dir / "package.zizo";
  WriteFile(damaged, MakePackage(megabytes << 20).bytes);

  // A repaired work folder to pack.
  RecordingView view;
  view.AddFiles({damaged});
  RunFlag run{0};
  JobParams params;
  params.run_flag = &run;
  params.view = &view;
  OnRepairFiles(params, [&] { RepairWorker(params); });
  const std::string work_folder = view.rows[0].work_folder;
  std::vector<std::string> contents;
  uint64_t folder_bytes = 0;
  for (const auto& item : fs::recursive_directory_iterator(work_folder)) {
    if (item.is_regular_file()) {
      contents.push_back(ReadFile(item.path()));
      folder_bytes += contents.back().size();
    }
  }
  const double folder_mb = static_cast<double>(folder_bytes) / (1 << 20);
  double floor = BestSeconds([&] { DeflateInMemory(contents); }, rounds);
  contents.clear();
  // One thread deflates as fast as zlib on one core; every core together should cut the time
  // by about their number (a part is never split, so one huge part would run on one core).
  FolderPacker one_thread(1), every_core;
  // A save that failed measured nothing: the benchmark ends there.
  auto pack = [&](FolderPacker& packer) {
    if (!packer.PackFolder(work_folder, dir / "saved.zizo").written) {
      std::fprintf(stderr, "save_bench: the package could not be written\n");
      std::exit(1);
    }
  };
  const double single = BestSeconds([&] { pack(one_thread); }, rounds);
  std::printf(
      "save     1 thread, work folder %.0f MB: floor %.1f MB/s  measured %.1f MB/s  ratio %.2fx  "
      "(target <= 1.2x) %s\n",
      folder_mb, folder_mb / floor, folder_mb / single, single / floor,
      single / floor <= 1.2 ? "ok" : "SLOWER THAN TARGET");
  const unsigned threads = every_core.Threads();
  const double target = std::max(0.15, 1.2 / threads);
  const double save = BestSeconds([&] { pack(every_core); }, rounds);
  std::printf(
      "save     %u threads: measured %.1f MB/s  ratio %.2fx the one-core floor  (target <= "
      "%.2fx) %s\n",
      threads, folder_mb / save, save / floor, target,
      threads == 1             ? "one core only: nothing to share"
      : save / floor <= target ? "ok"
                               : "SLOWER THAN TARGET");

  // The whole job as a user runs it, beside the peers.
  fs::create_directories(dir.path() / "out");
  const double package_mb = static_cast<double>(fs::file_size(damaged)) / (1 << 20);
  ProcessRun tool = RunProcess("'" + std::string(ZIZO_REPAIR_BINARY) + "' --out '" + (dir / "out") +
                                   "' '" + damaged + "' >/dev/null 2>&1",
                               dir.path());
  std::printf(
      "tool     zizo-repair repair+save of %.0f MB: %.2f s, peak memory %.1f MB "
      "(target < 100 MB) %s%s\n",
      package_mb, tool.seconds, tool.max_rss_kb / 1024.0,
      tool.max_rss_kb < 0            ? "unknown (no /usr/bin/time)"
      : tool.max_rss_kb < 100 * 1024 ? "ok"
                                     : "OVER TARGET",
      tool.ran ? "" : " [FAILED]");
  if (Installed("zip")) {
    ProcessRun fix = RunProcess("printf 'y\\n' | zip -FF '" + damaged + "' --out '" +
                                    (dir / "fixed.zip") + "' >/dev/null 2>&1",
                                dir.path());
    std::printf("peer     zip -FF (copies entries, no inflate): %.2f s, peak memory %.1f MB%s\n",
                fix.seconds, fix.max_rss_kb / 1024.0, fix.ran ? "" : " [FAILED]");
  }
  if (Installed("zip") && Installed("bsdtar")) {
    fs::create_directories(dir.path() / "x");
    // bsdtar reports the missing central directory but extracts what it read.
    ProcessRun extract =
        RunProcess("bsdtar -xf '" + damaged + "' -C '" + (dir / "x") + "' >/dev/null 2>&1; cd '" +
                       (dir / "x") + "' && zip -q -8 -r '" + (dir / "rezip.zip") + "' .",
                   dir.path());
    std::printf("peer     bsdtar -xf + zip -r -8: %.2f s, peak memory %.1f MB%s\n", extract.seconds,
                extract.max_rss_kb / 1024.0, extract.ran ? "" : " [FAILED]");
  }
  return 0;
}
