// Cell painting speed on Qt: the grid workload (see grid_bench_workload.hpp) painted through
// QtCanvas into a 1920 x 1080 QImage with Noto Sans CJK JP, fonts, texts and widths already
// cached from an earlier paint, as on a repaint. Goal: 8 ms or less.
// The workload's headers come before any Qt header: the formula parser has a member named
// "emit", which Qt defines as a keyword macro.
#include "grid_bench_workload.hpp"

#include "ui/qt_canvas.hpp"
#include "ui/qt_text_measurer.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void paint_qimage(benchmark::State &state)
{
    const kesta::bench::PaintWorkload workload;
    kesta::ui::QtTextMeasurer fonts;
    kesta::sheet::CellPainter painter(workload.sheet, &workload.attributes, fonts);
    QImage image(kesta::bench::PaintWorkload::kViewWidth, kesta::bench::PaintWorkload::kViewHeight,
            QImage::Format_ARGB32_Premultiplied);
    const auto paintOnce = [&] {
        QPainter qpainter(&image);
        kesta::ui::QtCanvas canvas(qpainter, &fonts);
        workload.paint(painter, canvas);
    };
    paintOnce(); // warm the caches
    for (auto _ : state)
        paintOnce();
    state.SetLabel("1920 x 1080, warm caches; goal <= 8 ms");
}
BENCHMARK(paint_qimage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
