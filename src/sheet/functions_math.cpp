// Numeric built-in functions: arithmetic, trigonometry, logarithms, rounding and the variadic
// aggregates (MIN, MAX, SUM, PRODUCT, AVERAGE and the record-bound TTL and RSUM).
//
// Every math call checks its domain first: a value outside it is an arithmetic fault
// (kFaultFlag), never a NaN handed on. Results that overflow become faults in the evaluator.
#include "sheet/function_call.hpp"
#include "sheet/functions.hpp"
#include "sheet/rounding.hpp"

#include <cmath>
#include <numbers>

namespace kesta::sheet::detail {

namespace {

constexpr long double kMinStart = 1.1E4932L;
constexpr long double kMaxStart = -3.0E4930L;

// ln x with ln 0 a division by zero and a negative x a fault; false when there is no result.
bool logarithm(FunctionCall &call, long double x, long double &out)
{
    if (x == 0) {
        call.raise(DivisionErrorFlag);
        return false;
    }
    if (x < 0) {
        call.raise(kFaultFlag);
        return false;
    }
    out = std::log(x);
    return true;
}

void roundBy(FunctionCall &call, RoundMode mode)
{
    const long long digits = nintClamped(call.number(1));
    call.setNumber(roundDigits(call.number(0), static_cast<int>(digits), mode));
}

} // namespace

void fnChs(FunctionCall &call)
{
    call.setNumber(-call.number(0));
}

void fnPi(FunctionCall &call)
{
    call.setNumber(std::numbers::pi_v<long double>);
}

void fnSin(FunctionCall &call)
{
    call.setNumber(std::sin(call.number(0)));
}

void fnCos(FunctionCall &call)
{
    call.setNumber(std::cos(call.number(0)));
}

void fnTan(FunctionCall &call)
{
    const long double c = std::cos(call.number(0));
    if (c == 0)
        call.raise(DivisionErrorFlag);
    else
        call.setNumber(std::sin(call.number(0)) / c);
}

void fnAtan(FunctionCall &call)
{
    call.setNumber(std::atan(call.number(0)));
}

void fnAcos(FunctionCall &call)
{
    const long double x = call.number(0);
    if (x < -1 || x > 1)
        call.raise(kFaultFlag);
    else
        call.setNumber(std::atan2(std::sqrt(1 - x * x), x));
}

void fnAsin(FunctionCall &call)
{
    const long double x = call.number(0);
    if (x < -1 || x > 1)
        call.raise(kFaultFlag);
    else
        call.setNumber(std::atan2(x, std::sqrt(1 - x * x)));
}

void fnAbs(FunctionCall &call)
{
    call.setNumber(std::fabs(call.number(0)));
}

void fnSqrt(FunctionCall &call)
{
    const long double x = call.number(0);
    if (x < 0)
        call.raise(kFaultFlag);
    else
        call.setNumber(std::sqrt(x));
}

void fnExp(FunctionCall &call)
{
    call.setNumber(std::exp(call.number(0)));
}

void fnLn(FunctionCall &call)
{
    long double r = 0;
    if (logarithm(call, call.number(0), r))
        call.setNumber(r);
}

void fnLog(FunctionCall &call)
{
    long double x = 0;
    long double base = std::log(10.0L);
    if (!logarithm(call, call.number(0), x))
        return;
    if (call.given(1) && !logarithm(call, call.number(1), base))
        return;
    if (base == 0)
        call.raise(DivisionErrorFlag);
    else
        call.setNumber(x / base);
}

void fnInt(FunctionCall &call)
{
    call.setNumber(roundDigits(call.number(0), 0, RoundMode::RoundDown));
}

void fnRound(FunctionCall &call)
{
    roundBy(call, RoundMode::Round);
}

void fnRoundUp(FunctionCall &call)
{
    roundBy(call, RoundMode::RoundUp);
}

void fnRoundDown(FunctionCall &call)
{
    roundBy(call, RoundMode::RoundDown);
}

void fnSign(FunctionCall &call)
{
    const long double x = call.number(0);
    call.setNumber(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

void fnFact(FunctionCall &call)
{
    // Stops at the first overflow (1754! is the last that fits), so the loop is bounded.
    const long long n = std::llabs(nintClamped(call.number(0)));
    long double r = 1;
    for (long long i = 2; i <= n; ++i) {
        r *= static_cast<long double>(i);
        if (!std::isfinite(r)) {
            call.raise(kFaultFlag);
            return;
        }
    }
    call.setNumber(r);
}

void fnCosh(FunctionCall &call)
{
    const long double x = call.number(0);
    call.setNumber((std::exp(x) + std::exp(-x)) / 2);
}

void fnSinh(FunctionCall &call)
{
    const long double x = call.number(0);
    call.setNumber((std::exp(x) - std::exp(-x)) / 2);
}

void fnTanh(FunctionCall &call)
{
    const long double x = call.number(0);
    // Far from 0 e^2x overflows while the quotient is plainly +-1.
    if (std::fabs(x) > 64) {
        call.setNumber(x > 0 ? 1 : -1);
        return;
    }
    const long double e = std::exp(2 * x);
    call.setNumber((e - 1) / (e + 1));
}

void fnAcosh(FunctionCall &call)
{
    const long double x = call.number(0);
    if (x < 1)
        call.raise(kFaultFlag);
    else
        call.setNumber(std::log(x + std::sqrt(x * x - 1)));
}

void fnAsinh(FunctionCall &call)
{
    // Odd function: computed on |x| so that x + sqrt(x^2 + 1) never cancels to 0.
    const long double x = call.number(0);
    const long double a = std::fabs(x);
    const long double r = std::log(a + std::sqrt(a * a + 1));
    call.setNumber(x < 0 ? -r : r);
}

void fnAtanh(FunctionCall &call)
{
    const long double x = call.number(0);
    if (x == 1) {
        call.raise(DivisionErrorFlag);
        return;
    }
    long double r = 0;
    if (logarithm(call, (1 + x) / (1 - x), r))
        call.setNumber(r / 2);
}

void fnMin(FunctionCall &call)
{
    long double r = kMinStart;
    call.forEachNumber([&](long double n) {
        if (n < r)
            r = n;
    });
    call.setNumber(r);
}

void fnMax(FunctionCall &call)
{
    long double r = kMaxStart;
    call.forEachNumber([&](long double n) {
        if (n > r)
            r = n;
    });
    call.setNumber(r);
}

void fnSum(FunctionCall &call)
{
    long double r = 0;
    call.forEachNumber([&](long double n) { r += n; });
    call.setNumber(r);
}

void fnProduct(FunctionCall &call)
{
    long double r = 1;
    call.forEachNumber([&](long double n) { r *= n; });
    call.setNumber(r);
}

void fnAverage(FunctionCall &call)
{
    long double sum = 0;
    long long count = 0;
    call.forEachNumber([&](long double n) {
        sum += n;
        ++count;
    });
    call.setNumber(count == 0 ? 0 : sum / static_cast<long double>(count));
}

// TTL and RSUM: the call reads its ranges through the total fetch.
void fnTtl(FunctionCall &call)
{
    fnSum(call);
}

void fnRsum(FunctionCall &call)
{
    fnSum(call);
}

} // namespace kesta::sheet::detail
