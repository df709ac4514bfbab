/*
 * Stores a family's savings goals in SQL and works out their progress for a day the caller gives.
 * Each command resolves the current family and loads the stored goal where it needs one. It then
 * runs reserve_target before validate_goal_input and the name check, writes one statement and
 * answers a fresh load_goal_list. Every command except archive_goal does this inside a
 * db::Transaction. load_goal_list first resizes active reserve goals from the six-closed-month
 * expense average and writes any changed target back. Then goal_progress replaces the saved amount
 * of account-following goals with the account balance and fills the derived fields.
 */
#include "core/src/services/goals/goals.h"

#include <fmt/format.h>

#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/balances.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/reports/monthly_totals.h"
#include "core/src/text/text.h"

namespace valmora::services::goals {
namespace {

// The column order must match the indexes read_goal uses, 0 to 15. The EXISTS column is 1 when the
// audit log holds any deposit or withdraw entry for the goal, which is what delete_goal refuses
// on. The LEFT JOINs keep goals without a responsible member or account, giving null names.
constexpr auto kGoalSelect = R"sql(
SELECT g.id, g.name, g.target_amount, g.current_amount, g.deadline, g.responsible_user_id, u.name,
       g.description, g.active,
       EXISTS (SELECT 1 FROM audit_log l WHERE l.entity = 'goal' AND l.entity_id = g.id
                                           AND l.action IN ('deposit', 'withdraw')),
       g.account_id, c.name, g.inflation_adjusted, g.target_base, g.target_base_month, g.reserve_months
FROM goals g
LEFT JOIN users u ON u.id = g.responsible_user_id
LEFT JOIN accounts c ON c.id = g.account_id)sql";

// Filtering by family as well as id makes another family's goal read as not found.
const std::string kOneGoal = std::string(kGoalSelect) + " WHERE g.family_id = ?1 AND g.id = ?2";
// Active goals come first, then names case-insensitively; the id breaks ties so equal names keep a
// stable order.
const std::string kGoalList =
    std::string(kGoalSelect) + " WHERE g.family_id = ?1 ORDER BY g.active DESC, g.name COLLATE NOCASE, g.id";

// Only the id filters here; load_goal_list passes ids it just read for the current family.
constexpr auto kRefreshTarget = R"sql(
UPDATE goals SET target_amount = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";
constexpr auto kActiveNames = R"sql(SELECT id, name FROM goals WHERE family_id = ?1 AND active = 1)sql";
// Binds ?1 family, ?2 id, ?3 the 0/1 flag, matching the argument order of set_goal_active.
constexpr auto kSetActive = R"sql(
UPDATE goals SET active = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2 AND family_id = ?1)sql";
// Binds the account id first and the family second, the order validate_goal_input passes them.
constexpr auto kAccountNameActive = R"sql(SELECT name, active FROM accounts WHERE id = ?1 AND family_id = ?2)sql";
constexpr auto kInsertGoal = R"sql(
INSERT INTO goals (id, family_id, name, target_amount, deadline, responsible_user_id, description, account_id,
                   inflation_adjusted, target_base, target_base_month, reserve_months)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))sql";
constexpr auto kUpdateGoal = R"sql(
UPDATE goals SET name = ?3, target_amount = ?4, deadline = ?5, responsible_user_id = ?6, description = ?7,
                 account_id = ?8, inflation_adjusted = ?9, target_base = ?10, target_base_month = ?11,
                 reserve_months = ?12, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";
constexpr auto kDeleteGoal = R"sql(DELETE FROM goals WHERE id = ?1 AND family_id = ?2)sql";

constexpr std::string_view kReserveTooLarge = "o alvo da reserva passaria de R$ 1 bilhão";

// Flags are stored as integers and only exactly 1 counts as true.
GoalView read_goal(const db::Row& row) {
  GoalView g;
  g.id = row.text(0);
  g.name = row.text(1);
  g.target_amount = row.int64(2);
  g.current_amount = row.int64(3);
  g.deadline = row.opt_text(4);
  g.responsible_user_id = row.opt_text(5);
  g.responsible_name = row.opt_text(6);
  g.description = row.opt_text(7);
  g.active = row.int64(8) == 1;
  g.has_movements = row.int64(9) == 1;
  g.account_id = row.opt_text(10);
  g.account_name = row.opt_text(11);
  g.inflation_adjusted = row.int64(12) == 1;
  g.target_base = row.opt_int64(13);
  g.target_base_month = row.opt_text(14);
  g.reserve_months = row.opt_int64(15);
  return g;
}

