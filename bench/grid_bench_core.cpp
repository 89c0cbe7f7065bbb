// Grid geometry speed on the largest sheet: one hit test and one PgDn (new top, visible
// range, current cell) on 1003 x 63 cells with three fixed rows and columns, a value in every
// data cell, ten 2 x 3 merges, scrolled to row 500 at 100 % in a 1920 x 1080 view.
// Goals: hit_test <= 0.1 ms, page_down <= 0.1 ms.
#include "sheet/ext_grid.hpp"
#include "sheet/sheet.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace kesta::sheet;

std::unique_ptr<Sheet> makeGridSheet()
{
    auto sheet = std::make_unique<Sheet>();
    configureTitleSheet(*sheet);
    for (int row = 3; row < 1003; ++row) {
        for (int col = 3; col < 63; ++col)
            sheet->setCellText(row, col, std::to_string(row * 100 + col), false);
    }
    for (int i = 0; i < 10; ++i)
        sheet->merges().add(MergeItem { 5 + 4 * i, 480 + 5 * i, 7 + 4 * i, 481 + 5 * i });
    sheet->setOptions(goRangeSelect | goEditing);
    sheet->setViewportSize(1920, 1080);
    sheet->setTopLeft(500, 3);
    sheet->setCurrentCell(500, 10);
    return sheet;
}

void hit_test(benchmark::State &state)
{
    const auto sheet = makeGridSheet();
    int x = 0;
    int y = 0;
    int hits = 0;
    for (auto _ : state) {
        x = (x + 97) % 1920;
        y = (y + 61) % 1080;
        hits += static_cast<int>(sheet->hitTest(x, y).kind);
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel("one HitTest; goal <= 0.1 ms");
}
BENCHMARK(hit_test)->Unit(benchmark::kMicrosecond);

void page_down(benchmark::State &state)
{
    const auto sheet = makeGridSheet();
    const KeyPress down { Key::PageDown, 0, {} };
    const KeyPress up { Key::PageUp, 0, {} };
    bool forward = true;
    int seen = 0;
    for (auto _ : state) {
        // Down and up in turn keep the view around row 500.
        sheet->keyDown(forward ? down : up);
        forward = !forward;
        seen += sheet->topRow() + sheet->visibleMaxRow() + sheet->currentRow();
    }
    benchmark::DoNotOptimize(seen);
    state.SetLabel("one PgDn (new top, visible range, current cell); goal <= 0.1 ms");
}
BENCHMARK(page_down)->Unit(benchmark::kMicrosecond);

} // namespace
