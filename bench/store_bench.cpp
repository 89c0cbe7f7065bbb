// Table store speed: 100,000 records of a 32-bit key and 60 floats, inserted through a Cursor
// in one Batch (goal: median <= 1 s) and walked to eof in key order through a cursor that
// reads the key and one field (goal: median <= 100 ms); the all-fields walk, random seeks and
// opening with validation are printed without goals. Each figure has its raw-SQLite peer (the
// same work straight through the C API on an identical file, in the same run) and the ratio.
#include "store/cursor.hpp"
#include "store/table.hpp"
#include "store/table_def.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace kesta::store;
using Clock = std::chrono::steady_clock;

// Keys run from 1 to kRecords, and seekKeys draws from the same range, so every key a seek asks
// for was inserted.
constexpr int kRecords = 100'000;
constexpr int kFloats = 60;
constexpr int kSeeks = 10'000;

// A scratch directory made on first use. It is removed with everything in it when the
// function-local static in folder() is destroyed after main returns.
struct Folder
{
    Folder()
    {
        // mkdtemp replaces the trailing six X's in place, so the pattern must end in exactly
        // "XXXXXX". It writes into the string's own buffer through data().
        std::string pattern = (fs::temp_directory_path() / "kesta-store-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // Reading pattern only after mkdtemp returns picks up the generated name rather than the
        // template.
        path = pattern;
    }
    ~Folder()
    {
        // The error_code overload keeps the destructor from throwing during static destruction at
        // exit.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

Folder &folder()
{
    static Folder instance;
    return instance;
}

const TableDef &benchDef()
{
    // Built once on first call. Field 0 is the Int32 key and fields 1..60 are Float64 named
    // F0..F59, which is the index layout that insertThroughCursor and the all-fields walk rely on.
    static const TableDef def = [] {
        TableDef d;
        d.addField("KEY", FieldType::Int32, true);
        for (int i = 0; i < kFloats; ++i) {
            std::string name = "F"; // (not "F" + ...: GCC 12 warns falsely on that at -O2)
            name += std::to_string(i);
            d.addField(std::move(name), FieldType::Float64);
        }
        d.addPrimaryIndex({ "KEY" });
        return d;
    }();
    return def;
}

double valueOf(int key, int field)
{
    // Every value is distinct per key and field and exact in a double. For example, key 3, field 2
    // gives 3.5.
    return key * 0.5 + field;
}

// Medians of every figure, by name, for the summary after the run.
std::map<std::string, std::vector<double>> &figures()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

// Manual timing reports only the span from start, so file creation and opening before start are
// not counted. Each call also appends the seconds under name for the median printed by
// printSummary.
void record(benchmark::State &state, const char *name, Clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    figures()[name].push_back(seconds);
}

// Opens an existing file read-write without SQLITE_OPEN_CREATE. The file must already exist, as
// made by Table::create. Any failing call throws with SQLite's message.
struct RawDb
{
    explicit RawDb(const fs::path &file)
    {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        // The raw peer runs with a rollback journal, full sync and secure delete, so its figures
        // reflect those settings.
        exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;");
    }
    ~RawDb() { sqlite3_close_v2(db); }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    // The caller owns the returned statement and must pass it to sqlite3_finalize.
    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        return stmt;
    }
    sqlite3 *db = nullptr;
};

// Deleting any leftover file first means each call starts from an empty table with the bench
// definition.
fs::path freshTable(const char *name)
{
    const fs::path file = folder().path / name;
    std::error_code ignored;
    fs::remove(file, ignored);
    Table::create(file, benchDef());
    return file;
}

// The batch is declared after the cursor, so it is destroyed first. Both destructions happen
// before this function returns, which keeps them inside the caller's timed span.
void insertThroughCursor(Table &table)
{
    Cursor cursor(table);
    Table::Batch batch(table);
    // Each record follows the same sequence: insert, set the key in field 0, set floats in fields
    // 1..60, then post.
    for (int key = 1; key <= kRecords; ++key) {
        cursor.insert();
        cursor.setField(0, key);
        for (int field = 1; field <= kFloats; ++field)
            cursor.setField(field, valueOf(key, field));
        cursor.post();
    }
}

// The walks and seeks read this table, filled once.
const fs::path &filledTable()
{
    // Filled once on the first call. Callers invoke this before their timed loops, so the fill is
    // never timed. The local Table is destroyed when the lambda returns.
    static const fs::path file = [] {
        const fs::path path = freshTable("WALK.DB");
        Table table = Table::open(path, benchDef());
        insertThroughCursor(table);
        return path;
    }();
    return file;
}

void storeInsert(benchmark::State &state)
{
    for (auto _ : state) {
        // Each iteration recreates and reopens the file untimed, so every run inserts into an
        // empty table.
        const fs::path file = freshTable("INSERT.DB");
        Table table = Table::open(file, benchDef());
        const auto start = Clock::now();
        insertThroughCursor(table);
        record(state, "insert", start);
    }
}

void rawInsert(benchmark::State &state)
{
    // Builds "?1, ?2, ..., ?61": one placeholder for the key plus one for each of the 60 floats.
    std::string sql = "INSERT INTO records VALUES (?1";
    for (int i = 2; i <= kFloats + 1; ++i)
        sql += ", ?" + std::to_string(i);
    sql += ")";
    for (auto _ : state) {
        const fs::path file = freshTable("RAWINSERT.DB");
        RawDb raw(file);
        sqlite3_stmt *stmt = raw.prepare(sql);
        const auto start = Clock::now();
        // One transaction around all 100,000 rows, matching the single Batch on the store side.
        // The COMMIT is inside the timed span.
        raw.exec("BEGIN IMMEDIATE");
        for (int key = 1; key <= kRecords; ++key) {
            sqlite3_bind_int64(stmt, 1, key);
            for (int field = 1; field <= kFloats; ++field)
                sqlite3_bind_double(stmt, field + 1, valueOf(key, field));
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(raw.db));
            // Reset lets the statement step again. The old bindings remain, but every one is
            // overwritten on the next pass.
            sqlite3_reset(stmt);
        }
        raw.exec("COMMIT");
        record(state, "insert (raw)", start);
        // Finalized after record, so cleanup is not timed.
        sqlite3_finalize(stmt);
    }
}

void storeWalkTwo(benchmark::State &state)
{
    // The table is opened once, untimed. Each iteration builds a new cursor, so the cursor's
    // construction is timed.
    Table table = Table::open(filledTable(), benchDef());
    for (auto _ : state) {
        const auto start = Clock::now();
        double sum = 0;
        for (Cursor cursor(table, Order::primary(), { "KEY", "F1" }); !cursor.eof(); cursor.next())
            sum += cursor.floatField(2); // F1
        record(state, "walk key+1 field", start);
        benchmark::DoNotOptimize(sum);
    }
}

void rawWalkTwo(benchmark::State &state)
{
    RawDb raw(filledTable());
    for (auto _ : state) {
        const auto start = Clock::now();
        // Preparing the statement is inside the timed span, matching the cursor construction timed
        // on the store side.
        sqlite3_stmt *stmt = raw.prepare("SELECT KEY, F1 FROM records ORDER BY KEY");
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sum += sqlite3_column_double(stmt, 1);
        sqlite3_finalize(stmt);
        record(state, "walk key+1 field (raw)", start);
        benchmark::DoNotOptimize(sum);
    }
}

void storeWalkAll(benchmark::State &state)
{
    Table table = Table::open(filledTable(), benchDef());
    for (auto _ : state) {
        const auto start = Clock::now();
        double sum = 0;
        // The default cursor reads every field, and fields 1..60 are summed by index.
        for (Cursor cursor(table); !cursor.eof(); cursor.next()) {
            for (int field = 1; field <= kFloats; ++field)
                sum += cursor.floatField(field);
        }
        record(state, "walk all fields", start);
        benchmark::DoNotOptimize(sum);
    }
}

void rawWalkAll(benchmark::State &state)
{
    RawDb raw(filledTable());
    for (auto _ : state) {
        const auto start = Clock::now();
        sqlite3_stmt *stmt = raw.prepare("SELECT * FROM records ORDER BY KEY");
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Column 0, the key, is skipped, and columns 1..60 are summed.
            for (int column = 1; column <= kFloats; ++column)
                sum += sqlite3_column_double(stmt, column);
        }
        sqlite3_finalize(stmt);
        record(state, "walk all fields (raw)", start);
        benchmark::DoNotOptimize(sum);
    }
}

