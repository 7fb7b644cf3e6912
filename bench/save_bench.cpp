// Save benchmark.
//   deflate   packing a repaired work folder with every part deflated (the plain save), on one
//             thread and on every core, against zlib level-8 raw deflate of the same bytes in
//             memory on one core; the same for a folder of a few large parts;
//   copy      packing the folder a deep repair verified, its parts copied from the input,
//             against copying the input file;
//   tool      the whole command-line job on a damaged package: repair alone, repair and save
//             (deep, then plain), beside the peers Info-ZIP "zip -FF" and "bsdtar -xf" +
//             "zip -r" when they are installed, with the tool's peak memory.
// Usage: save_bench [--megabytes N] [--rounds N]      (defaults 256 and 3)
#include <fcntl.h>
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
#include "jobs/verified_parts.h"
#include "package/folder_packer.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"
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

// A work folder of a few large parts, as an embedded-object deck has: three objects of an eighth
// of `bytes` each (half text, half random), a macro part of a twentieth (text), and pictures of
// a fortieth (random) for the rest.
std::vector<std::string> WriteLargeParts(const fs::path& folder, size_t bytes) {
  std::mt19937 random(11);
  auto text = [&](size_t size) { return SlideLikeXml(random, size); };
  auto noise = [&](size_t size) {
    std::string data(size, '\0');
    for (char& c : data)
      c = static_cast<char>(random());
    return data;
  };
  std::vector<std::pair<std::string, std::string>> parts;
  for (int i = 1; i <= 3; ++i)
    parts.emplace_back("ppt/embeddings/oleObject" + std::to_string(i) + ".bin",
                       text(bytes / 16) + noise(bytes / 16));
  parts.emplace_back("ppt/vbaProject.bin", text(bytes / 20));
  size_t used = 3 * (bytes / 8) + bytes / 20;
  for (int i = 1; used + bytes / 40 <= bytes; ++i, used += bytes / 40)
    parts.emplace_back("ppt/media/image" + std::to_string(i) + ".png", noise(bytes / 40));
  std::vector<std::string> contents;
  for (auto& [name, data] : parts) {
    fs::create_directories((folder / name).parent_path());
    WriteFile(folder / name, data);
    contents.push_back(std::move(data));
  }
  return contents;
}

// Copies `from` to `to` as the save copies data: in the kernel where it can.
void CopyFile(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!in.Valid() || !out.Valid() || !CopyFully(in.Get(), 0, fs::file_size(from), out.Get())) {
    std::fprintf(stderr, "save_bench: %s could not be copied\n", from.c_str());
    std::exit(1);
  }
}

