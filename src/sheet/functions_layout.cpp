// The print-layout functions TREE, TITLE, PAGE, SUBPAGE and SUBPAGEMAX. A plain sheet answers
// placeholders; the print layout sheet overrides Sheet::layoutFunctionValue with the node path,
// the title-sheet value and the page numbers of the running print.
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

} // namespace kesta::sheet
