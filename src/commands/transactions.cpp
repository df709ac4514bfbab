// Commands of the ledger: writing entries, the entry list, entry states and the summary.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/src/services/transactions/queries.h"
#include "core/src/services/transactions/states.h"
#include "core/src/services/transactions/types.h"
#include "core/src/services/transactions/view_json.h"
#include "core/src/services/transactions/writing.h"
#include "src/commands/command.h"
#include "src/commands/json_out.h"
#include "src/commands/split_records.h"
#include "src/commands/tables.h"
#include "src/commands/transaction_records.h"

namespace valmora::commands {

namespace tx = services::transactions;

// Maps the JSON strings "confirm" and "cancel" of settle_pending's action to SettleAction.
template <>
struct EnumText<tx::SettleAction> {
  using E = tx::SettleAction;
  static constexpr EnumName<E> kNames[] = {{E::Confirm, "confirm"}, {E::Cancel, "cancel"}};
};

namespace {

// The entry as the interface sends it; `splits` and `tags` are empty when absent or null.
struct TransactionInputRecord {
  tx::TransactionType type = tx::TransactionType::Expense;
  std::string description;
  std::int64_t amount = 0;
  std::string date;
  std::string accountId;
  std::optional<std::string> destinationAccountId;
  std::optional<std::string> categoryId;
  std::optional<std::string> responsibleUserId;
  tx::TransactionStatus status = tx::TransactionStatus::Confirmed;
  std::optional<std::string> notes;
  // Optional so that absent and null read alike; to_input turns either into an empty vector.
  std::optional<std::vector<tx::SplitInput>> splits;
  std::optional<std::vector<std::string>> tags;

  using R = TransactionInputRecord;
  static constexpr auto describe() {
    return record("TransactionInput", field("type", &R::type), field("description", &R::description),
                  field("amount", &R::amount), field("date", &R::date), field("accountId", &R::accountId),
                  field("destinationAccountId", &R::destinationAccountId), field("categoryId", &R::categoryId),
                  field("responsibleUserId", &R::responsibleUserId), field("status", &R::status),
                  field("notes", &R::notes), field("splits", &R::splits), field("tags", &R::tags));
  }

  // Rvalue-qualified because it moves every string out; call it only as
  // std::move(record).to_input(), after which the record's texts are spent.
  tx::TransactionInput to_input() && {
    tx::TransactionInput in;
    in.type = type;
    in.description = std::move(description);
    in.amount = amount;
    in.date = std::move(date);
    in.account_id = std::move(accountId);
    in.destination_account_id = std::move(destinationAccountId);
    in.category_id = std::move(categoryId);
    in.responsible_user_id = std::move(responsibleUserId);
    in.status = status;
    in.notes = std::move(notes);
    // value_or on the moved optional yields its vector, or an empty one when the key was absent or
    // null.
    in.splits = std::move(splits).value_or(std::vector<tx::SplitInput>{});
    in.tags = std::move(tags).value_or(std::vector<std::string>{});
    return in;
  }
};

struct CreateArgs {
  TransactionInputRecord input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

struct UpdateArgs {
  std::string id;
  TransactionInputRecord input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

// reconciled defaults to false; the handler passes it as given, so the same command both marks and
// unmarks an entry.
struct ReconcileArgs {
  std::string id;
  bool reconciled = false;
  static constexpr auto describe() {
    return record("Args", field("id", &ReconcileArgs::id), field("reconciled", &ReconcileArgs::reconciled));
  }
};

// `status` (optional, beside the filter): only the entries of that status, for the readers that
// want the planned entries of a period and not its thousands of confirmed ones.
struct ListArgs {
  // TransactionFilter's description has no status key, so this field is the only way a caller
  // narrows the list by status.
  tx::TransactionFilter filter;
  std::optional<tx::TransactionStatus> status;
  static constexpr auto describe() {
    return record("Args", field("filter", &ListArgs::filter), field("status", &ListArgs::status));
  }
};

struct RangeArgs {
  std::string from;
  std::string to;
  static constexpr auto describe() { return record("Args", field("from", &RangeArgs::from), field("to", &RangeArgs::to)); }
};

// The caller supplies "today", so which entries count as due depends on the date sent, not on the
// machine's clock.
struct TodayArgs {
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &TodayArgs::today)); }
};

struct OverdueArgs {
  TodayText today;
  std::optional<std::uint32_t> limit;
  static constexpr auto describe() {
    return record("Args", field("today", &OverdueArgs::today), field("limit", &OverdueArgs::limit));
  }
};

struct SettleArgs {
  std::vector<std::string> ids;
  tx::SettleAction action = tx::SettleAction::Confirm;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("ids", &SettleArgs::ids), field("action", &SettleArgs::action),
                  field("today", &SettleArgs::today));
  }
};

