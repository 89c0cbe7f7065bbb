// Archive throughput: pack (Archiver::addFiles) and unpack (Extractor::extractFiles) of a 64 MiB
// mixed work folder in tmpfs, beside raw zlib compress2/uncompress over the same bytes in 64 KiB
// blocks at the same level, and, when the build has it, raw libdeflate over the same blocks
// (libdeflate_uncompress reads the streams zlib wrote). Every case reports uncompressed bytes
// per second; the block codec in use, the rates and the two goal ratios (pack / zlib_compress
// and unpack / zlib_uncompress, at least 0.9 each) are printed on stderr after the run, so
// --benchmark_format=json keeps stdout clean. Rates are wall-clock; the CPU column of pack and
// unpack counts every thread of the process, so a busy machine shows as real time above CPU time.
#include "archive/archiver.hpp"
#include "archive/block_codec.hpp"
#include "archive/extractor.hpp"
#include "base/clock.hpp"

#include <benchmark/benchmark.h>
#ifdef KESTA_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <sqlite3.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kesta;

// Block size for the raw codec cases: each file is cut on its own, so a 150,000-byte file gives
// blocks of 65536, 65536 and 18864 bytes.
constexpr std::size_t kBlock = 65536;
// Shared by the setup pass that fills Workload::compressed and by zlibCompress, so the streams
// that are stored and the ones that are timed come from the same settings.
constexpr int kLevel = Z_DEFAULT_COMPRESSION; // the writer's default, level 6

// Built once in main and reached through g_work; the paths stay fixed for the whole run, so every
// pack iteration overwrites the same archive and unpack reads it.
struct Workload
{
    fs::path root; // in tmpfs
    fs::path work;
    fs::path archive;
    fs::path out;
    // Sum of the regular-file sizes under work; every case multiplies it by its iteration count,
    // so all rates are in uncompressed bytes.
    std::int64_t bytes = 0;
    std::vector<std::string> blocks; // every file cut into 64 KiB blocks, in walk order
    // Index i pairs with blocks[i]; the uncompress cases rely on this to pass blocks[i].size() as
    // the exact output size.
    std::vector<std::string> compressed; // compress2 of each block
};

// Set in main before RunSpecifiedBenchmarks; the benchmark bodies and RatioReporter::Finalize
// dereference it.
Workload *g_work = nullptr;

