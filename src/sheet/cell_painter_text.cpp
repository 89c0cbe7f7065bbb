// Cell painting, the texts: what a cell shows, in which font and colour, where it starts,
// how far it runs on or how it wraps, "*" for numbers too wide, and the guide texts.
#include "sheet/cell.hpp"
#include "sheet/cell_painting.hpp"
#include "sheet/formula_lexer.hpp"
#include "sheet/number_format.hpp"
#include "sheet/sheet.hpp"

#include "base/cp932.hpp"

#include <algorithm>
#include <string>
#include <string_view>

namespace kesta::sheet::detail {

// ---- texts -------------------------------------------------------------------------

void Painting::drawRun(const Rect &clip, int x, int baseline, const base::FontRequest &font,
        Color color, std::string_view text)
{
    // Text is dropped when it is empty or when its clip lies wholly outside the block's pixel
    // area. A run from a cell outside the block is still drawn when its run-on clip reaches into
    // the block.
    if (text.empty() || !intersects(clip, m_area))
        return;
    m_canvas.drawTextRun(clip, x, baseline, font, color, text);
}

bool Painting::runOnTarget(int row, int col, int sourceGroup) const
{
    // A neighbour can take run-on text only if it is a real data column (not the guide column 0,
    // not past the grid), lies in the same colGroup as the source, and is not the pinned side
    // column.
    if (col <= 0 || col >= m_colCount || colGroup(col) != sourceGroup || pinnedSideCol(col))
        return false;
    // Zero-width columns and merged cells stop the run.
    if (colWidth(col) <= 0 || mergeAt(row, col))
        return false;
    const CellData d = cellData(row, col);
    // The neighbour must count as empty (kind below 2, the same test that makes drawCellText draw
    // nothing), and must be neither hidden nor shown inside its cell.
    return d.kind < 2 && (d.attr->displayOptions & (DisplayHidden | DisplayInsideCell)) == 0;
}

// Draws the text of one cell, or of a merge whose box is the merge's area. It settles the string,
// font, colour and placement, swaps a too-wide number for "*" or repeats a fill text, splits
// wrapped lines, then draws each line clipped to the box, widened by any run-on.
void Painting::drawCellText(int row, int col, const Rect &box, bool merged)
{
    const CellData d = cellData(row, col);
    if (d.kind < 2)
        return;
    const CellAttribute &a = *d.attr;
    std::optional<std::string> handlerText;
    // The sheet's display handler may supply its own text. shownCellText gets it with everything
    // else and settles the string shown.
    if (m_sheet.onDisplayText)
        handlerText = m_sheet.onDisplayText(m_sheet, row, col);
    ShownInput shownIn;
    shownIn.kind = d.kind;
    shownIn.value = d.cell ? d.cell->value : 0;
    shownIn.displayText = d.cell ? std::string_view(d.cell->shownText()) : std::string_view();
    if (handlerText)
        shownIn.handlerText = std::string_view(*handlerText);
    if (d.cell && d.cell->formula)
        shownIn.formulaText = d.cell->formula->text();
    shownIn.displayFormulas = m_sheet.displayFormulas();
    shownIn.showZeroValues = m_sheet.showZeroValues();
    shownIn.hidden = (a.displayOptions & DisplayHidden) != 0;
    shownIn.hideZero = (a.displayOptions & DisplayHideZero) != 0;
    const ShownText shown = shownCellText(shownIn);
    if (shown.text.empty())
        return;

    base::FontRequest font;
    font.name = m_attributes ? m_attributes->fontName(a.font) : std::string_view();
    if (font.name.empty())
        font.name = defaultFontName();
    // A font size of 0 means 10 points. The zoom or print scale multiplies the size, so 11 pt at
    // scale 1.5 asks for 16.5 pt.
    font.pointSize = (a.fontSize ? a.fontSize : 10) * m_scale;
    font.ppi = m_in.device.ppiY;
    font.style = a.fontStyle & 0x0F;

    // A value counts as a number only when shownCellText did not mark it left-aligned. Only then
    // can its format's colour override the attribute colour, and only then does the "*" overflow
    // apply.
    const bool number = isNumberKind(d.kind) && !shown.leftAligned;
    // Only the low 24 bits of the colour are kept, so a flag byte such as the one in
    // kButtonFaceColor is dropped.
    Color color = a.textColor & 0xFFFFFF;
    if (number && m_attributes)
        if (auto named = formatColour(m_attributes->formatString(a.format), shownIn.value))
            color = *named & 0xFFFFFF;

    // Alignment: unknown horizontal nibbles are standard, unknown vertical ones bottom.
    HPlace place = HPlace::Left;
    bool fill = false;
    const int standardKind = d.kind;
    // Standard placement by kind: kinds 2, 5, 6 and 9 go right, 4 and 8 are centred, all others go
    // left.
    const auto standard = [&] {
        if (standardKind == 2 || standardKind == 5 || standardKind == 6 || standardKind == 9)
            return HPlace::Right;
        if (standardKind == 4 || standardKind == 8)
            return HPlace::Centre;
        return HPlace::Left;
    };
    // A text marked left-aligned stays at HPlace::Left and ignores the attribute's alignment,
    // error centring included.
    if (!shown.leftAligned) {
        switch (a.alignment & 0x0F) {
        case 1:
            place = HPlace::Left;
            break;
        case 2:
            place = HPlace::Centre;
            break;
        case 3:
            place = HPlace::Right;
            break;
        case 4:
            fill = true;
            break;
        case 5:
            place = isTextKind(d.kind) ? HPlace::Centre : standard();
            break;
        default:
            place = standard();
            break;
        }
        // Error kinds are centred whatever the nibble says, unless fill was asked for.
        if (isErrorKind(d.kind) && !fill)
            place = HPlace::Centre;
    }
    // Vertical nibble 0 is top, 1 is middle, any other value is bottom. For example, 0x12 gives
    // centred and middle.
    const int vNibble = (a.alignment >> 4) & 0x0F;
    const VPlace vplace = vNibble == 0 ? VPlace::Top
            : vNibble == 1             ? VPlace::Middle
                                       : VPlace::Bottom;

    // Word wrap works only when the text is kept inside its cell, whether the grid setting or the
    // attribute asks for that.
    const bool inCell = m_in.displayInCell || (a.displayOptions & DisplayInsideCell);
    const bool wrap = inCell && (a.displayOptions & DisplayWordBreak);
    const int w = box.width();
    int offLeft = m_marginX;
    int offRight = m_marginX;
    // Indent applies only to text kinds aligned left or right, and it replaces the margin on the
    // aligned edge. Centred text ignores both offsets.
    if (isTextKind(d.kind) && !fill && place != HPlace::Centre) {
        // The indent counts from the aligned edge: added to the margin while it is no wider
        // than the margin, on its own beyond that.
        const int indent = std::max<int>(0, a.indent);
        // An indent of 40 gives 100 units, while an indent of 200 gives 200 units. At 96 ppi and
        // scale 1, 100 units is 100 × 96 / 2540 ≈ 3.78, which rounds to 4 px.
        const int units = indent <= kMarginUnits ? kMarginUnits + indent : indent;
        (place == HPlace::Left ? offLeft : offRight) =
                unitsToPixels(units, m_in.device.ppiX, m_scale);
    }

    std::string_view text = shown.text;
    int textWidth = m_measurer.textWidth(font, text);
    // Only unmerged, non-number texts that are not kept inside the cell run on. Numbers overflow
    // to "*" instead.
    bool runsOn = !merged && !inCell && !number;
    // The overflow test allows for one margin, but the star count allows for both. With width 50,
    // margin 2 and star width 7, a number 49 px wide exceeds 48 and becomes (50 − 4) / 7 = 6
    // stars.
    if (number && textWidth > w - m_marginX) {
        // Too wide a number: "*" as often as fits between both margins, at least once.
        const int star = m_measurer.textWidth(font, "*");
        const int count = star > 0 ? std::max(1, (w - 2 * m_marginX) / star) : 1;
        m_scratch.assign(std::min<std::size_t>(std::size_t(count), kMaxRepeatBytes), '*');
        text = m_scratch;
        textWidth = m_measurer.textWidth(font, text);
        place = HPlace::Left;
        offLeft = m_marginX;
    } else if (fill) {
        // With text width 10, cell width 64 and margin 2, the fill repeats (64 − 4) / 10 = 6
        // times, stopping early once the next copy would pass kMaxRepeatBytes.
        const int count = textWidth > 0 ? std::max(1, (w - 2 * m_marginX) / textWidth) : 1;
        m_scratch.clear();
        for (int i = 0; i < count && m_scratch.size() + text.size() <= kMaxRepeatBytes; ++i)
            m_scratch.append(text);
        // A text longer than the byte cap gets no copies in the loop, so it is used once.
        if (m_scratch.empty())
            m_scratch.assign(text);
        text = m_scratch;
        textWidth = m_measurer.textWidth(font, text);
        place = HPlace::Left;
        offLeft = m_marginX;
        runsOn = false;
    }

    // Lines: one, or the wrapped pieces of a text shown inside its cell.
    std::vector<std::string_view> lines;
    // Lines break at CR, LF or CRLF, and before any character that would push the line past the
    // available width. A line always keeps at least its first character, and characters are
    // stepped by charLength, so multi-byte characters stay whole.
    if (wrap) {
        // The available width is at least 1, so a very narrow cell still shows one character per
        // line.
        const int avail = std::max(1, w - offLeft - offRight);
        std::size_t start = 0;
        int lineWidth = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t len = base::charLength(text, pos);
            if (text[pos] == '\n' || text[pos] == '\r') {
                lines.push_back(text.substr(start, pos - start));
                if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
                    ++pos;
                start = ++pos;
                lineWidth = 0;
                continue;
            }
            const int cw = m_measurer.textWidth(font, text.substr(pos, len));
            if (lineWidth + cw > avail && pos > start) {
                lines.push_back(text.substr(start, pos - start));
                start = pos;
                lineWidth = 0;
            }
            lineWidth += cw;
            pos += len;
        }
        // The rest is always pushed, so a text ending in a line break yields a final empty line
        // that still takes height.
        lines.push_back(text.substr(start));
    } else {
        lines.push_back(text);
    }

