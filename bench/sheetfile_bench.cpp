// Sheet file speed on a full title sheet: 1000 x 60 data cells, 20,000 numbers (data columns
// A-T) and 40,000 formulas (U-BH: same-row arithmetic and five-cell SUMs), with attributes on
// one cell in ten and rounding codes on one in thirteen. Files go to a tmpfs folder
// (/dev/shm). Figures, each with its goal:
//   save              Sheet::saveSheetFile of the sheet              goal <= 15 ms
//   save_to_memory    writeSheetFile alone                           no goal
//   load              Sheet::loadSheetFile into a new sheet          goal <= 50 ms and
//                                                                   <= enter_and_recalc + 5 ms
//   load_from_memory  readSheetFile on the bytes                     no goal
//   enter_and_recalc  the floor of load: the same 60,000 texts through setCellText (no
//                     recalculation per store), then recalcAll; no file, so neither the
//                     attributes nor the rounding codes, which count as what the file adds
// A summary with the goals follows on stderr, so --benchmark_format=json stays valid.
#include "sheet/formula_lexer.hpp"
#include "sheet/rounding.hpp"
#include "sheet/sheet.hpp"
#include "sheet/sheet_file.hpp"

#include "base/clock.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace kesta::sheet;

constexpr int kRows = 1000;
constexpr int kCols = 60;
constexpr int kNumberCols = 20;

std::string name(int col, int row)
{
    std::string s = columnLetters(col);
    s += std::to_string(row);
    return s;
}

// The text at data row r, data column k. Built by appending (g++ 12 -Wrestrict).
std::string inputAt(int r, int k)
{
    std::string s;
    if (k <= kNumberCols) {
        appendGeneralNumberText(r * 0.25L + k * 1.5L, s);
    } else if ((k - kNumberCols) % 2 == 1) {
        s += '=';
        s += name(k - 20, r);
        s += '*';
        s += name(k - 19, r);
        s += '+';
        s += name(k - 18, r);
    } else {
        s += "=SUM(";
        s += name(k - 6, r);
        s += ':';
        s += name(k - 2, r);
        s += ')';
    }
    return s;
}

struct Entry
{
    int row;
    int col;
    std::string text;
};

const std::vector<Entry> &workload()
{
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> out;
        out.reserve(kRows * kCols);
        for (int r = 1; r <= kRows; ++r) {
            for (int k = 1; k <= kCols; ++k)
                out.push_back({ r + 2, k + 2, inputAt(r, k) });
        }
        return out;
    }();
    return entries;
}

const kesta::base::FixedClock g_clock(kesta::base::DateTime { 2024, 6, 1 });

std::unique_ptr<Sheet> makeSheet()
{
    auto sheet = std::make_unique<Sheet>();
    configureTitleSheet(*sheet);
    sheet->setClock(&g_clock);
    return sheet;
}

// The sheet the files are made of: the 60,000 texts, attributes on one cell in ten and
// rounding codes on one in thirteen, then one full recalculation.
void enterSheet(Sheet &sheet)
{
    int i = 0;
    for (const Entry &e : workload()) {
        if (i % 10 == 0)
            sheet.setAttribute(e.row, e.col, 1 + i % 3, false);
        if (i % 13 == 0)
            sheet.setRoundCode(e.row, e.col, i % 2 ? 21 : -11, false);
        sheet.setCellText(e.row, e.col, e.text, false, EntryOrigin::Other);
        ++i;
    }
    sheet.recalcAll();
}

Sheet &fullSheet()
{
    static std::unique_ptr<Sheet> sheet = [] {
        auto s = makeSheet();
        enterSheet(*s);
        return s;
    }();
    return *sheet;
}

