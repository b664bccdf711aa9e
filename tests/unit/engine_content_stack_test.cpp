// How far a page's content pops the graphics state stack below where it starts, and where it
// leaves it: only real operators count. And what it leaves unfinished at its end, which would
// take in whatever is read after it.
#include "engine/content_stack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ContentStack, CountsOperatorsOnly)
{
    // The deficit is the depth of the lowest point below the start, and the end is the net level.
    // "Q q" goes 0, -1, 0, so its deficit is 1 although it ends level; "q ... Q Q" goes 1, 0, -1,
    // giving 1 and -1. An operator letter inside a string, comment, name or image data must leave
    // both numbers alone.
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
        // Once as many q as the deficit stand in front of the content, this many states are left
        // to pop after it: 1 + 0 for "Q q", but 1 - 1 = 0 for the stray restore.
        EXPECT_EQ(balance.Closing(), c.deficit + c.end) << c.how;
    }
}

TEST(ContentStack, TellsWhatTheContentLeavesUnfinished)
{
    using engine::OpenConstruct;
    // The explicit length keeps the leading zero byte, which would otherwise end the literal and
    // leave the string empty.
    const std::string kTwoBytes("\x00\xff", 2);
    // Where constructs nest, the row expects the inner one: an array cut off inside BT is Array,
    // not TextObject. A state left pushed counts as None here, since the stack balance already
    // reports it.
    const struct {
        const char *how;
        std::string content;
        OpenConstruct open;
    } cases[] = {
        {"finished", "0 0 1 rg 10 10 50 50 re f BT /F1 12 Tf (a) Tj ET\n", OpenConstruct::None},
        {"a literal string", "BT /F1 12 Tf (cut (nested) off", OpenConstruct::LiteralString},
        {"a literal string with an escaped end", "BT (cut off\\)", OpenConstruct::LiteralString},
        {"a hex string", "BT <414", OpenConstruct::HexString},
        {"an array", "BT [(a) 5 (b)", OpenConstruct::Array},
        {"an array holding an operator name", "[(a) Tj", OpenConstruct::Array},
        {"a dictionary", "/Span << /ActualText (x)", OpenConstruct::Dictionary},
        {"a closed dictionary operand", "/Span << /MCID 0 >> BDC EMC", OpenConstruct::None},
        {"an inline image's dictionary", "BI /W 2 /H 2 /BPC", OpenConstruct::InlineImage},
        {"an inline image's data", "BI /W 2 /H 1 /BPC 8 /CS /G ID " + kTwoBytes, OpenConstruct::InlineImage},
        {"an inline image ended", "BI /W 2 /H 1 /BPC 8 /CS /G ID " + kTwoBytes + " EI Q", OpenConstruct::None},
        {"a text object", "BT /F1 12 Tf (a) Tj", OpenConstruct::TextObject},
        {"operands", "0 0 1 rg 10 10 50", OpenConstruct::Operands},
        {"a name operand", "/GS1", OpenConstruct::Operands},
        {"a state left pushed only", "q 2 0 0 2 0 0 cm", OpenConstruct::None},
        {"a comment at the end", "q Q % (not a string", OpenConstruct::None},
        {"empty", "", OpenConstruct::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine::ScanContent(c.content).open, c.open) << c.how;
}

TEST(ContentStack, UnreasonableDepthsAreTakenAsBalanced)
{
    std::string pops;
    // The <= makes one restore more than kMaxStackBalance, just past the limit.
    for (int i = 0; i <= engine::kMaxStackBalance; ++i)
        pops += "Q ";
    const engine::StackBalance balance = engine::ScanStackBalance(pops);
    // Counted plainly, the deficit would be kMaxStackBalance + 1 and the end its negative; past
    // the limit both read as zero.
    EXPECT_EQ(balance.deficit, 0);
    EXPECT_EQ(balance.end, 0);
}

} // namespace
