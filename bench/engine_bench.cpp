// Calculation engine speed and memory on workload W1: a 1000 x 60 sheet with 40,800 formulas
// (row formulas of four kinds, group sums every 25th row, a grand total row), built through the
// non-editor origin. Figures, each with its goal and the peers measured on the same class of
// machine (a 2-vCPU VM):
//   full_recalc   recalcAll of W1                                  goal <= 20 ms
//   single_edit   a number typed into B501, dependents included     goal <= 0.5 ms
//   build_graph   formula registry and dependents index of W1      goal <= 10 ms
//   heap_per_empty_slot    (1000 rows with a number in BH - the same in A) / 59,000
//                                                                   goal <= 64 bytes
//   heap_per_formula       (W1 - W1 without its formula cells) / 40,800 - mean text length
//                                                                   goal <= 200 bytes
// and, without goals, a full load through the store path and evaluation alone beside the
// native floor (the same arithmetic on plain arrays). Heap is counted by the replacement
// operator new below. With libixion (0.17) found at configure time the ixion_* cases run W1 in
// an ixion document; otherwise the context says "libixion: not built".
#include "sheet/engine.hpp"
#include "sheet/evaluator.hpp"
#include "sheet/formula_lexer.hpp"
#include "sheet/rounding.hpp"
#include "sheet/sheet.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#ifdef KESTA_HAVE_IXION
#include <ixion/document.hpp>
#endif

// ---- Heap counting: live bytes as malloc hands them out ----