// months × average, refused above the goal limit (the product cannot overflow in 128 bits).
std::int64_t reserve_amount(std::int64_t months, std::int64_t average) {
  // Example: 6 months × 450000 gives 2700000. A product equal to kMaxGoalTarget still passes; only
  // a larger one is refused.
  const __int128 product = static_cast<__int128>(months) * average;
  if (product > kMaxGoalTarget) throw invalid_input(kReserveTooLarge);
  return static_cast<std::int64_t>(product);
}

// A blank or absent text is none; otherwise the trimmed text.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string t = text::trim(*value);
  if (t.empty()) return std::nullopt;
  return t;
}

// The key stored as the inflation base month; the tests expect "2024-03" for 2024-03-10.
std::string month_text(dates::Date d) { return dates::format_month_key(d); }

}  // namespace

GoalView load_goal(db::Db& db, std::string_view family_id, std::string_view goal_id) {
  // query_one answers empty when no row matches the family and id.
  auto goal = db.query_one(kOneGoal, read_goal, family_id, goal_id);
  if (!goal) throw not_found("meta não encontrada");
  return *goal;
}

GoalList load_goal_list(db::Db& db, dates::Date today) {
  const std::string family = current_family_id(db);
  GoalList list;
  db.query(kGoalList, [&](const db::Row& row) { list.goals.push_back(read_goal(row)); }, family);

  bool any_reserve = false;
  // The expense average costs a report query, so it is read only when at least one goal is a
  // reserve.
  for (const GoalView& g : list.goals) any_reserve = any_reserve || g.reserve_months.has_value();
  if (any_reserve) {
    const std::optional<std::int64_t> average = monthly_expense_average_before(db, today);
    for (GoalView& g : list.goals) {
      if (!g.reserve_months) continue;
      // Every reserve shows the average, archived ones included, but only active ones get a new
      // target.
      g.reserve_monthly_expense = average;
      // Without an average, reserve targets stay as stored, including a typed one.
      if (!g.active || !average) continue;
      const std::int64_t target = reserve_amount(*g.reserve_months, *average);
      if (target != g.target_amount) {
        // Writing back keeps the stored target equal to the one shown; this runs without a
        // transaction of its own, so callers that committed earlier write it outside theirs.
        db.exec(kRefreshTarget, g.id, target);
        g.target_amount = target;
      }
    }
  }

  // Progress runs after the refresh so percent, remaining and monthly need use the new target.
  goal_progress(db, today, list.goals);
  // current_amount is already the effective saved amount here, so account-following goals add
  // their clamped balance.
  list.active_saved = money::sum_money_if(list.goals, &GoalView::active, &GoalView::current_amount);
  list.active_target = money::sum_money_if(list.goals, &GoalView::active, &GoalView::target_amount);
  return list;
}

void ensure_unique_goal_name(db::Db& db, std::string_view family_id, std::string_view name,
                             std::optional<std::string_view> skip_id) {
  bool taken = false;
  db.query(
      kActiveNames,
      [&](const db::Row& row) {
        // Skipping the goal's own id lets a rename change only the case of its name.
        if (skip_id && row.text(0) == *skip_id) return;
        if (text::same_name_ignoring_case(row.text(1), name)) taken = true;
      },
      family_id);
  // Only active goals are read, so archived names never block; the check throws after scanning all
  // rows.
  if (taken) throw invalid_input(fmt::format("já existe uma meta ativa chamada {}", name));
}

int set_goal_active(db::Db& db, std::string_view family_id, std::string_view goal_id, bool active) {
  // The count is 0 when the goal is not the family's; the commands here discard it.
  return db.exec(kSetActive, family_id, goal_id, active ? 1 : 0);
}

std::optional<std::int64_t> monthly_expense_average_before(db::Db& db, dates::Date today) {
  // The last closed month ends the day before today's month starts; for 2024-04-15 it is
  // 2024-03-31, so the six months run October 2023 to March 2024.
  const dates::Date last_closed = dates::add_days(dates::Date{today.year, today.month, 1}, -1);
  const reports::MonthlyTotals totals = reports::monthly_totals(
      db, last_closed.year, static_cast<std::uint32_t>(last_closed.month), 6, std::nullopt);
  money::MoneySum sum;
  std::int64_t kept = 0;
  for (const reports::MonthTotals& m : totals.months) {
    // Months without expense are left out so they do not lower the average; with December 300000
    // and February 600000 kept, the average is 900000 / 2 = 450000.
    if (m.expense < 1) continue;
    sum.add(m.expense);
    ++kept;
  }
  if (kept == 0) return std::nullopt;
  // Whole division truncates the average.
  return sum.total() / kept;
}

