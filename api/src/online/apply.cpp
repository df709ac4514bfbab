#include "api/src/online/apply.h"

#include <cstdio>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <nlohmann/json.hpp>

#include "core/src/dates/clock.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/investments/accrual.h"

namespace valmora::api::online {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using services::online::OnlineFeature;

constexpr std::int64_t kMaxGoalTarget = 100000000000;  // R$ 1 bilhão, the most a goal aims at
constexpr std::int64_t kE8 = 100000000;
const __int128 kE12 = 1000000000000;
constexpr std::int64_t kMaxDailyRate = 1000000;          // 1% a day
constexpr std::int64_t kMaxMonthlyInflation = 10000000;  // 10% a month
// The factor of a goal saturates here, far above any target that can be stored.
const __int128 kFactorCeiling = kE12 * kE12 * 1000000;

constexpr auto kQuotedInvestment = R"sql(SELECT name, current_value, quantity_e8, quote_symbol FROM investments
WHERE id = ?1 AND quantity_e8 > 0 AND quote_symbol IS NOT NULL)sql";
constexpr auto kStoreQuotedValue = R"sql(UPDATE investments SET current_value = ?2,
  quote_updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1)sql";
constexpr auto kHistoryInvestment = "SELECT quantity_e8, application_date FROM investments WHERE id = ?1";
constexpr auto kHistoryMovements = R"sql(SELECT json_extract(l.payload, '$.date'), json_extract(l.payload, '$.quantityDelta')
FROM audit_log l
WHERE l.entity = 'investment' AND l.entity_id = ?1 AND l.action IN ('deposit', 'redeem')
  AND json_extract(l.payload, '$.quantityDelta') IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM audit_log u WHERE u.entity = 'investment' AND u.entity_id = ?1
                  AND u.action = 'undo' AND json_extract(u.payload, '$.movementId') = l.id))sql";
constexpr auto kInsertHistoryPoint = R"sql(INSERT INTO investment_values (investment_id, date, value, quantity_e8, price, source)
VALUES (?1, ?2, ?3, ?4, ?5, 'history') ON CONFLICT (investment_id, date) DO NOTHING)sql";
constexpr auto kIndexedInvestments = R"sql(SELECT id, name, current_value FROM investments
WHERE active = 1 AND indexer IS NOT NULL AND family_id = (SELECT id FROM families ORDER BY created_at LIMIT 1))sql";
constexpr auto kLinkedGoals = R"sql(SELECT id, name, target_amount, target_base, target_base_month FROM goals
WHERE family_id = (SELECT id FROM families ORDER BY created_at LIMIT 1) AND active = 1 AND inflation_adjusted = 1
  AND target_base IS NOT NULL AND target_base_month IS NOT NULL)sql";
constexpr auto kStoreGoalTarget = R"sql(UPDATE goals SET target_amount = ?2,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_text(const json* value) { return value != nullptr && value->is_string(); }

// "dd/mm/yyyy" exactly, a real date.
std::optional<dates::Date> parse_br_date(const std::string& text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  return dates::Date::parse(fmt::format("{}-{}-{}", text.substr(6, 4), text.substr(3, 2), text.substr(0, 2)));
}

// Runs one series or holiday year; its failure becomes a message. A failure that made SQLite
// leave the transaction stops the call: later writes would no longer be part of it.
template <class F>
std::optional<std::string> guarded(db::Db& db, F&& step) {
  try {
    return step();
  } catch (const AppError& error) {
    if (!db.in_transaction()) throw;
    // The line is for the user; the database library's own words are for the log.
    if (error.kind() == ErrorKind::DbError) std::fputs(("[valmora] " + error.message() + "\n").c_str(), stderr);
    return user_message(error);
  }
}

