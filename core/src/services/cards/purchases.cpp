/*
 * Validates and writes card purchases. It checks the card, the amount, the installment count, the
 * date and the category, then plans one installment per invoice period starting at the purchase's
 * period. Planned parts reuse a stored invoice for their month or carry computed dates for a new
 * one, and a paid invoice refuses the whole plan. insert_card_purchase writes the expense row, its
 * splits, tags and installments, and creates the invoices the plan found missing.
 * preview_card_purchase builds the same plan with limit figures and inserts nothing.
 * extend_card_purchase_back puts new parts in front of an existing purchase and renumbers the
 * stored ones.
 */
#include "core/src/services/cards/purchases.h"

#include <fmt/format.h>

#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/summaries.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/services/transactions/writing.h"
#include "core/src/text/text.h"

namespace valmora::services::cards {
namespace {

// The row must belong to the family, be an expense and have a card, so other transactions read as
// not found.
constexpr auto kLoadPurchase = R"sql(
SELECT credit_card_id, status, category_id FROM transactions
WHERE id = ?1 AND family_id = ?2 AND type = 'expense' AND credit_card_id IS NOT NULL)sql";

constexpr auto kInsertPurchase = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, category_id,
                          responsible_user_id, status)
VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7, ?8, 'confirmed'))sql";

// Used only for months where the plan found no stored invoice.
constexpr auto kInsertInvoice = R"sql(
INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date)
VALUES (?1, ?2, ?3, ?4, ?5))sql";

// New installments always start as pending.
constexpr auto kInsertInstallment = R"sql(
INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, due_date,
                          status)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'pending'))sql";

constexpr auto kPurchaseAmount = R"sql(SELECT amount FROM transactions WHERE id = ?1)sql";

constexpr auto kPurchaseIsSplit = R"sql(SELECT EXISTS (SELECT 1 FROM transaction_splits WHERE transaction_id = ?1))sql";

// The LEFT JOIN keeps a part without an invoice, with a null month, which the extension then
// refuses.
constexpr auto kPurchaseParts = R"sql(
SELECT i.id, i.installment_number, i.total_installments, i.status, v.reference_month
FROM installments i LEFT JOIN invoices v ON v.id = i.invoice_id
WHERE i.transaction_id = ?1
ORDER BY i.installment_number)sql";

constexpr auto kExtendPurchase = R"sql(
UPDATE transactions SET description = ?1, amount = ?2, date = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?4 AND family_id = ?5)sql";

// Every stored part gets the combined total before renumbering.
constexpr auto kSetPartsTotal = R"sql(
UPDATE installments SET total_installments = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE transaction_id = ?1)sql";

constexpr auto kRenumberPart = R"sql(
UPDATE installments SET installment_number = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

// Writes one planned part of the purchase as its `number` of `total`, on its invoice (created
// when the plan found no row for it).
void insert_part(db::Db& db, std::string_view card_id, std::string_view purchase_id, const PlannedInstallment& part,
                 std::uint32_t number, std::uint32_t total) {
  std::string invoice_id;
  // A stored invoice is reused as it is; otherwise an invoice is created with the dates the plan
  // computed.
  if (part.invoice_id) {
    invoice_id = *part.invoice_id;
  } else {
    invoice_id = ids::new_uuid_v7();
    db.exec(kInsertInvoice, invoice_id, card_id, part.reference_month, part.closing_date, part.due_date);
  }
  // number and total are passed separately, so an extension can write the combined total instead
  // of the plan's own total.
  db.exec(kInsertInstallment, ids::new_uuid_v7(), purchase_id, invoice_id, static_cast<std::int64_t>(number),
          static_cast<std::int64_t>(total), part.amount, part.due_date);
}

}  // namespace

CardRecord card_for_purchase(db::Db& db, std::string_view family_id, std::string_view card_id) {
  CardRecord card = load_card(db, family_id, card_id);
  // An archived card refuses new purchases and extensions.
  if (!card.active) throw invalid_input(fmt::format("o cartão {} está arquivado", card.name));
  return card;
}

dates::Date validate_purchase(std::int64_t amount, std::string_view date, std::uint32_t installments) {
  // Checks run in order: amount, cap, installment count, at least one cent per part, and the date
  // last.
  if (amount < 1) throw invalid_input("o valor deve ser maior que zero");
  if (amount > kMaxCardLimit) throw invalid_input("o valor é maior que o permitido (R$ 1 bilhão)");
  if (installments == 0 || installments > kMaxPurchaseInstallments) {
    throw invalid_input(fmt::format("a compra pode ser dividida de 1 a {} parcelas", kMaxPurchaseInstallments));
  }
  // Every part needs at least one cent; for example, 2 cents in 3 installments is refused.
  if (amount < static_cast<std::int64_t>(installments)) throw invalid_input("o valor é menor que 1 centavo por parcela");
  return dates::parse_date_field_value(date, "a data da compra");
}

