// Financial built-in functions PMT, FV and IPMT. g = (1 + rate)^nper is taken as
// e^(nper * ln(1 + rate)) in long double, and the formulas are kept exactly as written below,
// because stored results must match the figures users already have to the last digit.
// An omitted argument counts 0; the timing argument counts 1 when given and non-zero.
#include "sheet/function_call.hpp"
#include "sheet/functions.hpp"

#include <cmath>

namespace kesta::sheet::detail {

namespace {

long double argOr0(const FunctionCall &call, int i)
{
    return call.given(i) ? call.number(i) : 0;
}

// e^(nper * ln(1 + rate)); false (a fault) when 1 + rate < 0 has no logarithm or the
// product is undefined (0 x infinity at rate -1).
bool growth(long double rate, long double nper, long double &g)
{
    const long double base = 1 + rate;
    if (base < 0)
        return false;
    g = std::exp(nper * std::log(base));
    return !std::isnan(g);
}

// PMT(rate, nper, pv, fv, type) with nper already whole. False with `flag` set when there is
// no payment.
bool payment(long double rate, long double nper, long double pv, long double fv,
             long double type, long double &out, std::uint8_t &flag)
{
    if (rate != 0) {
        long double g = 0;
        if (!growth(rate, nper, g)) {
            flag = kFaultFlag;
            return false;
        }
        if (g != 1) {
            out = rate * (-fv - pv * g) / ((1 + rate * type) * (g - 1));
            return true;
        }
    } else if (nper != 0) {
        out = -(fv + pv) / nper;
        return true;
    }
    flag = DivisionErrorFlag;
    return false;
}

// FV(rate, nper, pmt, pv, type).
bool futureValue(long double rate, long double nper, long double pmt, long double pv,
                 long double type, long double &out, std::uint8_t &flag)
{
    if (rate == 0) {
        out = -(pv + pmt * nper);
        return true;
    }
    long double g = 0;
    if (!growth(rate, nper, g)) {
        flag = kFaultFlag;
        return false;
    }
    out = -(pv * g + pmt * (1 + rate * type) * (g - 1) / rate);
    return true;
}

long double timing(const FunctionCall &call, int i)
{
    return call.given(i) && call.number(i) != 0 ? 1 : 0;
}

} // namespace

void fnPmt(FunctionCall &call)
{
    const auto nper = static_cast<long double>(nintClamped(call.number(1)));
    long double r = 0;
    std::uint8_t flag = 0;
    if (payment(call.number(0), nper, call.number(2), argOr0(call, 3), timing(call, 4), r, flag))
        call.setNumber(r);
    else
        call.raise(flag);
}

void fnFv(FunctionCall &call)
{
    long double r = 0;
    std::uint8_t flag = 0;
    if (futureValue(call.number(0), call.number(1), call.number(2), argOr0(call, 3),
                    timing(call, 4), r, flag))
        call.setNumber(r);
    else
        call.raise(flag);
}

// IPMT(rate, per, nper, pv, fv, type) = rate x FV(rate, per - 1, PMT(...), pv, type).
void fnIpmt(FunctionCall &call)
{
    const long double rate = call.number(0);
    const long long per = nintClamped(call.number(1));
    const long long nper = nintClamped(call.number(2));
    if (per <= 0 || nper < per) {
        call.raise(NumberErrorFlag);
        return;
    }
    const long double pv = call.number(3);
    const long double type = timing(call, 5);
    long double pmt = 0;
    long double fv = 0;
    std::uint8_t flag = 0;
    if (payment(rate, static_cast<long double>(nper), pv, argOr0(call, 4), type, pmt, flag)
        && futureValue(rate, static_cast<long double>(per - 1), pmt, pv, type, fv, flag))
        call.setNumber(rate * fv);
    else
        call.raise(flag);
}

} // namespace kesta::sheet::detail
