// Scrolling speed of the grid widget: an offscreen SheetView of 1920 x 1080 on the grid
// workload (see grid_bench_workload.hpp), one PgDn and a full synchronous repaint per step.
// Every step paints strings the text measurer has not seen (its caches are emptied between
// steps, outside the timing), so shaping and measuring are part of the figure.
// Goal: 16 ms or less (60 frames a second).
#include "grid_bench_workload.hpp"

#include "ui/qt_text_measurer.hpp"
#include "ui/sheet_view.hpp"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

namespace {

using kesta::bench::PaintWorkload;

void scroll_repaint(benchmark::State &state)
{
    PaintWorkload workload;
    kesta::sheet::Sheet &sheet = workload.sheet;
    sheet.setOptions(kesta::sheet::goRangeSelect | kesta::sheet::goEditing);
    sheet.setScrollBars(kesta::sheet::ScrollBars::None);
    kesta::ui::SheetView view(sheet, &workload.attributes);
    view.setFrameStyle(QFrame::NoFrame);
    view.gridChanged();
    view.resize(PaintWorkload::kViewWidth, PaintWorkload::kViewHeight);
    view.show();
    QApplication::processEvents();

    const int startRow = sheet.fixedRows() + PaintWorkload::kTopDataRow - 1;
    const auto toStart = [&] {
        sheet.setTopLeft(startRow, sheet.fixedCols());
        sheet.setCurrentCell(startRow, sheet.fixedCols() + 1);
    };
    toStart();
    view.viewport()->repaint(); // fonts and glyph caches warm, as on a running screen
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (sheet.topRow() > sheet.rowCount() - 60)
            toStart();
        view.measurer().clear();
        state.ResumeTiming();
        QApplication::sendEvent(&view, &pageDown);
        view.viewport()->repaint();
        ++steps;
    }
    benchmark::DoNotOptimize(steps);
    state.SetLabel("1920 x 1080, PgDn + full repaint, new strings; goal <= 16 ms");
}
BENCHMARK(scroll_repaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
