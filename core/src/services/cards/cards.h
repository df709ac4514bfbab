#pragma once
// The credit card record, the card input with its checks, and the small checks that every card
// operation shares (holder, payment account, descriptions, optional amounts, message dates).
// Nothing here opens a database transaction or writes, except set_card_active; every check
// throws AppError with the first failed rule's message and leaves the database as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::cards {

// Largest credit limit the commands store (R$ 1 bilhão).
inline constexpr std::int64_t kMaxCardLimit = 100000000000;
// Default minimum payment: 15% of the invoice.
inline constexpr std::int64_t kDefaultMinimumPercentBp = 1500;

// The state of an installment or a carry-over, as stored.
enum class InstallmentStatus { pending, paid, cancelled };
// "paid" and "cancelled" read as themselves, any other text as pending.
[[nodiscard]] InstallmentStatus read_installment_status(std::string_view stored);

// A card as every card operation loads it.
struct CardRecord {
  std::string id;
  std::string name;
  std::optional<std::string> institution;
  std::optional<std::string> brand;
  std::int64_t credit_limit = 0;
  std::uint32_t closing_day = 1;
  std::uint32_t due_day = 1;
  std::optional<std::string> owner_user_id;
  std::optional<std::string> payment_account_id;
  std::optional<std::string> payment_account_name;
  bool active = true;
  bool auto_debit = false;  // auto_debit_since is set
  std::optional<std::string> auto_debit_since;
  bool business_days = true;
  std::int64_t minimum_percent_bp = kDefaultMinimumPercentBp;
};

// The argument record of create_card and update_card (and, once checked, their cleaned values).
struct CardInput {
  std::string name;
  std::optional<std::string> institution;
  std::optional<std::string> brand;
  std::int64_t credit_limit = 0;
  std::uint32_t closing_day = 0;
  std::uint32_t due_day = 0;
  std::optional<std::string> owner_user_id;
  std::string payment_account_id;
  bool auto_debit = false;
  bool business_days = true;
  std::int64_t minimum_percent_bp = kDefaultMinimumPercentBp;
};

// The card query's selection and its row mapping, shared with the card list. The selection
// ends before WHERE; the alias of credit_cards is k.
extern const std::string_view kCardSelect;
[[nodiscard]] CardRecord map_card_row(const db::Row& row);

// The family's card. Throws AppError{NotFound} "cartão não encontrado" (also for another
// family's card).
[[nodiscard]] CardRecord load_card(db::Db& db, std::string_view family_id, std::string_view card_id);

// Throws AppError{InvalidInput} "já existe um cartão ativo chamado {name}" when another active
// card of the family (not `skip_card_id`) has the name, ignoring letter case.
void ensure_unique_card_name(db::Db& db, std::string_view family_id, std::string_view name,
                             std::optional<std::string_view> skip_card_id);

// Sets `active` (and updated_at) of the family's card; answers the rows changed.
int set_card_active(db::Db& db, std::string_view family_id, std::string_view card_id, bool active);

// Whether the user is a member of the family.
[[nodiscard]] bool is_family_member(db::Db& db, std::string_view family_id, std::string_view user_id);

struct AccountNameActive {
  std::string name;
  bool active = false;
};
// The account's name and active flag when it is the family's.
[[nodiscard]] std::optional<AccountNameActive> load_account_name_active(db::Db& db, std::string_view account_id,
                                                                        std::string_view family_id);

// The cleaned card input, checked in this order: name, institution, brand, limit (0..R$ 1
// bilhão), closing day and due day (1..31), holder (a member; blank = none), payment account
// (required, the family's, active unless it is `current_account_id`), minimum (0..10000 bp).
[[nodiscard]] CardInput validate_card_input(db::Db& db, std::string_view family_id, const CardInput& in,
                                            std::optional<std::string_view> current_account_id);

// The account that pays an invoice or a prepayment made on `date`: the chosen one (trimmed), else
// the card's. "escolha a conta do pagamento"; NotFound "conta não encontrada"; "a conta {} está
// inativa"; "a conta {} começa em dd/mm/yyyy: o que aconteceu antes já está no saldo inicial".
[[nodiscard]] std::string check_payment_account(db::Db& db, std::string_view family_id, const CardRecord& card,
                                                const std::optional<std::string>& chosen_account_id,
                                                std::string_view date);

// The text without blanks at both ends; none when absent or nothing is left.
[[nodiscard]] std::optional<std::string> trim_optional_text(const std::optional<std::string>& text);

// The description with its words joined by one blank: "informe a descrição" when empty, "a
// descrição pode ter no máximo 120 caracteres" above 120 characters.
[[nodiscard]] std::string validate_description(std::string_view text);

// An absent amount is 0; "{label} não pode ser negativo" below 0; "{label} é maior que o permitido
// (R$ 1 bilhão)" above 100000000000.
[[nodiscard]] std::int64_t optional_money_field(const std::optional<std::int64_t>& amount, std::string_view label);

// "%Y-%m-%d" written as "%d/%m/%Y"; a text that does not read as a date comes back unchanged.
[[nodiscard]] std::string format_date_br(std::string_view date);

}  // namespace valmora::services::cards
