// The calculation engine of a sheet: its registries (DependencyGraph) and the recalculations
// that run on them, calculating cells through a CellCalculator (the evaluator; a script in
// tests). Every sheet owns one; the store reaches it only through the Engine seam.
//
// Recalculation never repeats work and never leaves a cell stale: after an edit every formula
// that depends on the edited cell is calculated once, after everything it reads, however deep
// the chain; the full recalculation calculates every formula once in one topological pass.
#pragma once

#include "sheet/dependency_graph.hpp"
#include "sheet/engine_seam.hpp"
#include "sheet/evaluator.hpp"

#include <memory>

namespace kesta::sheet {

// How the engine calculates one formula cell.
class CellCalculator
{
public:
    virtual ~CellCalculator() = default;
    // Evaluates the cell's formula and stores the result; a fault is stored as "!NUM".
    virtual CalcOutcome calculate(Sheet &sheet, int row, int col) = 0;
    // Whether `formula`, evaluated for the cell at (row, col), hits an arithmetic fault. The
    // cell is not touched.
    virtual bool faults(const Sheet &sheet, const Formula &formula, int row, int col) = 0;
};

// The evaluator as a calculator.
class EvaluatorCalculator final : public CellCalculator
{
public:
    CalcOutcome calculate(Sheet &sheet, int row, int col) override;
    bool faults(const Sheet &sheet, const Formula &formula, int row, int col) override;

private:
    Evaluator m_evaluator;
};

class CalcEngine final : public Engine
{
public:
    // Calculates with the evaluator.
    CalcEngine();
    explicit CalcEngine(std::unique_ptr<CellCalculator> calculator);
    ~CalcEngine() override;

    bool isCircular(const Sheet &sheet, int row, int col, RefSpan refs) override;
    void registerFormula(Sheet &sheet, int row, int col, RefSpan refs) override;
    void unregisterFormula(Sheet &sheet, int row, int col) override;
    void calculateCell(Sheet &sheet, int row, int col) override;
    void recalcDependents(Sheet &sheet, int row, int col, bool columnTotals) override;
    void recalcByKind(Sheet &sheet, int row, int col, RefKind kind, bool columnTotals) override;
    void followAction(Sheet &sheet, const ActionSpec &action) override;
    void clear(Sheet &sheet) override;
    bool faults(const Sheet &sheet, const Formula &formula, int row, int col) override;
    void recalcAll(Sheet &sheet) override;
    void updateColumnTotals(Sheet &sheet) override;
    void rebuildDependents(Sheet &sheet) override;

    // The registries, for queries.
    const DependencyGraph &graph() const { return m_graph; }

private:
    void calculateAll(Sheet &sheet, const std::vector<GridPos> &order, bool repaint);

    DependencyGraph m_graph;
    std::unique_ptr<CellCalculator> m_calculator;
};

// The column totals of a record-bound sheet (grid mode 1), written directly into grid row 2:
// for every data column of attribute code 6, the sum of the number and number-formula cells
// of all data rows without the not-added mark. The sum is also kept as the column's total.
// Other sheets are left alone.
void updateColumnTotals(Sheet &sheet);

} // namespace kesta::sheet
