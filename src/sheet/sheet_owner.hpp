// What a sheet asks of its owner: the column definitions of a record-bound sheet and the rate
// list. The plain implementations answer for a sheet without them (no column formula,
// attribute code 1, no default rounding or attribute, no rate-list items). Owners derive from
// them; the sheet never owns them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesta::sheet {

// Column attribute codes that change what the store and the parser do.
inline constexpr int kColumnCodeRateList = 3;   // texts name items of the rate list
inline constexpr int kColumnCodeAggregated = 6; // aggregated numbers (TTL, column totals)

class ColumnDefinitions
{
public:
    virtual ~ColumnDefinitions() = default;

    // The column formula that "." stands for in a grid column; empty when none.
    virtual std::string columnFormula(int /*col*/) const { return {}; }
    // The column's attribute code.
    virtual int attributeCode(int /*col*/) const { return 1; }
    // Default rounding code and attribute of cells in the column (column definition, layout).
    virtual int defaultRound(int /*col*/) const { return 0; }
    virtual std::int32_t defaultAttribute(int /*col*/) const { return 0; }
};

class RateList
{
public:
    virtual ~RateList() = default;

    // The item number the text names in the rate list of a grid column, or -1.
    virtual std::int32_t findItem(int /*col*/, std::string_view /*text*/) const { return -1; }
    // The value of an item of the rate list of a grid column; nullopt when there is none.
    virtual std::optional<long double> itemValue(int /*col*/, std::int32_t /*item*/) const
    {
        return std::nullopt;
    }
};

} // namespace kesta::sheet
