// Fuzz target of typed cells: arbitrary bytes split at LF and TAB like kesta calc input
// (REF, INPUT, FORMAT, ROUNDCODE), entered into a free-form sheet through both origins, then
// recalculated and formatted. A line "#<TAB>action<TAB>position<TAB>count" performs a row or
// column action instead. Invariants: an editor refusal leaves the cell and both registries as
// they were; the dependents index equals one rebuilt from the formulas; a second full
// recalculation changes nothing (the first one left no cell stale).
#include "sheet/batch_entry.hpp"
#include "sheet/engine.hpp"
#include "sheet/sheet.hpp"

#include "base/clock.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kesta::sheet;

// Enough lines for chains, cycles and actions; more only makes slow inputs.
constexpr std::size_t kMaxLines = 64;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

int toInt(std::string_view text)
{
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

struct Shown
{
    int kind;
    std::string text;
    std::string input;
    bool formula;
    friend bool operator==(const Shown &, const Shown &) = default;
};

Shown shownOf(const Sheet &sheet, int row, int col)
{
    const Cell &cell = sheet.cellAt(row, col);
    return Shown{kindNumber(cell.kind), std::string(cell.shownText()),
                 std::string(cell.inputText()), cell.formula != nullptr};
}

// Every stored cell, formatted the ways a sheet shows it.
std::vector<std::string> formatAll(const Sheet &sheet)
{
    std::vector<std::string> out;
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const Row *row = sheet.rowOf(r);
        if (!row)
            continue;
        for (std::size_t c = 0; c < row->cells.size(); ++c) {
            const Cell *cell = row->cell(c);
            if (!cell)
                continue;
            const int col = static_cast<int>(c) + 1;
            out.push_back(sheet.cellDisplayText(r, col));
            out.push_back(sheet.cellShownText(r, col));
            out.push_back(sheet.formatCellText(*cell));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const kesta::base::FixedClock clock(kesta::base::DateTime{2024, 2, 28, 0, 0, 0, 0});
    BatchSheet batch(&clock);
    Sheet &sheet = batch.sheet();
    const auto &graph = dynamic_cast<const CalcEngine &>(sheet.engine()).graph();

    std::string_view rest(reinterpret_cast<const char *>(data), size);
    for (std::size_t n = 0; !rest.empty() && n < kMaxLines; ++n) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        std::vector<std::string_view> fields;
        for (std::size_t from = 0; fields.size() < 4;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        if (fields.size() < 2)
            continue;

        if (fields[0] == "#" && fields.size() == 4) {
            ActionSpec action;
            action.action = static_cast<RowColAction>(toInt(fields[1]) % 9);
            action.position = toInt(fields[2]);
            action.count = toInt(fields[3]);
            action.target = action.position + action.count + 1;
            sheet.performAction(action);
            continue;
        }
        const std::optional<CellAddress> address = parseCellAddress(sheet, fields[0]);
        if (!address)
            continue;
        const int row = address->row;
        const int col = address->col;
        // Editor, then other origins with and without recalculation, in turn.
        const EntryOrigin origin = n % 3 == 0 ? EntryOrigin::Editor : EntryOrigin::Other;
        const bool recalc = n % 3 != 2;

        const Shown before = shownOf(sheet, row, col);
        const bool existed = sheet.cellForUpdate(row, col) != nullptr;
        const std::vector<GridPos> registry = graph.registry();
        const RefList refs = graph.registeredReferences(row, col);
        if (!sheet.setCellText(row, col, fields[1], recalc, origin)) {
            check(sheet.lastError() == 1 || sheet.lastError() == 2 || sheet.lastError() == -1);
            check(shownOf(sheet, row, col) == before);
            check((sheet.cellForUpdate(row, col) != nullptr) == existed);
            check(graph.registry() == registry);
            check(graph.registeredReferences(row, col) == refs);
            continue;
        }
        if (fields.size() > 2)
            batch.setFormat(*address, fields[2]);
        if (fields.size() > 3)
            batch.setRoundCode(*address, toInt(fields[3]));
    }

    const std::vector<DependentItem> items = graph.items();
    sheet.rebuildDependents();
    check(graph.items() == items);

    sheet.recalcAll();
    const std::vector<std::string> first = formatAll(sheet);
    sheet.recalcAll();
    check(formatAll(sheet) == first);
    return 0;
}
