// Where text decoded from a damaged stream stops reading as a package's markup.
#include "xml/markup_lint.h"

#include <gtest/gtest.h>

#include <string>

namespace zizo::testing {
namespace {

// The byte that stands for an unreadable byte; the lint passes over it instead of counting it as a
// control character.
constexpr char kUnknown = '\x01';

struct LintCase {
  const char* name;
  std::string text;
  // The offset of the first fault, or kNone when the text has none.
  size_t fault;
};

class MarkupLintTest : public ::testing::TestWithParam<LintCase> {};

TEST_P(MarkupLintTest, FindsTheFirstFault) {
  EXPECT_EQ(FirstMarkupFault(GetParam().text, kUnknown), GetParam().fault);
}

constexpr size_t kNone = std::string::npos;

// Offsets traced: "<a:t>x</a:t>" is 12 bytes, so the stray text and the attribute-less tag both
// fault at 12; "<a:r><a:t>x" is 11, where the mismatched end tag begins; the control byte and the
// bad UTF-8 lead byte each sit at 6. Text that starts inside a tag, and end tags of elements
// opened before the text, are not faults.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupLintTest,
    ::testing::Values(
        LintCase{"Whole", R"(<?xml version="1.0"?><p:sp><a:t>Hello</a:t><a:off x="1"/></p:sp>)",
                 kNone},
        LintCase{"BeginsInsideATag", R"(ot" y="2"/><a:t>x</a:t></p:sp>)", kNone},
        LintCase{"TextAfterAnEndTag", "<a:t>x</a:t>stray<a:t>", 12},
        LintCase{"EndTagClosesAnotherElement", "<a:r><a:t>x</a:r>", 11},
        LintCase{"EndTagOfAnElementOpenedBefore", "<a:t>x</a:t></a:r></p:sp>", kNone},
        LintCase{"AttributeWithoutValue", "<a:t>x</a:t><a:off x/>", 12},
        LintCase{"LessThanInAValue", R"(<a:off x="<"/>)", 0},
        LintCase{"ControlCharacter", std::string("<a:t>a\x02</a:t>"), 6},
        LintCase{"NotUtf8", std::string("<a:t>a\xc3(</a:t>"), 6},
        LintCase{"Utf8", std::string("<a:t>\xc3\xa9t\xc3\xa9</a:t>"), kNone},
        LintCase{"UnknownBytesHideATag", std::string("<a:t>x</a:t>\x01\x01Pr lang=\"en\"/>"),
                 kNone},
        LintCase{"UnknownNameIsPassedOver", std::string("<a:\x01\x01><a:t>x</a:t>"), kNone}),
    [](const ::testing::TestParamInfo<LintCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zizo::testing
