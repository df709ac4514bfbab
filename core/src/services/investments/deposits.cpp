/*
 * Records deposits and redemptions of an investment, and undoes them, each inside one database
 * transaction. record_movement checks amount and date, loads the investment and measures the
 * movement's effect on today's value. For an indexed investment it measures that effect by
 * re-running the accrual with the movement added. It then books an optional ledger entry, updates
 * the amounts, writes the movement entry and re-accrues. undo_movement reverses the stored deltas,
 * cancels the ledger entry and logs the undo. When the movement lies inside the index base, it
 * first rewrites the base without that movement. Quantities are fixed-point units × 10^8.
 */
#include "core/src/services/investments/deposits.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/records.h"
#include "core/src/text/text.h"

namespace valmora::services::investments {
namespace {

// Movement entries are booked here: the ledger's own writer takes only ordinary entries.
constexpr auto kInsertLedgerEntry = R"sql(INSERT INTO transactions (id, family_id, type, description, amount, date,
    account_id, investment_id, responsible_user_id, status)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'confirmed'))sql";

constexpr auto kUpdateAmounts = R"sql(UPDATE investments
SET invested_amount = ?3, current_value = ?4, quantity_e8 = ?5, average_price = ?6,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kCancelLedgerEntry = R"sql(UPDATE transactions
SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND investment_id = ?2)sql";

constexpr std::int64_t kMaxMovement = 100000000000;
constexpr std::int64_t kUnit = 100000000;  // 10^8: quantities are units × 10^8

// new invested × 10^8 ÷ new quantity, rounded half up; absent without a positive quantity.
std::optional<std::int64_t> average_price_of(std::int64_t invested, std::int64_t quantity_e8) {
  if (quantity_e8 <= 0) return std::nullopt;
  const __int128 q = quantity_e8;
  // Computes (2 × 10^8 × invested + q) / (2q), which is half-up rounding. Example: 100000 invested
  // over 3 × 10^8 units gives 33333.83, so the result is 33333.
  const __int128 price = (2 * static_cast<__int128>(kUnit) * invested + q) / (2 * q);
  if (price > INT64_MAX || price < INT64_MIN) throw invalid_input(money::kSumOverflowMessage);
  return static_cast<std::int64_t>(price);
}

}  // namespace

void record_movement(db::Db& db, const std::string& family_id, const std::string& id, MovementKind kind,
                     const MovementInput& in, dates::Date today) {
  const bool deposit = kind == MovementKind::deposit;
  const std::string_view label = deposit ? "da aplicação" : "do resgate";
  // Amount and date are checked before the transaction opens.
  if (in.amount < 1) throw invalid_input(fmt::format("o valor {} deve ser maior que zero", label));
  if (in.amount > kMaxMovement) throw invalid_input(fmt::format("o valor {} pode ser no máximo R$ 1 bilhão", label));
  const std::string date_text = dates::parse_date_field(in.date, fmt::format("a data {}", label));
  const dates::Date date = *dates::Date::parse(date_text);

  db::Transaction tx(db);
  const auto inv = get_investment(db, family_id, id);
  if (!inv.active) throw invalid_input("o investimento está arquivado; reative-o para aplicar ou resgatar");
  const std::int64_t signed_amount = deposit ? in.amount : -in.amount;

  // What the movement changes in today's value; for an indexed investment, with its interest.
  std::int64_t effect = in.amount;
  // Only with both an index value up to today and a stored base is the accrual replayed: from the
  // base, over the flows since the base's log id plus this one, through today. Otherwise the
  // effect is the amount itself. Example from the tests: 50000 dated 2025-03-08 changes the value
  // by 50044.
  if (const auto before = index_value_until(db, id, today)) {
    const auto base = load_index_base(db, id);
    if (base) {
      auto flows = movement_flows_since(db, id, base->log_id);
      flows.push_back(IndexFlow{date, signed_amount});
      const auto series = load_rate_series(db, inv.indexer == Indexer::selic ? "selic" : "cdi");
      const auto after = accrue_index(series, base->percent_bp, base->value, base->through, std::move(flows), today);
      const __int128 diff = static_cast<__int128>(after.value) - before->value;
      effect = static_cast<std::int64_t>(diff < 0 ? -diff : diff);
    }
  }

  // This check compares the typed amount with the stored current value, not with the measured
  // effect.
  if (!deposit && in.amount > inv.current_value) {
    throw invalid_input(fmt::format("o resgate de {} é maior que o valor atual do investimento ({})",
                                    money::format_brl(in.amount), money::format_brl(inv.current_value)));
  }
  std::int64_t invested_delta = in.amount;
  std::int64_t current_delta = effect;
  if (!deposit) {
    // A full redemption removes everything invested. A partial one removes the same share of it,
    // rounded half up. Example: current 200000, invested 150000, redeemed 50000 gives (15000000000
    // + 200000) / 400000, so 37500.
    if (in.amount == inv.current_value) {
      invested_delta = -inv.invested_amount;
    } else {
      const __int128 share = (2 * static_cast<__int128>(in.amount) * inv.invested_amount + inv.current_value) /
                             (2 * static_cast<__int128>(inv.current_value));
      invested_delta = -static_cast<std::int64_t>(share);
    }
    // Capping at the current value keeps the new current value from going below zero.
    current_delta = -std::min(inv.current_value, effect);
  }
  const std::int64_t new_invested =
      money::check_money_limit(money::add_money(inv.invested_amount, invested_delta), "o valor investido");
  const std::int64_t new_current =
      money::check_money_limit(money::add_money(inv.current_value, current_delta), "o valor atual");

  std::optional<std::int64_t> quantity_delta;
  std::optional<std::int64_t> new_quantity = inv.quantity_e8;
  std::optional<std::int64_t> new_average = inv.average_price;
  // A quantity that fails to parse or is not positive leaves the quantity and average price as
  // they were. Only deposits recompute the average price; redemptions keep it.
  if (in.quantity && !text::is_blank(*in.quantity)) {
    const auto q = money::parse_quantity(std::string_view(*in.quantity));
    if (q && *q > 0) {
      const std::int64_t held = inv.quantity_e8.value_or(0);
      // An investment with no quantity counts as holding 0, so any quantity redeemed from it is
      // refused.
      if (!deposit && *q > held) throw invalid_input("a quantidade resgatada é maior que a que o investimento tem");
      quantity_delta = deposit ? *q : -*q;
      new_quantity = money::add_money(held, *quantity_delta);
      if (deposit) new_average = average_price_of(new_invested, *new_quantity);
    }
  }

  std::optional<std::string> account_id;
  std::optional<std::string> transaction_id;
  // A ledger entry exists only with an account. check_movement_account runs first and may refuse
  // the account and date, which aborts the whole movement.
  if (in.account_id && !text::is_blank(*in.account_id)) {
    account_id = text::trim(*in.account_id);
    accounts::check_movement_account(db, family_id, *account_id, date, std::nullopt);
    transaction_id = ids::new_uuid_v7();
    const std::string description = deposit ? "Aplicação em " + inv.name : "Resgate de " + inv.name;
    db.exec(kInsertLedgerEntry, *transaction_id, family_id, deposit ? "investment" : "redemption", description,
            in.amount, date_text, *account_id, id, inv.responsible_user_id);
  }

  // The amounts and the movement entry are written before the accrual runs, so the accrual follows
  // them inside the same transaction.
  db.exec(kUpdateAmounts, id, family_id, new_invested, new_current, new_quantity, new_average);
  (void)insert_movement_entry(db, MovementEntry{id, kind, in.amount, date_text, invested_delta, current_delta,
                                                account_id, transaction_id, quantity_delta});
  (void)apply_index_accrual(db, id, today);
  tx.commit();
}