    const base::FontMetrics fm = m_measurer.fontMetrics(font);
    const int blockHeight = fm.height * static_cast<int>(lines.size());
    int top = 0;
    switch (vplace) {
    case VPlace::Top:
        top = box.top + m_marginY;
        break;
    case VPlace::Middle:
        // floorHalf rounds down, so a block taller than the box starts above it by the larger
        // half. With box height 20 and block height 25, floorHalf(−5) = −3.
        top = box.top + floorHalf(box.height() - blockHeight);
        break;
    case VPlace::Bottom:
        top = box.bottom - m_marginY - blockHeight;
        break;
    }

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // A single line reuses the width already measured, which for "*" or fill is the width of
        // the replaced text.
        const int lineWidth = lines.size() == 1 ? textWidth : m_measurer.textWidth(font, line);
        int x = box.left + offLeft;
        if (place == HPlace::Right)
            x = box.right - offRight - lineWidth;
        else if (place == HPlace::Centre)
            x = box.left + floorHalf(w - lineWidth);
        Rect clip = box;
        // Left-aligned text extends only rightward, right-aligned only leftward, and centred text
        // both ways. Each step adds a whole column width until the text end plus one margin fits
        // inside the clip.
        if (runsOn && lines.size() == 1) {
            // Run on into empty neighbours of the same row while the text (and one margin
            // behind it) reaches beyond the clip; the clip is the union of the cells crossed.
            const int group = colGroup(col);
            if (place != HPlace::Right)
                for (int c = col + 1; clip.right < x + lineWidth + m_marginX; ++c) {
                    if (!runOnTarget(row, c, group))
                        break;
                    clip.right += colWidth(c);
                }
            if (place != HPlace::Left)
                for (int c = col - 1; clip.left > x - m_marginX; --c) {
                    if (!runOnTarget(row, c, group))
                        break;
                    clip.left -= colWidth(c);
                }
        }
        // The baseline of line i is the block top, plus i line heights, plus the ascent.
        const int baseline = top + fm.height * static_cast<int>(i) + fm.ascent;
        drawRun(clip, x, baseline, font, color, line);
    }
}

