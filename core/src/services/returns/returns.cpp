#include "core/src/services/returns/returns.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "core/src/money/money.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/benchmarks.h"

namespace valmora::services::returns {
namespace {

constexpr auto kSeriesRows = R"sql(SELECT id, name, type, active, substr(updated_at, 1, 10), application_date, indexer
FROM investments WHERE family_id = ?1 ORDER BY name)sql";

// The stamp of the last write is read for the points filled from a price history only: they are
// written for past days, the others on their own day.
constexpr auto kValuePoints = R"sql(SELECT v.investment_id, v.date, v.value,
       CASE WHEN v.source = 'history' THEN v.updated_at END
FROM investment_values v JOIN investments i ON i.id = v.investment_id
WHERE i.family_id = ?1)sql";

// Every movement, with its undo when it was undone; the family is found through the index of the
// family's series. The undo entries are read once instead of once per movement.
constexpr auto kMovementFlows = R"sql(WITH undone AS MATERIALIZED (
  SELECT entity_id, json_extract(payload, '$.movementId') AS movement_id, min(created_at) AS undone_at
  FROM audit_log WHERE entity = 'investment' AND action = 'undo' GROUP BY 1, 2)
SELECT l.entity_id, json_extract(l.payload, '$.date'), l.action,
       json_extract(l.payload, '$.amount'), date(l.created_at, 'localtime'), l.created_at,
       json_extract(l.payload, '$.currentDelta'), u.undone_at, date(u.undone_at, 'localtime'),
       json_extract(l.payload, '$.quantityDelta')
FROM audit_log l LEFT JOIN undone u ON u.entity_id = l.entity_id AND u.movement_id = l.id
WHERE l.entity = 'investment' AND l.action IN ('deposit', 'redeem')
ORDER BY l.id)sql";

// The shares held at each point of one investment and, for a point filled from a price history,
// the unit's price.
constexpr auto kPointShares = R"sql(SELECT date, quantity_e8, price FROM investment_values
WHERE investment_id = ?1 AND quantity_e8 > 0)sql";

// From the few dividends to their entries (CROSS JOIN keeps that order): the other way round scans
// every entry of the family.
constexpr auto kDividendFlows = R"sql(SELECT d.investment_id, t.date, t.amount
FROM investment_dividends d CROSS JOIN transactions t ON t.id = d.transaction_id
WHERE t.status <> 'cancelled'
ORDER BY t.date, d.created_at)sql";

// A movement as the stored value points saw it: what it put into the value, when it was recorded
// and, when it was, undone.
struct RecordedMovement {
  std::size_t series;
  dates::Date date;                   // its own date
  dates::Date recorded;               // the local day it was recorded
  std::string recorded_at;            // and the stamp
  std::optional<dates::Date> undone;  // the local day it was undone
  std::string undone_at;              // and the stamp
  std::int64_t amount;                // what it put into the value, signed
  std::int64_t quantity_e8 = 0;       // the shares it moved, signed; 0 without a quantity
};

// The shares of one point and the unit's price when the point has one.
struct PointShares {
  std::int64_t quantity_e8 = 0;
  std::optional<std::int64_t> price;
};

constexpr std::int64_t kE8 = 100000000;

// a × b ÷ c rounded half up, for c > 0 and a, b ≥ 0; saturates at the money limit.
std::int64_t share_of(std::int64_t a, std::int64_t b, std::int64_t c) {
  const __int128 out = (2 * static_cast<__int128>(a) * b + c) / (2 * static_cast<__int128>(c));
  return out > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                        : static_cast<std::int64_t>(out);
}

struct IndexedRow {
  std::string id;
  std::optional<dates::Date> application_date;
};

std::optional<dates::Date> parse_date(const std::optional<std::string>& text) {
  return text ? dates::Date::parse(*text) : std::nullopt;
}

struct Window {
  dates::Date start;
  dates::Date end;
  std::vector<dates::Date> dates;  // every value date up to `to`, ascending
  std::vector<Dated> flows;        // the window's flows, by date
};

