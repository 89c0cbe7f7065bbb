// Cell painting speed without a window: one full screen of the grid workload (see
// grid_bench_workload.hpp) painted into the recording canvas with fixed text advances.
// Goal: 2 ms or less.
#include "grid_bench_workload.hpp"

#include <benchmark/benchmark.h>

namespace {

void paint_recording(benchmark::State &state)
{
    const kesta::bench::PaintWorkload workload;
    kesta::base::FakeTextMeasurer measurer;
    kesta::sheet::CellPainter painter(workload.sheet, &workload.attributes, measurer);
    kesta::base::RecordingCanvas canvas;
    std::size_t calls = 0;
    for (auto _ : state) {
        canvas.clear();
        workload.paint(painter, canvas);
        calls = canvas.lines().size();
        benchmark::DoNotOptimize(calls);
    }
    state.SetLabel(std::to_string(calls) + " canvas calls; goal <= 2 ms");
}
BENCHMARK(paint_recording)->Unit(benchmark::kMillisecond);

} // namespace
