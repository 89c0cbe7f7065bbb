// Display-format speed: a whole sheet of number cells through "#,##0.00", the format every
// repaint and export of an amount column uses. Goal: 60,000 cells in 15 ms or less.
#include "sheet/number_format.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// 1E-3 ... 1E12, every third negative, every fifth an exact tie at two decimals.
std::vector<long double> amountValues(std::size_t count)
{
    std::vector<long double> values;
    values.reserve(count);
    std::uint64_t seed = 12345;
    long double scale = 1e-3L;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const long double mantissa = 1.0L + static_cast<long double>(seed >> 11) / 9007199254740992.0L * 9.0L;
        long double v = mantissa * scale;
        if (i % 5 == 0)
            v = static_cast<long double>(static_cast<std::uint64_t>(v)) + (i % 2 == 0 ? 0.125L : 0.005L);
        if (i % 3 == 0)
            v = -v;
        values.push_back(v);
        scale = scale >= 1e12L ? 1e-3L : scale * 10;
    }
    return values;
}

void FormatNumbers(benchmark::State &state)
{
    const std::vector<long double> values = amountValues(60000);
    kesta::sheet::FormatInput in;
    in.kind = 2;
    in.format = "#,##0.00";
    in.percentView = true;
    std::string out;
    out.reserve(64);
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (long double v : values) {
            in.value = v;
            kesta::sheet::formatCellText(in, out);
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetLabel("60,000 cells; goal <= 15 ms");
}
BENCHMARK(FormatNumbers)->Unit(benchmark::kMillisecond);

} // namespace
