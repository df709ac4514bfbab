#pragma once
// Expense sharing among the members of the family and the settlements between them.
//
// A divided expense has one `transaction_shares` row per member with a nonzero part; the payer
// is the entry's responsible member. Settlements only move the members' balances: they create
// no entry and touch no account. Every operation works on the current family.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::sharing {

// One member's part of an entry, as given.
struct Share {
  std::string user_id;
  std::int64_t amount = 0;
};

// One stored part.
struct ShareView {
  std::string user_id;
  std::int64_t amount = 0;
  bool operator==(const ShareView&) const = default;
};

struct SettlementInput {
  std::string from_user_id;
  std::string to_user_id;
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> notes;
};

// paid, share and balance in centavos; a positive balance is owed to the member by the others.
struct MemberBalance {
  std::string user_id;
  std::string name;
  std::int64_t paid = 0;
  std::int64_t share = 0;
  std::int64_t balance = 0;
};

// A suggested payment from the first member to the second.
struct Debt {
  std::string from_user_id;
  std::string from_name;
  std::string to_user_id;
  std::string to_name;
  std::int64_t amount = 0;
};

struct SettlementView {
  std::string id;
  std::string from_user_id;
  std::string from_name;
  std::string to_user_id;
  std::string to_name;
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> notes;
};

struct SharingOverview {
  std::vector<MemberBalance> members;      // by lower-cased name, ties by user id
  std::vector<Debt> debts;                 // in the order they were made
  std::vector<SettlementView> settlements; // active ones, newest date first
  std::int64_t shared_count = 0;
};

// A payment of settle_up_debts, before the names are attached.
struct Payment {
  std::string from_user_id;
  std::string to_user_id;
  std::int64_t amount = 0;
  bool operator==(const Payment&) const = default;
};

// User id → name of every member of the family, in byte order of the id.
using MemberNames = std::map<std::string, std::string>;
// User id → centavos, in byte order of the id.
using BalanceMap = std::map<std::string, std::int64_t>;

// The stored parts of an entry of the family, by user id. An entry without parts, of another
// family or of no entry at all gives an empty list.
[[nodiscard]] std::vector<ShareView> load_shares(db::Db& db, const std::string& family_id,
                                                 const std::string& transaction_id);

[[nodiscard]] MemberNames load_member_names(db::Db& db, const std::string& family_id);

// The parts whose amount is not 0, in their given order (negative ones are kept).
[[nodiscard]] std::vector<Share> nonzero_shares(const std::vector<Share>& shares);

// The payments that even out the balances: the largest debtor pays the largest creditor first,
// equal amounts in ascending user id order; whole centavos, nothing rounded. Users at 0 take
// no part. AppError{InvalidInput} "soma monetária excedeu o limite" for a balance that cannot be
// negated.
[[nodiscard]] std::vector<Payment> settle_up_debts(const BalanceMap& balances);

// The distinct entries of the family, not cancelled, with at least one part.
[[nodiscard]] std::int64_t count_shared_transactions(db::Db& db, const std::string& family_id);

// The overview of the current family. Every sum is checked: an overflow is
// AppError{InvalidInput} "soma monetária excedeu o limite". Pending entries count only in
// shared_count; cancelled entries and settlements count nowhere.
[[nodiscard]] SharingOverview load_sharing_overview(db::Db& db);

// get_shares: load_shares for the current family.
// AppError{NotFound} "a família ainda não foi criada" when there is no family.
[[nodiscard]] std::vector<ShareView> get_shares(db::Db& db, const std::string& transaction_id);

// Replaces the division of an entry of the current family, in one database transaction, and
// answers the stored parts. No nonzero part removes the division of any entry. Refusals
// (nothing changes then): NotFound "lançamento não encontrado"; InvalidInput "só despesas não
// canceladas podem ser divididas", "escolha o responsável (quem pagou) antes de dividir", "a parte
// de cada um não pode ser negativa", "cada parte precisa ser de um membro da família", "cada membro
// aparece uma vez só", "as partes somam {sum}, mas a despesa é de {amount}".
std::vector<ShareView> set_shares(db::Db& db, const std::string& transaction_id, const std::vector<Share>& shares);

// Records a settlement between two members and answers the overview. InvalidInput "o acerto é
// entre membros da família", "o acerto é entre duas pessoas diferentes", "o valor do acerto deve
// ser maior que zero", "a data do acerto é inválida", "as observações do acerto são longas
// demais" (above 16 MiB); nothing is written then.
SharingOverview add_settlement(db::Db& db, const SettlementInput& input);

// Cancels an active settlement of the current family and answers the overview.
// NotFound "acerto não encontrado" for an unknown, foreign or already undone one.
SharingOverview undo_settlement(db::Db& db, const std::string& id);

}  // namespace valmora::services::sharing
