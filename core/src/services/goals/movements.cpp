/*
 * Records deposits into and withdrawals from a goal that keeps its own saved amount, and reads
 * that goal's movements back from `audit_log`. record_goal_movement checks the amount and the date
 * before touching the database. It then runs one transaction: it loads the current family's goal,
 * works out the new saved amount, and optionally books a confirmed ledger transfer through
 * transactions::insert_transaction. It finishes by writing the new amount and an audit row whose
 * JSON payload carries the amount, date, balance after and any transfer ids. goal_history reads
 * those rows back, turning the payload's account ids into account names.
 */
#include "core/src/services/goals/movements.h"

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/writing.h"
#include "core/src/text/text.h"

namespace valmora::services::goals {
namespace {

// ?1 is the goal id, ?2 the family and ?3 the new amount; the family condition keeps the write
// inside the current family, as load_goal already required.
constexpr auto kSetAmount = R"sql(
UPDATE goals SET current_amount = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";
// json_patch leaves out the keys whose value is null, so a movement without a transfer keeps
// exactly amount, balanceAfter and date.
constexpr auto kInsertMovement = R"sql(
INSERT INTO audit_log (entity, entity_id, action, payload)
VALUES ('goal', ?1, ?2,
        json_patch(json_object('amount', ?3, 'date', ?4, 'balanceAfter', ?5),
                   json_object('fromAccountId', ?6, 'toAccountId', ?7, 'transactionId', ?8))))sql";
// Only this goal's deposit and withdraw rows are read. The LEFT JOINs give null names for ids that
// match no account, without dropping the row. Ordering by id follows recording order, not the
// movement date.
constexpr auto kHistory = R"sql(
SELECT l.id, l.action, json_extract(l.payload, '$.amount'), json_extract(l.payload, '$.date'),
       json_extract(l.payload, '$.balanceAfter'), l.created_at, fa.name, ta.name
FROM audit_log l
LEFT JOIN accounts fa ON fa.id = json_extract(l.payload, '$.fromAccountId')
LEFT JOIN accounts ta ON ta.id = json_extract(l.payload, '$.toAccountId')
WHERE l.entity = 'goal' AND l.entity_id = ?1 AND l.action IN ('deposit', 'withdraw')
ORDER BY l.id DESC)sql";

// Whitespace-only or empty ids become nullopt, so " " counts as no account; a real id is passed on
// without its surrounding spaces.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string t = text::trim(*value);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

GoalList record_goal_movement(db::Db& db, std::string_view goal_id, MovementKind kind,
                              const GoalMovementInput& input, dates::Date today) {
  const bool deposit = kind == MovementKind::Deposit;
  const std::string_view label = deposit ? "do aporte" : "da retirada";
  // Amount and date checks come before the transaction opens, so these refusals never reach the
  // database.
  if (input.amount <= 0) throw invalid_input(fmt::format("o valor {} deve ser maior que zero", label));
  if (input.amount > kMaxGoalTarget) {
    throw invalid_input(fmt::format("o valor {} pode ser no máximo R$ 1 bilhão", label));
  }
  const std::string date = dates::parse_date_field(input.date, deposit ? "a data do aporte" : "a data da retirada");

  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const GoalView goal = load_goal(db, family, goal_id);
  if (!goal.active) throw invalid_input("a meta está arquivada; reative-a para registrar aportes ou retiradas");
  // A goal tied to an account mirrors that account's balance, so money for it must be entered on
  // the account itself.
  if (goal.account_id) {
    throw invalid_input(fmt::format(
        "esta meta acompanha o saldo da conta {}: para guardar ou tirar dinheiro, lance na conta",
        goal.account_name.value_or("")));
  }
  // load_goal answers the stored amount: the goal follows no account.
  const std::int64_t saved = goal.current_amount;
  std::int64_t after = 0;
  if (deposit) {
    // Example: 100 saved plus a deposit of 50 gives 150, which must still be within
    // money::kMoneyLimit.
    after = money::add_money(saved, input.amount);
    if (after > money::kMoneyLimit) throw invalid_input("o valor guardado na meta passaria do limite permitido");
  } else {
    // Withdrawing exactly the saved amount is allowed and leaves 0. Withdrawing 150 from 100 is
    // refused, so `after` never goes negative.
    if (input.amount > saved) {
      throw invalid_input(fmt::format("a retirada de {} é maior que o valor guardado na meta ({})",
                                      money::format_brl(input.amount), money::format_brl(saved)));
    }
    after = saved - input.amount;
  }

  const std::optional<std::string> from = trimmed_or_none(input.from_account_id);
  const std::optional<std::string> to = trimmed_or_none(input.to_account_id);
  // Giving both accounts books a transfer and giving neither books none; giving only one is
  // refused.
  if (from.has_value() != to.has_value()) {
    throw invalid_input("para lançar a transferência, escolha a conta de origem e a de destino");
  }
  std::optional<std::string> transaction_id;
  // `from` is always the origin and `to` the destination for both kinds, so the caller chooses the
  // direction. Refusals from the ledger code, such as equal or unknown accounts, propagate before
  // anything of the goal is written.
  if (from && to) {
    transactions::TransactionInput entry;
    entry.type = transactions::TransactionType::Transfer;
    entry.description = (deposit ? "Aporte na meta " : "Retirada da meta ") + goal.name;
    entry.amount = input.amount;
    entry.date = date;
    entry.account_id = *from;
    entry.destination_account_id = to;
    entry.responsible_user_id = goal.responsible_user_id;
    entry.status = transactions::TransactionStatus::Confirmed;
    transaction_id = transactions::insert_transaction(db, family, entry);
  }

  // These writes come after the transfer so that its id can go into the movement payload.
  db.exec(kSetAmount, goal.id, family, after);
  db.exec(kInsertMovement, goal.id, deposit ? "deposit" : "withdraw", input.amount, date, after, from, to,
          transaction_id);
  tx.commit();
  // The list is read after the commit, so a failure here leaves the recorded movement in place.
  return load_goal_list(db, today);
}

std::vector<GoalMovement> goal_history(db::Db& db, std::string_view goal_id) {
  // The loaded goal is discarded: the call only checks that the goal belongs to the current
  // family, because kHistory filters by goal id alone.
  const std::string family = current_family_id(db);
  (void)load_goal(db, family, goal_id);
  std::vector<GoalMovement> out;
  db.query(
      kHistory,
      [&](const db::Row& row) {
        GoalMovement m;
        m.id = row.int64(0);
        // Any action other than "deposit" reads as "withdraw"; the query only returns these two.
        m.kind = row.text(1) == "deposit" ? "deposit" : "withdraw";
        m.amount = row.int64(2);
        m.date = row.text(3);
        m.balance_after = row.int64(4);
        m.recorded_at = row.text(5);
        m.from_account_name = row.opt_text(6);
        m.to_account_name = row.opt_text(7);
        out.push_back(std::move(m));
      },
      goal_id);
  return out;
}

}  // namespace valmora::services::goals
