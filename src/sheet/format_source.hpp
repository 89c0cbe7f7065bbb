// Where a sheet gets its display formats: an attribute index names a line of the format list
// (the format string) and two display flags. The plain interface answers "general, shown" for
// everything, which is what a sheet without a format list uses; FormatList keeps a list in
// memory (the 34 built-in formats unless given others) for the free-form sheet and tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::sheet {

// What an attribute says about the display of a cell.
struct CellFormat
{
    std::int32_t formatIndex = 0; // line of the format list; 0 is general display
    std::string_view format; // the format string; empty for line 0 and unknown lines
    bool hidden = false; // the cell shows nothing (unless formulas are displayed)
    bool hideZero = false; // a number cell holding 0 shows nothing
};

class FormatSource
{
public:
    virtual ~FormatSource() = default;

    // Display settings of an attribute. The view stays valid until the source changes.
    virtual CellFormat cellFormat(std::int32_t attribute) const;

    // Line number of the list's first date format, nullopt when the list has none. A date typed
    // into a general cell takes it on.
    virtual std::optional<std::int32_t> firstDateFormat() const;

    // The attribute that equals `attribute` except for its format line; may create one.
    virtual std::int32_t attributeWithFormat(std::int32_t attribute, std::int32_t formatIndex);
};

// The 34 formats a document without a format list of its own uses, in line order (CP932).
const std::vector<std::string> &builtInFormats();

// An in-memory format list. Attribute n without a record of its own shows format line n,
// not hidden, zeros shown; records (for hidden or hide-zero attributes) are numbered from
// kFirstRecordAttribute so that they never shadow a format line.
class FormatList : public FormatSource
{
public:
    struct Attribute
    {
        std::int32_t formatIndex = 0;
        bool hidden = false;
        bool hideZero = false;
    };

    static constexpr std::int32_t kFirstRecordAttribute = 1 << 24;

    FormatList(); // the built-in formats
    explicit FormatList(std::vector<std::string> formats); // an empty list means the built-ins

    const std::vector<std::string> &formats() const { return m_formats; }

    // Line number of an equal format line, appended when there is none. The returned number is
    // also the attribute that shows this format.
    std::int32_t addFormat(std::string_view format);

    // A new attribute record; returns its number.
    std::int32_t addAttribute(const Attribute &attribute);

    CellFormat cellFormat(std::int32_t attribute) const override;
    std::optional<std::int32_t> firstDateFormat() const override;
    std::int32_t attributeWithFormat(std::int32_t attribute, std::int32_t formatIndex) override;

private:
    Attribute attributeOf(std::int32_t attribute) const;

    std::vector<std::string> m_formats;
    std::map<std::int32_t, Attribute> m_records;
    std::int32_t m_nextRecord = kFirstRecordAttribute;
};

} // namespace kesta::sheet
