// Fuzz target of the formula language: every input is parsed and compiled as a formula in a
// title sheet, a record-bound sheet and a print layout sheet, shifted as a formula text and
// typed into a cell. Invariants: an accepted formula's canonical text parses back to the same
// text and references, its code leaves exactly one entry on a counting stack, and a refused
// input leaves the cell as it was.
#include "sheet/formula_parser.hpp"
#include "sheet/reference_text.hpp"
#include "sheet/sheet.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace kesta::sheet;

constexpr int kRow = 7; // E5 of a sheet with three fixed rows and columns
constexpr int kCol = 7;

// The record-bound sheet as its owner makes it: a total row in an aggregated column, own-row
// references written with row "0".
class RecordBound : public Sheet
{
public:
    RecordBound()
    {
        setGridDrawMode(1);
        setRowCount(1003);
        setColCount(63);
    }
    int rowKind(int) const override { return 10; }
    int columnAttributeCode(int) const override { return 6; }
    std::string referenceText(int row, int col, RefKind kind, int formulaRow) const override
    {
        if (kind == RefKind::ChildTotal || (kind == RefKind::Plain && row == formulaRow)) {
            std::string letters
                    = Sheet::referenceText(fixedRows(), col, RefKind::Plain, formulaRow);
            while (!letters.empty() && letters.back() >= '0' && letters.back() <= '9')
                letters.pop_back();
            return (kind == RefKind::ChildTotal ? "!" : "") + letters + "0";
        }
        return Sheet::referenceText(row, col, kind, formulaRow);
    }
};

struct Sheets
{
    Sheet partner;
    Sheet title;
    RecordBound bound;
    Sheet layout;
    Sheet typed;

    Sheets()
    {
        configureTitleSheet(title, &partner);
        layout.setGridDrawMode(3);
        layout.setRowCount(30);
        layout.setColCount(61);
        layout.setSheetReference(2);
        layout.setOnlyColRefer(true);
        configureTitleSheet(typed);
    }
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Parses, compiles and re-parses. With column-only references the row of a reference is not
// written, so references are compared from the canonical text on.
void parseAndCheck(const Sheet &sheet, std::string_view source, bool rowsWritten)
{
    FormulaParser parser(sheet);
    const ParsedFormula &first = parser.parse(kRow, kCol, source);
    if (!first.ok()) {
        check(first.lastError == 1 || first.lastError == -1);
        return;
    }
    ExprArray code;
    parser.compile(code);
    check(codeStackDepth(code) == 1);
    if (first.text.size() > sheet.textCap())
        return; // refused by the store: it could not be saved
    const std::string text = first.text;
    const RefList refs = first.refs;
    const ParsedFormula &again = parser.parse(kRow, kCol, std::string_view(text).substr(1));
    check(again.ok());
    check(again.text == text);
    if (rowsWritten) {
        check(again.refs == refs);
    } else {
        const RefList second = again.refs;
        const ParsedFormula &third = parser.parse(kRow, kCol, std::string_view(text).substr(1));
        check(third.ok() && third.refs == second);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Sheets sheets; // built once; parsing does not change them
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    parseAndCheck(sheets.title, input, true);
    parseAndCheck(sheets.bound, input, true);
    parseAndCheck(sheets.layout, input, false);

    // Shifting: small offsets from the first two bytes, or any 32-bit offsets after 0xFF.
    long long cols = size > 0 ? static_cast<signed char>(data[0]) % 5 : 0;
    long long rows = size > 1 ? static_cast<signed char>(data[1]) % 5 : 0;
    if (size >= 10 && data[0] == 0xFF) {
        std::int32_t c = 0;
        std::int32_t r = 0;
        std::memcpy(&c, data + 2, 4);
        std::memcpy(&r, data + 6, 4);
        cols = c;
        rows = r;
    }
    const ShiftResult shifted
            = shiftFormulaText("=" + std::string(input), ShiftBounds{}, false, cols, rows);
    check(shifted.status >= -1 && shifted.status <= 2);
    if (shifted.status == -1)
        check(shifted.text == "'=" + std::string(input));

    // Typed input: a refusal changes nothing.
    Sheet &typed = sheets.typed;
    typed.setCellText(kRow, kCol, "=A1+1");
    const std::string before = typed.cellInputText(kRow, kCol);
    if (!typed.setCellText(kRow, kCol, input)) {
        check(typed.cellInputText(kRow, kCol) == before);
        check(typed.lastError() == 1 || typed.lastError() == 2 || typed.lastError() == -1);
    }
    typed.clearAll();
    return 0;
}
