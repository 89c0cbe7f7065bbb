// The sheet file: writing a sheet's items, reading them back into an emptied sheet, and the
// path operations of Sheet built on the two. Reading trusts nothing: every item's length is
// checked against its layout, every position against the sheet, and a damaged file leaves an
// empty sheet rather than part of one.
#include "sheet/sheet_file.hpp"

#include "base/file_io.hpp"
#include "base/file_system.hpp"
#include "base/tagged_stream.hpp"

#include <optional>
#include <system_error>
#include <utility>

namespace kesta::sheet {

namespace {

using base::ItemData;
using base::ItemView;
using base::TaggedReader;
using base::TaggedWriter;

constexpr std::int16_t kDefaultMargin = 500;

std::uint16_t gridIndex(int index)
{
    return static_cast<std::uint16_t>(index);
}

// Rounding codes are 8-bit; files keep them sign-extended to 16 bits (-21 is EB FF).
std::int16_t fileRoundCode(int roundCode)
{
    return static_cast<std::int16_t>(static_cast<std::int8_t>(roundCode));
}

// The text item 580 keeps: the formula text of a formula, an invalid formula without the
// quote that stops it from being read as one, else the cell's text.
std::string_view storedText(const Cell &cell)
{
    std::string_view text = cell.inputText();
    if (cell.kind == CellKind::InvalidFormula && !text.empty() && text[0] == '\'')
        text.remove_prefix(1);
    return text;
}

void writeExtents(
        TaggedWriter &writer, std::uint16_t tag, const ExtentsList &extents, int first, int count)
{
    for (const auto &[index, extent] : extents.entries()) {
        if (index < first || index >= count)
            continue;
        (void)writer.add(tag, ItemData().u16(gridIndex(index)).i32(extent));
    }
}

// Bytes a cell takes on average in a file (577 and a short 580), for reserving the output.
constexpr std::size_t kBytesPerCell = 36;

void writeRow(TaggedWriter &writer, const Sheet &sheet, int rowIndex, const Row &row,
        std::string &textItem)
{
    const bool recordBound = sheet.gridDrawMode() == 1;
    if (recordBound
            && (row.recordId != -1 || row.rowKind != 0 || row.marks != 0 || row.rate != 0)) {
        const ItemData data = ItemData()
                                      .u16(gridIndex(rowIndex))
                                      .i32(row.recordId)
                                      .u8(row.rowKind)
                                      .u8(row.marks)
                                      .ext80(row.rate);
        (void)writer.addDeclared(kTagRowRecord, kRowRecordDeclared, data.data());
    }
    const std::size_t cellCount = row.cells.size();
    for (std::size_t c = 0; c < cellCount; ++c) {
        const Cell *cell = row.cell(c);
        if (!cell)
            continue;
        const std::string_view text = storedText(*cell);
        if (cell->kind == CellKind::Empty && text.empty())
            continue;
        const std::uint16_t col = gridIndex(static_cast<int>(c) + 1);
        (void)writer.add(kTagCellAttribute,
                ItemData().u16(gridIndex(rowIndex)).u16(col).i32(cell->attrIndex));
        if (cell->roundCode != 0)
            (void)writer.add(kTagCellRound,
                    ItemData()
                            .u16(gridIndex(rowIndex))
                            .u16(col)
                            .i16(fileRoundCode(cell->roundCode)));
        if (!text.empty()) {
            // One buffer for every text item: its head is the 7 bytes before the text.
            textItem = ItemData()
                               .u16(gridIndex(rowIndex))
                               .u16(col)
                               .u8(static_cast<std::uint8_t>(cell->kind))
                               .u16(static_cast<std::uint16_t>(text.size()))
                               .data();
            textItem.append(text);
            // A text beyond what an item holds is refused by the writer and so left out: the
            // rest of the file stays readable.
            (void)writer.add(kTagCellText, textItem);
        }
    }
    if (recordBound && (row.rowKind == 6 || row.rowKind == 7) && row.linkId != -1)
        (void)writer.add(
                kTagRowLink, ItemData().u16(gridIndex(rowIndex)).u8(row.rowKind).i32(row.linkId));
}

void writePrintSettings(TaggedWriter &writer, const PrintSettings &print)
{
    if (print.marginLeft != kDefaultMargin || print.marginTop != kDefaultMargin
            || print.marginRight != kDefaultMargin || print.marginBottom != kDefaultMargin)
        (void)writer.add(kTagMargins,
                ItemData()
                        .i16(print.marginLeft)
                        .i16(print.marginTop)
                        .i16(print.marginRight)
                        .i16(print.marginBottom));
    if (print.rangeRight > 0 && print.rangeBottom > 0)
        (void)writer.add(kTagPrintRange,
                ItemData()
                        .i16(print.rangeLeft)
                        .i16(print.rangeTop)
                        .i16(print.rangeRight)
                        .i16(print.rangeBottom));
    if (print.paperOption != 0)
        (void)writer.add(kTagPaper, ItemData().i32(print.paperCode).u8(print.paperOption));
}

// The data size each known tag's layout has; nullopt for item 580 (n + 7), item 570 (read at
// its fixed size whatever it declares) and unknown tags.
std::optional<std::size_t> layoutSize(std::uint16_t tag)
{
    switch (tag) {
    case base::kTagFileStart:
        return 0;
    case kTagColumnWidth:
    case kTagRowHeight:
    case kTagColumnAttribute:
    case kTagCellRound:
        return 6;
    case kTagColumnRound:
        return 4;
    case kTagRowLink:
        return 7;
    case kTagCellAttribute:
    case kTagMerge:
    case kTagMargins:
    case kTagPrintRange:
        return 8;
    case kTagPaper:
        return 5;
    default:
        return std::nullopt;
    }
}

// Reads the items into an emptied sheet. Extents are collected aside and handed to the grid in
// one piece, so the geometry is rebuilt once.
class SheetFileReader
{
public:
    explicit SheetFileReader(Sheet &sheet)
        : m_sheet(sheet), m_cols(sheet.defaultMmmWidth()), m_rows(sheet.defaultMmmHeight())
    {
    }