json create_transaction(Ctx& ctx, CreateArgs args) {
  return tx::serialize_transaction(tx::create_transaction(ctx.db, std::move(args.input).to_input()));
}

json update_transaction(Ctx& ctx, UpdateArgs args) {
  return tx::serialize_transaction(tx::update_transaction(ctx.db, args.id, std::move(args.input).to_input()));
}

// A month of entries runs to thousands of views: their answer is written straight to text.
json list_transactions(Ctx& ctx, ListArgs args) {
  // Overwrites the filter's status with the separate argument; when it is absent the filter
  // carries no status restriction.
  args.filter.status = args.status;
  // The views are serialized straight to text and wrapped as an already-written answer, skipping a
  // json tree of thousands of entries.
  return written_answer(tx::serialized_transactions_text(tx::load_transactions(ctx.db, args.filter)));
}

json cancel_transaction(Ctx& ctx, IdArgs args) {
  return tx::serialize_transaction(tx::cancel_transaction(ctx.db, args.id));
}

json set_transaction_reconciled(Ctx& ctx, ReconcileArgs args) {
  return tx::serialize_transaction(tx::set_transaction_reconciled(ctx.db, args.id, args.reconciled));
}

// Without `limit`, every overdue planned entry; with it, how many there are and the first `limit`
// of them ({"count", "entries"}), so that a notice of thousands of them reads only what it shows.
json list_overdue_pending(Ctx& ctx, OverdueArgs args) {
  // Without a limit the full list is written as text; with one, the service returns the total
  // count and only the first `limit` entries, which are serialized as json.
  if (!args.limit) return written_answer(tx::serialized_transactions_text(tx::load_overdue_pending(ctx.db, args.today)));
  auto page = tx::load_overdue_pending_first(ctx.db, args.today, *args.limit);
  return json{{"count", page.count}, {"entries", tx::serialize_transactions(page.first)}};
}

// The service's answer is returned as it stands; every id in the list is settled with the same
// action and date.
json settle_pending(Ctx& ctx, SettleArgs args) {
  return tx::settle_pending(ctx.db, args.ids, args.today, args.action);
}

// from and to are passed to the service unchanged; any checking of the dates happens there.
json transaction_summary(Ctx& ctx, RangeArgs args) {
  return tx::serialize_transaction_summary(tx::transaction_summary(ctx.db, args.from, args.to));
}

// The strings are the command names callers send; each must be unique across every service table.
constexpr Command kTransactionCommands[] = {
    command<list_transactions>("list_transactions"),
    command<set_transaction_reconciled>("set_transaction_reconciled"),
    command<transaction_summary>("transaction_summary"),
    command<create_transaction>("create_transaction"),
    command<update_transaction>("update_transaction"),
    command<cancel_transaction>("cancel_transaction"),
    command<list_overdue_pending>("list_overdue_pending"),
    command<settle_pending>("settle_pending"),
};

}  // namespace

// The array converts to a span over static storage, valid for the whole program.
std::span<const Command> transaction_commands() { return kTransactionCommands; }

}  // namespace valmora::commands