const char* Verdict(double ratio, double target) {
  return ratio <= target ? "ok" : "SLOWER THAN TARGET";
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

  // A work folder a deep repair filled and verified, to pack.
  RecordingView view;
  view.AddFiles({damaged});
  RunFlag run{0};
  JobParams params;
  params.run_flag = &run;
  params.view = &view;
  params.mode = SalvageMode::Deep;
  OnRepairFiles(params, [&] { RepairWorker(params); });
  const std::string work_folder = view.rows[0].work_folder;
  const std::optional<VerifiedStreams> verified = params.verified->For(work_folder);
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
  // by about their number.
  FolderPacker one_thread(1), every_core;
  const unsigned threads = every_core.Threads();
  const double target = std::max(0.15, 1.2 / threads);
  // A save that failed measured nothing: the benchmark ends there.
  auto pack = [&](FolderPacker& packer, const std::string& folder, const PackOptions& options) {
    const PackResult packed = packer.PackFolder(folder, dir / "saved.zizo", options);
    if (!packed.written) {
      std::fprintf(stderr, "save_bench: the package could not be written\n");
      std::exit(1);
    }
    return packed.copied;
  };
  const double single = BestSeconds([&] { pack(one_thread, work_folder, {}); }, rounds);
  std::printf(
      "deflate  1 thread, work folder %.0f MB: floor %.1f MB/s  measured %.1f MB/s  ratio %.2fx  "
      "(target <= 1.2x) %s\n",
      folder_mb, folder_mb / floor, folder_mb / single, single / floor,
      Verdict(single / floor, 1.2));
  const double save = BestSeconds([&] { pack(every_core, work_folder, {}); }, rounds);
  std::printf(
      "deflate  %u threads: measured %.1f MB/s  ratio %.2fx the one-core floor  (target <= "
      "%.2fx) %s\n",
      threads, folder_mb / save, save / floor, target,
      threads == 1 ? "one core only: nothing to share" : Verdict(save / floor, target));

  // The same folder saved after the deep repair: the parts it verified are copied.
  const double package_mb = static_cast<double>(fs::file_size(damaged)) / (1 << 20);
  // Neither is timed replacing the file of the round before.
  const auto fresh = [&] {
    fs::remove(dir.path() / "copied.zizo");
    fs::remove(dir.path() / "saved.zizo");
  };
  const double copy_floor =
      BestSeconds([&] { CopyFile(damaged, dir.path() / "copied.zizo"); }, rounds, fresh);
  PackOptions copying;
  copying.verified = verified ? &*verified : nullptr;
  size_t copied = 0;
  const double copy =
      BestSeconds([&] { copied = pack(every_core, work_folder, copying); }, rounds, fresh);
  std::printf(
      "copy     %u threads, %zu of %zu parts verified and copied: %.2f s; copying the %.0f MB "
      "input %.2f s  ratio %.2fx  (target <= 1.5x) %s\n",
      threads, copied, verified ? verified->parts.size() : 0, copy, package_mb, copy_floor,
      copy / copy_floor, Verdict(copy / copy_floor, 1.5));

  // A few large parts, every one deflated.
  const fs::path large = dir.path() / "large";
  std::vector<std::string> large_contents = WriteLargeParts(large, megabytes << 20);
  const double large_floor = BestSeconds([&] { DeflateInMemory(large_contents); }, rounds);
  large_contents.clear();
  const double large_save = BestSeconds([&] { pack(every_core, large, {}); }, rounds);
  const double large_target = std::max(0.15, 1.2 / threads);
  std::printf(
      "deflate  %u threads, %zu MB in large parts: floor %.2f s  measured %.2f s  ratio %.2fx the "
      "one-core floor  (target <= %.2fx) %s\n",
      threads, megabytes, large_floor, large_save, large_save / large_floor, large_target,
      threads == 1 ? "one core only: nothing to share"
                   : Verdict(large_save / large_floor, large_target));

  // The whole job as a user runs it, beside the peers.
  fs::create_directories(dir.path() / "out");
  auto tool_run = [&](const std::string& options) {
    ProcessRun best;
    for (int i = 0; i < rounds; ++i) {
      const ProcessRun run = RunProcess("'" + std::string(ZIZO_REPAIR_BINARY) + "' " + options +
                                            " '" + damaged + "' >/dev/null 2>&1",
                                        dir.path());
      if (!best.ran || run.seconds < best.seconds) {
        best = run;
      }
    }
    return best;
  };
  const ProcessRun repair = tool_run("");
  const std::string out = " --out '" + (dir / "out") + "'";
  const ProcessRun tool = tool_run(out);
  const ProcessRun plain = tool_run("--plain" + out);
  std::printf("tool     zizo-repair repair alone of %.0f MB: %.2f s%s\n", package_mb,
              repair.seconds, repair.ran ? "" : " [FAILED]");
  std::printf(
      "tool     zizo-repair repair+save: %.2f s, %.2fx the repair alone (target <= 1.3x) %s, peak "
      "memory %.1f MB (target < 100 MB) %s%s\n",
      tool.seconds, tool.seconds / repair.seconds, Verdict(tool.seconds / repair.seconds, 1.3),
      tool.max_rss_kb / 1024.0,
      tool.max_rss_kb < 0            ? "unknown (no /usr/bin/time)"
      : tool.max_rss_kb < 100 * 1024 ? "ok"
                                     : "OVER TARGET",
      tool.ran ? "" : " [FAILED]");
  std::printf("tool     zizo-repair --plain repair+save: %.2f s, peak memory %.1f MB%s\n",
              plain.seconds, plain.max_rss_kb / 1024.0, plain.ran ? "" : " [FAILED]");
  if (Installed("zip")) {
    ProcessRun fix;
    for (int i = 0; i < rounds; ++i) {
      fs::remove(dir / "fixed.zip");
      const ProcessRun run = RunProcess("printf 'y\\n' | zip -FF '" + damaged + "' --out '" +
                                            (dir / "fixed.zip") + "' >/dev/null 2>&1",
                                        dir.path());
      if (!fix.ran || run.seconds < fix.seconds) {
        fix = run;
      }
    }
    std::printf(
        "peer     zip -FF (copies entries, no inflate): %.2f s, peak memory %.1f MB%s; "
        "zizo-repair repair+save %.1fx it (target <= 4x) %s\n",
        fix.seconds, fix.max_rss_kb / 1024.0, fix.ran ? "" : " [FAILED]",
        tool.seconds / fix.seconds, Verdict(tool.seconds / fix.seconds, 4.0));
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