void Painting::drawTexts()
{
    // Row 0 is the guide row; drawGuides labels it later.
    for (int r : m_visRows) {
        if (r == 0)
            continue;
        // Texts of cells outside the block may run on into it: look for the nearest content
        // on either side across empty cells.
        // Whether the search goes on past column c: it stops at the first content (drawn),
        // at a hidden or merged column, and at a cell whose text stays inside.
        const auto passRunOnSource = [&](int c) {
            if (colWidth(c) <= 0 || mergeAt(r, c))
                return false;
            const CellData d = cellData(r, c);
            // A content cell outside the block is drawn in full here. Only the part its run-on
            // clip carries into the block survives drawRun's area test.
            if (d.kind >= 2) {
                drawCellText(r, c, cellBox(r, c), false);
                return false;
            }
            return !(d.attr->displayOptions & (DisplayHidden | DisplayInsideCell));
        };
        const int group0 = colGroup(m_visCols.front());
        for (int c = m_visCols.front() - 1; c > 0 && colGroup(c) == group0; --c) {
            if (!passRunOnSource(c))
                break;
        }
        for (int c : m_visCols) {
            if (c == 0)
                continue;
            // A merge is drawn once per paint, from its top-left cell and over its whole box, at
            // the first visible cell of it met. m_mergeTexted flags merges by index, and that
            // top-left cell may lie outside the block.
            if (const MergeItem *m = mergeAt(r, c)) {
                char &texted = m_mergeTexted[std::size_t(mergeIndex(m))];
                if (!texted)
                    drawCellText(m->top, m->left, mergeBox(*m), true);
                texted = 1;
                continue;
            }
            drawCellText(r, c, cellBox(r, c), false);
        }
        const int group1 = colGroup(m_visCols.back());
        for (int c = m_visCols.back() + 1; c < m_colCount && colGroup(c) == group1; ++c) {
            // The pinned side column ends the rightward search, just as it refuses run-on text in
            // runOnTarget.
            if (pinnedSideCol(c) || !passRunOnSource(c))
                break;
        }
    }
}