GoalInput reserve_target(db::Db& db, GoalInput input, dates::Date today) {
  // Without reserve months the input passes unchanged, inflation flag included.
  if (!input.reserve_months) return input;
  // The month bounds are checked before any other input check, so a reserve with an empty name
  // still gets this message first.
  if (*input.reserve_months < kMinReserveMonths || *input.reserve_months > kMaxReserveMonths) {
    throw invalid_input("a reserva cobre de 1 a 24 meses de gasto");
  }
  // A reserve's target follows expenses, so it never keeps an inflation base.
  input.inflation_adjusted = false;
  if (const auto average = monthly_expense_average_before(db, today)) {
    input.target_amount = reserve_amount(*input.reserve_months, *average);
  } else if (input.target_amount <= 0) {
    throw invalid_input(
        "ainda não há despesas nos últimos meses para calcular a reserva; informe o valor alvo por enquanto");
  }
  return input;
}

ValidatedGoal validate_goal_input(db::Db& db, std::string_view family_id, const GoalInput& input,
                                  const std::optional<std::string>& kept_account) {
  ValidatedGoal out;
  out.name = text::clean_name(input.name, "da meta");
  // The checks run in a fixed order and the first refusal is the one thrown.
  if (input.target_amount < 1) throw invalid_input("o valor alvo deve ser maior que zero");
  if (input.target_amount > kMaxGoalTarget) throw invalid_input("o valor alvo pode ser no máximo R$ 1 bilhão");
  out.target_amount = input.target_amount;
  // A blank deadline becomes none; otherwise the trimmed text is parsed.
  if (const auto deadline = trimmed_or_none(input.deadline)) {
    out.deadline = dates::parse_date_field(*deadline, "a data do prazo");
  }
  out.responsible_user_id = check_responsible_member(db, std::string(family_id), input.responsible_user_id);
  out.description = trimmed_or_none(input.description);
  // The length is checked after trimming, so surrounding spaces do not count.
  if (out.description && text::count_chars(*out.description) > kMaxGoalDescriptionChars) {
    throw invalid_input("a descrição pode ter no máximo 300 caracteres");
  }
  // The trimmed id is both looked up and stored, so an id sent with spaces still matches.
  if (const auto account = trimmed_or_none(input.account_id)) {
    struct NameActive {
      std::string name;
      bool active;
    };
    const auto found = db.query_one(
        kAccountNameActive, [](const db::Row& row) { return NameActive{row.text(0), row.int64(1) == 1}; }, *account,
        family_id);
    if (!found) throw not_found("conta não encontrada");
    // create_goal passes no kept account, so any archived account is refused there. On update an
    // archived account passes only when the goal already follows it.
    if (!found->active && kept_account != account) {
      throw invalid_input(fmt::format("a conta {} está inativa", found->name));
    }
    out.account_id = account;
  }
  return out;
}

void goal_progress(db::Db& db, dates::Date today, std::vector<GoalView>& goals) {
  for (GoalView& g : goals) {
    // Every derived field is reset below, so a second call never keeps stale values.
    std::int64_t saved = g.current_amount;
    // An overdrawn account counts as 0 saved rather than a negative amount.
    if (g.account_id) saved = std::max<std::int64_t>(accounts::account_balance(db, *g.account_id).current, 0);
    g.current_amount = saved;
    // The 128-bit difference cannot overflow even for a very large stored amount, and remaining
    // never goes below 0.
    const __int128 missing = static_cast<__int128>(g.target_amount) - saved;
    g.remaining = missing > 0 ? static_cast<std::int64_t>(missing) : 0;
    g.completed = saved >= g.target_amount;
    g.progress_percent = 0;
    if (g.target_amount >= 1) {
      // Truncating: 1000 × 100 / 2001 gives 49. Saved 100000000000000 against target 1 gives
      // 10000000000000000, which still fits; larger ratios are capped at the int64 maximum.
      const __int128 percent = static_cast<__int128>(saved) * 100 / g.target_amount;
      g.progress_percent = percent > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                              : static_cast<std::int64_t>(percent);
    }
    g.months_left.reset();
    g.monthly_needed.reset();
    g.overdue = false;
    // An unparseable deadline is treated like none, leaving months_left and monthly_needed empty.
    const std::optional<dates::Date> deadline = g.deadline ? dates::Date::parse(*g.deadline) : std::nullopt;
    if (!deadline) continue;
    // A deadline equal to today is not past; a past one gives 0 months and is overdue only when
    // not completed.
    if (*deadline < today) {
      g.months_left = 0;
      g.overdue = !g.completed;
      continue;
    }
    // Counts calendar months including the current one: from 2024-04-15 to 2024-07-01 is 0 × 12 +
    // 3 + 1 = 4, and a deadline later this month gives 1.
    const std::int64_t months =
        (std::int64_t{deadline->year} - today.year) * 12 + (deadline->month - today.month) + 1;
    g.months_left = months;
    // Rounds up so the deadline is met: remaining 1001 over 4 months gives (1001 + 3) / 4 = 251.
    if (!g.completed) g.monthly_needed = (g.remaining + months - 1) / months;
  }
}

