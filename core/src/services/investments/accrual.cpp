/*
 * Values indexed investments by keeping each invested amount as a separate tranche in millionths
 * of centavos and growing every tranche once per cached rate day by rate × percent_bp. A stored
 * base (value, date, audit log id) anchors the accrual: index_value_until loads the base, creating
 * it when absent, reads the movements logged after it, loads the indexer's series and asks the
 * shared AccrualMemo, which calls accrue_index. apply_index_accrual writes that result back to the
 * investment. recompute_value_from_index instead replays every movement from the eve of the
 * application date and keeps only the value.
 */
#include "core/src/services/investments/accrual.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "core/src/services/investments/exact_division.h"
#include "core/src/services/online/features.h"

namespace valmora::services::investments {
namespace {

constexpr auto kLoadIndexBase = R"sql(SELECT indexer, COALESCE(indexer_percent_bp, 10000), current_value, value_base,
       value_base_through, value_base_log_id, accrued_until
FROM investments WHERE id = ?1)sql";

// The base date also becomes accrued_until, so a freshly stored base and the accrual agree on how
// far the value is grown.
constexpr auto kStoreIndexBase = R"sql(UPDATE investments
SET value_base = ?2, value_base_through = ?3, value_base_log_id = ?4, accrued_until = ?3
WHERE id = ?1)sql";

constexpr auto kIndexerAndValue = R"sql(SELECT indexer, current_value FROM investments WHERE id = ?1)sql";

// The WHERE clause skips the write when neither the value nor the date changed, and updated_at
// moves only when the value does; IS and IS NOT compare NULLs as equal values.
constexpr auto kApplyAccrual = R"sql(UPDATE investments
SET current_value = ?2, accrued_until = ?3,
    updated_at = CASE WHEN current_value IS ?2 THEN updated_at ELSE strftime('%Y-%m-%dT%H:%M:%fZ', 'now') END
WHERE id = ?1 AND (current_value IS NOT ?2 OR accrued_until IS NOT ?3))sql";

constexpr auto kRebuildInputs = R"sql(SELECT indexer, COALESCE(indexer_percent_bp, 10000), application_date
FROM investments WHERE id = ?1)sql";

constexpr Tranche kFactorOne = 1000000000000;  // 10^12
constexpr Tranche kHalf = 500000000000;        // 5 × 10^11
// Far above the most a tranche counts (10^17 millionths), and far from the 128-bit limit.
constexpr Tranche kTrancheCeiling = static_cast<Tranche>(1000000000000000000) * 1000000000000;  // 10^30

// Division rounding toward minus infinity by a positive divisor (C++ `/` truncates toward zero).
Tranche floor_div(Tranche n, Tranche d) {
  // Example: −7 ÷ 2 truncates to −3 with remainder −1, so q becomes −4.
  Tranche q = n / d;
  if (n % d < 0) --q;
  return q;
}

// Products below 2^80 × 2^46 fit 127 bits.
constexpr Tranche kFastAmountLimit = static_cast<Tranche>(1) << 80;
// 2^80 × 2^46 = 2^126, and adding kHalf still stays below 2^127, so the fast path needs no
// overflow checks.
constexpr Tranche kFastFactorLimit = static_cast<Tranche>(1) << 46;

// n ÷ 10^12 for n ≥ 0.
Tranche divide_by_factor_one(unsigned __int128 n) { return static_cast<Tranche>(divide_by_10_pow_12(n)); }

// Negative tranches count as zero, each tranche is capped at kMaxTrancheCentavos and so is the
// total, so the sum can never overflow int64. Millionths are truncated to whole centavos.
std::int64_t tranches_value(const std::vector<Tranche>& tranches) {
  Tranche total = 0;
  for (const Tranche t : tranches) {
    const Tranche centavos = std::max<Tranche>(t, 0) / kMillionths;
    total += std::min<Tranche>(centavos, kMaxTrancheCentavos);
  }
  return static_cast<std::int64_t>(std::min<Tranche>(total, kMaxTrancheCentavos));
}

// Takes `amount` millionths from the oldest tranches first; what the tranches cannot give is dropped.
void take_from(std::vector<Tranche>& tranches, Tranche amount) {
  // Withdrawals drain the earliest tranches first, which leaves younger tranches and their own
  // growth history untouched.
  for (Tranche& t : tranches) {
    if (amount <= 0) break;
    const Tranche taken = std::min(t, amount);
    t -= taken;
    amount -= taken;
  }
}

// Absolute value scaled to millionths; the sign is handled by the caller (push or take).
Tranche magnitude(std::int64_t amount) {
  const Tranche a = amount;
  return (a < 0 ? -a : a) * kMillionths;
}

