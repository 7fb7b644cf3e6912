// Salvage benchmark. Each measurement against a floor timed in the same run:
//   scan      the plain scan's loop over a file of random bytes with no headers, against
//             reading the same file;
//   repair    the plain scan and extraction of a whole package (deflated slides and stored
//             media) into a work folder, against the disk floor: reading the file, inflating
//             the same entries in memory and writing every part's bytes to a file;
//   deep      the same repair with deep salvage (each entry checked against its header and
//             CRC-32 while it is extracted, the package completed), against the disk floor;
//   hostile   deep salvage of 20,000 stored streamed headers without descriptors (2.8 MB),
//             against the plain scan of the same bytes: bounded, not quadratic;
//   records   deep salvage's scan of 20,000 stored parts (about 23 MB) whose central directory
//             holds 65,535 records naming none of them, each placing its part at one of theirs,
//             against reading the file: every record is looked up and decided, never searched.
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
#include "salvage/salvage_pass.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/zip_builder.h"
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

std::string Le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// `parts` stored parts of about a kilobyte, then a central directory of `records` records that
// name parts the file does not hold, each placed at one of the parts' headers, and its end
// record.
std::string RecordsNamingNone(int parts, int records) {
  std::string bytes;
  std::vector<uint64_t> headers;
  for (int i = 0; i < parts; ++i) {
    const std::string data = std::string(1000, static_cast<char>('a' + i % 26)) + std::to_string(i);
    LocalHeaderFields header;
    header.method = 0;
    header.crc = Crc32(data);
    header.compressed_size = header.uncompressed_size = static_cast<uint32_t>(data.size());
    header.name = "ppt/media/image" + std::to_string(i) + ".bin";
    headers.push_back(bytes.size());
    bytes += LocalHeaderBytes(header) + data;
  }
  const uint64_t directory = bytes.size();
  for (int n = 0; n < records; ++n) {
    const std::string name = "zz/other" + std::to_string(n) + ".bin";
    bytes += Le(0x02014B50, 4) + Le(20, 2) + Le(20, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) +
             Le(0x12345678, 4) + Le(1000, 4) + Le(1000, 4) + Le(name.size(), 2) + Le(0, 2) +
             Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) +
             Le(headers[static_cast<size_t>(n) % headers.size()], 4) + name;
  }
  const uint64_t length = bytes.size() - directory;
  const uint64_t entries = std::min(records, 0xFFFF);
  bytes += Le(0x06054B50, 4) + Le(0, 2) + Le(0, 2) + Le(entries, 2) + Le(entries, 2) +
           Le(length, 4) + Le(directory, 4) + Le(0, 2);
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

  const std::string records_file = dir / "records.zizo";
  const std::string records = RecordsNamingNone(20000, 65535);
  WriteFile(records_file, records);
  const double records_floor = BestSeconds([&] { ReadThrough(records_file); }, rounds);
  const double records_deep = BestSeconds(
      [&] {
        UniqueFd fd(::open(records_file.c_str(), O_RDONLY));
        ScanSource source(fd.Get(), records.size());
        RunFlag run{1};
        EntryTable table;
        DeepScanEntries(source, run, table);
      },
      rounds);
  Report("records", static_cast<double>(records.size()) / (1 << 20), records_floor, records_deep,
         3.0);
  return 0;
}