    // False when the bytes are damaged; what was read before stays in the sheet.
    bool read(std::string_view bytes)
    {
        // The reader skips the first four bytes unseen; they must be the start item.
        if (bytes.size() < 4 || bytes.substr(0, 4) != std::string_view("\x09\x00\x00\x00", 4))
            return false;
        TaggedReader reader(bytes);
        reader.setFixedSize(kTagRowRecord, kRowRecordSize);
        for (;;) {
            const std::size_t start = reader.position();
            const std::optional<base::TaggedItem> item = reader.next();
            if (!item) {
                // The end item must be a bare header, like the start item.
                return reader.finished() && reader.position() == start + 4;
            }
            if (!readItem(item->tag, item->data))
                return false;
        }
    }

    ExtentsList &cols() { return m_cols; }
    ExtentsList &rows() { return m_rows; }

private:
    bool inside(int row, int col) const
    {
        return row > 0 && row < m_sheet.rowCount() && col > 0 && col < m_sheet.colCount();
    }
    bool insideRows(int row) const { return row > 0 && row < m_sheet.rowCount(); }
    bool insideCols(int col) const { return col > 0 && col < m_sheet.colCount(); }

    bool readItem(std::uint16_t tag, std::string_view data)
    {
        if (const std::optional<std::size_t> size = layoutSize(tag); size && data.size() != *size)
            return false;
        ItemView view(data);
        switch (tag) {
        case kTagColumnWidth:
        case kTagRowHeight: {
            const int index = *view.u16();
            // The list clamps what the grid cannot hold to +-32766.
            const int extent = *view.i32();
            if (tag == kTagColumnWidth && insideCols(index))
                m_cols.setExtent(index, extent);
            else if (tag == kTagRowHeight && insideRows(index))
                m_rows.setExtent(index, extent);
            return true;
        }
        case kTagColumnAttribute: {
            const int col = *view.u16();
            const std::int32_t attribute = *view.i32();
            if (insideCols(col))
                m_sheet.ensureColumn(col).defaultAttr = attribute;
            return true;
        }
        case kTagColumnRound: {
            const int col = *view.u16();
            const auto code = static_cast<std::int8_t>(*view.u16() & 0xFF);
            if (insideCols(col))
                m_sheet.ensureColumn(col).defaultRound = code;
            return true;
        }
        case kTagRowRecord:
            return readRowRecord(view);
        case kTagRowLink: {
            const int row = *view.u16();
            const std::uint8_t kind = *view.u8();
            const std::int32_t link = *view.i32();
            Row *r = insideRows(row) ? m_sheet.rowForUpdate(row) : nullptr;
            if ((kind == 6 || kind == 7) && r && r->rowKind == 2) {
                r->rowKind = kind;
                r->linkId = link;
            }
            return true;
        }
        case kTagCellAttribute: {
            const int row = *view.u16();
            const int col = *view.u16();
            const std::int32_t attribute = *view.i32();
            // Only a value that differs from what a new cell gets needs a cell.
            if (inside(row, col) && attribute != m_sheet.positionDefaultAttribute(row, col))
                m_sheet.setAttribute(row, col, attribute, false);
            return true;
        }
        case kTagCellRound: {
            const int row = *view.u16();
            const int col = *view.u16();
            const int code = static_cast<std::int8_t>(*view.u16() & 0xFF);
            // Codes the store refuses (a method above 3) are ignored like any refused store.
            if (inside(row, col) && code != m_sheet.positionDefaultRound(row, col))
                m_sheet.setRoundCode(row, col, code, false);
            return true;
        }
        case kTagCellText:
            return readCellText(view, data.size());
        case kTagMerge:
            readMerge(view);
            return true;
        case kTagMargins: {
            PrintSettings &print = m_sheet.printSettings();
            print.marginLeft = *view.i16();
            print.marginTop = *view.i16();
            print.marginRight = *view.i16();
            print.marginBottom = *view.i16();
            return true;
        }
        case kTagPrintRange: {
            PrintSettings &print = m_sheet.printSettings();
            print.rangeLeft = *view.i16();
            print.rangeTop = *view.i16();
            print.rangeRight = *view.i16();
            print.rangeBottom = *view.i16();
            return true;
        }
        case kTagPaper: {
            PrintSettings &print = m_sheet.printSettings();
            print.paperCode = *view.i32();
            print.paperOption = *view.u8();
            return true;
        }
        default:
            return true; // the start item again or an unknown tag: skipped by its length
        }
    }