PurchaseCategory check_purchase_category(db::Db& db, std::string_view family_id, std::string_view category_id,
                                         const std::vector<transactions::SplitInput>& splits, std::int64_t amount,
                                         const std::vector<std::string>& kept_categories) {
  // A blank category id counts as none.
  const std::string category = text::trim(category_id);
  PurchaseCategory out;
  if (!splits.empty()) {
    // A split purchase has no single category, because each part carries its own.
    if (!category.empty()) {
      throw invalid_input("compra dividida não tem categoria única: a categoria vai em cada parte");
    }
    out.splits = transactions::validate_splits(db, family_id, transactions::TransactionType::Expense, amount, splits,
                                               kept_categories);
    return out;
  }
  if (category.empty()) throw invalid_input("escolha a categoria");
  std::optional<std::string_view> kept;
  // kept is set only when the chosen category is one the purchase already uses, which lets an
  // archived category pass check_category_kind.
  for (const auto& k : kept_categories) {
    if (k == category) kept = k;
  }
  transactions::check_category_kind(db, family_id, category, transactions::TransactionType::Expense, kept);
  out.category_id = category;
  return out;
}

std::vector<PlannedInstallment> plan_purchase_installments(db::Db& db, const CardRecord& card, dates::Date date,
                                                           std::int64_t amount, std::uint32_t installments) {
  // One amount for each installment, in order.
  const std::vector<std::int64_t> parts = money::split_installments(amount, installments);
  // The purchase date fixes the first invoice period, and each later part takes the next period.
  const InvoicePeriod first = invoice_period_for_date(db, card, date);
  std::vector<PlannedInstallment> plan;
  plan.reserve(parts.size());
  InvoicePeriod period = first;
  for (std::uint32_t k = 0; k < parts.size(); ++k, period = period.next()) {
    PlannedInstallment p;
    p.reference_month = period.reference_month();
    p.amount = parts[k];
    p.number = k + 1;
    p.total = installments;
    const auto stored = find_invoice_for_month(db, card.id, p.reference_month);
    // One paid month refuses the whole plan; for example, a third part landing in a paid month
    // blocks the purchase.
    if (stored && stored->paid) {
      throw invalid_input(fmt::format(
          "a compra cairia na fatura de {} do cartão {}, que já está paga; desfaça o pagamento dessa fatura para "
          "lançar a compra",
          dates::month_label(p.reference_month), card.name));
    }
    // A stored invoice keeps its own closing and due dates, which may differ from the computed
    // period.
    if (stored) {
      p.invoice_id = stored->id;
      p.closing_date = stored->closing_date;
      p.due_date = stored->due_date;
    } else {
      p.closing_date = period.closing_date.to_string();
      p.due_date = period.due_date.to_string();
    }
    plan.push_back(std::move(p));
  }
  return plan;
}

PurchasePreview preview_card_purchase(db::Db& db, const PreviewInput& input) {
  const std::string family = current_family_id(db);
  const CardRecord card = card_for_purchase(db, family, input.credit_card_id);
  const dates::Date date = validate_purchase(input.amount, input.date, input.installments);
  PurchasePreview preview;
  preview.installments = plan_purchase_installments(db, card, date, input.amount, input.installments);
  const std::int64_t used = card_used_amount(db, card.id);
  // Available before is the limit minus the used amount; available after subtracts the whole
  // purchase, not only its first part. For example, a 100000 limit with 30000 used and 80000 new
  // gives -10000, which is over the limit.
  preview.available_before = money::sum_money(card.credit_limit, -used);
  preview.available_after = money::sum_money(preview.available_before, -input.amount);
  preview.over_limit = preview.available_after < 0;
  return preview;
}

StoredPurchase load_card_purchase(db::Db& db, std::string_view family_id, std::string_view purchase_id) {
  auto found = db.query_one(
      kLoadPurchase, [](const db::Row& r) { return StoredPurchase{r.text(0), r.text(1), r.opt_text(2)}; },
      purchase_id, family_id);
  // Not found covers a missing id, another family's id and non-card expenses alike.
  if (!found) throw not_found("compra no cartão não encontrada");
  return std::move(*found);
}

