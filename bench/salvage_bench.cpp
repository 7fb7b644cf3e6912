// Salvage benchmark. Each measurement against a floor timed in the same run:
//   scan      the plain scan's loop over a file of random bytes with no headers, against
//             reading the same file;
//   repair    the plain scan and extraction of a whole package (deflated slides and stored
//             media) into a work folder, against the disk floor: reading the file, inflating
//             the same entries in memory and writing every part's bytes to a file;
//   deep      the same repair with deep salvage (each entry checked against its header and
//             CRC-32 while it is extracted, the package completed), against the disk floor;
//   hostile   deep salvage of 20,000 stored streamed headers without descriptors (2.8 MB),
//             against the plain scan of the same bytes: bounded, not quadratic.
// Usage: salvage_bench [--megabytes N] [--rounds N]      (defaults 256 and 3)
#include <fcntl.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"
#include "jobs/repair_job.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"
#include "zip/deep_salvage.h"
#include "zip/salvage_scan.h"

using namespace zizo;
using namespace zizo::testing;
using namespace zizo::bench;
namespace fs = std::filesystem;

namespace {

void WriteRandomFile(const std::string& path, size_t bytes) {
  std::mt19937_64 random(42);
  std::string data(bytes, '\0');
  for (size_t i = 0; i + 8 <= bytes; i += 8) {
    uint64_t v = random();
    std::memcpy(&data[i], &v, 8);
  }
  WriteFile(path, data);
}

// Reads the whole file through one reused 1 MiB buffer: the cost of touching every byte once.
void ReadThrough(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY));
  std::vector<char> buffer(1 << 20);
  uint64_t offset = 0;
  ssize_t got;
  while ((got = ReadFullyAt(fd.Get(), buffer.data(), buffer.size(), offset)) > 0) {
    offset += static_cast<uint64_t>(got);
  }
}

void InflateInMemory(const std::string& file, const std::vector<ZipBuilder::Written>& entries) {
  std::vector<unsigned char> out(64 * 1024);
  for (const auto& e : entries) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + e.data_offset));
    z.avail_in = static_cast<uInt>(e.data_size);
    int result = Z_OK;
    while (result == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      result = inflate(&z, Z_NO_FLUSH);
    }
    inflateEnd(&z);
  }
}

// Writes every part's uncompressed bytes to a file of its own in `folder`: the cost of putting
// the parts on disk.
void WriteParts(const std::vector<ZipBuilder::Written>& entries, const fs::path& folder) {
  fs::create_directories(folder);
  int n = 0;
  for (const auto& e : entries) {
    UniqueFd fd(::open((folder / std::to_string(n++)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    WriteFully(fd.Get(), e.data.data(), e.data.size());
  }
  fs::remove_all(folder);
}

// A chain of stored entries in streaming form whose descriptors are all lost: every one of
// them would send a naive search for its descriptor to the end of the file.
std::string HostileChain(int headers) {
  std::string bytes;
  for (int i = 0; i < headers; ++i) {
    LocalHeaderFields header;
    header.method = 0;
    header.flags = 0x0008;
    header.name = "ppt/media/image" + std::to_string(i) + ".png";
    bytes += LocalHeaderBytes(header) + std::string(100, static_cast<char>('a' + i % 26));
  }
  return bytes;
}

void Report(const char* what, double mb, double floor, double measured, double target) {
  std::printf("%-8s floor %8.1f MB/s  measured %8.1f MB/s  ratio %5.2fx  (target <= %.1fx) %s\n",
              what, mb / floor, mb / measured, measured / floor, target,
              measured / floor <= target ? "ok" : "SLOWER THAN TARGET");
}

}  // namespace

int main(int argc, char** argv) {
  const BenchArgs args = ParseBenchArgs(argc, argv);
  const size_t megabytes = args.megabytes;
  const int rounds = args.rounds;
  TempDir dir;
  ScopedTmpDir scoped(dir.path());
  const size_t bytes = megabytes << 20;
  const double mb = static_cast<double>(bytes) / (1 << 20);

  const std::string random_file = dir / "random.bin";
  WriteRandomFile(random_file, bytes);
  double read_floor = BestSeconds([&] { ReadThrough(random_file); }, rounds);
  double scan = BestSeconds(
      [&] {
        UniqueFd fd(::open(random_file.c_str(), O_RDONLY));
        ScanSource source(fd.Get(), bytes);
        RunFlag run{1};
        EntryTable table;
        ScanEntries(source, run, table);
      },
      rounds);
  Report("scan", mb, read_floor, scan, 1.5);
  fs::remove(random_file);

  const std::string package_file = dir / "package.zizo";
  Package package = MakePackage(bytes);
  WriteFile(package_file, package.bytes);
  const double package_mb = static_cast<double>(package.bytes.size()) / (1 << 20);
  uint64_t compressed = 0, inflated = 0;
  for (const auto& e : package.deflated) {
    compressed += e.data_size;
    inflated += e.data.size();
  }
  std::printf(
      "package: %.0f MB, %zu deflated parts (%.0f MB inflating to %.0f MB), the rest "
      "stored media\n",
      package_mb, package.deflated.size(), static_cast<double>(compressed) / (1 << 20),
      static_cast<double>(inflated) / (1 << 20));
  // The disk floor: reading every byte once, inflating the deflated entries from memory, and
  // writing every part's bytes to a file.
  double repair_floor =
      BestSeconds([&] { ReadThrough(package_file); }, rounds) +
      BestSeconds([&] { InflateInMemory(package.bytes, package.deflated); }, rounds) +
      BestSeconds([&] { WriteParts(package.entries, dir / "floor"); }, rounds);
  package.bytes.clear();
  package.entries.clear();
  auto repair_with = [&](bool deep) {
    return BestSeconds(
        [&] {
          RecordingView view;
          view.AddFiles({package_file});
          RunFlag run{0};
          JobParams params;
          params.run_flag = &run;
          params.view = &view;
          params.mode = deep ? SalvageMode::Deep : SalvageMode::Plain;
          OnRepairFiles(params, [&] { RepairWorker(params); });
        },
        rounds);
  };
  Report("repair", package_mb, repair_floor, repair_with(false), 1.5);
  Report("deep", package_mb, repair_floor, repair_with(true), 1.2);
  fs::remove(package_file);

  const std::string hostile_file = dir / "hostile.zizo";
  const std::string hostile = HostileChain(20000);
  WriteFile(hostile_file, hostile);
  auto scan_with = [&](bool deep) {
    return BestSeconds(
        [&] {
          UniqueFd fd(::open(hostile_file.c_str(), O_RDONLY));
          ScanSource source(fd.Get(), hostile.size());
          RunFlag run{1};
          EntryTable table;
          if (deep) {
            DeepScanEntries(source, run, table);
          } else {
            ScanEntries(source, run, table);
          }
        },
        rounds);
  };
  const double plain_hostile = scan_with(false);
  const double deep_hostile = scan_with(true);
  std::printf(
      "hostile  20000 stored streamed headers without descriptors (%.1f MB): deep %.3f s, "
      "plain scan %.3f s, ratio %.1fx\n",
      static_cast<double>(hostile.size()) / (1 << 20), deep_hostile, plain_hostile,
      deep_hostile / plain_hostile);
  return 0;
}
