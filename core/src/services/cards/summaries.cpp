/*
 * Builds the read side of cards: what each card has used, the family's card debt, summaries for
 * the card list, and the detail of one card with its invoices, installments, splits and tags. Used
 * amounts come from one SQL row of three sums: pending installments plus pending carryovers minus
 * credits not yet covered by a live payment. The summaries and the detail are built on top of
 * those figures. The detail walks the invoices from load_card_invoices in order, pairing each
 * unpaid one with its entry from credit_ahead.
 */
#include "core/src/services/cards/summaries.h"

#include "core/src/dates/clock.h"
#include "core/src/money/money.h"
#include "core/src/services/cards/credit_ahead.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::cards {
namespace {

// The three sums for one card are pending installments on its invoices, pending carryovers into
// them, and active credits whose invoice has no payment transaction that is still live. A credit
// on an invoice paid by a non-cancelled payment drops out of the third sum.
constexpr auto kCardUsed = R"sql(
SELECT
  (SELECT COALESCE(SUM(i.amount), 0) FROM installments i JOIN invoices v ON v.id = i.invoice_id
    WHERE v.credit_card_id = ?1 AND i.status = 'pending'),
  (SELECT COALESCE(SUM(o.amount), 0) FROM invoice_carryovers o JOIN invoices v ON v.id = o.to_invoice_id
    WHERE v.credit_card_id = ?1 AND o.status = 'pending'),
  (SELECT COALESCE(SUM(c.credit_amount), 0) FROM card_credits c
    JOIN invoices v ON v.id = c.invoice_id
    LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
    WHERE c.credit_card_id = ?1 AND c.status = 'active' AND p.id IS NULL))sql";

// The same three sums, taken over every card of the family.
constexpr auto kFamilyDebt = R"sql(
SELECT
  (SELECT COALESCE(SUM(i.amount), 0) FROM installments i JOIN invoices v ON v.id = i.invoice_id
    JOIN credit_cards k ON k.id = v.credit_card_id
    WHERE k.family_id = ?1 AND i.status = 'pending'),
  (SELECT COALESCE(SUM(o.amount), 0) FROM invoice_carryovers o JOIN invoices v ON v.id = o.to_invoice_id
    JOIN credit_cards k ON k.id = v.credit_card_id
    WHERE k.family_id = ?1 AND o.status = 'pending'),
  (SELECT COALESCE(SUM(c.credit_amount), 0) FROM card_credits c
    JOIN credit_cards k ON k.id = c.credit_card_id
    JOIN invoices v ON v.id = c.invoice_id
    LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
    WHERE k.family_id = ?1 AND c.status = 'active' AND p.id IS NULL))sql";

// Cancelled installments are hidden. Rows follow purchase date, then creation, id and installment
// number, so the parts of one purchase stay next to each other.
constexpr auto kDetailInstallments = R"sql(
SELECT i.id, i.transaction_id, x.description, x.category_id, c.name, x.responsible_user_id, u.name, x.date,
       x.amount, i.installment_number, i.total_installments, i.amount, i.due_date, i.status
FROM installments i
JOIN transactions x ON x.id = i.transaction_id
LEFT JOIN categories c ON c.id = x.category_id
LEFT JOIN users u ON u.id = x.responsible_user_id
WHERE i.invoice_id = ?1 AND i.status <> 'cancelled'
ORDER BY x.date, x.created_at, x.id, i.installment_number)sql";

constexpr auto kPurchaseSplits = R"sql(
SELECT s.category_id, c.name, s.amount
FROM transaction_splits s JOIN categories c ON c.id = s.category_id
WHERE s.transaction_id = ?1
ORDER BY s.position)sql";

// Tags sort by name ignoring case, with the id breaking ties.
constexpr auto kPurchaseTags = R"sql(
SELECT t.id, t.name
FROM transaction_tags tt JOIN tags t ON t.id = tt.tag_id
WHERE tt.transaction_id = ?1
ORDER BY t.name COLLATE NOCASE, t.id)sql";

// first + second − third, checked.
std::int64_t combine(const db::Row& r) {
  return money::add_money(money::add_money(r.int64(0), r.int64(1)), -r.int64(2));
}

std::vector<InstallmentView> load_installment_views(db::Db& db, const std::string& invoice_id) {
  std::vector<InstallmentView> out;
  db.query(
      kDetailInstallments,
      [&](const db::Row& r) {
        InstallmentView v;
        v.id = r.text(0);
        v.transaction_id = r.text(1);
        v.description = r.text(2);
        v.category_id = r.opt_text(3);
        v.category_name = r.opt_text(4);
        v.responsible_user_id = r.opt_text(5);
        v.responsible_name = r.opt_text(6);
        v.purchase_date = r.text(7);
        v.purchase_amount = r.int64(8);
        v.number = r.int64(9);
        v.total_installments = r.int64(10);
        v.amount = r.int64(11);
        v.due_date = r.text(12);
        v.status = read_installment_status(r.text(13));
        out.push_back(std::move(v));
      },
      invoice_id);
  // Splits and tags are loaded after the installment query has finished, with two further queries
  // per installment. A purchase without splits gets an empty list.
  for (auto& v : out) {
    db.query(
        kPurchaseSplits,
        [&](const db::Row& r) { v.splits.push_back({r.text(0), r.text(1), r.int64(2)}); }, v.transaction_id);
    db.query(kPurchaseTags, [&](const db::Row& r) { v.tags.push_back({r.text(0), r.text(1)}); }, v.transaction_id);
  }
  return out;
}

