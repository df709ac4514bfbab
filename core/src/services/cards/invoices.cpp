/*
 * Computes card invoice periods from the closing and due days, maps dates to invoices, finds or
 * creates the first unpaid invoice, and reads invoice rows for display and forecasting. The period
 * functions touch no database. invoice_period_for_date, open_invoice_for_date and
 * next_open_invoice_after layer stored rows over them, checking each candidate month through
 * find_invoice_for_month and inserting a row through create_invoice when the month is missing.
 * Readers share one fragment of own-sum columns, so map_invoice_row and load_unpaid_invoices
 * derive an invoice's amount from the same sums. The first saturates at the integer bounds, while
 * the second uses the checked money sum and throws.
 */
#include "core/src/services/cards/invoices.h"

#include <algorithm>
#include <limits>

#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::cards {
namespace {

// The number of stored, already-closed invoices that invoice_period_for_date passes over before it
// answers a candidate without looking it up.
constexpr int kClosedSkipLimit = 12;
// Cap on the months the open-invoice searches walk before refusing. Skipped months count toward it
// too.
constexpr int kOpenSearchLimit = 36;

// A payment entry that is missing or cancelled leaves p.id null, so the fourth column reads 0 and
// the invoice counts as unpaid.
constexpr auto kFindInvoice = R"sql(
SELECT v.id, v.closing_date, v.due_date, p.id IS NOT NULL
FROM invoices v LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
WHERE v.credit_card_id = ?1 AND v.reference_month = ?2)sql";

constexpr auto kInsertInvoice = R"sql(
INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date)
VALUES (?1, ?2, ?3, ?4, ?5))sql";

// What an invoice of the row v holds of its own, as three columns: the installments and the
// carry-overs into it that are not cancelled, and its active credits of every kind. Its total is
// the first plus the second less the third; every reader of that total selects these columns.
#define VALMORA_INVOICE_OWN_SUMS                                                  \
  "\n       (SELECT COALESCE(SUM(i.amount), 0) FROM installments i"               \
  "\n         WHERE i.invoice_id = v.id AND i.status <> 'cancelled'),"            \
  "\n       (SELECT COALESCE(SUM(o.amount), 0) FROM invoice_carryovers o"         \
  "\n         WHERE o.to_invoice_id = v.id AND o.status <> 'cancelled'),"         \
  "\n       (SELECT COALESCE(SUM(c.credit_amount), 0) FROM card_credits c"        \
  "\n         WHERE c.invoice_id = v.id AND c.status = 'active')"

// The columns of an InvoiceSummary; completed by a WHERE on v.
constexpr std::string_view kInvoiceSelect = R"sql(
SELECT v.id, v.reference_month, v.closing_date, v.due_date,
       p.id, p.date, p.account_id, pa.name, p.amount,)sql" VALMORA_INVOICE_OWN_SUMS R"sql(,
       (SELECT SUM(o.amount) FROM invoice_carryovers o
         WHERE o.from_invoice_id = v.id AND o.status <> 'cancelled'),
       (SELECT MIN(t.reference_month) FROM invoice_carryovers o JOIN invoices t ON t.id = o.to_invoice_id
         WHERE o.from_invoice_id = v.id AND o.status <> 'cancelled'),
       (SELECT COUNT(*) FROM invoice_carryovers o
         WHERE o.from_invoice_id = v.id AND o.status <> 'cancelled'),
       (SELECT COALESCE(SUM(c.credit_amount), 0) FROM card_credits c
         WHERE c.invoice_id = v.id AND c.status = 'active' AND c.kind = 'prepayment'),
       q.id, q.date, q.amount, q.account_id, qa.name
FROM invoices v
LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
LEFT JOIN accounts pa ON pa.id = p.account_id
LEFT JOIN transactions q ON q.invoice_id = v.id AND q.type = 'card_payment' AND q.status = 'pending'
LEFT JOIN accounts qa ON qa.id = q.account_id)sql";

// The unpaid invoices of the family's cards due up to ?2, each with its own sums, the distinct
// due dates of the installments counted in them (they must read), and whether a pending card
// payment entry names it.
constexpr auto kUnpaidInvoices = R"sql(
SELECT k.id, k.name, v.reference_month, v.due_date,)sql" VALMORA_INVOICE_OWN_SUMS R"sql(,
       (SELECT group_concat(DISTINCT i.due_date) FROM installments i
         WHERE i.invoice_id = v.id AND i.status <> 'cancelled'),
       EXISTS (SELECT 1 FROM transactions q
               WHERE q.invoice_id = v.id AND q.type = 'card_payment' AND q.status = 'pending')
FROM invoices v JOIN credit_cards k ON k.id = v.credit_card_id
WHERE k.family_id = ?1 AND v.due_date <= ?2
  AND NOT EXISTS (SELECT 1 FROM transactions p WHERE p.id = v.payment_transaction_id AND p.status <> 'cancelled')
ORDER BY k.id, v.reference_month)sql";