std::optional<Window> window_of(const std::vector<const InvestmentSeries*>& list, dates::Date from, dates::Date to) {
  Window w;
  // The start is the latest value date on or before `from` (and `to`), or the earliest value date
  // when there is none; only the dates from the start to `to` are walked, so that a month's
  // window does not sort ten years of dates.
  const dates::Date upto = std::min(from, to);
  std::optional<dates::Date> last_before, earliest;
  for (const auto* s : list) {
    if (s->values.empty() || s->values.begin()->first > to) continue;
    if (!earliest || s->values.begin()->first < *earliest) earliest = s->values.begin()->first;
    auto it = s->values.upper_bound(upto);
    if (it != s->values.begin() && (!last_before || std::prev(it)->first > *last_before)) last_before = std::prev(it)->first;
  }
  if (!earliest) return std::nullopt;
  w.start = last_before.value_or(*earliest);
  // The value dates from the start to `to`, marked day by day (in order and once each) rather
  // than gathered from every series and sorted.
  std::optional<dates::Date> last;
  for (const auto* s : list) {
    auto it = s->values.upper_bound(to);
    if (it != s->values.begin() && std::prev(it)->first >= w.start && (!last || std::prev(it)->first > *last)) {
      last = std::prev(it)->first;
    }
  }
  if (!last) return std::nullopt;
  std::vector<bool> marked(static_cast<std::size_t>(dates::days_between(w.start, *last)) + 1, false);
  for (const auto* s : list) {
    for (auto it = s->values.lower_bound(w.start); it != s->values.end() && it->first <= to; ++it) {
      marked[static_cast<std::size_t>(dates::days_between(w.start, it->first))] = true;
    }
  }
  for (std::size_t day = 0; day < marked.size(); ++day) {
    if (marked[day]) w.dates.push_back(dates::add_days(w.start, static_cast<std::int64_t>(day)));
  }
  w.end = w.dates.back();
  if (w.end < w.start) return std::nullopt;
  for (const auto* s : list) {
    const auto f = first_value_date(*s);
    if (!f) continue;
    for (const auto& [date, amount] : s->flows) {
      if (date > w.start && date <= w.end && date > *f) w.flows.emplace_back(date, amount);
    }
    // An investment that begins inside the window enters it as money put in.
    if (*f > w.start && *f <= w.end) w.flows.emplace_back(*f, s->values.at(*f));
  }
  std::stable_sort(w.flows.begin(), w.flows.end(), [](const Dated& a, const Dated& b) { return a.first < b.first; });
  return w;
}

// Walks the pieces of the window in date order and reports the running product after each one.
template <class Report>
void chain_pieces(const std::vector<const InvestmentSeries*>& list, const Window& w, Report&& report) {
  double product = 1.0;
  bool counted = false;
  dates::Date p = w.start;
  AscendingValues values(list);
  double v0 = static_cast<double>(values.sum_at(p));
  std::size_t next_flow = 0;
  while (next_flow < w.flows.size() && w.flows[next_flow].first <= p) ++next_flow;
  for (const dates::Date h : w.dates) {
    if (h <= w.start || h > w.end) continue;
    const double v1 = static_cast<double>(values.sum_at(h));
    const double days = static_cast<double>(std::max<std::int64_t>(1, dates::days_between(p, h)));
    double weighted = 0;
    double total = 0;
    for (; next_flow < w.flows.size() && w.flows[next_flow].first <= h; ++next_flow) {
      const auto& [g, amount] = w.flows[next_flow];
      const double f = static_cast<double>(amount);
      weighted += f * static_cast<double>(dates::days_between(g, h)) / days;
      total += f;
    }
    // A piece without a positive base adds no factor instead of dividing by it.
    if (v0 + weighted > 0) {
      product *= 1.0 + (v1 - v0 - total) / (v0 + weighted);
      counted = true;
    }
    report(h, product - 1.0, counted);
    p = h;
    v0 = v1;
  }
}

