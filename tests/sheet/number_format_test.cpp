// Display formats: what cells show through number, fraction, date and colour formats, the
// built-in format list, and formats that are malformed or huge.
#include "sheet/number_format.hpp"

#include "sheet/format_source.hpp"

#include "base/cp932.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kesta::sheet {
namespace {

// Japanese test texts are written in UTF-8 and converted once.
std::string sjis(const char *utf8)
{
    // A text that CP932 cannot hold turns into a fixed placeholder, so the comparison still runs
    // and the failure message shows which case it was.
    return base::utf8ToCp932(utf8).value_or("<unconvertible>");
}

// Builds one FormatInput and returns what formatCellText makes of it. Kind 2 is the kind every
// number case uses, and percentView true is what lets "%" multiply by 100; the last expectCases
// call in NumberFormats turns it off.
std::string shown(const std::string &format, long double value, int kind = 2,
        bool percentView = true)
{
    FormatInput in;
    in.kind = kind;
    in.value = value;
    in.format = format;
    in.percentView = percentView;
    return formatCellText(in);
}

// Format and expected text are both written in UTF-8 and converted only when compared, so the
// message can print the readable format.
struct FormatCase
{
    const char *format; // UTF-8
    long double value;
    const char *expected; // UTF-8
};

// Both sides go through sjis, so the comparison happens in CP932. The value is cast to double only
// for printing, because the message stream takes the double.
void expectCases(const std::vector<FormatCase> &cases, int kind = 2, bool percentView = true)
{
    for (const FormatCase &c : cases)
        EXPECT_EQ(shown(sjis(c.format), c.value, kind, percentView), sjis(c.expected))
                << "format " << c.format << " value " << static_cast<double>(c.value);
}

TEST(FormatCellText, NumberFormats)
{
    expectCases({
            {"#,##0", 1234567, "1,234,567"},
            {"#,##0;[赤]-#,##0", -5, "-5"},
            {"0.00%", 0.125L, "12.50%"},
            {"0.??", 1.5L, "1.5 "},
            {"0.??", 2, "2   "},
            {"0.??", 1.2345L, "1.23"},
            {"#,##0.??", 1234.5L, "1,234.5 "},
            {"#,##0.?", 1234.25L, "1,234.3"},
            {"#,##0.*", 1234.5L, "1,234.5"},
            {"#,##0.*", 1234, "1,234"},
            {"\"\\\"#,##0;\"\\\"-#,##0", -1234.6L, "\\-1,235"},
            {"\"P \"0", 5, "P 5"},
            {"\"P \"0", -5, "-P 5"},
            {"0.0", 0.25L, "0.3"},
            {"0.00", 1.005L, "1.01"},
            {"#,##0.00", -1234.565L, "-1,234.57"},
            {"#,##0.00", 0.005L, "0.01"},
            {"#,##0.00", 999999.995L, "1,000,000.00"},
            {"0", -0.4L, "0"}, // no minus on a zero
            {"0.00", 0, "0.00"},
            {"#.##", 0.5L, ".5"},
            {"000-0000", 1234567, "123-4567"},
            {"0000", 12, "0012"},
            {"#,##0", 123456789012345678.0L, "123,456,789,012,345,678"},
            {"0.000000000000000000000", 0.1L, "0.100000000000000000000"},
            {"0;(0);\"zero\"", 0, "zero"},
            {"0;(0);\"zero\"", -3, "(3)"},
            {"0;;\"zero\"", -3, "-3"}, // empty section: the first with a minus
            {"[Blue]0_);[Red](0)", -7, "(7)"},
            {"0.0%", 0.1234L, "12.3%"},
            {"0%", 1, "100%"},
            {"##0.0E+0", 12345, "12.3E+3"},
            {"##0.0E+0", 0.0012345L, "1.2E-3"},
            {"##0.0E+0", 123456, "123.5E+3"},
            {"0.00E+00", 1234.5L, "1.23E+03"},
            {"0.00E+00", 0.000123L, "1.23E-04"},
            {"0.00E+00", 9.999L, "1.00E+01"}, // the rounding carries into the exponent
            {"0.00E+00", 0, "0.00E+00"},
            {"0.00E-00", 1234.5L, "1.23E03"},
            {"0.00E+00", -1e300L, "-1.00E+300"},
            {"# ?" "?/??", 3.14159265L, "3 14/99"},
    });
    // Only PercentView scales; otherwise "%" is a literal.
    expectCases({{"0.00%", 0.125L, "0.13%"}, {"0%", 0.5L, "1%"}}, 2, false);
}

TEST(FormatCellText, Fractions)
{
    // "?/8" fixes the denominator. 0.3 × 8 = 2.4 gives 2/8. 0.99 × 8 = 7.92 rounds to 8/8, which
    // becomes a whole 1, and the fraction's place turns into spaces. "#" shows nothing for a zero
    // integer part, leaving only a space before " -1/2", while "0" writes "-0". With no integer
    // part, "?/?" gives the improper 3/2. With one denominator digit, 3.14159 takes the nearest
    // fraction, 1/7.
    expectCases({
            {"# ?/?", 1.5L, "1 1/2"},
            {"# ?/?", -1.5L, "-1 1/2"},
            {"# ?/?", -0.5L, " -1/2"},
            {"0 ?/?", -0.5L, "-0 1/2"},
            {"# ?/8", 0.3L, " 2/8"},
            {"# ?/8", -0.3L, " -2/8"},
            {"# ?/8", 0.99L, "1 "},
            {"# ?/8", 2.01L, "2 "},
            {"#\" \"?/?", 2.5L, "2 1/2"},
            {"# ?/?", 3.14159265L, "3 1/7"},
            {"# ?/?", 0.01L, "0"},
            {"# ?/?", 0.96L, "1 "},
            {"# ??" "?/???", 0.333333333333L, " 1/3"},
            {"# ?/? \"kg\"", 1.25L, "1 1/4 kg"},
            {"?/?", 1.5L, "3/2"},
            {"# ?/?;(# ?/?)", -1.5L, "(1 1/2)"},
    });
}

TEST(FormatCellText, DatesAndTimes)
{
    // A serial's integer part counts days, and its fraction is the time of day. For 0.5625, 0.5625
    // × 24 = 13.5 hours, so it shows as 13:30; "mm" after an hour reads as minutes, but "mm:ss"
    // alone is a month and seconds. "ggg" and "e" write the era and its year, switching on the day
    // the era changes.
    expectCases({
            {"hh:mm:ss", 0.5L, "12:00:00"},
            {"mm:ss", 0.5L, "00:00"},
            {"yyyy/mm/dd hh:mm:ss", 45296.5L, "2024/01/05 12:00:00"},
            {"yy/mm/dd hh:mm", 45296.75L, "24/01/05 18:00"},
            {"yyyy年mm月dd日", 45296, "2024年01月05日"},
            {"hh:mm AM/PM", 0.75L, "06:00 PM"},
            {"hh:mm AM/PM", 0, "12:00 AM"},
            {"h:mm:ss am/pm", 0.5L, "12:00:00 pm"},
            {"gggee\"年\"mm\"月\"dd\"日\"", 45296, "令和06年01月05日"},
            {"ggge", 43585, "平成31"}, // 2019-04-30
            {"ggge", 43586, "令和1"}, // 2019-05-01
            {"ge/m/d", 32516, "H1/1/8"}, // 1989-01-08
            {"gge", 0, "明32"}, // 1899-12-30
            {"dddddd", 45296, "2024年1月5日"},
            {"ddddd", 45296, "2024/01/05"},
            {"ddd dddd", 45296, "金 金曜日"},
            {"YYYY/M/D", 45296, "2024/1/5"},
            {"h\"時\"mm\"分\"", 0.5625L, "13時30分"}, // minutes after the hour, literal between
            {"yyyy/mm/dd", -1, "1899/12/29"},
            {"hh:mm:ss", 0.9999999999L, "00:00:00"}, // the day rolls over rather than 24:00
    });
    // A typed date keeps its serial; in a number format it shows as a number.
    expectCases({{"#,##0", 45296, "45,296"}, {"yyyy/mm/dd", 45296, "2024/01/05"}}, 5);
}

TEST(FormatCellText, PlainTextAndGeneralFormats)
{
    // Each of these format texts is general display, so 1234.5 shows with no grouping or padding.
    for (const char *general : {"標準", "General", "GENERAL", "@", ""})
        EXPECT_EQ(shown(sjis(general), 1234.5L), "1234.5") << general;
    // For kind 3 the stored text is shown and the number format is ignored. A leading apostrophe
    // is dropped unless entryDrawing is set.
    FormatInput in;
    in.format = "#,##0";
    in.kind = 3;
    in.text = "abc";
    EXPECT_EQ(formatCellText(in), "abc");
    in.text = "'123";
    EXPECT_EQ(formatCellText(in), "123");
    in.entryDrawing = true;
    EXPECT_EQ(formatCellText(in), "'123");
    in = FormatInput{};
    in.kind = 4;
    in.value = 1;
    in.text = "true";
    // Kinds 4 and 8 show TRUE or FALSE in capitals. Kinds 14 and 15 show fixed error words
    // whatever their text is, and kind 1 shows nothing.
    EXPECT_EQ(formatCellText(in), "TRUE");
    in.kind = 8;
    in.value = 0;
    EXPECT_EQ(formatCellText(in), "FALSE");
    in.kind = 14;
    in.text = "'=SUM(";
    EXPECT_EQ(formatCellText(in), "!ERROR");
    in.kind = 15;
    EXPECT_EQ(formatCellText(in), "!REF");
    in.kind = 1;
    EXPECT_EQ(formatCellText(in), "");
    // For kind 5 the value, not the stored "2024/1/5", decides the date, which comes out
    // zero-padded.
    in.kind = 5;
    in.value = 45296;
    in.text = "2024/1/5";
    EXPECT_EQ(formatCellText(in), "2024/01/05");
    // Kind 6 shows a third as 15 significant digits.
    in.kind = 6;
    in.value = 1.0L / 3.0L;
    EXPECT_EQ(formatCellText(in), "0.333333333333333");
}

TEST(FormatCellText, ValuesAFormatCannotShowGiveThePlainText)
{
    // When the format cannot show a value, the plain text of the value is shown instead, as each
    // trailing comment gives.
    expectCases({
            {"#,##0", 1e20L, "1E20"}, // integer part over 18 digits
            {"yyyy/mm/dd", 1e9L, "1000000000"}, // no such day
            {"# ?/??????????", 0.5L, "0.5"}, // denominator over 9 digits
            {"# ?/1234567890", 0.5L, "0.5"},
            {"[Red]", 7, "7"},
    });
    // An infinite value shows as "INF" even under a decimal format.
    EXPECT_EQ(shown("0.00", HUGE_VALL), "INF");
    EXPECT_EQ(shown("yyyy/mm/dd", 1e9L, 5), "1000000000");
}

TEST(FormatCellText, MalformedAndHugeFormatsStillGiveAText)
{
    const std::vector<std::string> formats = {
            "\"abc",
            "0\"",
            "[Red",
            "]0[",
            "\x81",
            "0\x81",
            "_",
            "*",
            ".*",
            "E+",
            "0E+",
            "#,##0.00E+",
            "?/",
            "/?",
            "?/?/?/?",
            ".?.?.?",
            ";;;;",
            "0.0.0",
            std::string(5000, '0'),
            "0." + std::string(5000, '0'),
            "0." + std::string(5000, '#'),
            "0E+" + std::string(5000, '0'),
            std::string(3000, ';') + "0",
            [] {
                std::string s;
                for (int i = 0; i < 300; ++i)
                    s += "0.*;";
                return s;
            }(),
            [] {
                std::string s;
                for (int i = 0; i < 2000; ++i)
                    s += ".*";
                return s;
            }(),
            [] {
                std::string s;
                for (int i = 0; i < 2000; ++i)
                    s += "?/";
                return s;
            }(),
            std::string(3000, 'y') + std::string(3000, 'd'),
            std::string(4000, '"'),
            std::string(4000, '['),
    };
    const long double values[] = {0, 1234.5L, -1234.5L, 1e-300L, 1e17L, 45296.5L};
    // For every format and value, the text stays within 20 bytes per format byte plus 100.
    // formatColour and isDateFormat are called only to show they return.
    for (const std::string &f : formats) {
        for (long double v : values) {
            const std::string text = shown(f, v);
            EXPECT_LE(text.size(), 20 * f.size() + 100) << f.substr(0, 40);
            (void)formatColour(f, v);
        }
        (void)isDateFormat(f);
    }
    // Each of the 5000 zeros is a digit place, so the text is "0." plus 5000 digits, which is 5002
    // bytes, with 0.5 filling the first one.
    const std::string zeros = shown("0." + std::string(5000, '0'), 0.5L);
    EXPECT_EQ(zeros.size(), 5002u);
    EXPECT_EQ(zeros.substr(0, 4), "0.50");
}

TEST(FormatCellText, EveryBuiltInFormatShowsTheTestValues)
{
    const auto &formats = builtInFormats();
    // The list holds exactly 34 formats, and entries 23 to 32 are the date ones, as IsDateFormat
    // checks.
    ASSERT_EQ(formats.size(), 34u);
    const long double values[] = {1234.5L, -1234.5L, 0, 45296.5L};
    for (std::size_t i = 0; i < formats.size(); ++i) {
        for (long double v : values) {
            const std::string text = shown(formats[i], v);
            EXPECT_FALSE(text.empty()) << "format " << i << " value " << static_cast<double>(v);
        }
    }
    // A sample of exact texts across the kinds of format in the list.
    EXPECT_EQ(shown(formats[8], -1234.5L), "\\-1,235"); // 0.5 rounds away from zero
    EXPECT_EQ(shown(formats[12], 1234.5L), "\\1,234.50");
    EXPECT_EQ(shown(formats[15], -1234.5L), "-1,234.5 ");
    EXPECT_EQ(shown(formats[19], 0), "0.00E+00");
    EXPECT_EQ(shown(formats[21], -1234.5L), "-1234 1/2");
    EXPECT_EQ(shown(formats[22], 45296.5L), "45296 1/2");
    EXPECT_EQ(shown(formats[26], 45296.5L), sjis("令和06年01月05日"));
    EXPECT_EQ(shown(formats[28], 45296.5L), "12:00:00 PM");
    // Serial 1234 is 1903-05-18, so this format shows the year as 03 and the half-day as 12:00.
    EXPECT_EQ(shown(formats[31], 1234.5L), "03/05/18 12:00");
    EXPECT_EQ(shown(formats[33], 0), "P 0");
}

TEST(FormatColour, SectionsAndNames)
{
    struct Case
    {
        const char *format;
        long double value;
        std::optional<std::uint32_t> colour; // 0x00BBGGRR
    };
    // Colour names are matched without regard to ASCII case, but full-width letters and unknown
    // names give no colour. A name in quotes is literal text, and an unclosed bracket names
    // nothing. A missing or empty section takes the first section's colour.
    const Case cases[] = {
            {"#,##0;[赤]-#,##0", -5, 0x0000FFu},
            {"#,##0;[赤]-#,##0", 5, std::nullopt},
            {"[Red]0;[Blue]-0;[Green]0", 1, 0x0000FFu},
            {"[Red]0;[Blue]-0;[Green]0", -1, 0xFF0000u},
            {"[Red]0;[Blue]-0;[Green]0", 0, 0x008000u},
            {"[red]0", 1, 0x0000FFu},
            {"[ＲＥＤ]0", 1, std::nullopt},
            {"[ｵﾘｰﾌﾞ]0", 1, 0x008080u},
            {"[灰]0", 1, 0x808080u},
            {"[黄緑]0", 1, 0x00FF00u},
            {"[Silver]0", 1, 0xC0C0C0u},
            {"[Purple2]0", 1, std::nullopt},
            {"[Blue]0;", 0, 0xFF0000u}, // missing zero section: the first
            {"[Blue]0;;[Red]0", -1, 0xFF0000u}, // empty negative section: the first
            {"\"[Red]\"0", 1, std::nullopt},
            {"0[Red", 1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatColour(sjis(c.format), c.value), c.colour) << c.format;
}

TEST(IsDateFormat, BuiltInListAndMarkers)
{
    const auto &formats = builtInFormats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(isDateFormat(formats[i]), i >= 23 && i <= 32) << i;
    EXPECT_TRUE(isDateFormat("h:m"));
    EXPECT_TRUE(isDateFormat("YYYY"));
    EXPECT_FALSE(isDateFormat("0\" mm\""));
    EXPECT_FALSE(isDateFormat(sjis("0\"円\"")));
}

TEST(FormatList, FirstDateFormatAndAttributes)
{
    FormatList builtIn;
    // Attribute 0 is always general display, even in a list whose own first line is a number
    // format.
    EXPECT_EQ(builtIn.firstDateFormat(), 23);
    EXPECT_EQ(builtIn.cellFormat(4).format, "#,##0");
    EXPECT_EQ(builtIn.cellFormat(0).format, ""); // line 0 is general display
    EXPECT_EQ(builtIn.cellFormat(999).formatIndex, 0); // unknown attribute: general
    EXPECT_EQ(FormatList({"#,##0", "0.0"}).cellFormat(0).format, "");

    // Since the first entry here is general, index 2 is the first date format.
    FormatList list({sjis("標準"), "#,##0", "yyyy/mm/dd"});
    EXPECT_EQ(list.firstDateFormat(), 2);
    EXPECT_EQ(FormatList({"#,##0"}).firstDateFormat(), std::nullopt);
    // addFormat returns the index of a format already present, and appends a new one at the end: 3
    // here.
    EXPECT_EQ(list.addFormat("#,##0"), 1);
    const std::int32_t added = list.addFormat("0.000");
    EXPECT_EQ(added, 3);
    EXPECT_EQ(list.cellFormat(added).format, "0.000");

    // The attribute refers to format 1 and, as the assertions show, is marked hidden.
    const std::int32_t hidden = list.addAttribute({1, true, false});
    EXPECT_TRUE(list.cellFormat(hidden).hidden);
    EXPECT_EQ(list.cellFormat(hidden).format, "#,##0");
    // Changing the format keeps the flags; a plain attribute becomes the format's own number.
    const std::int32_t dated = list.attributeWithFormat(hidden, 2);
    EXPECT_NE(dated, hidden);
    EXPECT_TRUE(list.cellFormat(dated).hidden);
    EXPECT_EQ(list.cellFormat(dated).format, "yyyy/mm/dd");
    EXPECT_EQ(list.attributeWithFormat(hidden, 2), dated);
    EXPECT_EQ(list.attributeWithFormat(0, 2), 2);

    // A default FormatSource gives an empty format for any attribute and no date format.
    FormatSource none;
    EXPECT_TRUE(none.cellFormat(5).format.empty());
    EXPECT_EQ(none.firstDateFormat(), std::nullopt);
}

TEST(ShownCellText, FormulasHiddenAndZeros)
{
    ShownInput in;
    in.kind = 6;
    in.value = 0;
    in.displayText = "0";
    in.formulaText = "=A1-A1";
    // A formula's zero is blanked by showZeroValues false or by hideZero. displayFormulas shows
    // the formula text left-aligned, even when the cell is hidden. Hidden without displayFormulas
    // shows nothing. handlerText replaces the shown text.
    EXPECT_EQ(shownCellText(in).text, "0");
    in.showZeroValues = false;
    EXPECT_EQ(shownCellText(in).text, "");
    in.displayFormulas = true;
    EXPECT_EQ(shownCellText(in).text, "=A1-A1");
    EXPECT_TRUE(shownCellText(in).leftAligned);
    in.hidden = true;
    EXPECT_EQ(shownCellText(in).text, "=A1-A1");
    in.displayFormulas = false;
    EXPECT_EQ(shownCellText(in).text, "");
    in.hidden = false;
    in.showZeroValues = true;
    in.hideZero = true;
    EXPECT_EQ(shownCellText(in).text, "");
    in.hideZero = false;
    in.handlerText = std::string_view("zero");
    EXPECT_EQ(shownCellText(in).text, "zero");

    // A text cell keeps its text and alignment under the same settings that blank or replace a
    // formula's zero.
    ShownInput text;
    text.kind = 3;
    text.value = 0;
    text.displayText = "abc";
    text.showZeroValues = false;
    text.displayFormulas = true;
    EXPECT_EQ(shownCellText(text).text, "abc"); // zeros and formulas concern other kinds
    EXPECT_FALSE(shownCellText(text).leftAligned);
}

} // namespace
} // namespace kesta::sheet