#undef VALMORA_INVOICE_OWN_SUMS

// The join through the card restricts the lookup to the family, so an invoice of another family's
// card yields no row.
constexpr auto kInvoiceCard = R"sql(
SELECT v.credit_card_id FROM invoices v JOIN credit_cards k ON k.id = v.credit_card_id
WHERE k.family_id = ?1 AND v.id = ?2)sql";

// The part number counts the sibling carry-overs from the same source whose target falls due on or
// before this target. For example, three parts due in March, April and May make the April one part
// 2 of 3.
constexpr auto kIncomingCarryovers = R"sql(
SELECT o.amount, f.reference_month,
       (SELECT COUNT(*) FROM invoice_carryovers o2 JOIN invoices t2 ON t2.id = o2.to_invoice_id
         WHERE o2.from_invoice_id = o.from_invoice_id AND o2.status <> 'cancelled' AND t2.due_date <= t.due_date),
       (SELECT COUNT(*) FROM invoice_carryovers o2
         WHERE o2.from_invoice_id = o.from_invoice_id AND o2.status <> 'cancelled')
FROM invoice_carryovers o
JOIN invoices f ON f.id = o.from_invoice_id
JOIN invoices t ON t.id = o.to_invoice_id
WHERE o.to_invoice_id = ?1 AND o.status <> 'cancelled'
ORDER BY f.reference_month, o.id)sql";

// On overflow, the sign of b picks the bound: max + 1 gives max, and min + (-1) gives min.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_add_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Subtraction overflows toward min when b is positive and toward max when b is negative. For
// example, 0 - min gives max.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  return b > 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

// Column positions follow kInvoiceSelect: 0–3 are the invoice, 4–8 the payment, 9–11 the own sums,
// 12–15 carry-outs and prepayments, and 16–20 the pending payment entry.
InvoiceSummary map_invoice_row(const db::Row& r, std::string_view today) {
  InvoiceSummary s;
  s.id = r.text(0);
  s.reference_month = r.text(1);
  s.closing_date = r.text(2);
  s.due_date = r.text(3);
  s.payment_transaction_id = r.opt_text(4);
  // The payment fields are read only when an entry in force exists; otherwise they keep their
  // empty and zero defaults.
  const bool paid = s.payment_transaction_id.has_value();
  if (paid) {
    s.payment_date = r.opt_text(5);
    s.payment_account_id = r.opt_text(6);
    s.payment_account_name = r.opt_text(7);
    s.paid_amount = r.int64(8);
  }
  const std::int64_t installments = r.int64(9);
  s.carried_in = r.int64(10);
  s.credits = r.int64(11);
  s.carried_out = r.int64(12);
  s.carried_to_month = r.opt_text(13);
  s.carried_out_parts = r.int64(14);
  s.prepaid = r.int64(15);
  // The pending-payment columns are null when no pending card_payment entry names the invoice, so
  // column 16 decides whether one is built.
  if (!r.is_null(16)) {
    s.pending_payment = PendingInvoicePayment{r.text(16), r.text(17), r.int64(18), r.text(19), r.opt_text(20)};
  }
  // Worked example: installments 500, carried in 200 and credits 900 give a total of -200.
  s.total = saturating_sub(saturating_add(installments, s.carried_in), s.credits);
  s.status = invoice_status(s.closing_date, s.due_date, paid, today);
  // A paid invoice that also carried part of its balance to later invoices reads as partially paid
  // rather than paid.
  if (s.status == InvoiceStatus::paid && s.carried_out_parts > 0) s.status = InvoiceStatus::partially_paid;
  // An invoice that its credits cover has nothing to pay, so it is never late.
  if (s.status == InvoiceStatus::overdue && s.total <= 0) s.status = InvoiceStatus::closed;
  return s;
}

// The row gets the computed closing and due dates, and the answer carries the computed due date.
OpenInvoice create_invoice(db::Db& db, std::string_view card_id, const InvoicePeriod& period) {
  OpenInvoice created{ids::new_uuid_v7(), period.reference_month(), period.due_date.to_string()};
  db.exec(kInsertInvoice, created.id, card_id, created.reference_month, period.closing_date.to_string(),
          created.due_date);
  return created;
}

}  // namespace

// Keeps the days and recomputes the clamped dates. For example, closing day 31 gives April 30 and
// then May 31 again, since each month clamps on its own.
InvoicePeriod InvoicePeriod::next() const {
  const dates::YearMonth following = dates::YearMonth{year, month}.plus_months(1);
  return invoice_period(following.year, following.month, closing_day, due_day);
}

