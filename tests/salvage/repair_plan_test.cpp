// The plan of repairs as a table, and how the budget is shared along it, with repairs that only
// record what they were given.
#include "salvage/repairs/repair_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zizo {
namespace {

struct PlanCase {
  const char* name;
  DamageKind kind;
  bool is_xml;
  std::vector<PlannedRepair> plan;
};

class RepairPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RepairPlanTest, EachKindOfDamageTriesItsRepairsInOrder) {
  EXPECT_EQ(PlanFor(GetParam().kind, GetParam().is_xml), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RepairPlanTest,
    ::testing::Values(
        // Where the stream breaks: one bit with half of what is left, then two with the rest.
        PlanCase{"broken_binary",
                 DamageKind::StreamBroken,
                 false,
                 {{RepairId::OneBit, 2}, {RepairId::TwoBits, 1}}},
        PlanCase{"broken_xml",
                 DamageKind::StreamBroken,
                 true,
                 {{RepairId::OneBit, 2}, {RepairId::TwoBits, 1}}},
        // A whole stream with another CRC-32: the flip that kept the codes in step first.
        PlanCase{"whole_binary",
                 DamageKind::WholeButOtherCrc,
                 false,
                 {{RepairId::SilentFlip, 1}, {RepairId::OneBit, 1}}},
        PlanCase{
            "whole_xml",
            DamageKind::WholeButOtherCrc,
            true,
            {{RepairId::SilentFlip, 1}, {RepairId::OneBit, 2}, {RepairId::TwoBitsWholeXml, 1}}},
        PlanCase{"short_binary", DamageKind::ShortByFewBytes, false, {{RepairId::LostCrs, 1}}},
        PlanCase{"short_xml", DamageKind::ShortByFewBytes, true, {{RepairId::LostCrs, 1}}},
        PlanCase{"xml_cut", DamageKind::XmlCut, true, {{RepairId::ReadPastDamage, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Spends what it is told and mends only when told to; records the budget each call was given.
class FakeRepair final : public Repair {
 public:
  FakeRepair(RepairId id, uint64_t spends, bool mends, std::vector<std::string>& calls)
      : id_(id), spends_(spends), mends_(mends), calls_(calls) {}

  std::optional<Mended> Try(const RepairInput&, WorkBudget& budget, RunCheck) const override {
    calls_.push_back(std::to_string(static_cast<int>(id_)) + ":" + std::to_string(budget.Left()));
    budget.Spend(spends_);
    if (!mends_) {
      return std::nullopt;
    }
    Mended mended;
    mended.corrected_bits = 1;
    return mended;
  }

 private:
  RepairId id_;
  uint64_t spends_;
  bool mends_;
  std::vector<std::string>& calls_;
};

struct Fakes {
  std::vector<std::string> calls;
  std::map<RepairId, FakeRepair> repairs;

  void Add(RepairId id, uint64_t spends, bool mends) {
    repairs.emplace(id, FakeRepair(id, spends, mends, calls));
  }
  RepairLookup Lookup() {
    return [this](RepairId id) -> const Repair& { return repairs.at(id); };
  }
  static std::string Call(RepairId id, uint64_t given) {
    return std::to_string(static_cast<int>(id)) + ":" + std::to_string(given);
  }
};

TEST(RepairPlanRunTest, EachRepairSpendsItsShareAndWhatItLeavesGoesToTheNext) {
  const std::string data = "deflated";
  const RepairInput input(data, {100, 0}, DamageKind::WholeButOtherCrc, true);
  RunFlag running{1};
  Fakes fakes;
  fakes.Add(RepairId::SilentFlip, 100, false);
  fakes.Add(RepairId::OneBit, 50, false);
  fakes.Add(RepairId::TwoBitsWholeXml, 30, false);
  WorkBudget budget(1000);
  const auto mended = TryPlan(PlanFor(DamageKind::WholeButOtherCrc, true), input, budget,
                              RunCheck::FileInHand(running), fakes.Lookup());
  EXPECT_FALSE(mended);
  // The silent flip may spend all; one bit half of what is left; two bits all that is left.
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{Fakes::Call(RepairId::SilentFlip, 1000),
                                                   Fakes::Call(RepairId::OneBit, 450),
                                                   Fakes::Call(RepairId::TwoBitsWholeXml, 850)}));
  EXPECT_EQ(budget.Left(), 820u) << "each repair's spending, and no more, came off the file's";
}

TEST(RepairPlanRunTest, TheFirstMendEndsThePlanAndIsReturnedUnjudged) {
  const std::string data = "deflated";
  const RepairInput input(data, {100, 0}, DamageKind::StreamBroken, false);
  RunFlag running{1};
  Fakes fakes;
  fakes.Add(RepairId::OneBit, 10, true);
  fakes.Add(RepairId::TwoBits, 10, true);
  WorkBudget budget(100);
  const auto mended = TryPlan(PlanFor(DamageKind::StreamBroken, false), input, budget,
                              RunCheck::FileInHand(running), fakes.Lookup());
  ASSERT_TRUE(mended);
  EXPECT_EQ(mended->corrected_bits, 1);
  EXPECT_EQ(fakes.calls, (std::vector<std::string>{Fakes::Call(RepairId::OneBit, 50)}));
  EXPECT_EQ(budget.Left(), 90u);
}

}  // namespace
}  // namespace zizo
