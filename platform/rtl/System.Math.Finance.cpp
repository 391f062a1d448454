// Time-value-of-money functions. Every one solves
//     PresentValue * q + Payment * A + FutureValue = 0
// with q = (1 + Rate)^NPeriods and the annuity factor A = (q - 1) / Rate (times 1 + Rate when
// payments fall at the start of a period). Money paid out is negative.

#include "System.Math.h"

#include <cmath>

namespace SystemMath {

namespace {

[[noreturn]] void RaiseInvalid(const char *routine)
{
    throw EInvalidArgument(QString::fromLatin1(routine));
}

void CheckRate(double rate, const char *routine)
{
    if (rate <= -1)
        RaiseInvalid(routine);
}

struct TAnnuity {
    double Compound = 1; // q
    double Factor = 0;   // A
};

TAnnuity Annuity(double rate, double nPeriods, TPaymentTime time)
{
    TAnnuity a;
    if (rate == 0) {
        a.Factor = nPeriods;
        return a;
    }
    // Close to zero the quotient (q - 1) / rate loses its digits: use the series instead.
    if (std::abs(rate) < 6.1e-5) {
        a.Compound = std::exp(nPeriods * std::log1p(rate));
        a.Factor = nPeriods * (1 + (nPeriods - 1) * rate / 2);
    } else {
        a.Compound = std::pow(1 + rate, nPeriods);
        a.Factor = (a.Compound - 1) / rate;
    }
    if (time == ptStartOfPeriod)
        a.Factor *= 1 + rate;
    return a;
}

// The left side of the equation for a rate; zero at the solution.
double Balance(double rate, std::int32_t nPeriods, double payment, double presentValue, double futureValue,
               TPaymentTime time)
{
    const TAnnuity a = Annuity(rate, nPeriods, time);
    return presentValue * a.Compound + payment * a.Factor + futureValue;
}

} // namespace

double FutureValue(double rate, std::int32_t nPeriods, double payment, double presentValue, TPaymentTime time)
{
    CheckRate(rate, "FutureValue");
    const TAnnuity a = Annuity(rate, nPeriods, time);
    if (a.Compound > 1e16)
        RaiseInvalid("FutureValue");
    return -payment * a.Factor - presentValue * a.Compound;
}

double PresentValue(double rate, std::int32_t nPeriods, double payment, double futureValue, TPaymentTime time)
{
    CheckRate(rate, "PresentValue");
    const TAnnuity a = Annuity(rate, nPeriods, time);
    return (-payment * a.Factor - futureValue) / a.Compound;
}

double Payment(double rate, std::int32_t nPeriods, double presentValue, double futureValue, TPaymentTime time)
{
    CheckRate(rate, "Payment");
    const TAnnuity a = Annuity(rate, nPeriods, time);
    return (-presentValue * a.Compound - futureValue) / a.Factor;
}

double NumberOfPeriods(double rate, double payment, double presentValue, double futureValue, TPaymentTime time)
{
    CheckRate(rate, "NumberOfPeriods");
    if (rate == 0) {
        if (payment == 0)
            RaiseInvalid("NumberOfPeriods");
        return -(presentValue + futureValue) / payment;
    }
    if (time == ptStartOfPeriod)
        payment *= 1 + rate;
    // q * (PresentValue + Payment / Rate) = Payment / Rate - FutureValue
    const double denominator = presentValue * rate + payment;
    const double q = (payment - futureValue * rate) / denominator;
    if (denominator == 0 || !(q > 0) || !std::isfinite(q))
        RaiseInvalid("NumberOfPeriods");
    return std::log(q) / std::log1p(rate);
}

double InterestRate(std::int32_t nPeriods, double payment, double presentValue, double futureValue,
                    TPaymentTime time)
{
    if (nPeriods <= 0)
        RaiseInvalid("InterestRate");
    // Newton's method with a numeric slope, from 10 % per period; the rate stays above -1.
    double rate = 0.1;
    for (int i = 0; i < 200; ++i) {
        const double f = Balance(rate, nPeriods, payment, presentValue, futureValue, time);
        const double h = std::max(std::abs(rate) * 1e-6, 1e-9);
        const double slope = (Balance(rate + h, nPeriods, payment, presentValue, futureValue, time) - f) / h;
        if (slope == 0 || !std::isfinite(slope))
            break;
        double next = rate - f / slope;
        if (next <= -1)
            next = (rate - 1) / 2; // halfway to the pole
        if (std::abs(next - rate) <= 1e-12 * std::max(1.0, std::abs(next)))
            return next;
        rate = next;
    }
    RaiseInvalid("InterestRate");
}

double InterestPayment(double rate, std::int32_t period, std::int32_t nPeriods, double presentValue,
                       double futureValue, TPaymentTime time)
{
    CheckRate(rate, "InterestPayment");
    if (period < 1 || period > nPeriods)
        RaiseInvalid("InterestPayment");
    const double payment = Payment(rate, nPeriods, presentValue, futureValue, time);
    if (time == ptEndOfPeriod)
        return FutureValue(rate, period - 1, payment, presentValue, ptEndOfPeriod) * rate;
    // Paid at the start: the first payment meets no interest; later ones carry the interest of
    // the period before, accrued on what was owed after that period's payment.
    if (period == 1)
        return 0;
    return (FutureValue(rate, period - 2, payment, presentValue, ptStartOfPeriod) - payment) * rate;
}

double PeriodPayment(double rate, std::int32_t period, std::int32_t nPeriods, double presentValue,
                     double futureValue, TPaymentTime time)
{
    CheckRate(rate, "PeriodPayment");
    if (period < 1 || period > nPeriods)
        RaiseInvalid("PeriodPayment");
    return Payment(rate, nPeriods, presentValue, futureValue, time) -
           InterestPayment(rate, period, nPeriods, presentValue, futureValue, time);
}

double SLNDepreciation(double cost, double salvage, std::int32_t life)
{
    if (life <= 0)
        RaiseInvalid("SLNDepreciation");
    return (cost - salvage) / life;
}

double SYDDepreciation(double cost, double salvage, std::int32_t life, std::int32_t period)
{
    if (period < 1 || period > life || cost <= salvage)
        return 0;
    return (cost - salvage) * 2 * (double(life) - period + 1) / (double(life) * (double(life) + 1));
}

double DoubleDecliningBalance(double cost, double salvage, std::int32_t life, std::int32_t period)
{
    if (period < 1 || period > life || cost <= salvage)
        return 0;
    if (life <= 2)
        return period == 1 ? cost - salvage : 0;
    const double rate = 2.0 / life;
    const double book = cost * std::pow(1 - rate, period - 1);
    return std::max(0.0, std::min(rate * book, book - salvage));
}

} // namespace SystemMath