std::int64_t saturate(__int128 v) {
  if (v > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (v < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::vector<InvestmentSeries> compute_returns(db::Db& db, const std::string& family_id, dates::Date accrual_date) {
  std::vector<InvestmentSeries> out;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::pair<std::size_t, dates::Date>> closings;
  std::vector<IndexedRow> indexed;
  db.query(
      kSeriesRows,
      [&](const db::Row& r) {
        InvestmentSeries s;
        s.id = r.text(0);
        s.name = r.text(1);
        s.type = r.text(2);
        const bool active = r.int64(3) == 1;
        index.emplace(s.id, out.size());
        if (!active) {
          if (const auto closed = dates::Date::parse(r.text(4))) closings.emplace_back(out.size(), *closed);
        } else if (!r.is_null(6)) {
          indexed.push_back(IndexedRow{s.id, parse_date(r.opt_text(5))});
        }
        out.push_back(std::move(s));
      },
      family_id);

  // The points come investment by investment, each in date order: the investment is looked up
  // once per run of its rows, and each point goes in at the end of its series.
  std::string current_id;
  InvestmentSeries* current = nullptr;
  std::size_t current_index = 0;
  // The written stamp of each point filled from a price history, by series and date.
  std::unordered_map<std::size_t, std::map<dates::Date, std::string>> history_stamps;
  db.query(
      kValuePoints,
      [&](const db::Row& r) {
        const std::string_view id = r.text_view(0);
        if (current == nullptr || id != current_id) {
          current_id.assign(id);
          const auto it = index.find(current_id);
          current = it == index.end() ? nullptr : &out[it->second];
          if (current != nullptr) current_index = it->second;
        }
        const auto date = dates::Date::parse(r.text_view(1));
        if (current == nullptr || !date) return;
        current->values.set(*date, r.int64(2));
        if (!r.is_null(3)) history_stamps[current_index][*date] = r.text(3);
      },
      family_id);

  // A value point holds the value of the moment it was written, while a movement counts from its
  // own date. So a movement recorded after points dated on or after its date were written is
  // missing from them (an investment created empty and funded with a deposit dated before its
  // creation, a deposit typed days late): without it a point would make the money a gain or a
  // loss. And a movement undone later stays in the points written while it counted: without taking
  // it out, the undone money would show as a value the investment had.
  std::vector<RecordedMovement> recorded_movements;
  db.query(kMovementFlows, [&](const db::Row& r) {
    const auto id = r.opt_text(0);
    const auto date = parse_date(r.opt_text(1));
    const auto amount = r.opt_int64(3);
    if (!id || !date || !amount || *amount == std::numeric_limits<std::int64_t>::min()) return;
    const auto it = index.find(*id);
    if (it == index.end()) return;
    const std::int64_t signed_amount = r.text(2) == "deposit" ? *amount : -*amount;
    const bool undone = !r.is_null(7);
    if (!undone) {
      out[it->second].flows.emplace_back(*date, signed_amount);
      out[it->second].movements.emplace_back(*date, signed_amount);
    }
    const auto recorded = parse_date(r.opt_text(4));
    if (!recorded) return;
    RecordedMovement m{it->second, *date, *recorded, r.text(5), std::nullopt, {}, signed_amount};
    if (undone) {
      m.undone = parse_date(r.opt_text(8));
      if (!m.undone) return;
      m.undone_at = r.text(7);
      // What it changed in the value is what it put into the points.
      const auto delta = r.opt_int64(6);
      if (delta && *delta != std::numeric_limits<std::int64_t>::min()) m.amount = *delta;
      const auto shares = r.opt_int64(9);
      if (shares && *shares != std::numeric_limits<std::int64_t>::min()) m.quantity_e8 = *shares;
    } else if (!(*date < *recorded)) {
      return;  // recorded on or before its date: every point from its date on was written with it
    }
    recorded_movements.push_back(std::move(m));
  });
  // The shares of each point, read only for the investments that had shares moved and undone.
  std::unordered_map<std::size_t, std::vector<std::pair<dates::Date, PointShares>>> point_shares;
  const auto shares_at = [&](std::size_t series, dates::Date day) -> std::optional<PointShares> {
    auto found = point_shares.find(series);
    if (found == point_shares.end()) {
      std::vector<std::pair<dates::Date, PointShares>> rows;
      db.query(
          kPointShares,
          [&](const db::Row& r) {
            if (const auto d = dates::Date::parse(r.text_view(0))) {
              rows.emplace_back(*d, PointShares{r.int64(1), r.opt_int64(2)});
            }
          },
          out[series].id);
      std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      found = point_shares.emplace(series, std::move(rows)).first;
    }
    const auto& rows = found->second;
    const auto it = std::lower_bound(rows.begin(), rows.end(), day,
                                     [](const auto& row, dates::Date d) { return row.first < d; });
    if (it == rows.end() || it->first != day) return std::nullopt;
    return it->second;
  };
  for (const auto& m : recorded_movements) {
    auto& values = out[m.series].values;
    const auto stamps = history_stamps.find(m.series);
    const dates::Date first = std::min(m.date, m.recorded);
    auto it = std::lower_bound(values.begin(), values.end(), first,
                               [](const Dated& p, dates::Date d) { return p.first < d; });
    for (; it != values.end(); ++it) {
      const dates::Date day = it->first;
      // A point is written on its own day and rewritten by any change of the value that day; one
      // filled from a price history is written later, at its stamp.
      bool written_with_it = day >= m.recorded && (!m.undone || day < *m.undone);
      if (stamps != history_stamps.end()) {
        if (const auto st = stamps->second.find(day); st != stamps->second.end()) {
          written_with_it = day >= m.date && st->second >= m.recorded_at && (!m.undone || st->second < m.undone_at);
        }
      }
      std::int64_t change = 0;
      if (m.undone) {
        if (!written_with_it) continue;
        // Shares bought or sold by mistake come out at the point's own price, not at the price
        // they were moved at: the point was written with them at its day's price.
        if (m.quantity_e8 != 0) {
          if (const auto held = shares_at(m.series, day)) {
            const std::int64_t without = std::max<std::int64_t>(0, money::add_money(held->quantity_e8, -m.quantity_e8));
            it->second = held->price ? share_of(without, *held->price, kE8)
                                     : share_of(it->second, without, held->quantity_e8);
            continue;
          }
        }
        change = -m.amount;
      } else if (day >= m.date && !written_with_it) {
        change = m.amount;
      }
      if (change != 0) it->second = std::max<std::int64_t>(0, money::add_money(it->second, change));
    }
  }

  // A movement typed after its date has a value point of that date, as it has when typed on the
  // day: the value before it plus what moved up to then. Without it the piece of the return that
  // spans its date weighs it as money held for part of the piece, not as the cut it was.
  for (const auto& m : recorded_movements) {
    if (m.undone || !(m.date < m.recorded)) continue;
    auto& s = out[m.series];
    const auto next = s.values.upper_bound(m.date);
    if (next == s.values.begin()) continue;  // before the first value: already in it
    const auto before = std::prev(next);
    if (before->first == m.date) continue;  // its own day's point holds it
    std::int64_t value = before->second;
    for (const auto& [date, amount] : s.movements) {
      if (date > before->first && date <= m.date) value = money::add_money(value, amount);
    }
    s.values.set(m.date, std::max<std::int64_t>(0, value));
  }

  db.query(kDividendFlows, [&](const db::Row& r) {
    const auto it = index.find(r.text(0));
    const auto date = dates::Date::parse(r.text(1));
    if (it == index.end() || !date) return;
    out[it->second].flows.emplace_back(*date, -r.int64(2));
  });

  for (const auto& row : indexed) {
    const auto accrual = investments::index_value_until(db, row.id, accrual_date);
    if (!accrual) continue;
    auto& s = out[index.at(row.id)];
    s.values.erase_if([&](const Dated& point) {
      return point.first > accrual->base_date || (row.application_date && point.first < *row.application_date);
    });
    const auto after_base = [&](const Dated& d) { return d.first > accrual->base_date; };
    std::erase_if(s.flows, after_base);
    std::erase_if(s.movements, after_base);
    // The points come in date order, after every value kept.
    for (const auto& [date, value] : accrual->points) s.values.set(date, value);
    const auto f = first_value_date(s);
    if (!f) continue;
    for (const auto& entry : accrual->applied) {
      if (entry.first > *f) {
        s.flows.push_back(entry);
        s.movements.push_back(entry);
      }
    }
  }

  // value_at looks movements up by date.
  for (auto& s : out) {
    std::stable_sort(s.movements.begin(), s.movements.end(),
                     [](const Dated& a, const Dated& b) { return a.first < b.first; });
  }

  // An archived investment ends at 0: its last value leaves as money taken out, not as a loss.
  for (const auto& [i, closed] : closings) {
    auto& s = out[i];
    if (s.values.empty()) continue;
    const auto [last_date, last_value] = s.values.back();
    if (last_value <= 0) continue;
    const dates::Date n = std::max(closed, last_date);
    s.values.set(n, 0);
    s.flows.emplace_back(n, -last_value);
  }
  return out;
}

namespace {

// What the kept series were computed from.
struct SeriesState {
  std::uint64_t generation = 0;
  std::string family_id;
  dates::Date accrual_date;
  std::int64_t total_changes = 0;
  std::int64_t data_version = 0;
  bool operator==(const SeriesState&) const = default;
};

SeriesState state_of(db::Db& db, const std::string& family_id, dates::Date accrual_date) {
  return SeriesState{db.generation(), family_id, accrual_date, db.total_changes(), db.data_version()};
}

struct KeptSeries {
  std::mutex mutex;
  std::optional<SeriesState> state;
  std::shared_ptr<const std::vector<InvestmentSeries>> series;
};

KeptSeries g_kept;

}  // namespace

std::shared_ptr<const std::vector<InvestmentSeries>> shared_returns(db::Db& db, const std::string& family_id,
                                                                    dates::Date accrual_date) {
  if (db.in_transaction()) {
    return std::make_shared<const std::vector<InvestmentSeries>>(compute_returns(db, family_id, accrual_date));
  }
  const SeriesState before = state_of(db, family_id, accrual_date);
  {
    std::lock_guard lock(g_kept.mutex);
    if (g_kept.state == before) return g_kept.series;
  }
  auto series = std::make_shared<const std::vector<InvestmentSeries>>(compute_returns(db, family_id, accrual_date));
  // A computation that wrote (a missing index base stored) or that another connection's commit
  // overtook is not kept: its series may not be what the state after it gives.
  if (!db.in_transaction() && state_of(db, family_id, accrual_date) == before) {
    std::lock_guard lock(g_kept.mutex);
    g_kept.state = before;
    g_kept.series = series;
  }
  return series;
}

std::optional<dates::Date> first_value_date(const InvestmentSeries& series) {
  if (series.values.empty()) return std::nullopt;
  return series.values.begin()->first;
}

namespace {

// value_at given `next`, the first value of the series after `date`.
std::optional<std::int64_t> value_before(const InvestmentSeries& series,
                                         DatedValues::const_iterator next, dates::Date date) {
  if (next == series.values.begin()) return std::nullopt;
  const auto it = std::prev(next);
  std::int64_t sum = it->second;
  auto m = std::upper_bound(series.movements.begin(), series.movements.end(), it->first,
                            [](dates::Date d, const Dated& x) { return d < x.first; });
  for (; m != series.movements.end() && m->first <= date; ++m) sum = money::add_money(sum, m->second);
  return sum < 1 ? 0 : sum;
}

}  // namespace

std::optional<std::int64_t> value_at(const InvestmentSeries& series, dates::Date date) {
  return value_before(series, series.values.upper_bound(date), date);
}

std::int64_t sum_values_at(const std::vector<const InvestmentSeries*>& list, dates::Date date) {
  money::MoneySum sum;
  for (const auto* s : list) {
    if (const auto v = value_at(*s, date)) sum.add(*v);
  }
  return sum.total();
}

AscendingValues::AscendingValues(const std::vector<const InvestmentSeries*>& list) {
  cursors_.reserve(list.size());
  for (const auto* s : list) cursors_.push_back({s, s->values.end()});
}

std::int64_t AscendingValues::sum_at(dates::Date date) {
  money::MoneySum sum;
  for (auto& c : cursors_) {
    const auto end = c.series->values.end();
    // The first date asked is searched; the later ones step on from there.
    if (!started_) c.next = c.series->values.upper_bound(date);
    while (c.next != end && c.next->first <= date) ++c.next;
    if (const auto v = value_before(*c.series, c.next, date)) sum.add(*v);
  }
  started_ = true;
  return sum.total();
}

namespace {

// period_return, also giving the chain of its window when `chain` is given.
std::optional<ReturnMeasure> measure(const std::vector<const InvestmentSeries*>& list, dates::Date from,
                                     dates::Date to, std::vector<ChainPoint>* chain) {
  const auto w = window_of(list, from, to);
  if (!w) return std::nullopt;
  ReturnMeasure m;
  m.start = w->start;
  m.end = w->end;
  m.start_value = sum_values_at(list, w->start);
  m.end_value = sum_values_at(list, w->end);
  m.net_flows = money::sum_money(w->flows, [](const Dated& d) { return d.second; });
  chain_pieces(list, *w, [&](dates::Date h, double rate, bool counted) {
    m.rate = rate;
    m.counted = counted;
    if (chain) chain->push_back({h, rate, counted});
  });
  return m;
}

}  // namespace

std::optional<ReturnMeasure> period_return(const std::vector<const InvestmentSeries*>& list, dates::Date from,
                                           dates::Date to) {
  return measure(list, from, to, nullptr);
}

std::vector<ChainPoint> chain_from(const std::vector<const InvestmentSeries*>& list, dates::Date from,
                                   dates::Date to) {
  std::vector<ChainPoint> out;
  const auto w = window_of(list, from, to);
  if (!w) return out;
  chain_pieces(list, *w, [&](dates::Date h, double rate, bool counted) { out.push_back({h, rate, counted}); });
  return out;
}

std::int64_t real_gain_bp(std::int64_t return_bp, std::int64_t ipca_bp) {
  if (ipca_bp < -9999) return 0;
  const __int128 numerator = static_cast<__int128>(return_bp) * 10000 + 100000000;
  return saturate(numerator / (static_cast<__int128>(ipca_bp) + 10000) - 10000);
}

std::optional<PeriodReturn> build_period_return(const investments::BenchmarkSeries& bench, const std::string& key,
                                                const std::vector<const InvestmentSeries*>& list, dates::Date from,
                                                dates::Date to, std::vector<ChainPoint>* chain) {
  const auto m = measure(list, from, to, chain);
  if (!m) return std::nullopt;
  PeriodReturn p;
  p.key = key;
  p.from = m->start.to_string();
  p.to = m->end.to_string();
  p.start_value = m->start_value;
  p.end_value = m->end_value;
  p.net_flows = m->net_flows;
  p.gain = money::add_money(money::add_money(m->end_value, -m->start_value), -m->net_flows);
  if (m->counted) p.return_bp = investments::to_bp(m->rate * 10000.0);
  if (m->start < m->end) {
    const auto b = investments::compute_benchmark(bench, m->start, m->end);
    p.cdi_bp = b.cdi_bp;
    p.ipca_bp = b.ipca_bp;
    if (m->counted && b.cdi_product) {
      const double c = static_cast<double>(*b.cdi_product - 1000000000000) / 1e12;
      if (c > 0) p.percent_of_cdi_bp = investments::to_bp(m->rate / c * 10000.0);
    }
  }
  if (p.return_bp && p.ipca_bp) p.real_gain_bp = real_gain_bp(*p.return_bp, *p.ipca_bp);
  return p;
}

PeriodReturnGroup portfolio_periods(const investments::BenchmarkSeries& bench, const std::string& id, const std::string& name,
                                    const std::vector<const InvestmentSeries*>& list, dates::Date today,
                                    std::optional<dates::Date> since) {
  PeriodReturnGroup group{id, name, {}};
  std::vector<std::pair<std::string, dates::Date>> starts = {
      {"month", dates::add_days(dates::YearMonth::of(today).first_day(), -1)},
      {"year", dates::Date{today.year - 1, 12, 31}},
      {"12m", dates::add_months(today, -12)},
  };
  if (since) starts.emplace_back("all", *since);
  for (const auto& [key, from] : starts) {
    if (auto p = build_period_return(bench, key, list, from, today)) group.periods.push_back(std::move(*p));
  }
  return group;
}

PortfolioReturns portfolio_returns(db::Db& db, const std::string& family_id, dates::Date today,
                                   dates::Date accrual_date) {
  const auto kept = shared_returns(db, family_id, accrual_date);
  const auto& series = *kept;
  std::vector<const InvestmentSeries*> all;
  for (const auto& s : series) all.push_back(&s);
  const auto earliest = [](const std::vector<const InvestmentSeries*>& list) {
    std::optional<dates::Date> out;
    for (const auto* s : list) {
      const auto f = first_value_date(*s);
      if (f && (!out || *f < *out)) out = f;
    }
    return out;
  };
  PortfolioReturns out;
  const auto bench = investments::load_benchmark_series(db);
  const auto since = earliest(all);
  out.portfolio = portfolio_periods(bench, "all", "Carteira", all, today, since);
  std::set<std::string> types;
  for (const auto& s : series) types.insert(s.type);
  for (const auto& type : types) {
    std::vector<const InvestmentSeries*> of_type;
    for (const auto* s : all) {
      if (s->type == type) of_type.push_back(s);
    }
    out.by_type.push_back(portfolio_periods(bench, type, type, of_type, today, earliest(of_type)));
  }
  for (const auto* s : all) {
    const auto f = first_value_date(*s);
    if (f) out.by_investment.push_back(portfolio_periods(bench, s->id, s->name, {s}, today, f));
  }
  if (since) out.since = since->to_string();
  return out;
}

}  // namespace valmora::services::returns
