/*
 * Shared card reads and checks: a card row loaded into CardRecord through one selection,
 * uniqueness of active card names, holder and payment-account checks, and cleaning of descriptions
 * and optional amounts. Validators run their rules in a fixed order and throw on the first
 * failure, so callers see one message at a time. Only set_card_active writes. The queries here
 * filter by family as well, so another family's card or account reads as absent.
 */
#include "core/src/services/cards/cards.h"

#include <fmt/format.h>

#include "core/src/services/accounts/accounts.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/text.h"

namespace valmora::services::cards {
namespace {

constexpr std::size_t kMaxDescriptionChars = 120;

constexpr auto kActiveCardNames = "SELECT id, name FROM credit_cards WHERE family_id = ?1 AND active = 1";

// The family condition makes another family's card match no row, so the caller sees 0 rows
// changed.
constexpr auto kSetCardActive = R"sql(
UPDATE credit_cards SET active = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2 AND family_id = ?3)sql";

constexpr auto kIsFamilyMember =
    "SELECT EXISTS (SELECT 1 FROM family_members WHERE family_id = ?1 AND user_id = ?2)";

constexpr auto kAccountNameActive = "SELECT name, active FROM accounts WHERE id = ?1 AND family_id = ?2";

constexpr auto kPaymentAccount =
    "SELECT name, active, initial_balance_date FROM accounts WHERE id = ?1 AND family_id = ?2";

std::uint32_t day_column(const db::Row& row, int col) {
  const std::int64_t v = row.int64(col);
  // Clamps a negative stored day to 0 before the unsigned cast; without it, -3 would wrap to
  // 4294967293.
  return v < 0 ? 0u : static_cast<std::uint32_t>(v);
}

}  // namespace

const std::string_view kCardSelect = R"sql(
SELECT k.id, k.name, k.institution, k.brand, k.credit_limit, k.closing_day, k.due_day, k.owner_user_id,
       k.payment_account_id, a.name, k.active, k.auto_debit_since, k.business_days, k.minimum_percent_bp
FROM credit_cards k LEFT JOIN accounts a ON a.id = k.payment_account_id)sql";

InstallmentStatus read_installment_status(std::string_view stored) {
  if (stored == "paid") return InstallmentStatus::paid;
  if (stored == "cancelled") return InstallmentStatus::cancelled;
  return InstallmentStatus::pending;
}

CardRecord map_card_row(const db::Row& r) {
  CardRecord c;
  c.id = r.text(0);
  c.name = r.text(1);
  c.institution = r.opt_text(2);
  c.brand = r.opt_text(3);
  c.credit_limit = r.int64(4);
  c.closing_day = day_column(r, 5);
  c.due_day = day_column(r, 6);
  c.owner_user_id = r.opt_text(7);
  c.payment_account_id = r.opt_text(8);
  // The LEFT JOIN yields a NULL name when no account is linked; the name is read only when an id
  // is present.
  c.payment_account_name = c.payment_account_id ? r.opt_text(9) : std::nullopt;
  // Only the exact value 1 reads as true; any other stored number is false.
  c.active = r.int64(10) == 1;
  c.auto_debit_since = r.opt_text(11);
  c.auto_debit = c.auto_debit_since.has_value();
  c.business_days = r.int64(12) == 1;
  c.minimum_percent_bp = r.int64(13);
  return c;
}

CardRecord load_card(db::Db& db, std::string_view family_id, std::string_view card_id) {
  // Built once on first use; the appended filter binds the family as ?1 and the card as ?2,
  // matching the call below.
  static const std::string kLoadCard = std::string(kCardSelect) + "\nWHERE k.family_id = ?1 AND k.id = ?2";
  auto card = db.query_one(kLoadCard, map_card_row, family_id, card_id);
  if (!card) throw not_found("cartão não encontrado");
  return std::move(*card);
}

void ensure_unique_card_name(db::Db& db, std::string_view family_id, std::string_view name,
                             std::optional<std::string_view> skip_card_id) {
  bool taken = false;
  db.query(
      kActiveCardNames,
      [&](const db::Row& r) {
        // The query visits every active card. Once a match is found the remaining rows are
        // skipped, and the card being renamed is passed over so it may keep its own name.
        if (taken) return;
        if (skip_card_id && r.text(0) == *skip_card_id) return;
        if (text::same_name_ignoring_case(r.text(1), name)) taken = true;
      },
      family_id);
  if (taken) throw invalid_input(fmt::format("já existe um cartão ativo chamado {}", name));
}

int set_card_active(db::Db& db, std::string_view family_id, std::string_view card_id, bool active) {
  return db.exec(kSetCardActive, active ? 1 : 0, card_id, family_id);
}

bool is_family_member(db::Db& db, std::string_view family_id, std::string_view user_id) {
  // EXISTS answers 0 or 1; a missing row counts as not a member.
  return db.query_int(kIsFamilyMember, family_id, user_id).value_or(0) != 0;
}