// What a walk would cost if it re-seeked by key on every step instead of streaming.
void rawWalkReseeking(benchmark::State &state)
{
    RawDb raw(filledTable());
    for (auto _ : state) {
        const auto start = Clock::now();
        // Each step binds the last key seen and fetches the single next row. Starting at -1 is
        // below every key, so the first step finds key 1. The loop ends on the step after key
        // 100,000, when no row comes back.
        sqlite3_stmt *stmt =
                raw.prepare("SELECT KEY, F1 FROM records WHERE KEY > ?1 ORDER BY KEY LIMIT 1");
        double sum = 0;
        sqlite3_int64 key = -1;
        for (;;) {
            sqlite3_bind_int64(stmt, 1, key);
            if (sqlite3_step(stmt) != SQLITE_ROW)
                break;
            key = sqlite3_column_int64(stmt, 0);
            sum += sqlite3_column_double(stmt, 1);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        record(state, "walk key+1 field, re-seek each step (raw)", start);
        benchmark::DoNotOptimize(sum);
    }
}

std::vector<int> seekKeys()
{
    // The fixed seed gives both seek benchmarks the same key sequence on every run. Keys may
    // repeat.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pick(1, kRecords);
    std::vector<int> keys(kSeeks);
    for (int &key : keys)
        key = pick(random);
    return keys;
}

void storeSeeks(benchmark::State &state)
{
    Table table = Table::open(filledTable(), benchDef());
    const std::vector<int> keys = seekKeys();
    // One cursor serves every seek in every iteration.
    Cursor cursor(table);
    for (auto _ : state) {
        const auto start = Clock::now();
        double sum = 0;
        for (int key : keys) {
            if (cursor.seek({ key }))
                sum += cursor.floatField(1);
        }
        record(state, "10,000 random seeks", start);
        benchmark::DoNotOptimize(sum);
    }
}

void rawSeeks(benchmark::State &state)
{
    RawDb raw(filledTable());
    const std::vector<int> keys = seekKeys();
    // With ">=" and ORDER BY, the first row is the smallest key not below the target. The equality
    // check on column 0 then turns that into an exact-match lookup.
    sqlite3_stmt *stmt = raw.prepare("SELECT * FROM records WHERE KEY >= ?1 ORDER BY KEY");
    for (auto _ : state) {
        const auto start = Clock::now();
        double sum = 0;
        for (int key : keys) {
            sqlite3_bind_int64(stmt, 1, key);
            if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) == key) {
                // All 61 columns, the key included, are fetched so the raw side reads the whole
                // record. The sum then takes column 1, matching floatField(1) on the store side.
                for (int column = 0; column <= kFloats; ++column)
                    benchmark::DoNotOptimize(sqlite3_column_double(stmt, column));
                sum += sqlite3_column_double(stmt, 1);
            }
            sqlite3_reset(stmt);
        }
        record(state, "10,000 random seeks (raw)", start);
        benchmark::DoNotOptimize(sum);
    }
    // Finalized once, after all iterations, because the statement is reused across them.
    sqlite3_finalize(stmt);
}

