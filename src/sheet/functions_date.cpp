// Date built-in functions: DATEVALUE, TODAY, NOW, YEAR, MONTH and DAY. Dates are day serials
// since 1899-12-30 with the time as fraction; the calendar parts come from the same short date
// text that shows the date, so YEAR, MONTH and DAY always agree with what the cell shows. A
// serial outside 0001-01-01 ... 9999-12-31 has no parts: a number error.
#include "sheet/format_detail.hpp"
#include "sheet/function_call.hpp"
#include "sheet/functions.hpp"

#include "base/clock.hpp"

namespace kesta::sheet::detail {

namespace {

// Field `field` (0 year, 1 month, 2 day) of the serial's short date "yyyy/mm/dd".
void datePart(FunctionCall &call, int field)
{
    std::string &text = call.scratch();
    if (!appendShortDate(call.number(0), text) || text.size() != 10) {
        call.raise(NumberErrorFlag);
        return;
    }
    static constexpr std::size_t kStart[] = {0, 5, 8};
    static constexpr std::size_t kLength[] = {4, 2, 2};
    int v = 0;
    for (std::size_t i = 0; i < kLength[field]; ++i)
        v = v * 10 + (text[kStart[field] + i] - '0');
    call.setNumber(v);
}

} // namespace

// The argument arrives as a date serial (a text was read as a typed date).
void fnDateValue(FunctionCall &call)
{
    call.setNumber(call.number(0));
}

// The local date plus the time of day as the fraction, from the sheet's clock.
void fnToday(FunctionCall &call)
{
    call.setNumber(base::toSerial(call.sheet().clock().now()));
}

void fnNow(FunctionCall &call)
{
    fnToday(call);
}

void fnYear(FunctionCall &call)
{
    datePart(call, 0);
}

void fnMonth(FunctionCall &call)
{
    datePart(call, 1);
}

void fnDay(FunctionCall &call)
{
    datePart(call, 2);
}

} // namespace kesta::sheet::detail
