// Bates tokens "\N[<prefix><digits>[+<step>]]": what a page of the run gets, and what is no token.
#include "compose/dynamic_text.h"

#include <gtest/gtest.h>

namespace {

using compose::DynamicContext;
using compose::ExpandDynamicText;

TEST(BatesToken, NumbersThePagesOfTheRun)
{
    const struct {
        const char *text;
        long long index;                 // the page among the run's stamped pages
        std::optional<long long> start;  // --bates-start
        const char *expanded;
    } cases[] = {
        {"\\N[ABC000101]", 0, std::nullopt, "ABC000101"},
        {"\\N[ABC000101]", 8, std::nullopt, "ABC000109"},
        {"\\N[ABC000101+2]", 3, std::nullopt, "ABC000107"},
        {"\\N[000101]", 1, std::nullopt, "000102"},          // no prefix
        {"\\N[X-9]", 1, std::nullopt, "X-10"},               // the width grows past the digits
        {"\\N[ABC000101]", 0, 7, "ABC000007"},               // the run's start, the token's width
        {"Doc \\N[ABC000101] of \\c", 2, std::nullopt, "Doc ABC000103 of 4"},
        // Not tokens: kept as written.
        {"\\N[ABC]", 0, std::nullopt, "\\N[ABC]"},
        {"\\N[ABC101+]", 0, std::nullopt, "\\N[ABC101+]"},
        {"\\N[ABC101+0]", 0, std::nullopt, "\\N[ABC101+0]"},
        {"\\N[ABC101x]", 0, std::nullopt, "\\N[ABC101x]"},
        {"\\N[ABC101", 0, std::nullopt, "\\N[ABC101"},
        {"\\NABC101", 0, std::nullopt, "\\NABC101"},
        {"\\N[1234567890123]", 0, std::nullopt, "\\N[1234567890123]"}, // more digits than we count
        {"\\\\N[ABC101]", 0, std::nullopt, "\\N[ABC101]"},  // an escaped backslash
    };
    for (const auto &c : cases) {
        DynamicContext context;
        context.pageNumber = 1;
        context.pageCount = 4;
        context.batesIndex = c.index;
        context.batesStart = c.start;
        EXPECT_EQ(ExpandDynamicText(c.text, context), c.expanded) << c.text;
    }
}

TEST(BatesToken, FoundInAStampText)
{
    const auto token = compose::FindBatesToken("Page \\p, \\N[bad] \\N[LEX-00090+5]");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->prefix, "LEX-");
    EXPECT_EQ(token->start, 90);
    EXPECT_EQ(token->width, 5);
    EXPECT_EQ(token->step, 5);
    EXPECT_EQ(token->Format(90, 2), "LEX-00100");
    EXPECT_FALSE(compose::FindBatesToken("\\\\N[ABC101] \\b[001]"));
}

} // namespace