namespace {
std::atomic<long long> g_liveBytes{0};

void *countedAlloc(std::size_t size)
{
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_liveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void *countedAlignedAlloc(std::size_t size, std::size_t align)
{
    void *p = std::aligned_alloc(align, (size + align - 1) / align * align);
    if (!p)
        throw std::bad_alloc();
    g_liveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void countedFree(void *p) noexcept
{
    if (!p)
        return;
    g_liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void *operator new(std::size_t size)
{
    return countedAlloc(size);
}
void *operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return countedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t size, std::align_val_t align)
{
    return countedAlignedAlloc(size, static_cast<std::size_t>(align));
}
void *operator new[](std::size_t size, std::align_val_t align)
{
    return countedAlignedAlloc(size, static_cast<std::size_t>(align));
}
void operator delete(void *p) noexcept
{
    countedFree(p);
}
void operator delete[](void *p) noexcept
{
    countedFree(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    countedFree(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    countedFree(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    countedFree(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    countedFree(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    countedFree(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    countedFree(p);
}

namespace {

using namespace kesta::sheet;

constexpr int kRows = 1000;
constexpr int kCols = 60;
constexpr int kFormulaCount = 40800;

std::string name(int col, int row)
{
    std::string s = columnLetters(col);
    s += std::to_string(row);
    return s;
}

bool isDetailRow(int r)
{
    return r % 25 != 0 && r < kRows;
}

// The input of W1 at data row r, data column k. Built by appending: g++ 12 warns falsely
// (-Wrestrict) on chains of "literal" + std::string.
std::string w1Input(int r, int k)
{
    std::string s;
    const auto sum = [&](int c1, int r1, int c2, int r2) {
        s += "=SUM(";
        s += name(c1, r1);
        s += ':';
        s += name(c2, r2);
        s += ')';
    };
    if (r == kRows) {
        sum(k, 1, k, kRows - 1);
    } else if (r % 25 == 0) {
        sum(k, r - 24, k, r - 1);
    } else if (k <= 20) {
        appendGeneralNumberText(r * 0.5L + k, s);
    } else {
        switch ((k - 21) % 4) {
        case 0:
            s += '=';
            s += name(k - 20, r);
            s += '*';
            s += name(k - 19, r);
            break;
        case 1:
            s += "=ROUND(";
            s += name(k - 1, r);
            s += "*1.08,0)";
            break;
        case 2: {
            const std::string p = name(k - 1, r);
            const std::string q = name(k - 2, r);
            for (const std::string_view part : {"=IF(", p.c_str(), ">", q.c_str(), ",",
                                                p.c_str(), "-", q.c_str(), ",", q.c_str(), "-",
                                                p.c_str(), ")"})
                s += part;
            break;
        }
        default:
            sum(k - 12, r, k - 3, r);
        }
    }
    return s;
}

// Enters W1 (or only its numbers) the way a loader does: non-editor origin, no recalculation
// per store, one full recalculation at the end.
void enterW1(Sheet &sheet, bool formulas)
{
    for (int r = 1; r <= kRows; ++r) {
        for (int k = 1; k <= kCols; ++k) {
            const std::string input = w1Input(r, k);
            if (!formulas && input[0] == '=')
                continue;
            sheet.setCellText(r + 2, k + 2, input, false, EntryOrigin::Other);
        }
    }
    sheet.recalcAll();
}

std::unique_ptr<Sheet> makeSheet()
{
    auto sheet = std::make_unique<Sheet>();
    configureTitleSheet(*sheet);
    return sheet;
}

Sheet &loadedW1()
{
    static std::unique_ptr<Sheet> sheet = [] {
        auto s = makeSheet();
        enterW1(*s, true);
        return s;
    }();
    return *sheet;
}

std::string w1Total()
{
    return loadedW1().cellDisplayText(kRows + 2, kCols + 2);
}

// Mean seconds of the last run of each case, for the ratios against libixion.
struct Timing
{
    double seconds = 0;
    long long runs = 0;
    void add(std::chrono::steady_clock::time_point start)
    {
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    double mean() const { return runs ? seconds / static_cast<double>(runs) : 0; }
};
Timing g_fullRecalc;
Timing g_singleEdit;

void full_recalc(benchmark::State &state)
{
    Sheet &sheet = loadedW1();
    g_fullRecalc = {};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sheet.recalcAll();
        g_fullRecalc.add(start);
    }
    state.SetLabel("BH1000 = " + w1Total()
                   + "; goal <= 20 ms; peers: HyperFormula 3.5 build+calc 580-880 ms, "
                     "libixion 0.17 600-720 ms");
}
BENCHMARK(full_recalc)->Unit(benchmark::kMillisecond);

void single_edit(benchmark::State &state)
{
    Sheet &sheet = loadedW1();
    const int row = 501 + 2;
    const int col = 2 + 2;
    bool one = false;
    g_singleEdit = {};
    for (auto _ : state) {
        one = !one;
        const auto start = std::chrono::steady_clock::now();
        sheet.setCellText(row, col, one ? "1" : "2", true, EntryOrigin::Editor);
        g_singleEdit.add(start);
    }
    state.SetLabel("B501 alternating 1 and 2; goal <= 0.5 ms; peers: HyperFormula 3.5 4-5 ms, "
                   "libixion 0.17 12-16 ms");
}
BENCHMARK(single_edit)->Unit(benchmark::kMicrosecond);

void build_graph(benchmark::State &state)
{
    Sheet &sheet = loadedW1();
    Engine &engine = sheet.engine();
    std::size_t formulas = 0;
    for (auto _ : state) {
        engine.clear(sheet);
        formulas = 0;
        sheet.forEachFormulaCell([&](int r, int c, Cell &cell) {
            engine.registerFormula(sheet, r, c, cell.formula->refs());
            ++formulas;
        });
    }
    state.SetLabel(std::to_string(formulas) + " formulas; goal <= 10 ms");
}
BENCHMARK(build_graph)->Unit(benchmark::kMillisecond);

void load(benchmark::State &state)
{
    for (auto _ : state) {
        auto sheet = makeSheet();
        enterW1(*sheet, true);
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
    state.SetLabel("60,000 inputs through the store, then recalcAll; no goal");
}
BENCHMARK(load)->Unit(benchmark::kMillisecond);

void evaluation_only(benchmark::State &state)
{
    Sheet &sheet = loadedW1();
    Evaluator evaluator;
    std::vector<const Formula *> formulas;
    std::vector<std::pair<int, int>> cells;
    sheet.forEachFormulaCell([&](int r, int c, Cell &cell) {
        formulas.push_back(cell.formula.get());
        cells.emplace_back(r, c);
    });
    long double sink = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < formulas.size(); ++i)
            sink += evaluator.evaluate(sheet, *formulas[i], cells[i].first, cells[i].second).number;
    }
    benchmark::DoNotOptimize(sink);
    state.SetLabel("every W1 formula evaluated once, nothing stored; no goal");
}
BENCHMARK(evaluation_only)->Unit(benchmark::kMillisecond);

// W1's arithmetic on plain arrays in dependency order: the floor any engine stands on.
void native_floor(benchmark::State &state)
{
    std::vector<long double> v(static_cast<std::size_t>((kRows + 1) * (kCols + 1)), 0.0L);
    const auto at = [&](int r, int k) -> long double & {
        return v[static_cast<std::size_t>(r * (kCols + 1) + k)];
    };
    for (auto _ : state) {
        for (int r = 1; r < kRows; ++r) {
            if (!isDetailRow(r))
                continue;
            for (int k = 1; k <= 20; ++k)
                at(r, k) = r * 0.5L + k;
            for (int k = 21; k <= kCols; ++k) {
                switch ((k - 21) % 4) {
                case 0: at(r, k) = at(r, k - 20) * at(r, k - 19); break;
                case 1: at(r, k) = roundValue(at(r, k - 1) * 1.08L, 1); break;
                case 2: {
                    const long double p = at(r, k - 1);
                    const long double q = at(r, k - 2);
                    at(r, k) = p > q ? p - q : q - p;
                    break;
                }
                default: {
                    long double s = 0;
                    for (int j = k - 12; j <= k - 3; ++j)
                        s += at(r, j);
                    at(r, k) = s;
                }
                }
            }
        }
        for (int r = 25; r < kRows; r += 25) {
            for (int k = 1; k <= kCols; ++k) {
                long double s = 0;
                for (int i = r - 24; i < r; ++i)
                    s += at(i, k);
                at(r, k) = s;
            }
        }
        for (int k = 1; k <= kCols; ++k) {
            long double s = 0;
            for (int i = 1; i < kRows; ++i)
                s += at(i, k);
            at(kRows, k) = s;
        }
        benchmark::DoNotOptimize(v.data());
    }
    state.SetLabel("about 2 ms on the peers' machine; no goal");
}
BENCHMARK(native_floor)->Unit(benchmark::kMillisecond);

// ---- Heap figures (one measurement each, reported as counters) ----

long long heapOf(const std::function<std::unique_ptr<Sheet>()> &build,
                 std::unique_ptr<Sheet> &keep)
{
    const long long before = g_liveBytes.load();
    keep = build();
    return g_liveBytes.load() - before;
}

void heap_per_empty_slot(benchmark::State &state)
{
    double perSlot = 0;
    for (auto _ : state) {
        const auto column = [](int k) {
            return [k] {
                auto sheet = makeSheet();
                for (int r = 1; r <= kRows; ++r)
                    sheet->setNumber(r + 2, k + 2, r);
                return sheet;
            };
        };
        std::unique_ptr<Sheet> last, first;
        const long long inBH = heapOf(column(kCols), last);
        const long long inA = heapOf(column(1), first);
        perSlot = static_cast<double>(inBH - inA) / (kRows * (kCols - 1));
    }
    state.counters["bytes"] = perSlot;
    // A row reserves its sheet's width with its first cell, so both sheets hold the same slots:
    // what an empty slot really costs is the size of a cell.
    state.counters["slot_size"] = static_cast<double>(sizeof(Cell));
    state.SetLabel("goal <= 64 bytes (rows reserve their full width: slot_size is the cost)");
}
BENCHMARK(heap_per_empty_slot)->Iterations(1);

void heap_per_formula(benchmark::State &state)
{
    double perFormula = 0;
    double meanText = 0;
    double registries = 0;
    for (auto _ : state) {
        std::unique_ptr<Sheet> w1, numbers;
        const long long full = heapOf([] {
            auto s = makeSheet();
            enterW1(*s, true);
            return s;
        }, w1);
        const long long bare = heapOf([] {
            auto s = makeSheet();
            enterW1(*s, false);
            return s;
        }, numbers);
        std::size_t textBytes = 0;
        w1->forEachFormulaCell([&](int, int, Cell &cell) { textBytes += cell.formula->text().size(); });
        meanText = static_cast<double>(textBytes) / kFormulaCount;
        perFormula = static_cast<double>(full - bare) / kFormulaCount - meanText;
        // The registries' share: what emptying them gives back.
        const long double before = static_cast<long double>(g_liveBytes.load());
        w1->engine().clear(*w1);
        registries = static_cast<double>(before - g_liveBytes.load()) / kFormulaCount;
    }
    state.counters["bytes"] = perFormula;
    state.counters["mean_text"] = meanText;
    state.counters["registries"] = registries;
    state.SetLabel("beyond the formula text; goal <= 200 bytes");
}
BENCHMARK(heap_per_formula)->Iterations(1);

#ifdef KESTA_HAVE_IXION
// ---- W1 in an ixion document ----
// ixion 0.17 has no ROUND: the W1 it calculates takes P*1.08 for ROUND(P*1.08,0). Everything
// else is entered as it is.

std::string ixionFormula(const std::string &input)
{
    constexpr std::string_view round = "=ROUND(";
    constexpr std::string_view digits = ",0)";
    if (input.rfind(round, 0) == 0)
        return input.substr(round.size(), input.size() - round.size() - digits.size());
    return input.substr(1);
}

std::unique_ptr<ixion::document> ixionW1()
{
    auto doc = std::make_unique<ixion::document>();
    doc->append_sheet("W1");
    for (int r = 1; r <= kRows; ++r) {
        for (int k = 1; k <= kCols; ++k) {
            const std::string input = w1Input(r, k);
            const std::string cell = name(k, r);
            if (input[0] == '=')
                doc->set_formula_cell(cell, ixionFormula(input));
            else
                doc->set_numeric_cell(cell, std::stod(input));
        }
    }
    return doc;
}

Timing g_ixionFullRecalc;
Timing g_ixionSingleEdit;
double g_ixionTotal = 0;

void ixion_full_recalc(benchmark::State &state)
{
    g_ixionFullRecalc = {};
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = ixionW1(); // every formula is dirty until calculated
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        doc->calculate(0);
        g_ixionFullRecalc.add(start);
        state.PauseTiming();
        g_ixionTotal = doc->get_numeric_value(name(kCols, kRows));
        doc.reset();
        state.ResumeTiming();
    }
    state.SetLabel("substitution: ROUND(P*1.08,0) -> P*1.08");
}
BENCHMARK(ixion_full_recalc)->Unit(benchmark::kMillisecond)->Iterations(3);

void ixion_single_edit(benchmark::State &state)
{
    auto doc = ixionW1();
    doc->calculate(0);
    const std::string b501 = name(2, 501);
    bool one = false;
    g_ixionSingleEdit = {};
    for (auto _ : state) {
        one = !one;
        const auto start = std::chrono::steady_clock::now();
        doc->set_numeric_cell(b501, one ? 1.0 : 2.0);
        doc->calculate(0);
        g_ixionSingleEdit.add(start);
    }
    state.SetLabel("B501 alternating 1 and 2");
}
BENCHMARK(ixion_single_edit)->Unit(benchmark::kMicrosecond);

// The two ratios, on stderr so that --benchmark_format=json stays valid on stdout.
void printIxionComparison()
{
    std::fprintf(stderr, "ixion substitution: ROUND(P*1.08,0) -> P*1.08\n");
    std::fprintf(stderr, "BH1000: kesta %s, ixion %.15g\n", w1Total().c_str(), g_ixionTotal);
    const auto ratio = [](const Timing &ixion, const Timing &kesta) {
        return kesta.mean() > 0 ? ixion.mean() / kesta.mean() : 0.0;
    };
    std::fprintf(stderr, "ratio full recalculation (ixion / kesta): %.1fx (goal >= 30x)\n",
                 ratio(g_ixionFullRecalc, g_fullRecalc));
    std::fprintf(stderr, "ratio single edit (ixion / kesta): %.1fx (goal >= 30x)\n",
                 ratio(g_ixionSingleEdit, g_singleEdit));
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef KESTA_HAVE_IXION
    benchmark::AddCustomContext("libixion", "0.17");
#else
    benchmark::AddCustomContext("libixion", "not built");
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
#ifdef KESTA_HAVE_IXION
    printIxionComparison();
#endif
    benchmark::Shutdown();
    return 0;
}