    bool readRowRecord(ItemView &view)
    {
        const int row = *view.u16();
        const std::int32_t recordId = *view.i32();
        const std::uint8_t kind = *view.u8();
        const std::uint8_t marks = *view.u8();
        // A rate that is no number (NaN, infinity, an invalid encoding) is damage.
        const std::optional<long double> rate = view.ext80();
        if (!rate)
            return false;
        if (!insideRows(row))
            return true;
        Row &r = m_sheet.ensureRow(row);
        r.recordId = recordId;
        // A linked row counts as a row with content until its 571 confirms the link.
        r.rowKind = kind == 6 || kind == 7 ? 2 : kind;
        r.marks = marks;
        r.rate = *rate;
        return true;
    }

    bool readCellText(ItemView &view, std::size_t dataSize)
    {
        if (dataSize < 7)
            return false;
        const int row = *view.u16();
        const int col = *view.u16();
        const std::uint8_t kind = *view.u8();
        const std::size_t length = *view.u16();
        if (dataSize != length + 7)
            return false;
        if (length > 0 && length <= kMaxLoadedText && inside(row, col)) {
            const std::string_view text = *view.bytes(length);
            if (kind == static_cast<std::uint8_t>(CellKind::ReferenceError)) {
                // A reference error stays one: read as typed input it would become a text.
                m_sheet.setErrorText(row, col, CellKind::ReferenceError, text, false);
            } else if (!m_sheet.setCellText(row, col, text, false, EntryOrigin::Other)) {
                m_sheet.setErrorText(row, col, CellKind::InvalidFormula, text, false);
            }
        }
        return true;
    }

    void readMerge(ItemView &view)
    {
        MergeItem merge;
        merge.left = *view.u16();
        merge.top = *view.u16();
        merge.right = *view.u16();
        merge.bottom = *view.u16();
        MergeList &merges = m_sheet.merges();
        // Reversed corners and overlaps cannot come from a sheet; a merge list holding them
        // would confuse every walk over the merges.
        if (m_sheet.layoutMode() || merge.left <= 0 || merge.top <= 0
                || merge.right >= m_sheet.colCount() || merge.bottom >= m_sheet.rowCount()
                || merge.left > merge.right || merge.top > merge.bottom
                || merges.intersectsAny(merge))
            return;
        merges.add(merge);
    }

