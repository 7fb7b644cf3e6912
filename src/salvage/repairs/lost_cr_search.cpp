// Putting back the CR bytes a text-mode transfer took out of an entry's data.
#include "salvage/repairs/lost_cr_search.h"

#include <algorithm>
#include <vector>

#include "zip/entry_data.h"

namespace zizo {

namespace {

// How `candidate` inflates: whether it gives `expected` using every byte, and where it broke.
struct Outcome {
  bool fits = false;
  uint64_t broke_at = UINT64_MAX;  // input byte of the break; UINT64_MAX: it did not break
};

Outcome Inflate(const std::string& candidate, const ExpectedData& expected, WorkBudget& budget) {
  const DataRead read = InflateWithin(candidate, expected, budget);
  Outcome outcome;
  outcome.fits = Gives(read, candidate.size(), expected);
  if (read.ending == DataRead::Ending::Broken)
    outcome.broke_at = read.consumed;
  return outcome;
}

std::string WithCr(const std::string& data, size_t before) {
  std::string out = data;
  out.insert(before, 1, '\r');
  return out;
}

// A damaged byte shows as a break a little after it: this far past a break a place for the
// second CR is still looked for.
constexpr uint64_t kBreakSlack = 512;

}  // namespace

std::optional<std::string> PutBackLostCrs(const std::string& data, int lost,
                                          const ExpectedData& expected, WorkBudget& budget,
                                          RunCheck run_flag) {
  if (lost < 1 || lost > kMostLostCrs)
    return std::nullopt;
  std::vector<size_t> lfs;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\n')
      lfs.push_back(i);
  }
  for (size_t a = 0; a < lfs.size(); ++a) {
    if (!budget.Allows() || run_flag.Stopped())
      return std::nullopt;
    std::string once = WithCr(data, lfs[a]);
    const Outcome first = Inflate(once, expected, budget);
    if (lost == 1) {
      if (first.fits)
        return once;
      continue;
    }
    // The first CR in its place lets the stream inflate on to the second place, or a little
    // past it; one in a wrong place makes it break before.
    for (size_t b = a + 1; b < lfs.size(); ++b) {
      if (first.broke_at != UINT64_MAX && lfs[b] + 1 > first.broke_at + kBreakSlack)
        break;
      if (!budget.Allows() || run_flag.Stopped())
        return std::nullopt;
      std::string twice = WithCr(once, lfs[b] + 1);
      if (Inflate(twice, expected, budget).fits)
        return twice;
    }
  }
  return std::nullopt;
}

}  // namespace zizo