// ---- guides ------------------------------------------------------------------------

void Painting::drawGuides()
{
    for (int r : m_visRows)
        for (int c : m_visCols)
            if (isGuide(r, c))
                drawGuide(r, c);
}

void Painting::drawGuide(int row, int col)
{
    // The handler gets 0x12 and may change it. When it returns nullopt, the alignment is reset, so
    // any change it made is discarded.
    int alignment = 0x12; // centred, middle
    std::optional<std::string> text;
    if (m_in.guideText)
        text = m_in.guideText(row, col, alignment);
    bool italic = false;
    if (!text) {
        alignment = 0x12;
        const int drawing = row == 0 ? m_in.rowGuideDrawing : m_in.colGuideDrawing;
        // The corner cell gets no automatic text, and neither does any guide whose drawing setting
        // is not 0. Row 0, including the corner, uses the row-guide setting.
        if ((row == 0 && col == 0) || drawing != 0)
            return;
        const bool swap = m_sheet.rcGuideSwap();
        // Numbering starts at the first non-fixed item: with 3 fixed columns, column 3 is 1.
        // rcGuideSwap swaps letters for numbers on both guides.
        if (row == 0 && col >= m_fixedCols) {
            const int n = col - m_fixedCols + 1;
            text = swap ? std::to_string(n) : columnLetters(n);
        } else if (col == 0 && row >= m_fixedRows) {
            const int n = row - m_fixedRows + 1;
            text = swap ? columnLetters(n) : std::to_string(n);
        } else if (m_mode == 1) {
            // The fixed columns and rows of a record-bound sheet are labelled by their role.
            static constexpr std::string_view kColumnLabels[] = { "", "Attr", "Link" };
            static constexpr std::string_view kRowLabels[] = { "", "Title", "\x87\x94" }; // ∑
            // The label index is the column on row 0 and the row on column 0. Only 1 and 2 get
            // labels; elsewhere italic is set but the text stays nullopt, so nothing is drawn.
            const int i = row == 0 ? col : row;
            if (i >= 1 && i <= 2)
                text = std::string(row == 0 ? kColumnLabels[i] : kRowLabels[i]);
            italic = true;
        }
    }
    if (!text || text->empty())
        return;

    base::FontRequest font;
    font.name = defaultFontName();
    font.pointSize = kGuidePoints * m_scale;
    font.ppi = m_in.device.ppiY;
    // Guide fonts are bold only at a scale of exactly 1.0.
    font.style = static_cast<std::uint8_t>(
            (m_scale == 1.0 ? base::FontBold : 0) | (italic ? base::FontItalic : 0));
    const Rect box = cellBox(row, col);
    const int width = m_measurer.textWidth(font, *text);
    const base::FontMetrics fm = m_measurer.fontMetrics(font);
    int x = box.left + m_marginX;
    switch (alignment & 0x0F) {
    case 2:
        x = box.left + floorHalf(box.width() - width);
        break;
    case 3:
        x = box.right - m_marginX - width;
        break;
    default:
        break;
    }
    const int v = (alignment >> 4) & 0x0F;
    // The default baseline sits one margin plus the descent above the box bottom. Nibble 0 moves
    // it to the top and nibble 1 to the middle.
    int baseline = box.bottom - m_marginY - (fm.height - fm.ascent);
    if (v == 0)
        baseline = box.top + m_marginY + fm.ascent;
    else if (v == 1)
        baseline = box.top + floorHalf(box.height() - fm.height) + fm.ascent;
    // Guide texts are clipped to their own cell and never run on.
    drawRun(box, x, baseline, font, kGuideText, *text);
}

} // namespace kesta::sheet::detail