std::optional<AccountNameActive> load_account_name_active(db::Db& db, std::string_view account_id,
                                                          std::string_view family_id) {
  return db.query_one(
      kAccountNameActive, [](const db::Row& r) { return AccountNameActive{r.text(0), r.int64(1) == 1}; }, account_id,
      family_id);
}

CardInput validate_card_input(db::Db& db, std::string_view family_id, const CardInput& in,
                              std::optional<std::string_view> current_account_id) {
  CardInput out;
  out.name = text::clean_name(in.name, "do cartão");
  out.institution = text::clean_optional_text(in.institution, "o nome da instituição");
  out.brand = text::clean_optional_text(in.brand, "a bandeira");
  if (in.credit_limit < 0) throw invalid_input("o limite não pode ser negativo");
  if (in.credit_limit > kMaxCardLimit) throw invalid_input("o limite é maior que o permitido (R$ 1 bilhão)");
  out.credit_limit = in.credit_limit;
  // Days are checked only against 1..31, not against any month's length.
  if (in.closing_day < 1 || in.closing_day > 31) throw invalid_input("o dia de fechamento vai de 1 a 31");
  if (in.due_day < 1 || in.due_day > 31) throw invalid_input("o dia de vencimento vai de 1 a 31");
  out.closing_day = in.closing_day;
  out.due_day = in.due_day;

  out.owner_user_id = trim_optional_text(in.owner_user_id);
  if (out.owner_user_id && !is_family_member(db, family_id, *out.owner_user_id)) {
    throw invalid_input("o titular precisa ser um membro da família");
  }

  out.payment_account_id = text::trim(in.payment_account_id);
  if (out.payment_account_id.empty()) throw invalid_input("escolha a conta de pagamento da fatura");
  const auto account = load_account_name_active(db, out.payment_account_id, family_id);
  if (!account) throw not_found("conta de pagamento não encontrada");
  // An inactive account is accepted only when it is the one the card already uses, so editing a
  // card does not force a new account after the old one was deactivated.
  if (!account->active && !(current_account_id && *current_account_id == out.payment_account_id)) {
    throw invalid_input(fmt::format("a conta {} está inativa", account->name));
  }

  // Basis points: 1500 is 15%, 10000 is the whole invoice.
  if (in.minimum_percent_bp < 0 || in.minimum_percent_bp > 10000) {
    throw invalid_input("o pagamento mínimo vai de 0% a 100% da fatura");
  }
  out.minimum_percent_bp = in.minimum_percent_bp;
  out.auto_debit = in.auto_debit;
  out.business_days = in.business_days;
  return out;
}

std::string check_payment_account(db::Db& db, std::string_view family_id, const CardRecord& card,
                                  const std::optional<std::string>& chosen_account_id, std::string_view date) {
  std::optional<std::string> account_id = trim_optional_text(chosen_account_id);
  // A blank choice trims to none and falls back to the card's own account.
  if (!account_id) account_id = card.payment_account_id;
  if (!account_id) throw invalid_input("escolha a conta do pagamento");
  struct Found {
    std::string name;
    bool active;
    std::string opening;
  };
  const auto found = db.query_one(
      kPaymentAccount, [](const db::Row& r) { return Found{r.text(0), r.int64(1) == 1, r.text(2)}; }, *account_id,
      family_id);
  if (!found) throw not_found("conta não encontrada");
  if (!found->active) throw invalid_input(fmt::format("a conta {} está inativa", found->name));
  // Dates are YYYY-MM-DD text, so plain comparison orders them; a payment on 2024-01-31 for an
  // account opened 2024-02-01 is refused.
  if (date < std::string_view(found->opening)) {
    throw invalid_input(fmt::format("a conta {} começa em {}: o que aconteceu antes já está no saldo inicial",
                                    found->name, format_date_br(found->opening)));
  }
  return *account_id;
}

std::optional<std::string> trim_optional_text(const std::optional<std::string>& text) {
  return transactions::trim_to_option(text);
}

std::string validate_description(std::string_view text_in) {
  std::string description = text::collapse_spaces(text_in);
  if (description.empty()) throw invalid_input("informe a descrição");
  if (text::count_chars(description) > kMaxDescriptionChars) {
    throw invalid_input(fmt::format("a descrição pode ter no máximo {} caracteres", kMaxDescriptionChars));
  }
  return description;
}

std::int64_t optional_money_field(const std::optional<std::int64_t>& amount, std::string_view label) {
  // An absent amount counts as 0, which passes both bounds; 100000000001 is refused as above the
  // limit.
  const std::int64_t value = amount.value_or(0);
  if (value < 0) throw invalid_input(fmt::format("{} não pode ser negativo", label));
  if (value > kMaxCardLimit) throw invalid_input(fmt::format("{} é maior que o permitido (R$ 1 bilhão)", label));
  return value;
}

std::string format_date_br(std::string_view date) { return accounts::format_br_date(date); }

}  // namespace valmora::services::cards
