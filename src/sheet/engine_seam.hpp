// The seam between the cell store and the calculation engine (evaluation, registries,
// recalculation). The store calls only this interface wherever an edit needs the engine, so
// the engine can be built and tested apart. A sheet owns one engine object, which keeps that
// sheet's registries.
#pragma once

#include "sheet/formula_code.hpp"
#include "sheet/row_col_action.hpp"

namespace kesta::sheet {

class Sheet;

class Engine
{
public:
    virtual ~Engine() = default;

    // The circular test for a new formula at (row, col) reading `refs`: true refuses it.
    // References of kinds Tab and ChildTotal are not followed.
    virtual bool isCircular(const Sheet &sheet, int row, int col, const RefList &refs) = 0;
    // Add the formula cell to the registries with its references / remove it from them.
    virtual void registerFormula(Sheet &sheet, int row, int col, const RefList &refs) = 0;
    virtual void unregisterFormula(Sheet &sheet, int row, int col) = 0;
    // Evaluate the formula of one cell and store its result.
    virtual void calculateCell(Sheet &sheet, int row, int col) = 0;
    // Recalculate what depends on the cell, then the column totals when asked.
    virtual void recalcDependents(Sheet &sheet, int row, int col, bool columnTotals) = 0;
    // Recalculate what reads the cell through references of one kind (child totals).
    virtual void recalcByKind(Sheet &sheet, int row, int col, RefKind kind, bool columnTotals) = 0;
    // Move the registries' positions for an action; called after the formulas' references
    // were moved and before the cells are.
    virtual void followAction(Sheet &sheet, const ActionSpec &action) = 0;
    // Empty every registry.
    virtual void clear(Sheet &sheet) = 0;
};

// Stand-in until the calculation engine is built: it never refuses and never calculates, so
// a stored formula keeps kind 0 (no result) and nothing is recalculated. NOT the engine.
class NotBuiltEngine final : public Engine
{
public:
    bool isCircular(const Sheet &, int, int, const RefList &) override { return false; }
    void registerFormula(Sheet &, int, int, const RefList &) override { }
    void unregisterFormula(Sheet &, int, int) override { }
    void calculateCell(Sheet &, int, int) override { }
    void recalcDependents(Sheet &, int, int, bool) override { }
    void recalcByKind(Sheet &, int, int, RefKind, bool) override { }
    void followAction(Sheet &, const ActionSpec &) override { }
    void clear(Sheet &) override { }
};

} // namespace kesta::sheet