// A deposit becomes a new tranche at the end; a withdrawal takes its magnitude from the tranches.
void apply_flow(std::vector<Tranche>& tranches, std::int64_t amount) {
  if (amount >= 0) {
    tranches.push_back(magnitude(amount));
  } else {
    take_from(tranches, magnitude(amount));
  }
}

// The accrual is pure arithmetic over the cached rates and the movements, and the listing asks
// for every indexed investment's again (ten years rebuilt from the application, and the value
// from the base) each time the page opens. The last answer for each investment and use is kept
// with every input it came from, the rates compared in full, and given again only for exactly
// the same inputs.
class AccrualMemo {
 public:
  // With `value_only`, the points and the applied movements of the answer are neither kept nor
  // given (a rebuild needs the value alone).
  AccrualResult accrue(const std::string& slot, const online::RateMap& series, std::int64_t percent_bp,
                       std::int64_t base_value, dates::Date base_date, std::vector<IndexFlow> flows,
                       dates::Date target, bool value_only = false) {
    std::shared_ptr<const online::RateMap> rates;
    {
      // Only the lookup holds the lock; the computation below runs unlocked, so two callers may
      // compute the same slot at once and the later insert wins.
      std::lock_guard lock(mutex_);
      rates = known_series(series);
      const auto it = entries_.find(slot);
      if (it != entries_.end()) {
        const Entry& e = it->second;
        // The series is compared by pointer: known_series hands back the same shared_ptr for equal
        // contents, so this stands for a full comparison. A series evicted and added again gets a
        // new pointer and only causes a recomputation.
        if (e.series == rates && e.percent_bp == percent_bp && e.base_value == base_value &&
            e.base_date == base_date && e.target == target && e.value_only == value_only && e.flows == flows) {
          return e.result;
        }
      }
    }
    Entry entry{rates, percent_bp, base_value, base_date, flows, target, value_only, {}};
    entry.result = accrue_index(*rates, percent_bp, base_value, base_date, std::move(flows), target);
    if (value_only) {
      entry.result.points = {};
      entry.result.applied = {};
    }
    std::lock_guard lock(mutex_);
    // Instead of evicting one entry, the whole map is emptied once kMaxEntries slots are held.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    // The caller gets a copy of the stored result.
    return entries_.insert_or_assign(slot, std::move(entry)).first->second.result;
  }

 private:
  struct Entry {
    std::shared_ptr<const online::RateMap> series;
    std::int64_t percent_bp;
    std::int64_t base_value;
    dates::Date base_date;
    std::vector<IndexFlow> flows;
    dates::Date target;
    bool value_only;
    AccrualResult result;
  };
  static constexpr std::size_t kMaxEntries = 256;
  static constexpr std::size_t kMaxSeries = 4;

  // The kept copy of a series equal to `series`, made now when none is.
  std::shared_ptr<const online::RateMap> known_series(const online::RateMap& series) {
    // Kept series are shared by the entries; an evicted series stays alive as long as an entry
    // still points at it.
    for (const auto& kept : series_) {
      if (*kept == series) return kept;
    }
    // The oldest kept series is dropped first to make room, keeping at most kMaxSeries.
    if (series_.size() >= kMaxSeries) series_.erase(series_.begin());
    series_.push_back(std::make_shared<const online::RateMap>(series));
    return series_.back();
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<const online::RateMap>> series_;
  std::map<std::string, Entry> entries_;
};

AccrualMemo g_accruals;

}  // namespace

// Rounds half up. Example: amount 2,000,000 with rate × percent_bp = 5×10^8 gives factor
// 1,000,500,000,000. The product plus kHalf is 2,001,000,500,000,000,000, and dividing by 10^12
// gives 2,001,000.
Tranche grow_tranche(Tranche amount, std::int64_t rate, std::int64_t percent_bp) {
  // Both factors come from 64-bit numbers, so this product and sum fit 128 bits.
  const Tranche factor = static_cast<Tranche>(rate) * static_cast<Tranche>(percent_bp) + kFactorOne;
  if (amount >= 0 && amount < kFastAmountLimit && factor >= 0 && factor < kFastFactorLimit) {
    // The everyday case: no overflow is possible and the sum is not negative.
    return divide_by_factor_one(static_cast<unsigned __int128>(amount * factor + kHalf));
  }
  Tranche product = 0;
  // Overflow saturates to ±kTrancheCeiling, signed by the operands; otherwise the floored quotient
  // is clamped to the same range.
  if (__builtin_mul_overflow(amount, factor, &product) || __builtin_add_overflow(product, kHalf, &product)) {
    // Only an absurd cached rate gets here; the tranche saturates far above what any value counts.
    return (amount < 0) != (factor < 0) ? -kTrancheCeiling : kTrancheCeiling;
  }
  return std::clamp(floor_div(product, kFactorOne), -kTrancheCeiling, kTrancheCeiling);
}

