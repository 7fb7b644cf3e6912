// Generated data for the benchmarks: packages of deflated XML parts and stored media.
#pragma once

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/zip_builder.h"

namespace zizo::bench {

// XML that compresses about as well as real slide parts.
std::string SlideLikeXml(std::mt19937& random, size_t bytes);

struct Package {
  std::string bytes;  // local headers and data only: the central directory is cut off
  std::vector<testing::ZipBuilder::Written> deflated;  // entries a floor inflates
  std::vector<testing::ZipBuilder::Written> entries;   // every entry
};

// Every third part is stored media (random bytes, most of the file), the others deflated slides
// with their relationships, in a whole deck; parts are added until the package holds `target`
// bytes.
Package MakePackage(size_t target);

// "--megabytes N --parts N --rounds N" of a benchmark's command line.
struct BenchArgs {
  size_t megabytes = 256;
  int parts = 20000;
  int rounds = 3;
};
BenchArgs ParseBenchArgs(int argc, char** argv);

// The shortest of `rounds` timings of `work`, in seconds; `before`, when given, runs untimed
// before each round.
double BestSeconds(const std::function<void()>& work, int rounds,
                   const std::function<void()>& before = {});

}  // namespace zizo::bench
