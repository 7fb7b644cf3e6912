// The order of repairs per kind of damage.
#include "salvage/repairs/repair_plan.h"

namespace zizo {

std::vector<PlannedRepair> PlanFor(DamageKind kind, bool is_xml) {
  switch (kind) {
    case DamageKind::StreamBroken:
      // Where the stream breaks two bits may have flipped: half of what is left is kept for
      // their search, in which a flip that lets the stream go on leads to the other.
      return {{RepairId::OneBit, 2}, {RepairId::TwoBits, 1}};
    case DamageKind::WholeButOtherCrc:
      // A stream that inflates whole shows nowhere where it went wrong, but a flip that kept
      // its codes in step shows in its CRC-32, which is weighed first: in one pass, not a trial
      // a bit. Whole XML that is not well-formed may hold two flips.
      if (is_xml) {
        return {{RepairId::SilentFlip, 1}, {RepairId::OneBit, 2}, {RepairId::TwoBitsWholeXml, 1}};
      }
      return {{RepairId::SilentFlip, 1}, {RepairId::OneBit, 1}};
    case DamageKind::ShortByFewBytes:
      return {{RepairId::LostCrs, 1}};
    case DamageKind::XmlCut:
      return {{RepairId::ReadPastDamage, 1}};
  }
  return {};
}

std::optional<Mended> TryPlan(const std::vector<PlannedRepair>& plan, const RepairInput& input,
                              WorkBudget& budget, RunCheck run_flag, const RepairLookup& repairs) {
  for (const PlannedRepair& planned : plan) {
    WorkBudget share = budget.Share(planned.share);
    std::optional<Mended> mended = repairs(planned.id).Try(input, share, run_flag);
    budget.Settle(share);
    if (mended) {
      return mended;
    }
  }
  return std::nullopt;
}

}  // namespace zizo
