// Which repairs are tried for each kind of damage, in which order, and with which share of the
// budget: the plan is data, so that it can be read, and tested, as a table.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "salvage/repairs/repair.h"

namespace zizo {

struct PlannedRepair {
  RepairId id;
  // The repair may spend 1/share of what is left when it starts (1: all of it), so that a
  // search after it still has its part.
  uint64_t share = 1;
  bool operator==(const PlannedRepair&) const = default;
};

// The repairs for damage of `kind` in a part that is XML or not, in the order they are tried.
std::vector<PlannedRepair> PlanFor(DamageKind kind, bool is_xml);

// Tries the repairs of `plan` in order, each with its share of `budget` (what it spends comes
// off), until one mends; nothing when none does (each polls the run flag itself). `repairs` gives
// the repair of each id (RepairOf, unless a test gives its own).
using RepairLookup = std::function<const Repair&(RepairId)>;
std::optional<Mended> TryPlan(const std::vector<PlannedRepair>& plan, const RepairInput& input,
                              WorkBudget& budget, RunCheck run_flag,
                              const RepairLookup& repairs = RepairOf);

}  // namespace zizo