// Used for the current invoice when none is stored for its month: the dates come from the period,
// no id is set, and the status comes from those dates and today.
InvoiceSummary made_up_invoice(const InvoicePeriod& period, std::string_view today) {
  InvoiceSummary s;
  s.reference_month = period.reference_month();
  s.closing_date = period.closing_date.to_string();
  s.due_date = period.due_date.to_string();
  s.status = invoice_status(s.closing_date, s.due_date, false, today);
  return s;
}

// Only open, closed and overdue invoices count as unpaid.
bool is_unpaid_status(InvoiceStatus s) {
  return s == InvoiceStatus::open || s == InvoiceStatus::closed || s == InvoiceStatus::overdue;
}

}  // namespace

std::int64_t card_used_amount(db::Db& db, std::string_view card_id) {
  return db.query_one(kCardUsed, combine, card_id).value_or(0);
}

CardSummary fill_card_summary(db::Db& db, const CardRecord& card, std::string_view today) {
  CardSummary s;
  s.card = card;
  s.used = card_used_amount(db, card.id);
  // A negative result marks the card over its limit; for example, a limit of 1000000 with 1200000
  // used gives −200000.
  s.available = money::add_money(card.credit_limit, -s.used);
  s.over_limit = s.available < 0;
  const std::vector<InvoiceSummary> invoices = load_card_invoices(db, card.id, today);
  const dates::Date day = dates::parse_today(today);
  // The current invoice is the stored one whose month key, taken from the due date of the period
  // containing today, matches.
  const InvoicePeriod current = invoice_period_for_date(db, card, day);
  const std::string month = dates::format_month_key(current.due_date);
  auto found = find_invoice_by_month(invoices, month);
  s.current_invoice = found ? std::move(*found) : made_up_invoice(current, today);
  s.invoice_to_pay = first_invoice_to_pay(invoices);
  s.invoices_to_pay = invoices_to_pay(invoices);
  return s;
}

CardList list_card_summaries(db::Db& db, std::string_view today) {
  // Built once. Active cards come first, then cards are ordered by name ignoring case, then by id.
  static const std::string kListCards =
      std::string(kCardSelect) + "\nWHERE k.family_id = ?1\nORDER BY k.active DESC, k.name COLLATE NOCASE, k.id";
  (void)dates::parse_today(today);
  const std::string family = current_family_id(db);
  std::vector<CardRecord> records;
  db.query(kListCards, [&](const db::Row& r) { records.push_back(map_card_row(r)); }, family);
  CardList list;
  list.cards.reserve(records.size());
  for (const auto& card : records) list.cards.push_back(fill_card_summary(db, card, today));
  list.outstanding_total = family_card_debt(db);
  return list;
}

std::int64_t family_card_debt(db::Db& db) {
  const std::string family = current_family_id(db);
  const std::int64_t debt = db.query_one(kFamilyDebt, combine, family).value_or(0);
  // Credits larger than what is owed make the combined sum negative, and any sum below 1 is
  // reported as 0.
  return debt < 1 ? 0 : debt;
}

CardDetail load_card_detail(db::Db& db, std::string_view card_id, std::string_view today) {
  (void)dates::parse_today(today);
  const std::string family = current_family_id(db);
  CardDetail detail;
  detail.card = fill_card_summary(db, load_card(db, family, card_id), today);
  std::vector<InvoiceSummary> invoices = load_card_invoices(db, card_id, today);
  // Each unpaid invoice shows the part it will take of the surplus of the earlier unpaid ones.
  std::vector<std::int64_t> unpaid;
  for (const auto& invoice : invoices) {
    if (is_unpaid_status(invoice.status)) unpaid.push_back(invoice.total);
  }
  // credit_ahead receives the unpaid totals in invoice order and answers one entry per unpaid
  // invoice in that same order.
  const std::vector<CreditAhead> ahead = credit_ahead(unpaid);
  std::size_t next_unpaid = 0;
  for (auto& invoice : invoices) {
    std::int64_t taken = 0;
    // The entry is consumed before the skip below, so an empty unpaid invoice still uses its own
    // entry and later invoices keep theirs aligned.
    if (is_unpaid_status(invoice.status)) taken = ahead[next_unpaid++].taken;
    // Unpaid invoices with neither a total nor credits are left out; invoices of any other status
    // are always kept.
    if (invoice.total == 0 && invoice.credits == 0 && is_unpaid_status(invoice.status)) continue;
    InvoiceDetail d;
    d.credit_ahead = taken;
    d.installments = load_installment_views(db, *invoice.id);
    d.carryovers_in = load_incoming_carryovers(db, *invoice.id);
    // The invoice is moved only after its id has been used for the two loads above.
    d.invoice = std::move(invoice);
    detail.invoices.push_back(std::move(d));
  }
  return detail;
}

namespace {
bool is_to_pay(const InvoiceSummary& i) {
  // Open invoices are never to pay, and neither is a closed or overdue one whose total is 0 or
  // less.
  return (i.status == InvoiceStatus::closed || i.status == InvoiceStatus::overdue) && i.total > 0;
}
}  // namespace

// The first match in the order of the given list is returned.
std::optional<InvoiceSummary> first_invoice_to_pay(const std::vector<InvoiceSummary>& invoices) {
  for (const auto& i : invoices) {
    if (is_to_pay(i)) return i;
  }
  return std::nullopt;
}

std::vector<InvoiceSummary> invoices_to_pay(const std::vector<InvoiceSummary>& invoices) {
  std::vector<InvoiceSummary> out;
  for (const auto& i : invoices) {
    if (is_to_pay(i)) out.push_back(i);
  }
  return out;
}

std::optional<InvoiceSummary> find_invoice_by_month(const std::vector<InvoiceSummary>& invoices,
                                                    std::string_view month) {
  for (const auto& i : invoices) {
    if (i.reference_month == month) return i;
  }
  return std::nullopt;
}

}  // namespace valmora::services::cards
