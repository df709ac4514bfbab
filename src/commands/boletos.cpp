// Commands of the boletos: reading a pasted line and recording it as a pending expense.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/src/services/boletos/entries.h"
#include "core/src/services/boletos/reading.h"
#include "core/src/services/transactions/view_json.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace boletos = services::boletos;

// An empty optional goes out as JSON null instead of being left out, so a reading always carries
// every key.
template <class T>
json or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

struct ReadArgs {
  std::string code;
  // today is required: a request without it is refused as a missing field.
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("code", &ReadArgs::code), field("today", &ReadArgs::today));
  }
};

struct BoletoInputRecord {
  std::string code;
  std::string description;
  std::int64_t amount = 0;
  std::string dueDate;
  std::string accountId;
  std::string categoryId;
  std::optional<std::string> responsibleUserId;
  // Read with field_or_default, so when the key is absent it stays false and a duplicate is
  // refused unless asked for.
  bool allowDuplicate = false;

  using R = BoletoInputRecord;
  static constexpr auto describe() {
    return record("BoletoInput", field("code", &R::code), field("description", &R::description),
                  field("amount", &R::amount), field("dueDate", &R::dueDate), field("accountId", &R::accountId),
                  field("categoryId", &R::categoryId), field("responsibleUserId", &R::responsibleUserId),
                  field_or_default("allowDuplicate", &R::allowDuplicate));
  }

  // Callable only on an rvalue, so the strings are moved out, not copied. The record is not used
  // after.
  boletos::BoletoInput to_input() && {
    // The braces fill BoletoInput by position, so this order must follow its members.
    return {std::move(code),      std::move(description), amount,         std::move(dueDate),
            std::move(accountId), std::move(categoryId),  std::move(responsibleUserId), allowDuplicate};
  }
};

struct CreateArgs {
  BoletoInputRecord input;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("input", &CreateArgs::input), field("today", &CreateArgs::today));
  }
};

json reading_json(const boletos::BoletoReading& r) {
  // kind is sent as text. Every optional key is present even when it has no value.
  return {{"kind", boletos::to_text(r.kind)},
          {"code", r.code},
          {"formatted", r.formatted},
          {"amount", or_null(r.amount)},
          {"dueDate", or_null(r.due_date)},
          {"bankCode", or_null(r.bank_code)},
          {"issuer", or_null(r.issuer)},
          {"duplicateOf", or_null(r.duplicate_of)}};
}

json read_boleto(Ctx& ctx, ReadArgs args) { return reading_json(boletos::read_boleto(ctx.db, args.code, args.today)); }

// The created entry is answered in the same form as any other transaction.
json create_boleto(Ctx& ctx, CreateArgs args) {
  return services::transactions::serialize_transaction(
      boletos::create_boleto(ctx.db, std::move(args.input).to_input(), args.today));
}

// Neither command is marked OwnerOnly, so any member may read or record a boleto.
constexpr Command kBoletoCommands[] = {
    command<read_boleto>("read_boleto"),
    command<create_boleto>("create_boleto"),
};

}  // namespace

std::span<const Command> boleto_commands() { return kBoletoCommands; }

}  // namespace valmora::commands