// Whether a point of a series body names its "data" or "valor" twice (the parser keeps only one).
bool point_key_given_twice(const std::string& text) {
  std::vector<std::pair<bool, bool>> seen;  // per open object: "data" seen, "valor" seen
  bool twice = false;
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) {
      seen.emplace_back(false, false);
    } else if (event == json::parse_event_t::object_end && !seen.empty()) {
      seen.pop_back();
    } else if (event == json::parse_event_t::key && !seen.empty() && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      bool* flag = key == "data" ? &seen.back().first : key == "valor" ? &seen.back().second : nullptr;
      if (flag != nullptr) {
        twice = twice || *flag;
        *flag = true;
      }
    }
    return true;
  };
  // Only the keys seen matter: the caller parsed this same text already and uses that value.
  std::ignore = json::parse(text, watch, false);
  return twice;
}

// Rates in percent × 10^6: a day of the CDI or the Selic from 0 to 1%, a month of the IPCA
// within ±10%.
bool plausible_rate(RateSeries series, std::int64_t value) {
  if (series == RateSeries::ipca) return value >= -kMaxMonthlyInflation && value <= kMaxMonthlyInflation;
  return value >= 0 && value <= kMaxDailyRate;
}

// Merges one series answer into the cache. A point whose rate no market gives is left out, with
// its message in `left_out`, and every other point of the answer is applied: a day left out grows
// nothing, like a day without a rate. Answers the message of an answer that cannot be used at all.
std::optional<std::string> merge_series(db::Db& db, const SeriesAnswer& answer, std::vector<std::string>& left_out) {
  if (!answer.body.ok) return answer.body.text;
  const std::string unexpected = "resposta do Banco Central em formato inesperado";
  const json body = parse_answer(answer.body.text);
  if (!body.is_array() || point_key_given_twice(answer.body.text)) return unexpected;
  for (const auto& point : body) {
    if (!is_text(member(point, "data")) || !is_text(member(point, "valor"))) return unexpected;
  }
  auto map = services::online::load_cached_series(db, answer.series);
  std::vector<std::pair<dates::Date, std::int64_t>> read;
  for (const auto& point : body) {
    const std::string data = point["data"].get<std::string>();
    const auto date = parse_br_date(data);
    std::string valor = point["valor"].get<std::string>();
    for (auto& c : valor) {
      if (c == ',') c = '.';
    }
    const auto value = parse_fixed_decimal(valor, 6);
    if (!date || !value) continue;
    // A rate no market gives would value every indexed investment at nothing or at the limit.
    if (!plausible_rate(answer.series, *value)) {
      left_out.push_back(fmt::format("taxa fora do esperado em {}: {}%", data, point["valor"].get<std::string>()));
      continue;
    }
    read.emplace_back(*date, *value);
  }
  for (const auto& [date, value] : read) map[date] = value;
  ordered_json payload = ordered_json::object();
  for (const auto& [date, value] : map) payload[date.to_string()] = value;
  services::online::upsert_online_cache(db, services::online::series_key(answer.series), payload.dump());
  return std::nullopt;
}

std::optional<std::string> store_holidays(db::Db& db, const HolidayAnswer& answer) {
  if (!answer.body.ok) return answer.body.text;
  const json body = parse_answer(answer.body.text);
  bool readable = body.is_array();
  if (readable) {
    for (const auto& holiday : body) readable = readable && is_text(member(holiday, "date"));
  }
  if (!readable) return std::string("resposta de feriados em formato inesperado");
  json kept = json::array();
  for (const auto& holiday : body) {
    const auto date = dates::Date::parse(holiday["date"].get<std::string>());
    if (date && date->year == answer.year) kept.push_back(date->to_string());
  }
  if (kept.empty()) return std::string("nenhum feriado na resposta");
  services::online::upsert_online_cache(db, fmt::format("feriados:{}", answer.year), kept.dump());
  return std::nullopt;
}

