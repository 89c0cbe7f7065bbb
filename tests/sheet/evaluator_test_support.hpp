// Fixture of the evaluator and function tests: a free-form title sheet with a fixed clock whose
// engine double calculates every entered formula with a real Evaluator (no registries, no
// recalculation: tests enter cells before the formulas that read them, or recalculate by hand).
#pragma once

#include "sheet/batch_entry.hpp"
#include "sheet/evaluator.hpp"
#include "sheet/formula_parser.hpp"
#include "sheet/rounding.hpp"
#include "sheet/sheet.hpp"
#include "sheet_test_support.hpp"

#include "base/clock.hpp"
#include "base/cp932.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace kesta::sheet::test {

// Kind names as `kesta calc` prints them, so failures read plainly.
inline std::string kindName(CellKind kind)
{
    return std::string(cellKindName(kind));
}

// One formula entered into a cell and what the cell then holds.
struct FormulaCase
{
    const char *formula; // UTF-8
    CellKind kind;
    const char *shown; // UTF-8 display text
};

// What a result shows in general display: the text, or the general number text of a number.
inline std::string resultText(const EvalResult &r)
{
    return r.kind == EvalResult::Kind::Number ? generalNumberText(r.number) : r.text;
}

// An engine double whose calculateCell is the real one.
class CalculatingEngine : public ScriptedEngine
{
public:
    Evaluator evaluator;
    CalcOutcome last;

    CalculatingEngine()
    {
        calculate = [this](Sheet &sheet, int row, int col) {
            last = evaluator.calculateCell(sheet, row, col);
        };
    }
};

template<class SheetType = Sheet>
class EvalFixtureOf : public ::testing::Test
{
protected:
    EvalFixtureOf() : clock(base::DateTime{2024, 2, 28, 12, 0, 0})
    {
        if constexpr (std::is_same_v<SheetType, Sheet>)
            configureTitleSheet(sheet);
        sheet.setClock(&clock);
        auto owned = std::make_unique<CalculatingEngine>();
        engine = owned.get();
        sheet.setEngine(std::move(owned));
    }

    // Types UTF-8 text into a cell; false when refused.
    bool enter(std::string_view ref, const char *utf8)
    {
        const Address a = at(ref);
        return sheet.setCellText(a.row, a.col, cp932(utf8));
    }
    const Cell &cell(std::string_view ref)
    {
        const Address a = at(ref);
        return sheet.cellAt(a.row, a.col);
    }
    CellKind kind(std::string_view ref) { return cell(ref).kind; }
    // Display text (CP932 bytes).
    std::string shown(std::string_view ref)
    {
        const Address a = at(ref);
        return sheet.cellDisplayText(a.row, a.col);
    }
    CalcOutcome recalc(std::string_view ref)
    {
        const Address a = at(ref);
        return engine->evaluator.calculateCell(sheet, a.row, a.col);
    }

    // Evaluates a formula (UTF-8, with "=") as if it stood in `ref`, storing nothing.
    EvalResult evaluate(const char *utf8, std::string_view ref = "BH1000")
    {
        const Address a = at(ref);
        const std::string text = cp932(utf8);
        const ParsedFormula parsed = parseFormula(sheet, a.row, a.col, text.substr(1));
        EXPECT_TRUE(parsed.ok()) << utf8;
        const auto formula = Formula::create(parsed.refs, compileFormula(parsed.tokens),
                                             parsed.strings, text);
        return engine->evaluator.evaluate(sheet, *formula, a.row, a.col);
    }

    // Enters each case's formula into `ref` and checks the kind and display text it ends with.
    template<std::size_t N>
    void expectFormulas(const FormulaCase (&cases)[N], std::string_view ref = "Z100")
    {
        for (const FormulaCase &c : cases) {
            SCOPED_TRACE(c.formula);
            ASSERT_TRUE(enter(ref, c.formula));
            EXPECT_EQ(kindName(kind(ref)), kindName(c.kind));
            EXPECT_EQ(shown(ref), cp932(c.shown));
        }
    }

    base::FixedClock clock;
    SheetType sheet;
    CalculatingEngine *engine = nullptr;
};

using EvalFixture = EvalFixtureOf<>;

} // namespace kesta::sheet::test
