/*
 * Checks a new or edited entry and builds the normalized ValidatedTransaction that is written,
 * only reading categories, members and tags through the db handle. validate_transaction_input runs
 * its checks in a fixed sequence and throws at the first failure. It hands split parts to
 * validate_splits, single categories to check_category_kind, the responsible user to
 * check_family_member and tags to check_transaction_tags. When an edited entry is given, the ids
 * it already holds are passed on as kept values, so a category it already uses passes
 * check_category_kind even when inactive.
 */
#include "core/src/services/transactions/validation.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/money/money.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/text/text.h"

namespace valmora::services::transactions {
namespace {

// ?1 is the category and ?2 the family, so a category of another family reads as not found.
constexpr auto kCategory = "SELECT name, kind, active FROM categories WHERE id = ?1 AND family_id = ?2";
constexpr auto kIsMember = "SELECT EXISTS (SELECT 1 FROM family_members WHERE family_id = ?1 AND user_id = ?2)";
constexpr auto kTagExists = "SELECT 1 FROM tags WHERE id = ?1 AND family_id = ?2";

constexpr auto kSplitOfTransferMessage = "só receita e despesa podem ser divididas entre categorias";
constexpr auto kDestinationNotTransferMessage = "só transferência tem conta de destino";

// The view borrows the optional's string and is valid only while that optional, here a field of
// the edited entry, lives.
std::optional<std::string_view> view_of(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  return std::string_view(*s);
}

bool is_income_or_expense(TransactionType type) {
  return type == TransactionType::Income || type == TransactionType::Expense;
}

}  // namespace

std::string collapse_spaces(std::string_view text) { return text::collapse_whitespace(text); }

std::optional<std::string> trim_to_option(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string trimmed = text::trim(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

ValidatedTransaction validate_transaction_input(db::Db& db, std::string_view family_id, const TransactionInput& in,
                                                const TransactionView* edited) {
  // Types that other screens write are rejected before any other check, so this message wins over,
  // for example, an empty description.
  if (in.type == TransactionType::CardPayment) throw invalid_input("pagamento de fatura é feito pela tela do cartão");
  if (in.type == TransactionType::Investment || in.type == TransactionType::Redemption) {
    throw invalid_input("aplicação e resgate são feitos pela tela de Investimentos");
  }
  if (in.status == TransactionStatus::Cancelled) {
    throw invalid_input("um lançamento novo ou editado fica previsto ou confirmado");
  }

  ValidatedTransaction out;
  out.type = in.type;
  out.status = in.status;
  // Collapsing comes before the emptiness test, so an all-blank description counts as missing.
  out.description = collapse_spaces(in.description);
  if (out.description.empty()) throw invalid_input("informe a descrição");
  // The limit is measured with text::count_chars rather than the string's byte size.
  if (text::count_chars(out.description) > kMaxDescriptionChars) {
    throw invalid_input(fmt::format("a descrição pode ter no máximo {} caracteres", kMaxDescriptionChars));
  }

  // Zero and negatives fail, while kMaxEntryAmount itself (100000000000) is accepted.
  if (in.amount <= 0) throw invalid_input("o valor deve ser maior que zero");
  if (in.amount > kMaxEntryAmount) throw invalid_input("o valor é maior que o permitido (R$ 1 bilhão)");
  out.amount = in.amount;

  // The parsed date serves only the account checks; out.date keeps the text exactly as given.
  const dates::Date date = accounts::parse_iso_date(in.date, "data");
  out.date = in.date;

  out.notes = trim_to_option(in.notes);
  if (out.notes && text::count_chars(*out.notes) > kMaxNotesChars) {
    throw invalid_input(fmt::format("as observações podem ter no máximo {} caracteres", kMaxNotesChars));
  }

  // The account id goes in as given, with the edited entry's current account passed as the one it
  // already holds.
  accounts::check_movement_account(db, family_id, in.account_id, date,
                                   edited ? view_of(edited->account_id) : std::nullopt);
  out.account_id = in.account_id;
  // Destination and category are trimmed to none before the branch, so a blank field counts as
  // absent in every branch below.
  out.destination_account_id = trim_to_option(in.destination_account_id);
  out.category_id = trim_to_option(in.category_id);

  // The entry takes exactly one of three shapes: split parts, a transfer, or a plain income or
  // expense with one category.
  if (!in.splits.empty()) {
    // Tested here as well as in validate_splits, so a split transfer gets this message before the
    // destination or category tests run.
    if (in.type == TransactionType::Transfer) throw invalid_input(kSplitOfTransferMessage);
    if (out.destination_account_id) throw invalid_input(kDestinationNotTransferMessage);
    if (out.category_id) {
      throw invalid_input("lançamento dividido não tem categoria única: a categoria vai em cada parte");
    }
    // Every category the edited entry holds, whole-entry or in any part, may stay even if
    // inactive, so a former single category can be reused as a part.
    std::vector<std::string> kept;
    if (edited) {
      for (const auto& part : edited->splits) kept.push_back(part.category_id);
      if (edited->category_id) kept.push_back(*edited->category_id);
    }
    out.splits = validate_splits(db, family_id, in.type, in.amount, in.splits, kept);
  } else if (in.type == TransactionType::Transfer) {
    if (!out.destination_account_id) throw invalid_input("escolha a conta de destino");
    // Source and destination must differ; the destination account is validated only after this
    // test passes.
    if (*out.destination_account_id == out.account_id) {
      throw invalid_input("a conta de destino precisa ser diferente da de origem");
    }
    accounts::check_movement_account(db, family_id, *out.destination_account_id, date,
                                     edited ? view_of(edited->destination_account_id) : std::nullopt);
    // The destination account is checked before the category, so a transfer with both a bad
    // destination and a category reports the destination.
    if (out.category_id) throw invalid_input("transferência não tem categoria");
  } else {
    if (out.destination_account_id) throw invalid_input(kDestinationNotTransferMessage);
    if (!out.category_id) throw invalid_input("escolha a categoria");
    check_category_kind(db, family_id, *out.category_id, in.type, edited ? view_of(edited->category_id) : std::nullopt);
  }

  // The responsible user is optional; blank reads as none and skips the membership query.
  out.responsible_user_id = trim_to_option(in.responsible_user_id);
  if (out.responsible_user_id) check_family_member(db, family_id, *out.responsible_user_id);

  out.tags = check_transaction_tags(db, family_id, in.tags);
  return out;
}

std::vector<ValidatedSplit> validate_splits(db::Db& db, std::string_view family_id, TransactionType type,
                                            std::int64_t total, const std::vector<SplitInput>& parts,
                                            const std::vector<std::string>& kept_categories) {
  // Type and part count are checked before any part, so a wrong count is reported even when parts
  // are also invalid.
  if (!is_income_or_expense(type)) throw invalid_input(kSplitOfTransferMessage);
  if (parts.size() < kMinSplitParts) throw invalid_input("a divisão precisa de pelo menos duas partes");
  if (parts.size() > kMaxSplitParts) {
    throw invalid_input(fmt::format("a divisão pode ter no máximo {} partes", kMaxSplitParts));
  }
  std::vector<ValidatedSplit> out;
  out.reserve(parts.size());
  std::size_t n = 0;
  for (const auto& part : parts) {
    // n is 1-based so messages name parts as the user numbers them: the first part is "parte 1".
    ++n;
    if (part.amount <= 0) throw invalid_input(fmt::format("o valor da parte {} deve ser maior que zero", n));
    std::string category = text::trim(part.category_id);
    if (category.empty()) throw invalid_input(fmt::format("escolha a categoria da parte {}", n));
    // The kept match compares the trimmed id exactly, so a kept category is only exempt from the
    // inactive test, not from the kind test.
    const bool kept = std::find(kept_categories.begin(), kept_categories.end(), category) != kept_categories.end();
    check_category_kind(db, family_id, category, type, kept ? std::optional<std::string_view>(category) : std::nullopt);
    out.push_back({std::move(category), part.amount});
  }
  // The sum is checked only after every part passes. For example, parts 3000 and 2000 against a
  // total of 6000 fail, with both sums formatted as BRL in the message.
  const std::int64_t sum = money::sum_money(out, &ValidatedSplit::amount);
  if (sum != total) {
    throw invalid_input(fmt::format("as partes somam {}, mas o lançamento é de {}", money::format_brl(sum),
                                    money::format_brl(total)));
  }
  return out;
}

void check_category_kind(db::Db& db, std::string_view family_id, std::string_view category_id, TransactionType type,
                         std::optional<std::string_view> kept_category) {
  struct Found {
    std::string name;
    std::string kind;
    bool active;
  };
  // active is true only for the integer 1; NULL or any other value reads as inactive.
  auto found = db.query_one(
      kCategory, [](const db::Row& r) { return Found{r.text(0), r.text(1), !r.is_null(2) && r.int64(2) == 1}; },
      category_id, family_id);
  if (!found) throw not_found("categoria não encontrada");
  // The order is existence, then active state, then kind, so an inactive category of the wrong
  // kind reports as inactive.
  if (!found->active && !(kept_category && *kept_category == category_id)) {
    throw invalid_input(fmt::format("a categoria {} está inativa", found->name));
  }
  // The stored kind must equal the type's text ("income" or "expense"); the message says receita
  // only for Income and despesa otherwise.
  if (found->kind != to_text(type)) {
    throw invalid_input(fmt::format("{} não é uma categoria de {}", found->name,
                                    type == TransactionType::Income ? "receita" : "despesa"));
  }
}

void check_family_member(db::Db& db, std::string_view family_id, std::string_view user_id) {
  // A missing result is treated as 0, so it counts as not a member.
  if (db.query_int(kIsMember, family_id, user_id).value_or(0) == 0) throw not_found("responsável não encontrado");
}

std::vector<std::string> check_transaction_tags(db::Db& db, std::string_view family_id,
                                                const std::vector<std::string>& tag_ids) {
  std::vector<std::string> out;
  for (const auto& raw : tag_ids) {
    std::string id = text::trim(raw);
    // Blanks and repeats are skipped before the lookup, so repeats cost no query and the cap
    // counts distinct ids only.
    if (id.empty() || std::find(out.begin(), out.end(), id) != out.end()) continue;
    if (!db.query_int(kTagExists, id, family_id)) throw not_found("tag não encontrada");
    out.push_back(std::move(id));
  }
  // The cap applies after the lookups, so with 11 distinct ids an unknown one fails first as not
  // found; otherwise the count fails here.
  if (out.size() > kMaxTags) throw invalid_input(fmt::format("um lançamento pode ter no máximo {} tags", kMaxTags));
  return out;
}

}  // namespace valmora::services::transactions