dates::Date date_in_month_clamped(int year, int month, std::uint32_t day) {
  const int last = dates::days_in_month(year, month);
  // The day is held to 1..31 and then to the month's length. Day 0 becomes the 1st, and day 31 in
  // February 2024 becomes the 29th.
  const int wanted = static_cast<int>(std::clamp<std::uint32_t>(day, 1, 31));
  return dates::Date{year, month, std::min(wanted, last)};
}

InvoicePeriod invoice_period(int year, int month, std::uint32_t closing_day, std::uint32_t due_day) {
  InvoicePeriod p;
  p.closing_day = closing_day;
  p.due_day = due_day;
  p.year = year;
  p.month = month;
  p.closing_date = date_in_month_clamped(year, month, closing_day);
  // Closing 10 and due 20 give 2024-03-10 and 2024-03-20 with reference month 2024-03. Closing 20
  // and due 10 give 2024-03-20 and 2024-04-10 with reference month 2024-04.
  if (due_day > closing_day) {
    p.due_date = date_in_month_clamped(year, month, due_day);
  } else {
    const dates::YearMonth following = dates::YearMonth{year, month}.plus_months(1);
    p.due_date = date_in_month_clamped(following.year, following.month, due_day);
  }
  return p;
}

// Starts from the period of the date's own month. Stored invoices are then checked by their stored
// closing dates, which may differ from the computed ones.
InvoicePeriod invoice_period_for_date(db::Db& db, const CardRecord& card, dates::Date date) {
  InvoicePeriod candidate = invoice_period(date.year, date.month, card.closing_day, card.due_day);
  // The closing day belongs to the next invoice: with closing day 10, 2024-03-10 is not before
  // 2024-03-10, so the April closing is taken.
  if (!(date < candidate.closing_date)) candidate = candidate.next();
  const std::string date_text = date.to_string();
  for (int i = 0; i < kClosedSkipLimit; ++i) {
    const auto stored = find_invoice_for_month(db, card.id, candidate.reference_month());
    // Stored dates are compared as "YYYY-MM-DD" text. A stored closing after the date means the
    // invoice is still open to it.
    if (!stored || stored->closing_date > date_text) return candidate;
    candidate = candidate.next();
  }
  // After 12 passes, the 13th candidate is answered without a lookup.
  return candidate;
}

std::optional<StoredInvoice> find_invoice_for_month(db::Db& db, std::string_view card_id,
                                                    std::string_view reference_month) {
  return db.query_one(
      kFindInvoice, [](const db::Row& r) { return StoredInvoice{r.text(0), r.text(1), r.text(2), r.int64(3) != 0}; },
      card_id, reference_month);
}

// The walk starts at the date's invoice and only moves forward. Paid months are passed over, and
// the first missing month is created.
OpenInvoice open_invoice_for_date(db::Db& db, const CardRecord& card, dates::Date date) {
  InvoicePeriod candidate = invoice_period_for_date(db, card, date);
  for (int i = 0; i < kOpenSearchLimit; ++i) {
    const std::string month = candidate.reference_month();
    const auto stored = find_invoice_for_month(db, card.id, month);
    // The row is inserted through the caller's connection, so it belongs to whatever transaction
    // the caller holds.
    if (!stored) return create_invoice(db, card.id, candidate);
    if (!stored->paid) return OpenInvoice{stored->id, month, stored->due_date};
    candidate = candidate.next();
  }
  throw invalid_input("não há fatura em aberto para receber o crédito");
}

// Starts at the period after the closing's calendar month. Candidates whose "YYYY-MM" reference
// month is not after the given one, compared as text, are skipped but still use up the 36 tries.
OpenInvoice next_open_invoice_after(db::Db& db, const CardRecord& card, std::string_view reference_month,
                                    std::string_view closing_date) {
  const auto closing = dates::Date::parse(closing_date);
  if (!closing) throw invalid_input("fechamento de fatura inválido");
  InvoicePeriod candidate = invoice_period(closing->year, closing->month, card.closing_day, card.due_day).next();
  for (int i = 0; i < kOpenSearchLimit; ++i, candidate = candidate.next()) {
    const std::string month = candidate.reference_month();
    if (!(month > reference_month)) continue;
    const auto stored = find_invoice_for_month(db, card.id, month);
    if (!stored) return create_invoice(db, card.id, candidate);
    if (!stored->paid) return OpenInvoice{stored->id, month, stored->due_date};
  }
  throw invalid_input("não há fatura seguinte em aberto para receber o saldo");
}

