// Fixtures of the grid tests: a grid with merges, a last used row and recorded row and column
// operations, and pixel helpers at the screen's 96 ppi.
#pragma once

#include "sheet/ext_grid.hpp"
#include "sheet/merge_list.hpp"

#include <string>
#include <vector>

namespace kesta::sheet::test {

class TestGrid : public ExtGrid
{
public:
    MergeList merges;
    int usedRow = -1; // -1: the base answer
    std::vector<std::string> calls;

    TestGrid()
    {
        setOptions(goRangeSelect | goEditing);
        setFocused(true);
    }

    const MergeList &gridMerges() const override { return merges; }
    int lastUsedRow() const override { return usedRow >= 0 ? usedRow : ExtGrid::lastUsedRow(); }
    void moveRows(int from, int to, int count) override { record("moveRows", from, to, count); }
    void copyRows(int from, int to, int count) override { record("copyRows", from, to, count); }
    void moveColumns(int from, int to, int count) override
    {
        record("moveColumns", from, to, count);
    }

    void addMerge(int top, int left, int bottom, int right)
    {
        merges.add(MergeItem { left, top, right, bottom });
    }

private:
    void record(const char *what, int from, int to, int count)
    {
        calls.push_back(std::string(what) + " " + std::to_string(from) + " " + std::to_string(to)
                + " " + std::to_string(count));
    }
};

inline KeyPress press(Key key, unsigned modifiers = 0, std::string text = {})
{
    return KeyPress { key, modifiers, std::move(text) };
}

} // namespace kesta::sheet::test