AccrualResult accrue_index(const online::RateMap& series, std::int64_t percent_bp, std::int64_t base_value,
                           dates::Date base_date, std::vector<IndexFlow> flows, dates::Date target) {
  // A stable sort keeps movements of the same day in the order they were given.
  std::stable_sort(flows.begin(), flows.end(), [](const IndexFlow& a, const IndexFlow& b) { return a.date < b.date; });
  AccrualResult out;
  out.base_date = base_date;
  out.last_rate_date = base_date;
  std::vector<Tranche> tranches{static_cast<Tranche>(base_value) * kMillionths};

  // Movements logged after the base but dated inside it grow up to the base date, its own rate
  // included, and join at once.
  std::size_t next = 0;
  // Such a movement is grown from its own date through the base date, lower_bound including the
  // rate of its own day. A deposit then becomes a tranche and a withdrawal is taken from the
  // existing ones.
  for (; next < flows.size() && flows[next].date <= base_date; ++next) {
    Tranche g = magnitude(flows[next].amount);
    for (auto it = series.lower_bound(flows[next].date); it != series.end() && it->first <= base_date; ++it) {
      g = grow_tranche(g, it->second, percent_bp);
    }
    if (flows[next].amount >= 0) {
      tranches.push_back(g);
    } else {
      take_from(tranches, g);
    }
  }

  const dates::Date first_day = dates::add_days(base_date, 1);
  if (first_day <= target) {
    for (auto it = series.lower_bound(first_day); it != series.end() && it->first <= target; ++it) {
      const dates::Date day = it->first;
      // Movements dated on or before a rate day join before that day's growth. The point is
      // recorded before growing, so each point holds the value at the start of its day.
      for (; next < flows.size() && flows[next].date <= day; ++next) {
        apply_flow(tranches, flows[next].amount);
        out.applied.emplace_back(day, flows[next].amount);
      }
      out.points.emplace_back(day, tranches_value(tranches));
      for (Tranche& t : tranches) t = grow_tranche(t, it->second, percent_bp);
      out.last_rate_date = day;
    }
  }
  // Movements after the last rate day up to target, or dated past the target, join without any
  // growth.
  for (; next < flows.size(); ++next) {
    apply_flow(tranches, flows[next].amount);
    out.applied.emplace_back(flows[next].date, flows[next].amount);
  }

  out.value = tranches_value(tranches);
  dates::Date final_date = target;
  // The closing point lies at the target or at the day after the last rate point, whichever is
  // later. With no rate days last_rate_date stays at base_date.
  if (!out.points.empty()) final_date = std::max(target, dates::add_days(out.points.back().first, 1));
  out.points.emplace_back(final_date, out.value);
  return out;
}

// Removes a movement already counted in a base: the amount is grown from its date through
// base.through. A deposit is subtracted and a withdrawal is added back, and the result is
// truncated to centavos and clamped to [0, kMaxTrancheCentavos].
std::int64_t base_without_movement(const online::RateMap& series, const IndexBase& base, dates::Date date,
                                   std::int64_t signed_amount) {
  Tranche grown = magnitude(signed_amount);
  for (auto it = series.lower_bound(date); it != series.end() && it->first <= base.through; ++it) {
    grown = grow_tranche(grown, it->second, base.percent_bp);
  }
  const Tranche held = static_cast<Tranche>(base.value) * kMillionths;
  const Tranche left = signed_amount >= 0 ? held - grown : held + grown;
  return static_cast<std::int64_t>(std::clamp<Tranche>(left / kMillionths, 0, kMaxTrancheCentavos));
}

std::optional<IndexBase> load_index_base(db::Db& db, const std::string& investment_id) {
  struct Stored {
    std::optional<std::string> indexer;
    std::int64_t percent = 10000;
    std::int64_t current_value = 0;
    std::optional<std::int64_t> value_base;
    std::optional<std::string> through;
    std::optional<std::int64_t> log_id;
    std::optional<std::string> accrued_until;
  };
  const auto row = db.query_one(
      kLoadIndexBase,
      [](const db::Row& r) {
        return Stored{r.opt_text(0), r.int64(1), r.int64(2), r.opt_int64(3), r.opt_text(4), r.opt_int64(5),
                      r.opt_text(6)};
      },
      investment_id);
  // An investment without an indexer has no base.
  if (!row || !row->indexer) return std::nullopt;
  // A stored base is used only when value, log id and date are all present and the date parses.
  if (row->value_base && row->log_id && row->through) {
    if (const auto through = dates::Date::parse(*row->through)) {
      return IndexBase{*row->indexer, row->percent, *row->value_base, *through, *row->log_id};
    }
  }
  // Otherwise the base is seeded from the current value at accrued_until. When that date is
  // missing or fails to parse, nothing is written and nullopt is returned.
  const auto accrued = row->accrued_until ? dates::Date::parse(*row->accrued_until) : std::nullopt;
  if (!accrued) return std::nullopt;
  store_index_base(db, investment_id, row->current_value, accrued->to_string());
  return IndexBase{*row->indexer, row->percent, row->current_value, *accrued, last_audit_log_id(db)};
}

