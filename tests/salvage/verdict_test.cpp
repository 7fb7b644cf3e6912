// The judge of a part, as a table: what the reading found and the kind of part in, the verdict
// out, with no ZIP bytes at all.
#include "salvage/verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace zizo {
namespace {

// Value-initialised, so every flag of this kind is off: the table keeps such a part when it reads
// whole, unchecked or damaged, but loses it once its stored length changed.
constexpr PartKind kBinary{};
// Only this kind draws Action::RecoverText or Damage::NotWellFormed in the table, and only when
// its text state does not say it parses.
constexpr PartKind kXml{true, false, false};
// Differs from kMetafile in its third flag alone, and that flag decides the cut-short rows: a
// picture broken off with 10 as the reading's last number is kept as found, while the same reading
// with 0 is lost.
constexpr PartKind kPicture{false, true, true};  // a JPEG: read when cut short
// Kept as found when its stored length changed, but lost when its stream broke off, unlike a
// picture.
constexpr PartKind kMetafile{false, true, false};

// A header CRC-32 against the one the data gives; damaged rows pass it through to the verdict,
// except the too-large row, which drops it to std::nullopt.
const Conflict kCrcs{Field::Crc32, Witness::Header, 0x1234, Witness::Data, 0x5678};
// Header says 100 compressed bytes, data says 90; the "whole" row shows such a conflict is
// reported even beside a part kept as Good.
const Conflict kSizes{Field::CompressedSize, Witness::Header, 100, Witness::Data, 90};

// One row of the table; `name` also becomes the test's name through the lambda at the
// instantiation, so each must be unique and use only letters, digits and underscores, as gtest
// requires of parameter names.
struct JudgeCase {
  const char* name;
  EntryReading reading;
  PartKind kind;
  // Left as {} in rows whose verdict the reading decides alone; the "unusable" row gives a text
  // state that parses and still gets Lose, so that reading end ignores it.
  TextState text;
  // Compared whole by EXPECT_EQ, so the damage, the number and the conflict must all match, not
  // just the action.
  Verdict verdict;
};

// Each value listed below runs the single test body as its own case.
class JudgeTest : public ::testing::TestWithParam<JudgeCase> {};

// Judge sees only the reading, the kind and the text state, so the table tests the decision with
// no archive bytes involved.
TEST_P(JudgeTest, GivesTheVerdictOfTheTable) {
  const JudgeCase& c = GetParam();
  EXPECT_EQ(Judge(c.reading, c.kind, c.text), c.verdict);
}

// A dropped number is part of the rule: unchecked parts that are kept carry 0 in the verdict
// although the reading held 500, while an unchecked XML part that fails to parse keeps the 500.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, JudgeTest,
    ::testing::Values(
        // Whole by its CRC-32, a size that lied said beside it.
        JudgeCase{"whole",
                  {ReadEnd::Whole, Damage::None, 0, kSizes, 10},
                  kXml,
                  {},
                  {Action::Keep, EntryCheck::Good, Damage::None, 0, kSizes}},
        JudgeCase{"corrected",
                  {ReadEnd::Corrected, Damage::None, 0, std::nullopt, 10},
                  kBinary,
                  {},
                  {Action::Keep, EntryCheck::Corrected, Damage::None, 0, std::nullopt}},
        // Nothing to check by: kept, but XML only when it parses.
        JudgeCase{"unchecked_binary",
                  {ReadEnd::Unchecked, Damage::NoCrc, 500, std::nullopt, 10},
                  kBinary,
                  {},
                  {Action::Keep, EntryCheck::NotChecked, Damage::NoCrc, 0, std::nullopt}},
        JudgeCase{"unchecked_xml_parses",
                  {ReadEnd::Unchecked, Damage::NoCrc, 500, std::nullopt, 10},
                  kXml,
                  {true, false, std::nullopt},
                  {Action::Keep, EntryCheck::NotChecked, Damage::NoCrc, 0, std::nullopt}},
        JudgeCase{
            "unchecked_xml_broken_asks_for_its_text",
            {ReadEnd::Unchecked, Damage::NoCrc, 500, std::nullopt, 10},
            kXml,
            {false, false, std::nullopt},
            {Action::RecoverText, EntryCheck::Partial, Damage::NotWellFormed, 500, std::nullopt}},
        // Damaged, whole by its own measure: kept as found, XML only when it parses.
        JudgeCase{"damaged_binary_kept_as_found",
                  {ReadEnd::Damaged, Damage::CrcMismatch, 500, kCrcs, 10},
                  kBinary,
                  {},
                  {Action::Keep, EntryCheck::CrcMismatch, Damage::CrcMismatch, 500, kCrcs}},
        JudgeCase{"damaged_xml_that_parses_kept_as_found",
                  {ReadEnd::Damaged, Damage::CrcMismatch, 500, kCrcs, 10},
                  kXml,
                  {true, false, std::nullopt},
                  {Action::Keep, EntryCheck::CrcMismatch, Damage::CrcMismatch, 500, kCrcs}},
        JudgeCase{"damaged_xml_recovered_in_part",
                  {ReadEnd::Damaged, Damage::CrcMismatch, 500, kCrcs, 10},
                  kXml,
                  {false, false, true},
                  {Action::Keep, EntryCheck::Partial, Damage::NotWellFormed, 500, kCrcs}},
        JudgeCase{"damaged_xml_with_nothing_to_recover_lost",
                  {ReadEnd::Damaged, Damage::CrcMismatch, 500, kCrcs, 10},
                  kXml,
                  {false, false, false},
                  {Action::Lose, EntryCheck::Lost, Damage::NotWellFormed, 500, kCrcs}},
        JudgeCase{"damaged_xml_too_large_lost",
                  {ReadEnd::Damaged, Damage::CrcMismatch, 500, kCrcs, 10},
                  kXml,
                  {false, true, std::nullopt},
                  {Action::Lose, EntryCheck::Lost, Damage::TooLargeToRecover, 500, std::nullopt}},
        // Stored data whose length changed: a picture still shows; other bytes are nothing.
        JudgeCase{"size_changed_metafile_kept_as_found",
                  {ReadEnd::SizeChanged, Damage::SizesDisagree, 590, kSizes, 90},
                  kMetafile,
                  {},
                  {Action::Keep, EntryCheck::CrcMismatch, Damage::SizesDisagree, 590, kSizes}},
        JudgeCase{"size_changed_binary_lost",
                  {ReadEnd::SizeChanged, Damage::SizesDisagree, 590, kSizes, 90},
                  kBinary,
                  {},
                  {Action::Lose, EntryCheck::Lost, Damage::SizesDisagree, 590, kSizes}},
        // Broken off: XML keeps what came before, a picture what came out, the rest is lost.
        JudgeCase{
            "broken_xml_asks_for_its_text",
            {ReadEnd::BrokenOff, Damage::StreamBroken, 700, std::nullopt, 10},
            kXml,
            {},
            {Action::RecoverText, EntryCheck::Partial, Damage::StreamBroken, 700, std::nullopt}},
        JudgeCase{"broken_xml_recovered_in_part",
                  {ReadEnd::BrokenOff, Damage::StreamBroken, 700, std::nullopt, 10},
                  kXml,
                  {false, false, true},
                  {Action::Keep, EntryCheck::Partial, Damage::StreamBroken, 700, std::nullopt}},
        JudgeCase{"cut_picture_kept_as_found",
                  {ReadEnd::BrokenOff, Damage::CutShort, 900, std::nullopt, 10},
                  kPicture,
                  {},
                  {Action::Keep, EntryCheck::CrcMismatch, Damage::CutShort, 900, std::nullopt}},
        JudgeCase{"cut_picture_of_nothing_lost",
                  {ReadEnd::BrokenOff, Damage::CutShort, 900, std::nullopt, 0},
                  kPicture,
                  {},
                  {Action::Lose, EntryCheck::Lost, Damage::CutShort, 900, std::nullopt}},
        JudgeCase{"broken_metafile_lost",
                  {ReadEnd::BrokenOff, Damage::TooLong, 700, kSizes, 10},
                  kMetafile,
                  {},
                  {Action::Lose, EntryCheck::Lost, Damage::TooLong, 700, kSizes}},
        JudgeCase{"unusable_lost_with_its_reason",
                  {ReadEnd::Unusable, Damage::BudgetSpent, 30, std::nullopt, 0},
                  kXml,
                  {true, false, true},
                  {Action::Lose, EntryCheck::Lost, Damage::BudgetSpent, 30, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zizo
