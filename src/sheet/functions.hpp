// The implementations of the built-in functions, one per row of the function table, grouped by
// family in functions_math.cpp, functions_logic.cpp, functions_text.cpp, functions_date.cpp,
// functions_financial.cpp and functions_layout.cpp. Each takes its arguments already converted
// to the row's argument types (see function_call.hpp).
#pragma once

namespace kesta::sheet::detail {

// A forward declaration is enough, since every function takes FunctionCall by reference;
// function_table.hpp can form FunctionImpl pointers without the full class.
class FunctionCall;

// Declared in function-index order, one per functionTable row; CHS is hidden from name lookup and
// only negates its argument.
void fnChs(FunctionCall &call);
void fnFalse(FunctionCall &call);
void fnTrue(FunctionCall &call);
void fnPi(FunctionCall &call);
void fnSin(FunctionCall &call);
void fnCos(FunctionCall &call);
void fnTan(FunctionCall &call);
void fnAtan(FunctionCall &call);
void fnAcos(FunctionCall &call);
void fnAsin(FunctionCall &call);
void fnAbs(FunctionCall &call);
void fnSqrt(FunctionCall &call);
void fnExp(FunctionCall &call);
void fnLn(FunctionCall &call);
void fnLog(FunctionCall &call);
void fnInt(FunctionCall &call);
void fnRound(FunctionCall &call);
// Copies argument 1 or 2 whole, kind and flags included, keeping flags already on the head.
void fnIf(FunctionCall &call);
void fnSign(FunctionCall &call);
void fnFact(FunctionCall &call);
void fnCosh(FunctionCall &call);
void fnSinh(FunctionCall &call);
void fnTanh(FunctionCall &call);
void fnAcosh(FunctionCall &call);
void fnAsinh(FunctionCall &call);
void fnAtanh(FunctionCall &call);
void fnMin(FunctionCall &call);
void fnMax(FunctionCall &call);
void fnSum(FunctionCall &call);
void fnProduct(FunctionCall &call);
void fnTrim(FunctionCall &call);
void fnAverage(FunctionCall &call);
void fnAnd(FunctionCall &call);
void fnOr(FunctionCall &call);
void fnChar(FunctionCall &call);
void fnCode(FunctionCall &call);
void fnDateValue(FunctionCall &call);
void fnExact(FunctionCall &call);
void fnIsBlank(FunctionCall &call);
void fnLeftB(FunctionCall &call);
void fnLenB(FunctionCall &call);
void fnLower(FunctionCall &call);
void fnNot(FunctionCall &call);
void fnProper(FunctionCall &call);
void fnRept(FunctionCall &call);
void fnRightB(FunctionCall &call);
void fnUpper(FunctionCall &call);
void fnMidB(FunctionCall &call);
void fnSearchB(FunctionCall &call);
void fnSubstitute(FunctionCall &call);
void fnToday(FunctionCall &call);
// YEAR, MONTH and DAY read digits from the 10-character short date text; without one they give a
// number error.
void fnYear(FunctionCall &call);
void fnMonth(FunctionCall &call);
void fnDay(FunctionCall &call);
// nper is rounded to the nearest whole number, ties to even, before the payment formula.
void fnPmt(FunctionCall &call);
// A number error unless 1 <= per <= nper after rounding.
void fnIpmt(FunctionCall &call);
void fnFv(FunctionCall &call);
// Same code as SUM; the call built with total set makes forEachNumber count not-added rows as 0.
void fnTtl(FunctionCall &call);
void fnRsum(FunctionCall &call);
void fnRoundUp(FunctionCall &call);
void fnRoundDown(FunctionCall &call);
void fnLen(FunctionCall &call);
void fnNow(FunctionCall &call);
// Each passes its own table index (63 to 67) to Sheet::layoutFunctionValue, so table positions
// must stay fixed.
void fnTree(FunctionCall &call);
void fnTitle(FunctionCall &call);
void fnPage(FunctionCall &call);
void fnSubPage(FunctionCall &call);
void fnSubPageMax(FunctionCall &call);

} // namespace kesta::sheet::detail
