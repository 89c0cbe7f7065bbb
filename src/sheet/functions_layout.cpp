// The print-layout functions TREE, TITLE, PAGE, SUBPAGE and SUBPAGEMAX. A plain sheet answers
// placeholders; the print layout sheet overrides Sheet::layoutFunctionValue with the node path,
// the title-sheet value and the page numbers of the running print.
#include "sheet/function_call.hpp"
#include "sheet/functions.hpp"
#include "sheet/sheet.hpp"

namespace kesta::sheet {

namespace {

constexpr const char *kUndecided = "(\x96\xa2\x92\xe8)"; // "(未定)"
constexpr long double kNoPage = 999;

} // namespace

LayoutFunctionValue Sheet::layoutFunctionValue(int /*functionIndex*/, int /*row*/, int /*col*/,
                                               std::string_view /*argument*/) const
{
    LayoutFunctionValue v;
    v.text = kUndecided;
    v.number = kNoPage;
    return v;
}

namespace detail {

namespace {

void layoutText(FunctionCall &call, int functionIndex, std::string_view argument)
{
    const LayoutFunctionValue v
            = call.sheet().layoutFunctionValue(functionIndex, call.row(), call.col(), argument);
    call.setText(v.text);
}

void layoutNumber(FunctionCall &call, int functionIndex)
{
    call.setNumber(call.sheet().layoutFunctionValue(functionIndex, call.row(), call.col(), {})
                           .number);
}

} // namespace

void fnTree(FunctionCall &call)
{
    layoutText(call, 63, {});
}

void fnTitle(FunctionCall &call)
{
    layoutText(call, 64, call.text(0));
}

void fnPage(FunctionCall &call)
{
    layoutNumber(call, 65);
}

void fnSubPage(FunctionCall &call)
{
    layoutNumber(call, 66);
}

void fnSubPageMax(FunctionCall &call)
{
    layoutNumber(call, 67);
}

} // namespace detail

} // namespace kesta::sheet