void store_index_base(db::Db& db, const std::string& investment_id, std::int64_t value, const std::string& through) {
  // The base records the newest audit log id at the moment of storing, so only movements logged
  // after it are replayed as flows.
  const std::int64_t log_id = last_audit_log_id(db);
  db.exec(kStoreIndexBase, investment_id, value, through, log_id);
}

std::optional<AccrualResult> index_value_until(db::Db& db, const std::string& investment_id, dates::Date target) {
  if (!online::online_feature_enabled(db, online::OnlineFeature::rates)) return std::nullopt;
  auto base = load_index_base(db, investment_id);
  if (!base) {
    struct Row {
      std::optional<std::string> indexer;
      std::int64_t current_value = 0;
    };
    const auto row = db.query_one(
        kIndexerAndValue, [](const db::Row& r) { return Row{r.opt_text(0), r.int64(1)}; }, investment_id);
    // With no base and no accrued_until, a base is seeded at the latest cached rate day on or
    // before target, with the current value. When the series is empty or starts after target there
    // is nothing to accrue from.
    if (!row || !row->indexer) return std::nullopt;
    const auto series = load_rate_series(db, *row->indexer);
    auto it = series.upper_bound(target);
    if (it == series.begin()) return std::nullopt;
    --it;
    store_index_base(db, investment_id, row->current_value, it->first.to_string());
    base = load_index_base(db, investment_id);
    if (!base) return std::nullopt;
  }
  auto flows = movement_flows_since(db, investment_id, base->log_id);
  const auto series = load_rate_series(db, base->indexer);
  // The " base" and " rebuild" suffixes give each investment separate memo slots for its two uses.
  return g_accruals.accrue(investment_id + " base", series, base->percent_bp, base->value, base->through,
                           std::move(flows), target);
}

std::optional<std::int64_t> apply_index_accrual(db::Db& db, const std::string& investment_id, dates::Date target) {
  const auto result = index_value_until(db, investment_id, target);
  if (!result) return std::nullopt;
  // Writes the value and the last rate day actually applied, not target, so the next run resumes
  // from there.
  db.exec(kApplyAccrual, investment_id, result->value, result->last_rate_date.to_string());
  return result->value;
}

std::optional<std::int64_t> recompute_value_from_index(db::Db& db, const std::string& family_id,
                                                       const std::string& investment_id, dates::Date target) {
  if (!online::online_feature_enabled(db, online::OnlineFeature::rates)) return std::nullopt;
  struct Row {
    std::optional<std::string> indexer;
    std::int64_t percent = 10000;
    std::optional<std::string> application_date;
  };
  const auto row = db.query_one(
      kRebuildInputs, [](const db::Row& r) { return Row{r.opt_text(0), r.int64(1), r.opt_text(2)}; }, investment_id);
  if (!row || !row->indexer || !row->application_date) return std::nullopt;
  const auto applied_on = dates::Date::parse(*row->application_date);
  if (!applied_on) return std::nullopt;
  // The rebuild starts on the day before the application with the amount invested at application,
  // and log id 0 replays every movement.
  const dates::Date eve = dates::add_days(*applied_on, -1);
  const auto series = load_rate_series(db, *row->indexer);
  // The series must start at most a week after the eve: a rebuild over a gap would miss yield.
  if (series.empty() || series.begin()->first > dates::add_days(eve, 7)) return std::nullopt;
  auto flows = movement_flows_since(db, investment_id, 0);
  const std::int64_t start = invested_at_application(db, family_id, investment_id);
  return g_accruals.accrue(investment_id + " rebuild", series, row->percent, start, eve, std::move(flows), target,
                           /*value_only=*/true)
      .value;
}

online::RateMap load_rate_series(db::Db& db, const std::string& indexer) {
  // Only "selic" selects the SELIC series; every other indexer reads the CDI series.
  return online::load_cached_series(db, indexer == "selic" ? online::RateSeries::selic : online::RateSeries::cdi);
}

}  // namespace valmora::services::investments
