// Fixtures of the sheet tests: a scripted engine double, a record-bound sheet double and
// helpers to convert test texts (UTF-8) to the CP932 bytes the engine works on.
#pragma once

#include "sheet/cell.hpp"
#include "sheet/engine_seam.hpp"
#include "sheet/sheet.hpp"

#include "base/cp932.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesta::sheet::test {

inline std::string cp932(const char *utf8)
{
    return base::utf8ToCp932(utf8).value();
}

// Grid position of a data address in a sheet with three fixed rows and columns.
constexpr int gridRow(int dataRow)
{
    return dataRow + 2;
}
constexpr int gridCol(int dataCol)
{
    return dataCol + 2;
}

struct Address
{
    int row = 0;
    int col = 0;
};

// Grid position of a data reference such as "B12" in a sheet with three fixed rows/columns.
inline Address at(std::string_view ref)
{
    int col = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z')
        col = col * 26 + (ref[i++] - 'A' + 1);
    int row = 0;
    while (i < ref.size())
        row = row * 10 + (ref[i++] - '0');
    return {gridRow(row), gridCol(col)};
}

// Records what the store asks of the engine and answers as scripted.
class ScriptedEngine : public Engine
{
public:
    struct Call
    {
        std::string what;
        int row = 0;
        int col = 0;
    };

    bool circular = false;
    // Called by calculateCell; may store a result into the cell.
    std::function<void(Sheet &, int row, int col)> calculate;
    std::vector<Call> calls;

    bool isCircular(const Sheet &, int row, int col, RefSpan) override
    {
        calls.push_back({"circular", row, col});
        return circular;
    }
    void registerFormula(Sheet &, int row, int col, RefSpan) override
    {
        calls.push_back({"register", row, col});
    }
    void unregisterFormula(Sheet &, int row, int col) override
    {
        calls.push_back({"unregister", row, col});
    }
    void calculateCell(Sheet &sheet, int row, int col) override
    {
        calls.push_back({"calculate", row, col});
        if (calculate)
            calculate(sheet, row, col);
    }
    void recalcDependents(Sheet &, int row, int col, bool) override
    {
        calls.push_back({"recalc", row, col});
    }
    void recalcByKind(Sheet &, int row, int col, RefKind, bool) override
    {
        calls.push_back({"recalcByKind", row, col});
    }
    void followAction(Sheet &, const ActionSpec &) override { calls.push_back({"follow", 0, 0}); }
    void clear(Sheet &) override { calls.push_back({"clear", 0, 0}); }

    int count(const std::string &what) const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.what == what;
        return n;
    }
};

// A record-bound detail sheet as its owner will make it: row kind and column code answered
// by the double, own-row references written with row "0" and child totals as "!" + letters
// + "0".
class RecordBoundSheet : public Sheet
{
public:
    int answeredRowKind = 10;
    int answeredColumnCode = 6;

    RecordBoundSheet()
    {
        setGridDrawMode(1);
        setRowCount(1003);
        setColCount(63);
    }

    int rowKind(int) const override { return answeredRowKind; }
    int columnAttributeCode(int) const override { return answeredColumnCode; }
    std::string referenceText(int row, int col, RefKind kind, int formulaRow) const override
    {
        if (kind == RefKind::ChildTotal || (kind == RefKind::Plain && row == formulaRow)) {
            std::string out = kind == RefKind::ChildTotal ? "!" : "";
            std::string base = Sheet::referenceText(fixedRows(), col, RefKind::Plain, formulaRow);
            // Letters of the column, then "0".
            while (!base.empty() && base.back() >= '0' && base.back() <= '9')
                base.pop_back();
            return out + base + "0";
        }
        return Sheet::referenceText(row, col, kind, formulaRow);
    }
};

// A snapshot of everything a refused store must leave as it was.
struct CellSnapshot
{
    int kind = 0;
    std::string text;
    std::string displayText;
    long double value = 0;
    int itemId = 0;
    int roundCode = 0;
    int attrIndex = 0;
    long double childTotal = 0;
    int changeFlags = 0;
    int flags = 0;
    bool hasFormula = false;
    std::string formulaText;
    std::size_t refCount = 0;
    bool cellExists = false;
    int rowKind = -1;

    static CellSnapshot of(Sheet &sheet, int row, int col)
    {
        CellSnapshot s;
        s.cellExists = sheet.cellForUpdate(row, col) != nullptr;
        const Cell &c = sheet.cellAt(row, col);
        s.kind = kindNumber(c.kind);
        s.text = c.text.str();
        s.displayText = std::string(c.displayText());
        s.value = c.value;
        s.itemId = c.itemId;
        s.roundCode = c.roundCode;
        s.attrIndex = c.attrIndex;
        s.childTotal = c.childTotal();
        s.changeFlags = c.changeFlags;
        s.flags = c.flags;
        s.hasFormula = c.formula != nullptr;
        if (c.formula) {
            s.formulaText = c.formula->text();
            s.refCount = c.formula->refs().size();
        }
        if (const Row *r = sheet.rowOf(row))
            s.rowKind = r->rowKind;
        return s;
    }
    friend bool operator==(const CellSnapshot &, const CellSnapshot &) = default;
};

} // namespace kesta::sheet::test