void storeOpen(benchmark::State &state)
{
    const fs::path &file = filledTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        // Both opening and the explicit close fall inside the timed span.
        Table table = Table::open(file, benchDef());
        table.close();
        record(state, "open with validation", start);
    }
}

void rawOpenQuickCheck(benchmark::State &state)
{
    const fs::path &file = filledTable();
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            RawDb raw(file);
            raw.exec("PRAGMA quick_check");
        }
        record(state, "open with validation (raw open + quick_check)", start);
    }
}

void configure(benchmark::internal::Benchmark *b)
{
    // One timed iteration per repetition and ten repetitions, so each benchmark that runs leaves
    // ten values under its figure name.
    b->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(10)
            ->ReportAggregatesOnly(true);
}

BENCHMARK(storeInsert)->Apply(configure);
BENCHMARK(rawInsert)->Apply(configure);
BENCHMARK(storeWalkTwo)->Apply(configure);
BENCHMARK(rawWalkTwo)->Apply(configure);
BENCHMARK(storeWalkAll)->Apply(configure);
BENCHMARK(rawWalkAll)->Apply(configure);
BENCHMARK(rawWalkReseeking)->Apply(configure);
BENCHMARK(storeSeeks)->Apply(configure);
BENCHMARK(rawSeeks)->Apply(configure);
BENCHMARK(storeOpen)->Apply(configure);
BENCHMARK(rawOpenQuickCheck)->Apply(configure);