    Sheet &m_sheet;
    ExtentsList m_cols;
    ExtentsList m_rows;
};

// Empties the sheet and its geometry.
void emptySheet(Sheet &sheet)
{
    sheet.clearAll();
    sheet.replaceExtents(
            ExtentsList(sheet.defaultMmmWidth()), ExtentsList(sheet.defaultMmmHeight()));
}

} // namespace

std::string writeSheetFile(const Sheet &sheet)
{
    TaggedWriter writer;
    writeExtents(writer, kTagColumnWidth, sheet.colExtents(), sheet.fixedCols(), sheet.colCount());
    writeExtents(writer, kTagRowHeight, sheet.rowExtents(), sheet.fixedRows(), sheet.rowCount());
    for (int col = 1; col < sheet.colCount(); ++col) {
        const ColumnRecord *column = sheet.columnOf(col);
        if (!column)
            continue;
        (void)writer.add(
                kTagColumnAttribute, ItemData().u16(gridIndex(col)).i32(column->defaultAttr));
        if (column->defaultRound != 0)
            (void)writer.add(kTagColumnRound,
                    ItemData().u16(gridIndex(col)).i16(fileRoundCode(column->defaultRound)));
    }
    if (!sheet.layoutMode()) {
        for (const MergeItem &merge : sheet.merges().items())
            (void)writer.add(kTagMerge,
                    ItemData()
                            .u16(gridIndex(merge.left))
                            .u16(gridIndex(merge.top))
                            .u16(gridIndex(merge.right))
                            .u16(gridIndex(merge.bottom)));
    }
    std::size_t cellSlots = 0;
    for (int row = 1; row < sheet.rowCount(); ++row) {
        if (const Row *r = sheet.rowOf(row))
            cellSlots += r->cells.size();
    }
    writer.reserve(cellSlots * kBytesPerCell);
    std::string textItem;
    for (int row = 1; row < sheet.rowCount(); ++row) {
        if (const Row *r = sheet.rowOf(row))
            writeRow(writer, sheet, row, *r, textItem);
    }
    writePrintSettings(writer, sheet.printSettings());
    return std::move(writer).finish();
}

SheetLoadResult readSheetFile(Sheet &sheet, std::string_view bytes)
{
    if (sheet.onWaitCursor)
        sheet.onWaitCursor(sheet, true);
    // What the load stores is the file's content, not a change to collect.
    sheet.setTrackingChanges(false);
    emptySheet(sheet);

    SheetFileReader reader(sheet);
    const bool loaded = reader.read(bytes);
    if (loaded) {
        sheet.replaceExtents(std::move(reader.cols()), std::move(reader.rows()));
    } else {
        emptySheet(sheet);
    }
    sheet.recalcAll();
    sheet.mergesChanged();
    sheet.setTrackingChanges(true);
    sheet.setModified(false);
    if (sheet.onWaitCursor)
        sheet.onWaitCursor(sheet, false);
    return loaded ? SheetLoadResult::Loaded : SheetLoadResult::Damaged;
}

bool replaceSheetFile(Sheet &sheet, const std::filesystem::path &path, base::FileSystem &fs)
{
    if (!base::atomicReplace(path, writeSheetFile(sheet), fs))
        return false;
    sheet.setModified(false);
    return true;
}

bool Sheet::saveSheetFile(const std::filesystem::path &path)
{
    return replaceSheetFile(*this, path, base::systemFileSystem());
}

SheetLoadResult Sheet::loadSheetFile(const std::filesystem::path &path)
{
    std::error_code error;
    if (std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found)
        return SheetLoadResult::Missing;
    const base::Result<std::string> bytes = base::readFileLimited(path, kMaxSheetFileBytes);
    // A file that exists but cannot be read is as good as damaged.
    return readSheetFile(*this, bytes ? std::string_view(*bytes) : std::string_view());
}

} // namespace kesta::sheet
