// Logical built-in functions: FALSE, TRUE, IF, AND, OR and NOT.
#include "sheet/function_call.hpp"
#include "sheet/functions.hpp"

namespace kesta::sheet::detail {

void fnFalse(FunctionCall &call)
{
    call.setLogical(false);
}

void fnTrue(FunctionCall &call)
{
    call.setLogical(true);
}

// The chosen argument keeps its own kind and flags; the untaken one is ignored, errors and
// faults included, so =IF(A1>0,"yes",1/0) is "yes" while A1 > 0.
void fnIf(FunctionCall &call)
{
    call.choose(call.logical(0) ? 1 : 2);
}

// Range cells count as true when non-zero; scalar arguments arrive converted to logicals.
void fnAnd(FunctionCall &call)
{
    bool r = true;
    call.forEachNumber([&](long double n) { r = r && n != 0; });
    call.setLogical(r);
}

void fnOr(FunctionCall &call)
{
    bool r = false;
    call.forEachNumber([&](long double n) { r = r || n != 0; });
    call.setLogical(r);
}

void fnNot(FunctionCall &call)
{
    call.setLogical(!call.logical(0));
}

} // namespace kesta::sheet::detail
