#!/usr/bin/env python3
"""Independent figures for the investment, rate and loan tests that run the program at fixed
clocks (src/host/investments_clock_host_test.cpp).

Nothing here reads the program's code or database: the CDI days and rates are the ones the test's
loopback provider publishes (weekdays less the national holidays and the carnival days, a rate
per period), and every figure is worked out from them with plain integers and floats:

- CDI accrual: a tranche in millionths of a centavo grows each published day by
  floor((L * (rate * percent + 10^12) + 5 * 10^11) / 10^12), the value is the tranche cut to
  whole centavos; a day without a published rate (or with one left out) does not grow.
- The CDI of the last twelve months: the daily factors (1 + rate * 10^-8) multiplied with each
  step rounded half up to 10^-12, then (P - 1) in basis points cut toward zero.
- Returns: modified Dietz per piece between value dates, chained.
- Price schedules and extra amortizations reducing the term.
- The debts owed on 31 December and the net worth of now, from the amounts typed.

Run it to print every figure the tests check: python3 scripts/check_investment_figures.py
"""
from datetime import date, timedelta
import math

E12 = 10**12
HALF = 5 * 10**11

# The days without a CDI: national holidays and the carnival Monday and Tuesday.
NO_RATE_DAYS = {
    date(2025, 1, 1), date(2025, 3, 3), date(2025, 3, 4), date(2025, 4, 18), date(2025, 4, 21),
    date(2025, 5, 1), date(2025, 6, 19), date(2025, 11, 20), date(2025, 12, 25),
    date(2026, 1, 1), date(2026, 2, 16), date(2026, 2, 17), date(2026, 4, 3), date(2026, 4, 21),
    date(2026, 5, 1), date(2026, 6, 4),
}

# The daily CDI in percent × 10^6 from each date on (the provider's "valor" with six decimals).
RATE_FROM = [
    (date(2025, 1, 1), 46245),
    (date(2025, 2, 4), 49037),
    (date(2025, 3, 20), 52531),
    (date(2025, 5, 8), 54266),
    (date(2025, 6, 19), 55131),
]

# What the provider publishes wrongly: a 5 % day and a negative day.
IMPLAUSIBLE = {date(2026, 1, 12): "5,000000", date(2026, 3, 10): "-0,010000"}


def published(day):
    return day.weekday() < 5 and day not in NO_RATE_DAYS


def rate_on(day):
    rate = None
    for start, r in RATE_FROM:
        if day >= start:
            rate = r
    return rate


def series(first, last, leave_out=()):
    """Every sound published rate from `first` to `last`, the left-out days missing."""
    out = {}
    day = first
    while day <= last:
        if published(day) and day not in leave_out:
            out[day] = rate_on(day)
        day += timedelta(days=1)
    return out


def grow(tranche, rate, percent_bp):
    return (tranche * (rate * percent_bp + E12) + HALF) // E12


def accrue(base_centavos, base_date, rates, target, percent_bp=10000, cap=None):
    tranche = base_centavos * 10**6
    for day in sorted(rates):
        if base_date < day <= target:
            tranche = grow(tranche, rates[day], percent_bp)
    value = tranche // 10**6
    return value if cap is None else min(value, cap)


def cdi_annual_bp(rates, today):
    # today minus twelve calendar months (the same day exists in these tests)
    start = date(today.year - 1, today.month, today.day)
    product = E12
    for day in sorted(rates):
        if start <= day < today:
            product = (product * (E12 + rates[day] * 10000) + HALF) // E12
    return (product * 10000 - E12 * 10000) // E12


def dietz_chain(points, flows):
    """points: [(date, value)] ascending; flows: [(date, amount)] inside the window."""
    product = 1.0
    for (p, v0), (h, v1) in zip(points, points[1:]):
        days = max(1, (h - p).days)
        weighted = sum(f * (h - g).days / days for g, f in flows if p < g <= h)
        total = sum(f for g, f in flows if p < g <= h)
        if v0 + weighted > 0:
            product *= 1 + (v1 - v0 - total) / (v0 + weighted)
    return product - 1


def to_bp(x):
    r = x * 10000
    return int(math.floor(abs(r) + 0.5)) * (1 if r >= 0 else -1)


def round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


def price_payment(balance, ppm, n):
    i = ppm / 1e6
    return round_half_away((balance * i) / (1 - pow(1 + i, -n)))


def price_schedule(balance, ppm, n):
    i = ppm / 1e6
    p = price_payment(balance, ppm, n)
    rows = []
    b = balance
    for k in range(n):
        if b <= 0:
            break
        j = round_half_away(b * i)
        m = p - j
        if k == n - 1 or m > b:
            m = b
        rows.append((j + m, j, m))
        b -= m
    return rows


def term_after_extra(balance, ppm, n, extra):
    """Installments left after an extra payment that keeps the installment (Price)."""
    t = price_schedule(balance, ppm, n)[0][0]
    rest = balance - extra
    i = ppm / 1e6
    if rest * i >= t:
        return n
    u = math.ceil(-1e-6 - math.log(1 - (rest * i) / t) / math.log(1 + i))
    return min(n, max(1, u))


def brl(centavos):
    sign = "-" if centavos < 0 else ""
    units, cents = divmod(abs(centavos), 100)
    return f"{sign}R$ {units:,}".replace(",", ".") + f",{cents:02d}"