// Returns -1 when a figure was never recorded, for example when the benchmark was filtered out.
// Otherwise it sorts a copy and converts seconds to milliseconds.
double medianMs(const std::string &name)
{
    auto found = figures().find(name);
    if (found == figures().end() || found->second.empty())
        return -1;
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values. With 10 values, that is the mean of values[4]
    // and values[5].
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return median * 1000;
}

void printSummary()
{
    struct Line
    {
        const char *ours;
        const char *peer;
        double goalMs; // 0: none
    };
    // Each line pairs a store figure with its raw peer. The first two lines carry the millisecond
    // goals.
    const Line lines[] = {
        { "insert", "insert (raw)", 1000 },
        { "walk key+1 field", "walk key+1 field (raw)", 100 },
        { "walk all fields", "walk all fields (raw)", 0 },
        { "10,000 random seeks", "10,000 random seeks (raw)", 0 },
        { "open with validation", "open with validation (raw open + quick_check)", 0 },
    };
    std::printf("\nstore_bench: medians of %d records, 1 key + %d floats\n", kRecords, kFloats);
    std::printf("%-22s %12s %12s %8s  %s\n", "figure", "store ms", "raw ms", "ratio", "goal");
    for (const Line &line : lines) {
        const double ours = medianMs(line.ours);
        const double peer = medianMs(line.peer);
        // A line is skipped only when the store figure is missing. A missing peer prints as -1.0
        // with a ratio of 0.00.
        if (ours < 0)
            continue;
        std::printf(
                "%-22s %12.1f %12.1f %8.2f  ", line.ours, ours, peer, peer > 0 ? ours / peer : 0.0);
        if (line.goalMs > 0)
            std::printf("<= %.0f ms %s\n", line.goalMs, ours <= line.goalMs ? "(met)" : "(MISSED)");
        else
            std::printf("-\n");
    }
    // The re-seek walk has no store counterpart, so only its raw column is filled.
    const double reseek = medianMs("walk key+1 field, re-seek each step (raw)");
    if (reseek >= 0)
        std::printf("%-22s %12s %12.1f\n", "re-seek walk (raw)", "", reseek);
}

} // namespace

int main(int argc, char **argv)
{
    // Initialize removes the flags it recognizes from argv. Anything left over is reported, and
    // the program exits with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary runs after Shutdown and uses the medians collected in figures() during the run.
    printSummary();
    return 0;
}