GoalList create_goal(db::Db& db, const GoalInput& input, dates::Date today) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // The reserve rules run first so the computed target is what the limits check.
  const GoalInput in = reserve_target(db, input, today);
  const ValidatedGoal v = validate_goal_input(db, family, in, std::nullopt);
  ensure_unique_goal_name(db, family, v.name, std::nullopt);
  std::optional<std::int64_t> base;
  std::optional<std::string> base_month;
  // An inflation-adjusted goal records its typed target and today's month as the base.
  if (in.inflation_adjusted) {
    base.emplace(v.target_amount);
    base_month.emplace(month_text(today));
  }
  // The goal id is a new UUID v7 made here.
  db.exec(kInsertGoal, ids::new_uuid_v7(), family, v.name, v.target_amount, v.deadline, v.responsible_user_id,
          v.description, v.account_id, in.inflation_adjusted ? 1 : 0, base, base_month, in.reserve_months);
  tx.commit();
  // The list is read after commit, so reserve refreshes it writes fall outside the transaction.
  return load_goal_list(db, today);
}

GoalList update_goal(db::Db& db, std::string_view id, const GoalInput& input, dates::Date today) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // Loading first makes an unknown id fail as not found before any input check, and gives the
  // stored account for validation.
  const GoalView stored = load_goal(db, family, id);
  const GoalInput in = reserve_target(db, input, today);
  const ValidatedGoal v = validate_goal_input(db, family, in, stored.account_id);
  // An archived goal is not name-checked, so it may take an active goal's name; reactivate_goal
  // refuses it later.
  if (stored.active) ensure_unique_goal_name(db, family, v.name, id);
  std::optional<std::int64_t> base;
  std::optional<std::string> base_month;
  if (in.inflation_adjusted) {
    // The base survives only when the flag stays on and the target is unchanged. Turning the flag
    // on or changing the target starts a new base at today's month, and turning it off clears
    // both.
    if (stored.inflation_adjusted && v.target_amount == stored.target_amount) {
      base = stored.target_base;
      base_month = stored.target_base_month;
    } else {
      base = v.target_amount;
      base_month = month_text(today);
    }
  }
  db.exec(kUpdateGoal, id, family, v.name, v.target_amount, v.deadline, v.responsible_user_id, v.description,
          v.account_id, in.inflation_adjusted ? 1 : 0, base, base_month, in.reserve_months);
  tx.commit();
  return load_goal_list(db, today);
}

GoalList archive_goal(db::Db& db, std::string_view id, dates::Date today) {
  // No transaction here; the load only refuses a missing or foreign id. Archiving an archived goal
  // just rewrites updated_at.
  const std::string family = current_family_id(db);
  (void)load_goal(db, family, id);
  (void)set_goal_active(db, family, id, false);
  return load_goal_list(db, today);
}

GoalList reactivate_goal(db::Db& db, std::string_view id, dates::Date today) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const GoalView stored = load_goal(db, family, id);
  // An already active goal is left untouched; the name check must pass before the flag is set.
  if (!stored.active) {
    ensure_unique_goal_name(db, family, stored.name, id);
    (void)set_goal_active(db, family, id, true);
  }
  tx.commit();
  return load_goal_list(db, today);
}

GoalList delete_goal(db::Db& db, std::string_view id, dates::Date today) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const GoalView stored = load_goal(db, family, id);
  // load_goal gives the stored saved amount, not an account balance. A goal whose deposits and
  // withdrawals net to 0 is still refused through has_movements.
  if (stored.has_movements || stored.current_amount != 0) {
    throw invalid_input(
        "esta meta já recebeu aportes e não pode ser excluída; arquive-a para escondê-la sem perder o histórico");
  }
  db.exec(kDeleteGoal, id, family);
  tx.commit();
  return load_goal_list(db, today);
}

}  // namespace valmora::services::goals