// The card is loaded within the current family. The stored due date, when a row exists, takes
// precedence over the computed one.
InvoiceFor card_invoice_for_date(db::Db& db, std::string_view card_id, dates::Date date) {
  const std::string family = current_family_id(db);
  const CardRecord card = load_card(db, family, card_id);
  const InvoicePeriod period = invoice_period_for_date(db, card, date);
  InvoiceFor out{period.reference_month(), period.due_date};
  const auto stored = find_invoice_for_month(db, card.id, out.reference_month);
  if (!stored) return out;
  const auto due = dates::Date::parse(stored->due_date);
  if (!due) throw invalid_input("vencimento de fatura inválido");
  out.due_date = *due;
  return out;
}

dates::Date card_due_date_for_date(db::Db& db, std::string_view card_id, dates::Date date) {
  return card_invoice_for_date(db, card_id, date).due_date;
}

// Byte comparison orders dates correctly only when all texts share the "YYYY-MM-DD" form. On the
// closing day itself the invoice is already closed, and it stays closed through the due day,
// turning overdue the day after.
InvoiceStatus invoice_status(std::string_view closing_date, std::string_view due_date, bool paid,
                             std::string_view today) {
  if (paid) return InvoiceStatus::paid;
  if (today < closing_date) return InvoiceStatus::open;
  if (today <= due_date) return InvoiceStatus::closed;
  return InvoiceStatus::overdue;
}

std::vector<InvoiceSummary> load_card_invoices(db::Db& db, std::string_view card_id, std::string_view today) {
  // The query text is built once, on the first call, and reused afterwards.
  static const std::string kCardInvoices =
      std::string(kInvoiceSelect) + "\nWHERE v.credit_card_id = ?1\nORDER BY v.reference_month";
  std::vector<InvoiceSummary> out;
  db.query(kCardInvoices, [&](const db::Row& r) { out.push_back(map_invoice_row(r, today)); }, card_id);
  return out;
}

LoadedInvoice load_invoice(db::Db& db, std::string_view family_id, std::string_view invoice_id,
                           std::string_view today) {
  static const std::string kOneInvoice = std::string(kInvoiceSelect) + "\nWHERE v.id = ?1";
  // The first query checks that the invoice belongs to the family through its card. The second
  // reads the summary by id alone, so it runs only after that check passes.
  const auto card_id = db.query_one(kInvoiceCard, [](const db::Row& r) { return r.text(0); }, family_id, invoice_id);
  if (!card_id) throw not_found("fatura não encontrada");
  auto summary = db.query_one(kOneInvoice, [&](const db::Row& r) { return map_invoice_row(r, today); }, invoice_id);
  if (!summary) throw not_found("fatura não encontrada");
  return LoadedInvoice{std::move(*summary), load_card(db, family_id, *card_id)};
}

// Rows come ordered by the source's reference month, then by carry-over id.
std::vector<IncomingCarryover> load_incoming_carryovers(db::Db& db, std::string_view invoice_id) {
  std::vector<IncomingCarryover> out;
  db.query(
      kIncomingCarryovers,
      [&](const db::Row& r) { out.push_back(IncomingCarryover{r.int64(0), r.text(1), r.int64(2), r.int64(3)}); },
      invoice_id);
  return out;
}

std::vector<UnpaidCardInvoices> load_unpaid_invoices(db::Db& db, std::string_view family_id,
                                                     std::string_view until) {
  // Every due date read here must parse; an unreadable one refuses the whole load.
  const auto read_date = [](std::string_view text) {
    const auto date = dates::Date::parse(text);
    if (!date) throw invalid_input("data inválida");
    return *date;
  };
  std::vector<UnpaidCardInvoices> out;
  db.query(
      kUnpaidInvoices,
      [&](const db::Row& r) {
        // Rows arrive ordered by card id, so a new group starts only when the id changes, and each
        // card forms one group.
        if (out.empty() || out.back().card_id != r.text(0)) out.push_back({r.text(0), r.text(1), {}});
        UnpaidInvoice invoice;
        invoice.reference_month = r.text(2);
        invoice.due_date = read_date(r.text(3));
        // The amount uses the checked money sum, which throws on overflow, unlike the saturating
        // total of summaries.
        invoice.amount = money::add_money(money::add_money(r.int64(4), r.int64(5)), -r.int64(6));
        if (!r.is_null(7)) {
          const std::string dates = r.text(7);
          // Splits the group_concat text on commas and parses each piece only to refuse an
          // unreadable date. On the last piece, comma is npos, so substr takes the rest of the
          // text.
          for (std::size_t from = 0;;) {
            const std::size_t comma = dates.find(',', from);
            (void)read_date(std::string_view(dates).substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
          }
        }
        // The EXISTS column is read as true when any pending card_payment entry names the invoice.
        invoice.pending_payment = r.boolean(8);
        out.back().invoices.push_back(std::move(invoice));
      },
      family_id, until);
  return out;
}

}  // namespace valmora::services::cards