// Values one quoted investment; a quote that cannot value it answers its message instead.
std::optional<std::string> apply_quote(db::Db& db, const std::string& investment_id, const Quote& quote,
                                       RefreshResult& result) {
  struct Held {
    std::string name;
    std::int64_t current_value;
    std::int64_t quantity_e8;
    std::string symbol;
  };
  const auto held = db.query_one(
      kQuotedInvestment,
      [](const db::Row& row) { return Held{row.text(0), row.int64(1), row.int64(2), row.text(3)}; }, investment_id);
  if (!held) return std::nullopt;
  if (quote.price < 1) return fmt::format("cotação inválida para {}", held->symbol);
  const __int128 value = (static_cast<__int128>(held->quantity_e8) * quote.price + 50000000) / kE8;
  // The most an investment's value may be, as typed or moved (R$ 1 trilhão).
  if (value > money::kMoneyLimit) return fmt::format("valor fora do limite para {}", held->symbol);
  const auto new_value = static_cast<std::int64_t>(value);
  db.exec(kStoreQuotedValue, investment_id, new_value);
  ordered_json payload;
  payload["price"] = quote.price;
  payload["changeBp"] = quote.change_bp ? ordered_json(*quote.change_bp) : ordered_json(nullptr);
  services::online::upsert_online_cache(db, "cotacao:" + held->symbol, payload.dump());
  if (new_value != held->current_value) {
    result.changes.push_back({"investment", investment_id, held->name, held->current_value, new_value});
  }
  return std::nullopt;
}

struct DayPoint {
  dates::Date day;
  std::int64_t close = 0;
};

// The chart's daily closes, a day keeping its later close; empty when the chart does not qualify.
std::optional<std::vector<DayPoint>> history_points(const HttpResult& answer) {
  if (!answer.ok) return std::nullopt;
  const json body = parse_answer(answer.text);
  const json* chart = member(body, "chart");
  const json* results = chart ? member(*chart, "result") : nullptr;
  if (results == nullptr || !results->is_array() || results->empty() || !results->front().is_object()) {
    return std::nullopt;
  }
  const json& result = results->front();
  const json* meta = member(result, "meta");
  const json* currency = meta ? member(*meta, "currency") : nullptr;
  if (!is_text(currency) || currency->get_ref<const std::string&>() != "BRL") return std::nullopt;
  const json* timestamps = member(result, "timestamp");
  const json* indicators = member(result, "indicators");
  const json* quotes = indicators ? member(*indicators, "quote") : nullptr;
  if (timestamps == nullptr || !timestamps->is_array() || quotes == nullptr || !quotes->is_array() ||
      quotes->empty() || !quotes->front().is_object()) {
    return std::nullopt;
  }
  const json* closes = member(quotes->front(), "close");
  if (closes == nullptr || !closes->is_array()) return std::nullopt;
  std::vector<DayPoint> points;
  const std::size_t count = std::min(timestamps->size(), closes->size());
  const std::int64_t min_days = dates::kMinDate.to_days();
  const std::int64_t max_days = dates::kMaxDate.to_days();
  for (std::size_t i = 0; i < count; ++i) {
    const json& stamp = (*timestamps)[i];
    const json& close = (*closes)[i];
    if (!stamp.is_number_integer()) continue;
    if (stamp.is_number_unsigned() && stamp.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) continue;
    if (!close.is_number()) continue;
    const double close_value = close.get<double>();
    if (!std::isfinite(close_value) || close_value < 0) continue;
    const __int128 local = static_cast<__int128>(stamp.get<std::int64_t>()) - 10800;
    __int128 days = local / 86400;
    if (local % 86400 != 0 && local < 0) --days;
    if (days < min_days || days > max_days) continue;
    const DayPoint point{dates::Date::from_days(static_cast<std::int64_t>(days)), times_100_rounded(close_value)};
    if (!points.empty() && points.back().day == point.day) {
      points.back().close = point.close;
    } else {
      points.push_back(point);
    }
  }
  return points;
}

