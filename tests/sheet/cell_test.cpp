// A cell's text keeps short texts in place and longer ones in a block of their own; both must
// survive assignment from themselves, moves and the switch between the two forms.
#include "sheet/cell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kesta::sheet {
namespace {

TEST(CellText, KeepsTextsOfEveryLengthAcrossTheInPlaceLimit)
{
    const std::size_t sizes[] = {0, 1, 14, 15, 16, 17, 255, 2047};
    CellText t;
    for (std::size_t from : sizes) {
        for (std::size_t to : sizes) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            const std::string a(from, 'a');
            const std::string b(to, 'b');
            t = a;
            EXPECT_EQ(t.view(), a);
            t = b;
            EXPECT_EQ(t.view(), b);
            EXPECT_EQ(t.size(), to);
            EXPECT_EQ(t.empty(), to == 0);
        }
    }
}

TEST(CellText, TakesAPartOfItself)
{
    for (const std::string &text : {std::string("short text"), std::string(40, 'x') + "tail"}) {
        CellText t;
        t = text;
        t = t.view().substr(2); // the source lies inside the text being replaced
        EXPECT_EQ(t.view(), text.substr(2));
        t = t.view();
        EXPECT_EQ(t.view(), text.substr(2));
    }
}

TEST(CellText, MovesLeaveTheSourceEmpty)
{
    for (const std::string &text : {std::string("abc"), std::string(100, 'z')}) {
        CellText a;
        a = text;
        CellText b(std::move(a));
        EXPECT_EQ(b.view(), text);
        EXPECT_TRUE(a.empty());
        CellText c;
        c = std::string(50, 'q');
        c = std::move(b);
        EXPECT_EQ(c.view(), text);
        EXPECT_TRUE(b.empty());
    }
}

TEST(CellExtras, LiveOnlyWhileACellNeedsThem)
{
    Cell cell;
    EXPECT_EQ(cell.shownText(), "");
    cell.text = "1234.5";
    cell.setDisplayText("1,234.5");
    cell.setChildTotal(7);
    EXPECT_EQ(cell.shownText(), "1,234.5");
    cell.setDisplayText({});
    EXPECT_EQ(cell.shownText(), "1234.5");
    EXPECT_EQ(cell.childTotal(), 7);
    cell.setChildTotal(0);
    EXPECT_EQ(cell.extra, nullptr);
}

} // namespace
} // namespace kesta::sheet
