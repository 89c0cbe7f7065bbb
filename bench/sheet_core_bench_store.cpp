// Cell-store and parser speed: a whole detail sheet of typed numbers through setCellText, and
// the formulas of a detail sheet through the parser and the compiler. Goals: 60,000 numbers
// in 15 ms or less, 40,000 formulas in 15 ms or less.
#include "sheet/formula_parser.hpp"
#include "sheet/sheet.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace kesta::sheet;

// "１２３" in CP932.
const std::string kNumbers[] = {"1234",   "-1,234.5", "12.5%",
                                "\\1,000", "\x82\x50\x82\x51\x82\x52", "0.000015"};

// Each iteration builds a new title sheet with change tracking on while the timer is paused, so
// only the 60,000 setCellText calls are timed. The six texts cycle in order, so each one is stored
// 10,000 times. stored adds up what setCellText returns, which keeps the calls from being
// optimized away.
void ClassifyStoreNumbers(benchmark::State &state)
{
    std::size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<Sheet>();
        configureTitleSheet(*sheet);
        sheet->setTrackingChanges(true);
        state.ResumeTiming();
        std::size_t i = 0;
        for (int row = 3; row < 1003; ++row) {
            for (int col = 3; col < 63; ++col)
                stored += sheet->setCellText(row, col, kNumbers[i++ % 6]);
        }
        // Destroying the full sheet is paused as well, so its teardown stays out of the figure.
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(stored);
    state.SetLabel("60,000 numbers; goal <= 15 ms");
}
BENCHMARK(ClassifyStoreNumbers)->Unit(benchmark::kMillisecond);

const std::string_view kFormulas[] = {"SUM(A1:A10)*B3", "IF(C2>0,C2*D1,0)", "A5*B5+C5",
                                      "ROUND(E5*1.08,0)", "(F5-G5)/H5", "SUM(A5:T5)"};

// One parser and one ExprArray are reused across every iteration. For call n, the row is 3 + n %
// 1000 (3..1002) and the column is 3 + n % 60 (3..62), so the 40,000 parses spread over the whole
// data area.
void ParseCompileFormulas(benchmark::State &state)
{
    Sheet sheet;
    configureTitleSheet(sheet);
    FormulaParser parser(sheet);
    ExprArray code;
    std::size_t tokens = 0;
    for (auto _ : state) {
        std::size_t i = 0;
        for (int n = 0; n < 40000; ++n) {
            const ParsedFormula &parsed = parser.parse(3 + n % 1000, 3 + n % 60, kFormulas[i]);
            // Compile runs only after a successful parse, on the same parser. The sizes of the
            // code, the refs and the text go into tokens, so neither step can be dropped by the
            // optimizer.
            if (parsed.ok()) {
                parser.compile(code);
                tokens += code.size() + parsed.refs.size() + parsed.text.size();
            }
            // This wraps i after 5, the same as n % 6, without a division.
            i = i == 5 ? 0 : i + 1;
        }
    }
    benchmark::DoNotOptimize(tokens);
    state.SetLabel("40,000 formulas; goal <= 15 ms");
}
BENCHMARK(ParseCompileFormulas)->Unit(benchmark::kMillisecond);

} // namespace
