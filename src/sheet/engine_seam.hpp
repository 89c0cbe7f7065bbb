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
    virtual bool isCircular(const Sheet &sheet, int row, int col, RefSpan refs) = 0;
    // Add the formula cell to the registries with its references / remove it from them.
    virtual void registerFormula(Sheet &sheet, int row, int col, RefSpan refs) = 0;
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

    // The operations below have defaults for doubles that keep no registries and evaluate
    // nothing: no fault, nothing to recalculate or rebuild.

    // Whether evaluating `formula` as the formula of the cell at (row, col) hits an arithmetic
    // fault (square root of a negative, overflow, ...). Editor input that does is refused, so
    // this runs before anything changes and does not touch the cell.
    virtual bool faults(const Sheet &, const Formula &, int /*row*/, int /*col*/)
    {
        return false;
    }
    // The full recalculation, then the column totals and a repaint of the whole sheet.
    virtual void recalcAll(Sheet &) { }
    // The column totals of a record-bound sheet.
    virtual void updateColumnTotals(Sheet &) { }
    // Rebuild the dependents index from the formula registry (after loads and bulk changes).
    virtual void rebuildDependents(Sheet &) { }
};

} // namespace kesta::sheet
