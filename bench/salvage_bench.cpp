// Salvage benchmark. Two measurements, each against a floor timed in the same run:
//   scan      SalvageScan's loop over a file of random bytes with no headers, against reading
//             the same file;
//   repair    scan and extraction of a package (deflated XML parts and stored media) into a
//             work folder, against reading the file and inflating the same entries in memory;
//   deep      the same repair with deep salvage (CRC-32 checks, package completion), against
//             the literal repair.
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
#include "engine/salvage_scan.h"
#include "jobs/repair_job.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"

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

void Report(const char* what, double mb, double floor, double measured, double target) {
  std::printf("%-8s floor %8.1f MB/s  measured %8.1f MB/s  ratio %5.2fx  (target <= %.1fx) %s\n",
              what, mb / floor, mb / measured, measured / floor, target,
              measured / floor <= target ? "ok" : "SLOWER THAN TARGET");
}

}  // namespace

int main(int argc, char** argv) {
  const auto [megabytes, rounds] = ParseBenchArgs(argc, argv);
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
  Report("scan", mb, read_floor, scan, 3.0);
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
  // The floor: reading every byte once, plus inflating the deflated entries from memory.
  double repair_floor =
      BestSeconds([&] { ReadThrough(package_file); }, rounds) +
      BestSeconds([&] { InflateInMemory(package.bytes, package.deflated); }, rounds);
  package.bytes.clear();
  auto repair_with = [&](bool deep) {
    return BestSeconds(
        [&] {
          RecordingView view;
          view.AddFiles({package_file});
          RunFlag run{0};
          JobParams params{&run, &view, {}, {}, {}};
          params.mode = deep ? SalvageMode::Deep : SalvageMode::Plain;
          OnRepairFiles(params, [&] { RepairWorker(params); });
        },
        rounds);
  };
  double repair = repair_with(false);
  Report("repair", package_mb, repair_floor, repair, 1.5);
  Report("deep", package_mb, repair, repair_with(true), 1.3);
  return 0;
}
