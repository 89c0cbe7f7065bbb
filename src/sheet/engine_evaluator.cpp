// The engine calculating through the evaluator: kept apart from engine.cpp so that the
// registries and walks link and test without the evaluator.
#include "sheet/engine.hpp"

namespace kesta::sheet {

CalcOutcome EvaluatorCalculator::calculate(Sheet &sheet, int row, int col)
{
    return m_evaluator.calculateCell(sheet, row, col);
}

bool EvaluatorCalculator::faults(const Sheet &sheet, const Formula &formula, int row, int col)
{
    return m_evaluator.evaluate(sheet, formula, row, col).faulted();
}

CalcEngine::CalcEngine() : CalcEngine(std::make_unique<EvaluatorCalculator>()) { }

} // namespace kesta::sheet