std::string insert_card_purchase(db::Db& db, std::string_view family_id, const PurchaseInput& input) {
  // Every check, including the plan, runs before the first insert, so a refusal writes nothing
  // here.
  const CardRecord card = card_for_purchase(db, family_id, input.credit_card_id);
  const std::string description = validate_description(input.description);
  const dates::Date date = validate_purchase(input.amount, input.date, input.installments);
  const PurchaseCategory category =
      check_purchase_category(db, family_id, input.category_id, input.splits, input.amount, {});
  const std::optional<std::string> responsible = trim_optional_text(input.responsible_user_id);
  if (responsible) transactions::check_family_member(db, family_id, *responsible);
  const std::vector<std::string> tags = transactions::check_transaction_tags(db, family_id, input.tags);
  const std::vector<PlannedInstallment> plan =
      plan_purchase_installments(db, card, date, input.amount, input.installments);

  const std::string id = ids::new_uuid_v7();
  // For a split purchase category_id is empty and the row stores no category.
  db.exec(kInsertPurchase, id, family_id, description, input.amount, date.to_string(), card.id, category.category_id,
          responsible);
  transactions::replace_transaction_splits(db, id, category.splits);
  transactions::replace_transaction_tags(db, id, tags);
  // New purchases use the plan's own numbering from 1 to n with total n.
  for (const auto& part : plan) insert_part(db, card.id, id, part, part.number, part.total);
  return id;
}

void extend_card_purchase_back(db::Db& db, std::string_view family_id, std::string_view purchase_id,
                               const PurchaseExtension& extension) {
  const StoredPurchase stored = load_card_purchase(db, family_id, purchase_id);
  if (stored.status == "cancelled") throw invalid_input("compra cancelada não pode ser editada");
  const CardRecord card = card_for_purchase(db, family_id, stored.credit_card_id);
  const std::string description = validate_description(extension.description);
  const dates::Date date = validate_purchase(extension.amount, extension.date, extension.installments);
  // Split purchases cannot be extended backwards.
  if (db.query_int(kPurchaseIsSplit, purchase_id).value_or(0) != 0) {
    throw invalid_input("compra dividida em categorias não pode receber parcelas anteriores");
  }
  struct Part {
    std::string id;
    std::int64_t number = 0;
    std::int64_t total = 0;
    std::string status;
    std::optional<std::string> reference_month;
  };
  std::vector<Part> parts;
  db.query(
      kPurchaseParts,
      [&](const db::Row& r) { parts.push_back({r.text(0), r.int64(1), r.int64(2), r.text(3), r.opt_text(4)}); },
      purchase_id);
  const auto count = static_cast<std::int64_t>(parts.size());
  for (std::int64_t k = 0; k < count; ++k) {
    const Part& part = parts[static_cast<std::size_t>(k)];
    // The stored parts must be numbered 1..count in order, each with total equal to count, none
    // cancelled, and each on an invoice month; any gap or mismatch refuses the extension.
    if (part.number != k + 1 || part.total != count || part.status == "cancelled" || !part.reference_month) {
      throw invalid_input("as parcelas desta compra não permitem acrescentar parcelas anteriores");
    }
  }
  // A purchase with no parts passes the loop above, so it is refused here.
  if (parts.empty()) throw invalid_input("as parcelas desta compra não permitem acrescentar parcelas anteriores");
  const std::int64_t amount =
      money::sum_money(db.query_int(kPurchaseAmount, purchase_id).value_or(0), extension.amount);
  // The combined figures are validated again; for example, 40 stored parts plus 10 new ones gives
  // 50, which is above the 48 allowed.
  const std::uint32_t total = extension.installments + static_cast<std::uint32_t>(count);
  (void)validate_purchase(amount, extension.date, total);
  // Only the new parts are planned, starting from the extension's date.
  const std::vector<PlannedInstallment> plan =
      plan_purchase_installments(db, card, date, extension.amount, extension.installments);
  const auto last = dates::Date::parse(plan.back().reference_month + "-01");
  // The last planned month plus one must equal the first stored part's month; for example, a plan
  // of May and June fits parts starting in July.
  if (!last || dates::format_month_key(dates::add_months(*last, 1)) != *parts.front().reference_month) {
    throw invalid_input("as parcelas acrescentadas não terminam na fatura anterior à da primeira parcela da compra");
  }

  // The purchase takes the combined amount and the extension's date as its own date.
  db.exec(kExtendPurchase, description, amount, date.to_string(), purchase_id, family_id);
  // The recorded parts move up from the last, so that no two share a number on the way.
  db.exec(kSetPartsTotal, purchase_id, static_cast<std::int64_t>(total));
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    // With 3 stored parts and 2 new ones, part 3 becomes 5, then 2 becomes 4, then 1 becomes 3.
    db.exec(kRenumberPart, part->id, part->number + static_cast<std::int64_t>(extension.installments));
  }
  // The new parts take numbers 1..n from the plan, each with the combined total.
  for (const auto& part : plan) insert_part(db, card.id, purchase_id, part, part.number, total);
}

}  // namespace valmora::services::cards