void store_history(db::Db& db, const HistoryAnswer& answer) {
  const auto points = history_points(answer.body);
  if (!points) return;
  struct Held {
    std::optional<std::int64_t> quantity_e8;
    std::optional<std::string> application_date;
  };
  const auto held = db.query_one(
      kHistoryInvestment, [](const db::Row& row) { return Held{row.opt_int64(0), row.opt_text(1)}; },
      answer.investment_id);
  // Deleted while its history was being fetched: nothing to fill.
  if (!held) return;
  if (!held->quantity_e8 || *held->quantity_e8 < 1) return;
  const auto application = held->application_date ? dates::Date::parse(*held->application_date) : std::nullopt;
  std::vector<std::pair<dates::Date, std::int64_t>> movements;
  db.query(
      kHistoryMovements,
      [&](const db::Row& row) {
        if (const auto date = dates::Date::parse(row.text(0))) movements.emplace_back(*date, row.int64(1));
      },
      answer.investment_id);
  for (const auto& point : *points) {
    if (application && point.day < *application) continue;
    __int128 quantity = *held->quantity_e8;
    for (const auto& [date, delta] : movements) {
      if (date > point.day) quantity -= delta;
    }
    if (quantity < 1 || quantity > std::numeric_limits<std::int64_t>::max()) continue;
    const __int128 value = quantity * point.close / kE8;
    // A value beyond 64 bits only comes from an absurd close: the point is left out.
    if (value > std::numeric_limits<std::int64_t>::max()) continue;
    db.exec(kInsertHistoryPoint, answer.investment_id, point.day.to_string(), static_cast<std::int64_t>(value),
            static_cast<std::int64_t>(quantity), point.close);
  }
}

void bring_indexed_to_date(db::Db& db, dates::Date today, RefreshResult& result) {
  struct Indexed {
    std::string id;
    std::string name;
    std::int64_t current_value;
  };
  std::vector<Indexed> indexed;
  db.query(kIndexedInvestments,
           [&](const db::Row& row) { indexed.push_back({row.text(0), row.text(1), row.int64(2)}); });
  for (const auto& investment : indexed) {
    const auto value = services::investments::apply_index_accrual(db, investment.id, today);
    if (value && *value != investment.current_value) {
      result.changes.push_back({"investment", investment.id, investment.name, investment.current_value, *value});
    }
  }
}

// factor × (1 + the month's rate), rounded half up to 10^-12; an absurd cached rate saturates
// the factor instead of overflowing.
__int128 grow_factor(__int128 factor, std::int64_t rate) {
  const __int128 step = kE12 + static_cast<__int128>(rate) * 10000;
  __int128 product = 0;
  if (__builtin_mul_overflow(factor, step, &product) || __builtin_add_overflow(product, kE12 / 2, &product)) {
    return (factor < 0) != (step < 0) ? -kFactorCeiling : kFactorCeiling;
  }
  return std::clamp<__int128>(product / kE12, -kFactorCeiling, kFactorCeiling);
}

void move_linked_goals(db::Db& db, RefreshResult& result) {
  const auto ipca = services::online::load_cached_series(db, services::online::RateSeries::ipca);
  struct Goal {
    std::string id;
    std::string name;
    std::int64_t target;
    std::int64_t base;
    std::string base_month;
  };
  std::vector<Goal> goals;
  db.query(kLinkedGoals, [&](const db::Row& row) {
    goals.push_back({row.text(0), row.text(1), row.int64(2), row.int64(3), row.text(4)});
  });
  for (const auto& goal : goals) {
    __int128 factor = kE12;
    for (const auto& [date, rate] : ipca) {
      if (dates::YearMonth::of(date).to_key() <= goal.base_month) continue;
      factor = grow_factor(factor, rate);
    }
    __int128 target = 0;
    if (__builtin_mul_overflow(static_cast<__int128>(goal.base), factor, &target)) continue;
    target = (target + kE12 / 2) / kE12;
    if (target < 1 || target > kMaxGoalTarget) continue;
    const auto new_target = static_cast<std::int64_t>(target);
    if (new_target == goal.target) continue;
    db.exec(kStoreGoalTarget, goal.id, new_target);
    result.changes.push_back({"goal", goal.id, goal.name, goal.target, new_target});
  }
}

}  // namespace