def main():
    applied = date(2025, 1, 2)
    base = date(2025, 1, 1)

    print("CDI at 100 %, R$ 10.000,00 applied 2025-01-02 (value from the eve of the application):")
    cache = series(applied, date(2025, 12, 31))
    print("  31/12/2025:", accrue(1000000, base, cache, date(2025, 12, 31)))
    # Each refresh asks from a week before the latest cached day; the implausible days are left out.
    for today in (date(2026, 1, 20), date(2026, 2, 20), date(2026, 4, 20)):
        cache.update(series(max(cache) - timedelta(days=7), today, leave_out=IMPLAUSIBLE))
        print(f"  {today:%d/%m/%Y}:", accrue(1000000, base, cache, today),
              "current CDI a year (bp):", cdi_annual_bp(cache, today))
    print("  days in the cache:", len(cache), "last:", max(cache))
    whole = series(applied, date(2026, 4, 20))
    print("  had the bad days been sound, 20/04/2026:", accrue(1000000, base, whole, date(2026, 4, 20)))

    print("R$ 2 bilhões applied 2025-01-02, 31/12/2025:",
          accrue(200000000000, base, series(applied, date(2025, 12, 31)), date(2025, 12, 31)))
    print("R$ 999.999.999.999,99 at 110 % for the year, capped at R$ 1 trilhão:",
          accrue(99999999999999, base, series(applied, date(2025, 12, 31)), date(2025, 12, 31), 11000,
                 cap=100000000000000))

    print("A deposit undone: month from 31/03/2025, 1.000.000 -> 1.004.000:",
          to_bp(dietz_chain([(date(2025, 3, 20), 1000000), (date(2025, 4, 5), 1004000)], [])), "bp")
    print("The same with the deposit kept in the point of 20/03 (the fault): ",
          to_bp(dietz_chain([(date(2025, 3, 20), 1500000), (date(2025, 4, 5), 1004000)], [])), "bp")
    # Typed late, the deposit is valued on its own day as when typed that day: the value before it
    # plus the money, a cut of its own.
    back_dated = [(date(2025, 3, 3), 1000000), (date(2025, 3, 4), 1500000), (date(2025, 3, 5), 1501000),
                  (date(2025, 3, 10), 1502000)]
    print("A back-dated deposit counted in the point of 05/03 and valued on 04/03: all =",
          to_bp(dietz_chain(back_dated, [(date(2025, 3, 4), 500000)])), "bp, gain",
          1502000 - 1000000 - 500000)
    print("  without the cut on 04/03:",
          to_bp(dietz_chain([p for p in back_dated if p[0] != date(2025, 3, 4)], [(date(2025, 3, 4), 500000)])), "bp")
    print("  without it (the fault):",
          to_bp(dietz_chain([(date(2025, 3, 3), 1000000), (date(2025, 3, 5), 1001000), (date(2025, 3, 10), 1502000)],
                            [(date(2025, 3, 4), 500000)])), "bp")

    # A fund valued by hand on 3, 25 and 31 March 2026, a movement on the 28th: the pieces are cut
    # at every valuation and at the movement, whose day's value is the one before it plus the money.
    for what, flow, on_31st in (("redemption of 600000", -600000, 615000), ("deposit of 500000", 500000, 1715000)):
        points = [(date(2026, 3, 3), 1000000), (date(2026, 3, 25), 1210000),
                  (date(2026, 3, 28), 1210000 + flow), (date(2026, 3, 31), on_31st)]
        flows = [(date(2026, 3, 28), flow)]
        right = dietz_chain(points, flows)
        uncut = dietz_chain([p for p in points if p[0] != date(2026, 3, 28)], flows)
        print(f"A {what} on 28/03/2026: all = {right * 10000:.2f} bp ({to_bp(right)});",
              f"without the cut on the 28th (the fault): {to_bp(uncut)} bp; end value {on_31st}")

    # 100 shares quoted at R$ 40,00 on 5 March 2026 and R$ 0,10 more each weekday: the value and the
    # return index of each day, the 10 shares bought by mistake and undone taken out at each price.
    days = [date(2026, 3, 2), date(2026, 3, 3), date(2026, 3, 4), date(2026, 3, 5), date(2026, 3, 6), date(2026, 3, 9)]
    prices = {d: 4000 + 10 * (i - 3) for i, d in enumerate(days)}
    first = 100 * prices[days[0]]
    for d in days:
        value = 100 * prices[d]
        print(f"  {d:%d/%m}: price {prices[d]}, value {value}, index {10000 + to_bp(value / first - 1)}")
    wrong = 110 * prices[date(2026, 3, 5)] - 10 * prices[date(2026, 3, 4)]
    print("  the point of 05/03 less the purchase's amount (the fault):", wrong,
          "index", 10000 + to_bp(wrong / first - 1))
    print("  all:", to_bp(100 * prices[days[-1]] / first - 1), "bp, gain", 100 * prices[days[-1]] - first)

    # The debts of 31/12/2025: what was owed then, whatever was paid after it.
    financing = 10000000
    print("Financing owed on 31/12/2025:", financing, "- after the extra of 2000000 and the installment of 66667:",
          financing - 2000000 - 66667)
    print("Loan owed on 31/12/2025 and settled on 05/01/2026:", 1000000)

    # The net worth of now, as the year review ends the current year.
    bank = 2166650 - 2000
    print("Net worth on 10/03/2026 after the expense: accounts", bank, "+ investment 506250 - card 97600 =",
          bank + 506250 - 97600, "(before it:", 2166650 + 506250 - 97600, ")")

    print("Price 100000 at 1 % over 12:", price_payment(100000, 10000, 12))
    after_first = term_after_extra(100000, 10000, 12, 40000)
    print("  extra 40000 (term):", after_first, "installments of", price_payment(60000, 10000, after_first))
    after_second = term_after_extra(60000, 10000, after_first, 30000)
    print("  then extra 30000 (term):", after_second, "installments of", price_payment(30000, 10000, after_second))


if __name__ == "__main__":
    main()
