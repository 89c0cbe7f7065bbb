// Storing into a sheet: typed input (setCellText), the typed stores and their common steps,
// formulas, rounding codes, attributes and child totals. Every refusal happens before the
// first change, so a refused store leaves the sheet as it was.
#include "sheet/sheet.hpp"

#include "sheet/number_format.hpp"
#include "sheet/rounding.hpp"
#include "sheet/typed_input.hpp"

#include <cmath>

namespace kesta::sheet {

// Carries one store's kind, text, value and rate-list item into storeTyped. The text is a view, so
// the buffer it points into must outlive the call. Only storeNumber sets rounded, and generalText
// is set only when the text was produced from value by appendGeneralNumberText.
struct Sheet::TypedStore
{
    CellKind kind = CellKind::Text;
    std::string_view text;
    long double value = 0;
    std::int32_t itemId = -1;
    bool rounded = false; // the value is rounded by the cell's rounding code
    bool generalText = false; // text is the general number text of value
};

// Error 2 is the circular reference that refusalMessage shows as its own message; -1 and any other
// code get the general refusal message.
StoreResult Sheet::refuse(int error)
{
    m_lastError = error;
    return StoreResult::Refused;
}

// Both refusals come before cellForUpdate, so a refused store never creates a cell or clears a
// formula.
StoreResult Sheet::storeTyped(int row, int col, const TypedStore &store, bool recalc)
{
    if (!isStorable(row, col) || store.text.size() > m_textCap)
        return refuse(-1);
    m_lastError = 0;
    Cell *existing = cellForUpdate(row, col);
    // Replacing a formula always counts as a change, even by its own result text.
    const bool hadFormula = existing && existing->formula;
    if (hadFormula)
        clearFormula(row, col);
    Cell &cell = ensureCell(row, col);
    // A number compares by its unrounded text, so a newer number is never dropped.
    if (!hadFormula && cell.kind == store.kind && cell.text == store.text
        && cell.itemId == store.itemId)
        return StoreResult::Unchanged;
    // Rounding happens after the Unchanged test, so that test never looks at the value. A number
    // typed into a cell with round code 0 keeps its value exactly.
    const long double value = store.rounded && cell.roundCode != 0
            ? roundValue(store.value, cell.roundCode)
            : store.value;
    // When only the item id differs, the fields are still updated but no ChangedValue mark is set.
    // afterStore still runs and Changed is still returned.
    const bool changed = hadFormula || cell.kind != store.kind || cell.text != store.text
            || cell.value != value;
    cell.kind = store.kind;
    cell.text.assign(store.text);
    cell.value = value;
    cell.itemId = store.itemId;
    if (changed)
        markChanged(cell, ChangedValue);
    // Formatting is skipped only when rounding left the value as given and the cell's format is
    // general. If a round code turns 1.26 into 1.3, the values differ and refreshDisplayText
    // builds the shown text.
    if (store.generalText && value == store.value
        && isGeneralFormat(m_formats->cellFormat(cell.attrIndex).format)) {
        // A general number shows its text: no formatting needed (typed numbers mostly).
        if (!cell.displayText().empty()) {
            cell.setDisplayText({});
            invalidate(row, col);
        }
    } else {
        refreshDisplayText(row, col);
    }
    afterStore(row, col, true, recalc);
    return StoreResult::Changed;
}

void Sheet::afterStore(int row, int col, bool changed, bool recalc)
{
    // With changed false, neither recalculation nor the content status nor onCellChanged runs.
    if (!changed)
        return;
    // Dependents are recalculated before onCellChanged, so the hook sees their new results
    // whenever recalc is true.
    if (recalc)
        m_engine->recalcDependents(*this, row, col, true);
    updateContentStatus(row, col);
    if (onCellChanged)
        onCellChanged(*this, row, col);
}

StoreResult Sheet::setNumber(int row, int col, long double value,
                             std::optional<std::string_view> inputText, bool recalc)
{
    // NaN and infinities are refused before any text is made or any cell is touched.
    if (!std::isfinite(value))
        return refuse(-1);
    std::string canonical;
    // Without input text, the general text is generated and marked as such, so storeTyped may drop
    // the display text instead of formatting it.
    if (!inputText)
        appendGeneralNumberText(value, canonical);
    return storeNumber(row, col, value, inputText ? *inputText : std::string_view(canonical),
                       !inputText, recalc);
}

StoreResult Sheet::storeNumber(int row, int col, long double value, std::string_view text,
                               bool generalText, bool recalc)
{
    TypedStore store;
    store.kind = CellKind::Number;
    store.text = text;
    store.value = value;
    // This is the only store that applies the cell's round code to the value.
    store.rounded = true;
    store.generalText = generalText;
    return storeTyped(row, col, store, recalc);
}

StoreResult Sheet::setText(int row, int col, std::string_view text, std::int32_t itemId,
                           std::optional<std::string_view> inputText, bool recalc)
{
    TypedStore store;
    store.kind = CellKind::Text;
    // Given input text replaces text as what the cell keeps, for example "." entered for a column
    // formula.
    store.text = inputText ? *inputText : text;
    store.itemId = itemId;
    return storeTyped(row, col, store, recalc);
}

StoreResult Sheet::setLogical(int row, int col, bool value,
                              std::optional<std::string_view> inputText, bool recalc)
{
    TypedStore store;
    store.kind = CellKind::Logical;
    // The value is 1 for true and 0 for false, so numeric use of the cell sees a number.
    store.text = inputText ? *inputText : std::string_view(value ? "TRUE" : "FALSE");
    store.value = value ? 1 : 0;
    return storeTyped(row, col, store, recalc);
}

StoreResult Sheet::setDate(int row, int col, std::string_view dateText,
                           std::optional<std::string_view> inputText, bool recalc)
{
    // The clock's current year is handed to the date reader. Text the reader rejects is refused
    // before any change.
    const std::optional<long double> serial = readTypedDate(dateText, m_clock->now().year);
    if (!serial)
        return refuse(-1);
    TypedStore store;
    store.kind = CellKind::Date;
    store.text = inputText ? *inputText : dateText;
    store.value = *serial;
    return storeTyped(row, col, store, recalc);
}

StoreResult Sheet::setErrorText(int row, int col, CellKind kind, std::string_view text,
                                bool recalc)
{
    // Only the two error kinds pass, and any other kind is refused.
    if (kind != CellKind::InvalidFormula && kind != CellKind::ReferenceError)
        return refuse(-1);
    std::string quoted;
    // A leading apostrophe is added, so that "=A1+" is kept as "'=A1+". Typed back through
    // setCellText, it is then stored as text rather than parsed again as a formula.
    if (!text.empty() && text[0] == '=') {
        quoted = "'";
        quoted.append(text);
        text = quoted;
    }
    TypedStore store;
    store.kind = kind;
    store.text = text;
    return storeTyped(row, col, store, recalc);
}

StoreResult Sheet::setFormula(int row, int col, std::string_view formulaText,
                              std::optional<std::string_view> inputText, bool recalc,
                              EntryOrigin origin)
{
    if (!isStorable(row, col) || formulaText.empty() || formulaText[0] != '=')
        return refuse(-1);
    m_lastError = 0;
    const std::string_view keptText = inputText ? *inputText : formulaText;
    // This test runs before parsing. Entering the same formula text again, or "." again for the
    // same column formula, returns Unchanged without recompiling.
    if (const Cell *existing = cellForUpdate(row, col);
        existing && existing->formula && existing->formula->text() == keptText)
        return StoreResult::Unchanged;

    // The parser gets the text without its leading '='.
    const ParsedFormula &parsed = m_parser.parse(row, col, formulaText.substr(1));
    if (!parsed.ok())
        return refuse(parsed.lastError);
    // Without input text, the parser's own text is what the cell keeps, so it is checked against
    // the cap only after parsing.
    const std::string_view storedText = inputText ? *inputText : std::string_view(parsed.text);
    if (storedText.size() > m_textCap)
        return refuse(-1);
    if (m_engine->isCircular(*this, row, col, parsed.refs))
        return refuse(2);
    // Compiled aside, so that editor input can be evaluated before anything changes.
    ExprArray code;
    // compile takes only the output array, so it works from the parser state that the parse just
    // above left. This parse must come first.
    m_parser.compile(code);
    std::unique_ptr<Formula> compiled = Formula::create(parsed.refs, code, parsed.strings,
                                                        storedText);
    if (!compiled)
        return refuse(-1);
    // Only editor entries are evaluated here, and a fault refuses the entry while the old cell is
    // still intact.
    if (origin == EntryOrigin::Editor && m_engine->faults(*this, *compiled, row, col))
        return refuse(-1);

    Cell &cell = ensureCell(row, col);
    const bool wasFormula = cell.formula != nullptr;
    // Unregistering has to happen before the formula is replaced, because it uses the references
    // the old formula was registered with.
    if (wasFormula)
        m_engine->unregisterFormula(*this, row, col); // with the references it was registered by
    // Text that the parser normalises into an unchanged stored text still recompiles and
    // recalculates, but it reports Unchanged.
    const bool textChanged = !wasFormula || cell.formula->text() != storedText;
    cell.formula = std::move(compiled);
    if (textChanged)
        markChanged(cell, ChangedValue);
    m_engine->registerFormula(*this, row, col, cell.formula->refs());
    // No result until the engine calculates the cell.
    cell.kind = CellKind::Empty;
    cell.text.clear();
    cell.value = 0;
    cell.itemId = -1;
    m_engine->calculateCell(*this, row, col);
    refreshDisplayText(row, col);
    afterStore(row, col, true, recalc);
    return textChanged ? StoreResult::Changed : StoreResult::Unchanged;
}

void Sheet::clearFormula(int row, int col)
{
    Cell *cell = cellForUpdate(row, col);
    if (!cell || !cell->formula)
        return;
    m_engine->unregisterFormula(*this, row, col);
    cell->formula.reset();
    // The text of the last result stays as plain text, and an empty result leaves only attributes.
    cell->kind = cell->text.empty() ? CellKind::AttributesOnly : CellKind::Text;
    cell->value = 0;
    markChanged(*cell, ChangedValue);
    refreshDisplayText(row, col);
}

StoreResult Sheet::clearCell(int row, int col, bool resetAttribute, bool recalc)
{
    if (!isStorable(row, col))
        return refuse(-1);
    m_lastError = 0;
    Cell *cell = cellForUpdate(row, col);
    // A missing cell is not created just to be cleared.
    if (!cell)
        return StoreResult::Unchanged;
    const bool hadFormula = cell->formula != nullptr;
    if (hadFormula)
        clearFormula(row, col);
    // A cell that is already AttributesOnly with no text or formula counts as unchanged. Unless
    // its attribute is reset, neither afterStore nor any mark follows.
    bool changed = hadFormula || !cell->text.empty() || cell->kind != CellKind::AttributesOnly;
    cell->kind = CellKind::AttributesOnly;
    cell->text.clear();
    cell->value = 0;
    cell->itemId = -1;
    if (changed)
        markChanged(*cell, ChangedValue);
    if (resetAttribute) {
        // The default attribute comes from positionDefaultAttribute for this row and column.
        const std::int32_t attr = positionDefaultAttribute(row, col);
        if (cell->attrIndex != attr) {
            cell->attrIndex = attr;
            markChanged(*cell, ChangedAttribute);
            changed = true;
        }
    }
    refreshDisplayText(row, col);
    afterStore(row, col, changed, recalc);
    // compact runs after the hooks, so they still see the cell they were told about.
    compact(row, col);
    return changed ? StoreResult::Changed : StoreResult::Unchanged;
}

StoreResult Sheet::setChildTotal(int row, int col, long double value, bool recalc)
{
    if (!isStorable(row, col) || !std::isfinite(value))
        return refuse(-1);
    m_lastError = 0;
    Cell &cell = ensureCell(row, col);
    // A cell created just for its child total becomes AttributesOnly, so it does not stay Empty.
    if (cell.kind == CellKind::Empty && !cell.formula)
        cell.kind = CellKind::AttributesOnly;
    if (cell.childTotal() == value)
        return StoreResult::Unchanged;
    cell.setChildTotal(value);
    // Unlike the other stores, this one recalculates only child-total references and updates the
    // whole row's status. It does not call onCellChanged.
    m_engine->recalcByKind(*this, row, col, RefKind::ChildTotal, recalc);
    updateContentStatus(row);
    return StoreResult::Changed;
}

StoreResult Sheet::setRoundCode(int row, int col, int roundCode, bool recalc)
{
    // The code must fit an int8_t, and the last digit of its magnitude must be 0 to 3. So 12 and
    // -23 pass, while 14 and -125 are refused.
    if (!isStorable(row, col) || roundCode < -128 || roundCode > 127
        || (roundCode < 0 ? -roundCode : roundCode) % 10 > 3)
        return refuse(-1);
    m_lastError = 0;
    Cell &cell = ensureCell(row, col);
    if (cell.kind == CellKind::Empty && !cell.formula)
        cell.kind = CellKind::AttributesOnly;
    // compact still runs here, because ensureCell may just have created the cell.
    if (cell.roundCode == roundCode) {
        compact(row, col);
        return StoreResult::Unchanged;
    }
    cell.roundCode = static_cast<std::int8_t>(roundCode);
    markChanged(cell, ChangedRounding);
    if (cell.kind == CellKind::Number) {
        // Re-round from the unrounded number the text keeps.
        std::optional<long double> unrounded = readTypedNumber(cell.text);
        if (!unrounded)
            unrounded = readExponentNumber(cell.text);
        if (unrounded)
            cell.value = roundValue(*unrounded, roundCode);
    } else if (cell.kind == CellKind::NumberFormula) {
        m_engine->calculateCell(*this, row, col);
    }
    refreshDisplayText(row, col);
    afterStore(row, col, true, recalc);
    compact(row, col);
    return StoreResult::Changed;
}

StoreResult Sheet::setAttribute(int row, int col, std::int32_t attribute, bool recalc)
{
    if (!isStorable(row, col))
        return refuse(-1);
    m_lastError = 0;
    Cell &cell = ensureCell(row, col);
    if (cell.kind == CellKind::Empty && !cell.formula)
        cell.kind = CellKind::AttributesOnly;
    // Setting the same attribute again only compacts the cell, in case it was just created.
    if (cell.attrIndex == attribute) {
        compact(row, col);
        return StoreResult::Unchanged;
    }
    cell.attrIndex = attribute;
    markChanged(cell, ChangedAttribute);
    refreshDisplayText(row, col);
    afterStore(row, col, true, recalc);
    compact(row, col);
    return StoreResult::Changed;
}

// ---- Typed input ----

bool Sheet::setCellText(int row, int col, std::string_view text, bool recalc, EntryOrigin origin)
{
    // The length is checked both before and after onUpdateCells. The hook may rewrite the text, or
    // it may veto the entry by returning false.
    if (!isStorable(row, col) || text.size() > m_textCap) {
        m_lastError = -1;
        return false;
    }
    m_lastError = 0;
    std::string hooked;
    if (onUpdateCells) {
        hooked.assign(text);
        if (!onUpdateCells(*this, row, col, hooked, kEnterKey) || hooked.size() > m_textCap) {
            m_lastError = -1;
            return false;
        }
        text = hooked;
    }
    // Empty text clears the cell's content but keeps its attribute.
    if (text.empty())
        return clearCell(row, col, false, recalc) != StoreResult::Refused;
    if (text == ".") {
        // The column formula is classified in place of ".", with "." kept as the cell's text.
        // Without a column formula, "." is stored as plain text.
        const std::string formula = m_columnDefinitions->columnFormula(col);
        if (!formula.empty())
            return classifyAndStore(row, col, formula, std::string_view("."), recalc, origin);
        return setText(row, col, text, -1, std::nullopt, recalc) != StoreResult::Refused;
    }
    return classifyAndStore(row, col, text, std::nullopt, recalc, origin);
}

bool Sheet::classifyAndStore(int row, int col, std::string_view text,
                             std::optional<std::string_view> inputText, bool recalc,
                             EntryOrigin origin)
{
    // A rate-list match wins over every other reading, even when the text also reads as a number.
    if (columnAttributeCode(col) == kColumnCodeRateList) {
        const std::int32_t item = m_rateList->findItem(col, text);
        if (item >= 0)
            return setText(row, col, text, item, inputText, recalc) != StoreResult::Refused;
    }
    // The text is never empty here: setCellText clears empty input, and a column formula is used
    // only when it is not empty.
    if (text[0] == '\'')
        return setText(row, col, text, -1, inputText, recalc) != StoreResult::Refused;
    std::string general;
    std::optional<long double> number = readTypedNumber(text, &general);
    // The general text is used only when no input text has to be kept. Otherwise setNumber stores
    // the number under its input text.
    if (number && !general.empty() && !inputText)
        return storeNumber(row, col, *number, general, true, recalc) != StoreResult::Refused;
    if (!number)
        number = readExponentNumber(text);
    if (number)
        return setNumber(row, col, *number, inputText, recalc) != StoreResult::Refused;
    // Numbers have already been taken by this point, so "-5" is a number. "-A1" becomes "=-A1",
    // and "+A1" becomes "=A1".
    if (text[0] == '=' || text[0] == '+' || text[0] == '-') {
        std::string formula;
        if (text[0] != '=') {
            formula = "=";
            formula.append(text[0] == '+' ? text.substr(1) : text);
            text = formula;
        }
        return setFormula(row, col, text, inputText, recalc, origin) != StoreResult::Refused;
    }
    if (const std::optional<bool> logical = readTypedLogical(text))
        return setLogical(row, col, *logical, inputText, recalc) != StoreResult::Refused;
    // The date is checked here and parsed again by setDate.
    if (readTypedDate(text, m_clock->now().year)) {
        if (setDate(row, col, text, inputText, recalc) == StoreResult::Refused)
            return false;
        // A date typed into a general cell takes the list's first date format.
        Cell &cell = ensureCell(row, col);
        // A format index of 0 is taken as the general format.
        if (m_formats->cellFormat(cell.attrIndex).formatIndex == 0) {
            if (const std::optional<std::int32_t> dateFormat = m_formats->firstDateFormat())
                setAttribute(row, col, m_formats->attributeWithFormat(cell.attrIndex, *dateFormat),
                             recalc);
        }
        // The result of setAttribute is ignored. Once the date has been stored, the entry counts
        // as accepted, with no error recorded.
        m_lastError = 0;
        return true;
    }
    return setText(row, col, text, -1, inputText, recalc) != StoreResult::Refused;
}

} // namespace kesta::sheet