void undo_movement(db::Db& db, const std::string& family_id, const std::string& id, std::int64_t movement_id,
                   dates::Date today) {
  db::Transaction tx(db);
  const auto inv = get_investment(db, family_id, id);
  const auto movements = list_movements(db, family_id, id);
  const auto m = std::find_if(movements.begin(), movements.end(),
                              [&](const InvestmentMovement& x) { return x.id == movement_id; });
  if (m == movements.end()) throw not_found("aplicação ou resgate não encontrado");
  if (m->undone) throw invalid_input("esta operação já foi desfeita");
  const bool deposit = m->kind == MovementKind::deposit;
  // The stored current delta is used when present; otherwise the signed amount stands in for it.
  const std::int64_t current_delta =
      movement_current_delta(db, movement_id).value_or(deposit ? m->amount : -m->amount);
  // Subtracting a delta: add its negation, checked like every money sum.
  const auto minus = [](std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) throw invalid_input(money::kSumOverflowMessage);
    return out;
  };
  const std::int64_t new_invested = minus(inv.invested_amount, m->invested_delta);
  const std::int64_t new_current = minus(inv.current_value, current_delta);
  std::optional<std::int64_t> new_quantity = inv.quantity_e8;
  std::optional<std::int64_t> new_average = inv.average_price;
  if (m->quantity_delta_e8) {
    new_quantity = minus(inv.quantity_e8.value_or(0), *m->quantity_delta_e8);
    // A deposit undone down to less than one unit leaves no average price.
    if (deposit) new_average = *new_quantity < 1 ? std::nullopt : average_price_of(new_invested, *new_quantity);
  }
  // Later edits to the value can make the reversal negative; that case is refused rather than
  // clamped.
  if (new_invested < 0 || new_current < 0 || (new_quantity && *new_quantity < 0)) {
    throw invalid_input(
        "o valor do investimento mudou desde esta operação e ficaria negativo; ajuste os valores à mão");
  }
  db.exec(kUpdateAmounts, id, family_id, new_invested, new_current, new_quantity, new_average);
  if (m->transaction_id) db.exec(kCancelLedgerEntry, *m->transaction_id, id);
  (void)insert_undo_entry(db, id, movement_id);
  if (const auto base = load_index_base(db, id)) {
    // A movement logged after the base only needs a fresh accrual. One at or before the base's log
    // id is already folded into the base value.
    if (movement_id > base->log_id) {
      (void)apply_index_accrual(db, id, today);
    } else {
      // The movement is inside the base: it leaves the base at the base's own date, and the
      // interest from there on is counted once, from the base without it.
      const auto moved_on = dates::Date::parse(m->date);
      const std::int64_t signed_amount = deposit ? m->amount : -m->amount;
      const std::int64_t value =
          moved_on ? base_without_movement(load_rate_series(db, base->indexer), *base, *moved_on, signed_amount)
                   : std::max<std::int64_t>(0, base->value - signed_amount);
      store_index_base(db, id, value, base->through.to_string());
      (void)apply_index_accrual(db, id, today);
    }
  }
  tx.commit();
}

}  // namespace valmora::services::investments