RefreshResult apply_online_results(db::Db& db, const FetchPlan& plan, const FetchedOnlineData& data,
                                   const std::string& today) {
  using services::online::record_feature_outcome;
  db::Transaction transaction(db);
  RefreshResult result;

  if (!plan.series.empty()) {
    std::optional<std::string> first;
    // Whether every answer was applied, implausible points left out: the rates were refreshed.
    bool all_applied = true;
    const auto line = [&](std::string message) {
      result.errors.push_back(fmt::format("Taxas do Banco Central: {}", message));
      if (!first) first = std::move(message);
    };
    for (const auto& answer : data.series) {
      std::vector<std::string> left_out;
      if (auto failure = guarded(db, [&] {
            left_out.clear();
            return merge_series(db, answer, left_out);
          })) {
        all_applied = false;
        line(std::move(*failure));
      } else {
        for (auto& message : left_out) line(std::move(message));
      }
    }
    record_feature_outcome(db, OnlineFeature::rates, first, first.has_value() && all_applied);
  }

  if (!plan.holiday_years.empty()) {
    std::optional<std::string> first;
    for (const auto& answer : data.holidays) {
      if (auto failure = guarded(db, [&] { return store_holidays(db, answer); })) {
        result.errors.push_back(fmt::format("Feriados de {}: {}", answer.year, *failure));
        if (!first) first = std::move(failure);
      }
    }
    record_feature_outcome(db, OnlineFeature::holidays, first);
  }

  if (!plan.quotes.empty()) {
    std::optional<std::string> first;
    // Whether the provider answered: a quote applied, a code it has no usable price for, or a
    // code it refused as unknown. Only a refresh that never got an answer it could keep (no
    // connection, a failure on its side) leaves the quotes due at the next opening.
    bool answered = false;
    for (const auto& answer : data.quotes) {
      std::optional<std::string> failure;
      if (const auto* message = std::get_if<std::string>(&answer.quote)) {
        failure = *message;
        answered = answered || answer.answered;
      } else {
        failure = apply_quote(db, answer.investment_id, std::get<Quote>(answer.quote), result);
        answered = true;
      }
      if (failure) {
        result.errors.push_back(fmt::format("Cotações: {}", *failure));
        if (!first) first = std::move(failure);
      }
    }
    record_feature_outcome(db, OnlineFeature::quotes, first, answered);
  }

  for (const auto& answer : data.histories) store_history(db, answer);

  if (services::online::online_feature_enabled(db, OnlineFeature::rates)) {
    const auto date = dates::Date::parse(today);
    if (!date) throw invalid_input("a data de hoje é inválida");
    bring_indexed_to_date(db, *date, result);
    move_linked_goals(db, result);
  }

  result.statuses = services::online::load_online_statuses(db);
  transaction.commit();
  return result;
}

std::string serialize_refresh_result(const RefreshResult& result) {
  ordered_json out;
  ordered_json statuses = ordered_json::array();
  for (const auto& status : result.statuses) {
    ordered_json item;
    item["feature"] = std::string(services::online::feature_text(status.feature));
    item["enabled"] = status.enabled;
    item["lastFetch"] = status.last_fetch ? ordered_json(*status.last_fetch) : ordered_json(nullptr);
    item["lastError"] = status.last_error ? ordered_json(*status.last_error) : ordered_json(nullptr);
    statuses.push_back(std::move(item));
  }
  ordered_json changes = ordered_json::array();
  for (const auto& change : result.changes) {
    ordered_json item;
    item["kind"] = change.kind;
    item["id"] = change.id;
    item["name"] = change.name;
    item["before"] = change.before;
    item["after"] = change.after;
    changes.push_back(std::move(item));
  }
  out["statuses"] = std::move(statuses);
  out["changes"] = std::move(changes);
  out["errors"] = result.errors;
  return out.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace valmora::api::online
