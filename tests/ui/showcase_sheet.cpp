// The showcase sheet of the screenshot test and the benchmarks.
#include "showcase_sheet.hpp"

#include "base/cp932.hpp"

#include <cstdint>
#include <string_view>
#include <tuple>

namespace kesta::test {

namespace {

std::string cp932(std::string_view utf8)
{
    // A text that cannot be converted to CP932 becomes an empty string, so the cell is written
    // empty rather than the build failing.
    return base::utf8ToCp932(utf8).value_or(std::string());
}

// Writes into a ShowcaseSheet using data coordinates. Each call shifts them to grid coordinates,
// so data cell (2, 2) lands on grid cell (4, 4).
class Builder
{
public:
    explicit Builder(ShowcaseSheet &s) : m_s(s) { }

    // Sets the CP932 text first and then the style, so every put cell also gets an attribute
    // entry, even with the default attribute.
    void put(int dataRow, int dataCol, std::string_view utf8, const sheet::CellAttribute &a = {})
    {
        m_s.sheet.setCellText(
                ShowcaseSheet::gridRow(dataRow), ShowcaseSheet::gridCol(dataCol), cp932(utf8));
        style(dataRow, dataCol, a);
    }
    void style(int dataRow, int dataCol, const sheet::CellAttribute &a)
    {
        // The cell stores only the index that the sheet's own attribute table returns for `a`.
        m_s.sheet.setAttribute(ShowcaseSheet::gridRow(dataRow), ShowcaseSheet::gridCol(dataCol),
                m_s.attributes.add(a));
    }

private:
    ShowcaseSheet &m_s;
};

} // namespace

std::unique_ptr<ShowcaseSheet> makeShowcaseSheet()
{
    auto s = std::make_unique<ShowcaseSheet>();
    sheet::Sheet &sh = s->sheet;
    sheet::configureTitleSheet(sh);
    // The sheet resolves cell attribute indices through this table, so it must be the same table
    // that Builder adds to.
    sh.setFormatSource(&s->attributes);
    Builder b(*s);
    const auto col = ShowcaseSheet::gridCol;
    const auto row = ShowcaseSheet::gridRow;

    sheet::CellAttribute title;
    title.alignment = 0x12; // centre, middle
    title.fontSize = 14;
    title.fontStyle = base::FontBold;
    title.backColor = 0xE0F4FF; // RGB FFF4E0
    title.borders.bottom = { sheet::BorderDouble, ShowcaseSheet::kBlue };
    b.put(2, 2, "見積書", title);
    // The rectangle is given as left column, top row, right column, bottom row in grid
    // coordinates. So B2:D3 becomes columns 4 to 6 and rows 4 to 5.
    sh.merges().add({ col(2), row(2), col(4), row(3) }); // B2:D3

    const std::uint8_t codes[] = { sheet::BorderDotted, sheet::BorderDashed, sheet::BorderThin,
        sheet::BorderThick, sheet::BorderDouble, sheet::BorderHeavy };
    // One border code per cell, from data column 1 to 6. The cells get a style but no text.
    for (int i = 0; i < 6; ++i) {
        sheet::CellAttribute a;
        a.borders.right = { codes[i], ShowcaseSheet::kBlue };
        b.style(5, 1 + i, a);
    }

    for (const auto &[c, alignment, text] : { std::tuple { 1, 0x21, "左" },
                 std::tuple { 2, 0x22, "中央" }, std::tuple { 3, 0x23, "右" },
                 std::tuple { 4, 0x24, "x-" }, std::tuple { 5, 0x25, "文字" } }) {
        sheet::CellAttribute a;
        // The tuple holds the alignment as an int, so it is narrowed to the attribute's byte
        // field.
        a.alignment = static_cast<std::uint8_t>(alignment);
        b.put(7, c, text, a);
    }

    // B9 is left empty so the text can run across it. The text put in C9 next is what stops it.
    b.put(9, 1, "工事費用の内訳を示す長いテキスト"); // 16 characters: stopped by C9
    b.put(9, 3, "止");
    sheet::CellAttribute right;
    right.alignment = 0x23;
    b.put(10, 5, "右寄せの長い見出し", right); // 9 characters: across D10 only

    b.put(11, 1, "12345678901234567890");
    sheet::CellAttribute red;
    red.format = 8;
    b.put(11, 2, "-1234", red);
    // C11 is set as an error cell holding its formula source, not through setCellText.
    sh.setErrorText(row(11), col(3), sheet::CellKind::InvalidFormula, "=1+");
    sheet::CellAttribute mincho;
    // The font name is registered in CP932. The returned index is stored in the attribute's 16-bit
    // font field.
    mincho.font = static_cast<std::int16_t>(s->attributes.addFont(cp932("ＭＳ 明朝")));
    mincho.fontSize = 12;
    b.put(11, 4, "明朝体", mincho);

    sh.setViewportSize(ShowcaseSheet::kViewWidth, ShowcaseSheet::kViewHeight);
    // The current cell is set first so that the extension starts from E12. The selection becomes
    // E12:F13, with F13 as the current cell.
    sh.setCurrentCell(row(12), col(5));
    sh.extendSelectionTo(row(13), col(6));
    return s;
}

} // namespace kesta::test