std::filesystem::path folder()
{
    static const std::filesystem::path path = [] {
        std::filesystem::path p = std::filesystem::exists("/dev/shm")
                ? std::filesystem::path("/dev/shm")
                : std::filesystem::temp_directory_path();
        p /= "kesta-sheetfile-bench-" + std::to_string(::getpid());
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

std::filesystem::path sheetPath()
{
    return folder() / "MITTITLE.KSV";
}

// Every timed iteration of a case (all runs and repetitions); the summary gives the median,
// which a busy machine disturbs less than the mean.
struct Timing
{
    std::vector<double> ms;
    void add(std::chrono::steady_clock::time_point start)
    {
        ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
    }
    bool empty() const { return ms.empty(); }
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};
Timing g_save;
Timing g_load;
Timing g_floor;

void save(benchmark::State &state)
{
    Sheet &sheet = fullSheet();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!sheet.saveSheetFile(sheetPath()))
            state.SkipWithError("save failed");
        g_save.add(start);
    }
    state.SetLabel(
            std::to_string(std::filesystem::file_size(sheetPath())) + " bytes; goal <= 15 ms");
}
BENCHMARK(save)->Unit(benchmark::kMillisecond);

void save_to_memory(benchmark::State &state)
{
    Sheet &sheet = fullSheet();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeSheetFile(sheet));
    state.SetLabel("writeSheetFile alone, the part of save before the file; no goal");
}
BENCHMARK(save_to_memory)->Unit(benchmark::kMillisecond);

void load(benchmark::State &state)
{
    if (!fullSheet().saveSheetFile(sheetPath())) {
        state.SkipWithError("save failed");
        return;
    }
    std::string shown;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = makeSheet();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (sheet->loadSheetFile(sheetPath()) != SheetLoadResult::Loaded)
            state.SkipWithError("load failed");
        g_load.add(start);
        state.PauseTiming();
        shown = sheet->cellShownText(kRows + 2, kCols + 2);
        sheet.reset();
        state.ResumeTiming();
    }
    state.SetLabel("BH1000 = " + shown + "; goal <= 50 ms and <= enter_and_recalc + 5 ms");
}
BENCHMARK(load)->Unit(benchmark::kMillisecond);

void load_from_memory(benchmark::State &state)
{
    const std::string bytes = writeSheetFile(fullSheet());
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = makeSheet();
        state.ResumeTiming();
        if (readSheetFile(*sheet, bytes) != SheetLoadResult::Loaded)
            state.SkipWithError("load failed");
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.SetLabel("readSheetFile on the bytes, load without the file; no goal");
}
BENCHMARK(load_from_memory)->Unit(benchmark::kMillisecond);

void enter_and_recalc(benchmark::State &state)
{
    std::string shown;
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = makeSheet();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const Entry &e : workload())
            sheet->setCellText(e.row, e.col, e.text, false, EntryOrigin::Other);
        sheet->recalcAll();
        g_floor.add(start);
        state.PauseTiming();
        shown = sheet->cellShownText(kRows + 2, kCols + 2);
        sheet.reset();
        state.ResumeTiming();
    }
    state.SetLabel("BH1000 = " + shown + " (no rounding codes); the floor of load, no goal");
}
BENCHMARK(enter_and_recalc)->Unit(benchmark::kMillisecond);

void printSummary()
{
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    if (!g_save.empty())
        std::fprintf(stderr, "save             %7.2f ms   goal <= 15 ms: %s\n", g_save.median(),
                verdict(g_save.median() <= 15));
    if (!g_floor.empty())
        std::fprintf(stderr, "enter_and_recalc %7.2f ms   (floor of load)\n", g_floor.median());
    if (!g_load.empty()) {
        std::fprintf(stderr, "load             %7.2f ms   goal <= 50 ms: %s\n", g_load.median(),
                verdict(g_load.median() <= 50));
        if (!g_floor.empty())
            std::fprintf(stderr,
                    "load - floor     %7.2f ms   goal <= 5 ms over enter_and_recalc: %s\n",
                    g_load.median() - g_floor.median(),
                    verdict(g_load.median() <= g_floor.median() + 5));
    }
    std::fprintf(stderr, "(medians of every timed iteration, wall clock)\n");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
    return 0;
}