// Creates missing parent directories first, so callers can write straight into subfolders such as
// EXPORT and PICT.
void writeFile(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies the first 10 bytes of the long double's in-memory representation, so the result is always
// 10 bytes whatever the value.
std::string ext80(long double v)
{
    std::string out(10, '\0');
    std::memcpy(out.data(), &v, 10);
    return out;
}

// Record-shaped tables: rows of 60 blob fields of 20-32 bytes, each a few tagged items holding
// small integers, amounts with two decimals and codes, the way record blobs look.
void makeTable(const fs::path &path, int rows, std::mt19937_64 &rng)
{
    // Opens or creates the database at path; the table has ID, ATTR and UNDO followed by F1 to
    // F60, 63 columns in all.
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string create = "CREATE TABLE T (ID INTEGER PRIMARY KEY, ATTR INTEGER, UNDO INTEGER";
    for (int f = 1; f <= 60; ++f)
        create += ", F" + std::to_string(f) + " BLOB";
    create += ")";
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    // UNDO is a literal 0, so parameter 1 is ID, parameter 2 is ATTR and field Ff is parameter 2 +
    // f, which matches the bind below.
    std::string insert = "INSERT INTO T VALUES (?, ?, 0";
    for (int f = 1; f <= 60; ++f)
        insert += ", ?";
    insert += ")";
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr);
    // One transaction around every row, with journaling and sync off, avoids a commit per insert
    // while the workload is built.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // kind draws 0 to 3: ATTR gets 0, 2, 4 or 6, and a draw of 0 makes roughly one amount in four
    // zero.
    std::uniform_int_distribution<int> len(20, 32), small(0, 999), kind(0, 3);
    std::uniform_int_distribution<long> amount(0, 99999999);
    for (int r = 0; r < rows; ++r) {
        sqlite3_bind_int(stmt, 1, r + 1);
        sqlite3_bind_int(stmt, 2, kind(rng) * 2);
        for (int f = 1; f <= 60; ++f) {
            std::string blob;
            // Content is 14 bytes: a tag byte cycling over 8 values by field number, 0x02, 10
            // bytes of ext80 and a two-byte code with the low byte first. The resize to 20 to 32
            // only pads with zeros; for example, a length of 25 adds 11 zero bytes.
            blob += char(0x41 + f % 8);
            blob += char(0x02);
            blob += ext80(kind(rng) == 0 ? 0.0L : amount(rng) / 100.0L);
            const int code = small(rng);
            blob += char(code & 0xFF);
            blob += char(code >> 8);
            blob.resize(std::size_t(len(rng)), '\0');
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because blob is
            // destroyed at the end of each field iteration.
            sqlite3_bind_blob(stmt, 2 + f, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        }
        // Every parameter is rebound on each row, so reset only has to make the statement runnable
        // again.
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Appends a tag-length-value item, with the tag and the length each written as two bytes low byte
// first; tag 577 (0x0241) is written as 0x41, 0x02.
void item(std::string &out, std::uint16_t tag, const std::string &data)
{
    out += char(tag & 0xFF);
    out += char(tag >> 8);
    out += char(data.size() & 0xFF);
    out += char(data.size() >> 8);
    out += data;
}

// A sheet file: per cell an attribute item and a text item with a formula or a number.
std::string makeSheet(std::size_t target, std::mt19937_64 &rng)
{
    // The size check runs after each cell, so the output passes target by at most one cell's two
    // items plus the 4-byte closing marker.
    std::uniform_int_distribution<int> value(0, 999999), pick(0, 2);
    std::string out = std::string("\x09\x00\x00\x00", 4);
    // Rows start at 3 and columns run from 3 to 62, which gives 60 cells per row.
    for (int row = 3; out.size() < target; ++row) {
        for (int col = 3; col < 63 && out.size() < target; ++col) {
            std::string pos;
            // The position is the column and then the row, two bytes each with the low byte first;
            // column 3, row 3 gives 03 00 03 00.
            pos += char(col & 0xFF);
            pos += char(col >> 8);
            pos += char(row & 0xFF);
            pos += char(row >> 8);
            item(out, 577, pos + std::string("\x05\x00\x00\x00", 4));
            std::string text;
            switch (pick(rng)) {
            case 0:
                // For column 3, row 3: 'A' + 3 % 26 is 'D', which gives "=D1*2".
                text.append("=").append(1, char('A' + col % 26)).append(std::to_string(row - 2));
                text.append("*2");
                break;
            case 1:
                // For row 3 this gives "=SUM(A1:BH1)".
                text.append("=SUM(A").append(std::to_string(row - 2)).append(":BH");
                text.append(std::to_string(row - 2)).append(")");
                break;
            default:
                text = std::to_string(value(rng));
            }
            // The text item holds the position, a byte 2, a one-byte text length, a zero byte and
            // then the text.
            item(out, 580, pos + char(2) + char(text.size()) + char(0) + text);
        }
    }
    out += std::string("\x0A\x00\x00\x00", 4);
    return out;
}

// CP932 CSV-like text: Japanese account names and amounts.
std::string makeCsv(std::size_t target, std::mt19937_64 &rng)
{
    const char *words[] = { "\x94\x84\x8F\xE3\x8D\x82", "\x8E\x64\x93\xFC\x8D\x82",
        "\x94\xCC\x94\x84\x94\xEF", "\x88\xEA\x94\xCA\x8A\xC7\x97\x9D\x94\xEF",
        "\x89\x63\x8B\xC6\x97\x98\x89\x76", "\x8C\xA9\x90\xCF" };
    std::uniform_int_distribution<int> w(0, 5), amount(0, 99999999);
    std::string out;
    // Each line holds a line number, two random words, an amount and a second amount divided by 7
    // in integer division, ending in CRLF; the output passes target by less than one line.
    for (int line = 1; out.size() < target; ++line)
        out += std::to_string(line) + "," + words[w(rng)] + "," + words[w(rng)] + ","
                + std::to_string(amount(rng)) + "," + std::to_string(amount(rng) / 7) + "\r\n";
    return out;
}

std::unique_ptr<Workload> makeWorkload()
{
    auto w = std::make_unique<Workload>();
    // Prefers /dev/shm so file I/O stays in memory and the rates reflect computation rather than
    // disk; otherwise it uses the system temp directory.
    const fs::path shm =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (shm / "kesta-archive-bench-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place with a unique name, which is why pattern has to be a
    // mutable buffer.
    w->root = ::mkdtemp(pattern.data());
    w->work = w->root / "work";
    w->archive = w->root / "A.KSD";
    w->out = w->root / "out";
    // A fixed seed yields the same workload bytes on every run, so the rates can be compared
    // across runs.
    std::mt19937_64 rng(20240601);

    fs::create_directories(w->work);
    const char *tables[] = { "MITDATA.DB", "TANDATA.DB", "SYNDATA.DB", "ATTRIB.DB" };
    for (const char *t : tables)
        makeTable(w->work / t, 5100, rng); // about 10 MiB each
    for (int i = 0; i < 14; ++i)
        writeFile(w->work / ("SHEET" + std::to_string(i) + ".KSV"), makeSheet(1 << 20, rng));
    writeFile(w->work / "EXPORT" / "DATA.CSV", makeCsv(std::size_t(8) << 20, rng));
    // Random bytes barely compress, so this file puts incompressible input through every codec.
    std::string picture(std::size_t(2) << 20, '\0');
    for (char &c : picture)
        c = char(rng());
    writeFile(w->work / "PICT" / "LOGO.JPG", picture);

    // blocks and compressed are both filled from this single walk, so their indexes match whatever
    // order the iterator yields.
    for (const auto &e : fs::recursive_directory_iterator(w->work)) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        w->bytes += std::int64_t(bytes.size());
        for (std::size_t at = 0; at < bytes.size(); at += kBlock)
            w->blocks.push_back(bytes.substr(at, kBlock));
    }
    for (const std::string &b : w->blocks) {
        // compressBound gives the worst-case size so compress2 cannot run out of room; n comes
        // back as the actual length and the string is trimmed to it.
        uLongf n = compressBound(uLong(b.size()));
        std::string z(n, '\0');
        compress2(reinterpret_cast<Bytef *>(z.data()), &n,
                reinterpret_cast<const Bytef *>(b.data()), uLong(b.size()), kLevel);
        z.resize(n);
        w->compressed.push_back(std::move(z));
    }
    return w;
}

void packWith(benchmark::State &state, int threads)
{
    // Every iteration uses the same fixed clock value.
    const base::FixedClock clock({ 2024, 6, 1, 12, 0, 0, 0 });
    archive::ArchiverOptions options;
    // The thread count is the only difference between pack (1) and pack_two_threads (2).
    options.compressionThreads = threads;
    for (auto _ : state) {
        // Constructed inside the loop, so each iteration pays for create, addFiles and close from
        // scratch.
        archive::Archiver archiver(clock, options);
        // The || short-circuits: a failed create skips addFiles and close. Any failure marks the
        // run as errored, and RatioReporter then ignores it.
        if (!archiver.create(g_work->archive) || !archiver.addFiles(g_work->work)
                || !archiver.close())
            state.SkipWithError("pack failed");
    }
    // Counts uncompressed workload bytes, not archive bytes, so pack compares directly with
    // zlib_compress.
    state.SetBytesProcessed(state.iterations() * g_work->bytes);
    // Reads the archive left by the last iteration.
    state.counters["archive_bytes"] = double(fs::file_size(g_work->archive));
}

void pack(benchmark::State &state)
{
    packWith(state, 1);
}

// The stretch figure: blocks compressed in pairs on two cores, same bytes written.
void packTwoThreads(benchmark::State &state)
{
    packWith(state, 2);
}

void unpack(benchmark::State &state)
{
    // Random interleaving or a filter can run unpack before pack, so an archive is built here with
    // default options; its results are discarded, and a bad archive shows up as an unpack error.
    if (!fs::exists(g_work->archive)) {
        const base::FixedClock clock({ 2024, 6, 1, 12, 0, 0, 0 });
        archive::Archiver archiver(clock);
        (void)archiver.create(g_work->archive);
        (void)archiver.addFiles(g_work->work);
        (void)archiver.close();
    }
    for (auto _ : state) {
        // Removing the previous output is left out of the timing, so each extraction writes into
        // an empty folder.
        state.PauseTiming();
        fs::remove_all(g_work->out);
        state.ResumeTiming();
        archive::Extractor extractor;
        if (!extractor.open(g_work->archive) || !extractor.extractFiles(g_work->out))
            state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(state.iterations() * g_work->bytes);
}

void zlibCompress(benchmark::State &state)
{
    // Sized for the worst case of a full block and reused, which keeps allocation out of the timed
    // loop; n is reset for each block because compress2 overwrites it with the length written.
    std::string out(compressBound(kBlock), '\0');
    for (auto _ : state) {
        for (const std::string &b : g_work->blocks) {
            uLongf n = uLongf(out.size());
            compress2(reinterpret_cast<Bytef *>(out.data()), &n,
                    reinterpret_cast<const Bytef *>(b.data()), uLong(b.size()), kLevel);
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * g_work->bytes);
}

void zlibUncompress(benchmark::State &state)
{
    std::string out(kBlock, '\0');
    for (auto _ : state) {
        for (std::size_t i = 0; i < g_work->compressed.size(); ++i) {
            // uncompress reads n as the capacity and writes back the produced length, so it is
            // reset to the original block size every time.
            uLongf n = uLongf(g_work->blocks[i].size());
            uncompress(reinterpret_cast<Bytef *>(out.data()), &n,
                    reinterpret_cast<const Bytef *>(g_work->compressed[i].data()),
                    uLong(g_work->compressed[i].size()));
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetBytesProcessed(state.iterations() * g_work->bytes);
}

#ifdef KESTA_HAVE_LIBDEFLATE
// The same blocks through libdeflate's zlib wrapper at the same level (zlib's -1 is its 6).
void libdeflateCompress(benchmark::State &state)
{
    // Level 6 matches what kLevel means to zlib.
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(6);
    std::string out(libdeflate_zlib_compress_bound(compressor, kBlock), '\0');
    for (auto _ : state) {
        for (const std::string &b : g_work->blocks) {
            const std::size_t n = libdeflate_zlib_compress(
                    compressor, b.data(), b.size(), out.data(), out.size());
            benchmark::DoNotOptimize(n);
        }
    }
    libdeflate_free_compressor(compressor);
    state.SetBytesProcessed(state.iterations() * g_work->bytes);
}

// zlib's own streams of the blocks, inflated by libdeflate into buffers of the known size.
void libdeflateUncompress(benchmark::State &state)
{
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    std::string out(kBlock, '\0');
    for (auto _ : state) {
        for (std::size_t i = 0; i < g_work->compressed.size(); ++i) {
            // The exact original size is passed and actual_out_nbytes is null, so libdeflate
            // succeeds only if it fills exactly that many bytes.
            const libdeflate_result rc = libdeflate_zlib_decompress(decompressor,
                    g_work->compressed[i].data(), g_work->compressed[i].size(), out.data(),
                    g_work->blocks[i].size(), nullptr);
            if (rc != LIBDEFLATE_SUCCESS)
                state.SkipWithError("libdeflate refused a zlib stream");
            benchmark::DoNotOptimize(out.data());
        }
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(state.iterations() * g_work->bytes);
}
#endif

// The Name strings are the keys RatioReporter looks up, so renaming a case drops its line and its
// ratios from the summary.
BENCHMARK(pack)
        ->Name("pack")
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
BENCHMARK(packTwoThreads)
        ->Name("pack_two_threads")
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
BENCHMARK(unpack)
        ->Name("unpack")
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
BENCHMARK(zlibCompress)
        ->Name("zlib_compress")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
BENCHMARK(zlibUncompress)
        ->Name("zlib_uncompress")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
#ifdef KESTA_HAVE_LIBDEFLATE
BENCHMARK(libdeflateCompress)
        ->Name("libdeflate_compress")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
BENCHMARK(libdeflateUncompress)
        ->Name("libdeflate_uncompress")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
#endif

// Passes everything to the reporter the command line asked for and keeps each case's
// bytes per second, to print the ratios at the end.
class RatioReporter : public benchmark::BenchmarkReporter
{
public:
    // Takes ownership of the reporter chosen from --benchmark_format; every call is forwarded to
    // it.
    explicit RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner)
        : m_inner(std::move(inner))
    {
    }
    bool ReportContext(const Context &context) override { return m_inner->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The median of the repetitions when there are several, else the single run.
        for (const Run &run : runs) {
            // The counter exists because each case calls SetBytesProcessed; errored runs are
            // skipped, so a failed case prints no rate.
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            // Rates are keyed by the benchmark name; medians are kept apart so that they replace
            // plain iteration rates in Finalize.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = it->second.value;
            else if (run.run_type == Run::RT_Iteration)
                m_rates[name] = it->second.value;
        }
        m_inner->ReportRuns(runs);
    }
    void Finalize() override
    {
        // The inner reporter finishes first, so its output is complete before the summary goes to
        // stderr.
        m_inner->Finalize();
        for (const auto &[name, rate] : m_medians)
            m_rates[name] = rate;
        // The count check comes first, so operator[] never inserts a missing name.
        const auto mbps = [&](const char *name) {
            return m_rates.count(name) ? m_rates[name] / 1e6 : 0.0;
        };
        std::fprintf(stderr, "\nworkload: %.1f MiB uncompressed; block codec: %s\n",
                double(g_work->bytes) / (1 << 20), std::string(archive::blockCodecName()).c_str());
        for (const char *name : { "pack", "pack_two_threads", "zlib_compress",
                     "libdeflate_compress", "unpack", "zlib_uncompress", "libdeflate_uncompress" })
            if (m_rates.count(name))
                std::fprintf(stderr, "%-22s %8.1f MB/s\n", name, mbps(name));
        // For example, pack at 90 MB/s over zlib_compress at 100 MB/s prints 0.900, which meets
        // the goal.
        if (m_rates.count("pack") && m_rates.count("zlib_compress"))
            std::fprintf(stderr, "pack / zlib_compress     = %.3f (goal >= 0.9)\n",
                    mbps("pack") / mbps("zlib_compress"));
        if (m_rates.count("pack_two_threads") && m_rates.count("zlib_compress"))
            std::fprintf(stderr, "pack_two_threads / zlib_compress = %.3f (two cores)\n",
                    mbps("pack_two_threads") / mbps("zlib_compress"));
        if (m_rates.count("unpack") && m_rates.count("zlib_uncompress"))
            std::fprintf(stderr, "unpack / zlib_uncompress = %.3f (goal >= 0.9)\n",
                    mbps("unpack") / mbps("zlib_uncompress"));
        // What the container costs over the bare codec, when the codec is libdeflate.
        if (m_rates.count("pack") && m_rates.count("libdeflate_compress"))
            std::fprintf(stderr, "pack / libdeflate_compress     = %.3f\n",
                    mbps("pack") / mbps("libdeflate_compress"));
        if (m_rates.count("unpack") && m_rates.count("libdeflate_uncompress"))
            std::fprintf(stderr, "unpack / libdeflate_uncompress = %.3f\n",
                    mbps("unpack") / mbps("libdeflate_uncompress"));
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
    // The latest rate per name; after Finalize merges m_medians in, it holds the median wherever
    // one was reported.
    std::map<std::string, double> m_rates;
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char **argv)
{
    // The machine may be busy: by default each case runs three times, interleaved at random,
    // and the ratios use the medians. Flags given on the command line come later and win.
    std::vector<char *> args { argv[0] };
    // Kept as char arrays because Initialize takes non-const char pointers and may reorder them.
    char repetitions[] = "--benchmark_repetitions=3";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), { repetitions, interleave, aggregates });
    args.insert(args.end(), argv + 1, argv + argc);
    // Initialize lowers count as it removes the flags it recognizes.
    int count = int(args.size());
    std::string format = "console";
    // Read before Initialize consumes the flags; a later occurrence overwrites an earlier one, and
    // 19 is the length of "--benchmark_format=".
    for (int i = 1; i < count; ++i)
        if (std::strncmp(args[std::size_t(i)], "--benchmark_format=", 19) == 0)
            format = args[std::size_t(i)] + 19;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;

    std::unique_ptr<benchmark::BenchmarkReporter> inner;
    // Any other format falls back to console, since the display reporter is passed in rather than
    // chosen by the library.
    if (format == "json")
        inner = std::make_unique<benchmark::JSONReporter>();
    else
        inner = std::make_unique<benchmark::ConsoleReporter>();
    RatioReporter reporter(std::move(inner));

    // Built after the flag checks, so a rejected command line returns before the 64 MiB folder is
    // written.
    const auto workload = makeWorkload();
    g_work = workload.get();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Removes the whole temporary folder, including the archive and the unpacked output.
    fs::remove_all(workload->root);
    return 0;
}
