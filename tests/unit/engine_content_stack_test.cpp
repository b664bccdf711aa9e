// How far a page's content pops the graphics state stack below where it starts, and where it
// leaves it: only real operators count.
#include "engine/content_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContentStack, CountsOperatorsOnly)
{
    const struct {
        const char *how;
        std::string content;
        int deficit, end;
    } cases[] = {
        {"balanced", "q 1 0 0 1 5 5 cm q Q Q", 0, 0},
        {"a stray restore at the end", "q 0 0 1 rg Q Q", 1, -1},
        {"restored, then pushed again", "Q q", 1, 0},
        {"left pushed", "q 2 0 0 2 0 0 cm", 0, 1},
        {"operators next to delimiters", "q[1 2]0 d/GS1 gs<</MCID 0>>BDC EMC Q", 0, 0},
        {"in a literal string", "BT (Q \\) Q (q)) Tj ET", 0, 0},
        {"in a hex string and a name", "/Q gs <51> Tj /q Do", 0, 0},
        {"in a comment", "q % Q Q Q\nQ", 0, 0},
        {"a longer operator", "Qq qQ", 0, 0},
        {"in the data of an inline image", "q BI /W 2 /H 1 /BPC 8 /CS /G ID Q\nQ EI Q", 0, 0},
        {"streams joined", "q\nQ\nQ\n", 1, -1},
        {"empty", "", 0, 0},
    };
    for (const auto &c : cases) {
        const engine::StackBalance balance = engine::ScanStackBalance(c.content);
        EXPECT_EQ(balance.deficit, c.deficit) << c.how;
        EXPECT_EQ(balance.end, c.end) << c.how;
        EXPECT_EQ(balance.Closing(), c.deficit + c.end) << c.how;
    }
}

TEST(ContentStack, UnreasonableDepthsAreTakenAsBalanced)
{
    std::string pops;
    for (int i = 0; i <= engine::kMaxStackBalance; ++i)
        pops += "Q ";
    const engine::StackBalance balance = engine::ScanStackBalance(pops);
    EXPECT_EQ(balance.deficit, 0);
    EXPECT_EQ(balance.end, 0);
}

} // namespace
