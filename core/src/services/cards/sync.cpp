/*
 * Brings the stored invoices of a card in line with a day. sync_card_invoices walks the card's
 * invoices in the order load_card_invoices gives, skipping paid ones. Along the way it moves due
 * dates of business-day cards past weekends and holidays, carries the negative total of a closed
 * invoice into the next unpaid one as 'carry' credits (and then reads the list again), and keeps
 * one pending card_payment entry per invoice with something to pay. Invoices due inside the card's
 * automatic-debit window are paid inside a savepoint. sync_cards runs this for every card of the
 * family in one transaction, then gathers the overdue invoices.
 */
#include "core/src/services/cards/sync.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/payments.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/online/holidays.h"

namespace valmora::services::cards {
namespace {

// Scoped to the family: an account id from another family matches no row, so the card has no
// payment account for this run and no payment entry is wanted.
constexpr auto kPaymentAccount =
    "SELECT name, initial_balance_date FROM accounts WHERE id = ?1 AND family_id = ?2";

constexpr auto kMoveInvoiceDue = R"sql(
UPDATE invoices SET due_date = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";

// Only pending installments follow a moved due date; paid ones keep the date they were paid
// against.
constexpr auto kMoveInstallmentsDue = R"sql(
UPDATE installments SET due_date = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE invoice_id = ?2 AND status = 'pending')sql";

// Newest first decides which credit gives up its balance first. Credits that are used up or not
// active are not touched.
constexpr auto kSurplusCredits = R"sql(
SELECT id, credit_amount FROM card_credits
WHERE invoice_id = ?1 AND status = 'active' AND credit_amount > 0
ORDER BY created_at DESC, id DESC)sql";

constexpr auto kLowerCredit = R"sql(
UPDATE card_credits SET credit_amount = credit_amount - ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?2)sql";

// A carry is a new credit on the target invoice with amount 0 and the moved part as credit_amount.
// parent_id links it to the credit it was taken from.
constexpr auto kInsertCarry = R"sql(
INSERT INTO card_credits (id, credit_card_id, parent_id, kind, description, date, amount, invoice_id, credit_amount)
VALUES (?1, ?2, ?3, 'carry', ?4, ?5, 0, ?6, ?7))sql";

constexpr auto kUpdatePending = R"sql(
UPDATE transactions
SET amount = ?1, date = ?2, account_id = ?3, description = ?4, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?5)sql";

constexpr auto kInsertPending = R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, invoice_id,
                          status)
VALUES (?1, ?2, 'card_payment', ?3, ?4, ?5, ?6, ?7, ?8, 'pending'))sql";

// Limited to pending rows, so this statement never removes a confirmed payment.
constexpr auto kDeletePending = "DELETE FROM transactions WHERE id = ?1 AND status = 'pending'";

// A payment of the invoice that the user undid (a cancelled prepayment does not count).
constexpr auto kPaymentUndone = R"sql(
SELECT EXISTS (
  SELECT 1 FROM transactions t
  WHERE t.invoice_id = ?1 AND t.type = 'card_payment' AND t.status = 'cancelled'
    AND NOT EXISTS (SELECT 1 FROM card_credits c WHERE c.transaction_id = t.id AND c.kind = 'prepayment')))sql";

// No active filter, so archived cards are synchronised too.
constexpr auto kFamilyCards = "SELECT id FROM credit_cards WHERE family_id = ?1 ORDER BY name COLLATE NOCASE, id";

// opening holds the account's initial_balance_date; invoices due before it get no pending entry.
struct PaymentAccount {
  std::string id;
  std::string name;
  std::string opening;
};

// Moves the surplus of a closed invoice's credits, newest first, to the next unpaid invoice.
void carry_surplus(db::Db& db, const CardRecord& card, const InvoiceSummary& invoice, std::int64_t surplus) {
  // Example: an invoice of 10000 with refunds of 8000 (older) and 5000 (newer) has a surplus of
  // 3000. The newer credit gives min(5000, 3000) = 3000 and drops to 2000, one carry of 3000 goes
  // to the target, and the loop stops with the older credit unchanged.
  struct Credit {
    std::string id;
    std::int64_t amount;
  };
  std::vector<Credit> credits;
  db.query(kSurplusCredits, [&](const db::Row& r) { credits.push_back({r.text(0), r.int64(1)}); }, *invoice.id);
  const OpenInvoice target = next_open_invoice_after(db, card, invoice.reference_month, invoice.closing_date);
  const std::string description = "Saldo a favor da fatura " + dates::month_label(invoice.reference_month);
  for (const auto& credit : credits) {
    if (surplus <= 0) break;
    const std::int64_t part = std::min(credit.amount, surplus);
    db.exec(kLowerCredit, part, credit.id);
    // The carry is dated on the source invoice's closing date and points at the invoice that
    // receives it.
    db.exec(kInsertCarry, ids::new_uuid_v7(), card.id, credit.id, description, invoice.closing_date, target.id, part);
    surplus -= part;
  }
}

// Pays the invoice by automatic debit; a refusal of the payment leaves nothing of it.
bool pay_automatically(db::Db& db, std::string_view family_id, const InvoiceSummary& invoice,
                       std::string_view today) {
  // Dated on the invoice's due date; the other fields keep PaymentInput's defaults.
  PaymentInput input;
  input.date = invoice.due_date;
  // The savepoint lets a refused payment drop its own writes while the caller's transaction and
  // the earlier work of this run survive.
  db.exec_script("SAVEPOINT auto_debit");
  try {
    (void)apply_invoice_payment(db, family_id, *invoice.id, input, today);
  } catch (const AppError& e) {
    db.exec_script("ROLLBACK TO auto_debit; RELEASE auto_debit");
    // Only InvalidInput counts as a refusal. Any other error is rethrown after the rollback, so
    // the caller's transaction decides.
    if (e.kind() == ErrorKind::InvalidInput) return false;
    throw;
  }
  db.exec_script("RELEASE auto_debit");
  return true;
}

}  // namespace

std::vector<AutoPaidInvoice> sync_card_invoices(db::Db& db, std::string_view family_id, std::string_view card_id,
                                                std::string_view today, const dates::HolidaySet& holidays) {
  // Loaded with the family id, so a card of another family is not synchronised.
  const CardRecord card = load_card(db, family_id, card_id);
  std::optional<PaymentAccount> account;
  if (card.payment_account_id) {
    account = db.query_one(
        kPaymentAccount,
        [&](const db::Row& r) { return PaymentAccount{*card.payment_account_id, r.text(0), r.text(1)}; },
        *card.payment_account_id, family_id);
  }
  std::vector<AutoPaidInvoice> auto_paid;
  std::vector<InvoiceSummary> invoices = load_card_invoices(db, card.id, today);
  // An index rather than an iterator, because the loop may replace `invoices` and set `next` back
  // to the current invoice.
  for (std::size_t next = 0; next < invoices.size(); ++next) {
    // A copy: the due date, status and total are changed locally for the checks below, and the
    // vector may be replaced.
    InvoiceSummary invoice = invoices[next];
    // An invoice that is already paid is left as stored.
    if (invoice.payment_transaction_id) continue;

    if (card.business_days) {
      const auto due = dates::Date::parse(invoice.due_date);
      if (!due) throw invalid_input("vencimento de fatura inválido");
      const dates::Date moved = dates::next_business_day(*due, holidays);
      // Only a forward move writes. A due date already on a business day gives moved == due, which
      // is why a second run writes nothing. Example: Saturday 2024-06-22 becomes 2024-06-24.
      if (*due < moved) {
        invoice.due_date = moved.to_string();
        db.exec(kMoveInvoiceDue, invoice.due_date, *invoice.id);
        db.exec(kMoveInstallmentsDue, invoice.due_date, *invoice.id);
        // The status is worked out again from the new due date, so the closed/overdue test and the
        // debit window below see it.
        invoice.status = invoice_status(invoice.closing_date, invoice.due_date, false, today);
      }
    }

    bool wanted = false;
    if (invoice.status == InvoiceStatus::closed || invoice.status == InvoiceStatus::overdue) {
      if (invoice.total < 0) {
        carry_surplus(db, card, invoice, -invoice.total);
        // With the total set to 0, `wanted` stays false, so a pending entry left from an earlier
        // positive total is deleted below.
        invoice.total = 0;
        // The surplus lowers the invoices after this one, and may have made the one that receives
        // it: they are read again, so that a run after a long gap carries a credit through every
        // invoice it covers before any of them is paid.
        invoices = load_card_invoices(db, card.id, today);
        // `next` goes back to the current month's position, and the loop's increment then moves on
        // to the invoice after it, now read with the credit it received. If the month is missing,
        // find_if gives end, `next` becomes the list size and the loop stops.
        next = static_cast<std::size_t>(
            std::find_if(invoices.begin(), invoices.end(),
                         [&](const InvoiceSummary& i) { return i.reference_month == invoice.reference_month; }) -
            invoices.begin());
      } else if (invoice.total > 0) {
        // Both values are "%Y-%m-%d" strings, so comparing them as text compares them as dates.
        wanted = account && invoice.due_date >= account->opening;
      }
    }

    const std::string description =
        fmt::format("Fatura {} {}", card.name, dates::month_label(invoice.reference_month));
    if (wanted && invoice.pending_payment) {
      const PendingInvoicePayment& p = *invoice.pending_payment;
      // The entry is rewritten only when its amount, date or account differ, so an unchanged
      // invoice causes no write.
      if (p.amount != invoice.total || p.date != invoice.due_date || p.account_id != account->id) {
        db.exec(kUpdatePending, invoice.total, invoice.due_date, account->id, description, p.id);
      }
    } else if (wanted) {
      db.exec(kInsertPending, ids::new_uuid_v7(), family_id, description, invoice.total, invoice.due_date,
              account->id, card.id, *invoice.id);
    } else if (invoice.pending_payment) {
      db.exec(kDeletePending, invoice.pending_payment->id);
    }

    // Paid automatically only if the debit was switched on by the due date, the due date has
    // arrived and the user never undid a payment of this invoice. Example: with debit since
    // 2025-03-10, an invoice due 2025-03-05 is left to the user.
    if (wanted && card.auto_debit_since && *card.auto_debit_since <= invoice.due_date && invoice.due_date <= today &&
        db.query_int(kPaymentUndone, *invoice.id).value_or(0) == 0) {
      // On a refusal the pending entry written above stays, and nothing is reported.
      if (pay_automatically(db, family_id, invoice, today)) {
        auto_paid.push_back(AutoPaidInvoice{card.id, card.name, invoice.reference_month, invoice.total,
                                            invoice.due_date, account->name});
      }
    }
  }
  return auto_paid;
}

// Holidays are read again on each call, so a change to the cached list or to the setting takes
// effect.
void sync_after_change(db::Db& db, std::string_view family_id, std::string_view card_id, std::string_view today) {
  (void)sync_card_invoices(db, family_id, card_id, today, online::load_holidays(db));
}

CardSyncResult sync_cards(db::Db& db, std::string_view today) {
  (void)dates::parse_today(today);
  CardSyncResult result;
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const dates::HolidaySet holidays = online::load_holidays(db);
  std::vector<std::string> cards;
  // The ids are collected first, then each card is synchronised.
  db.query(kFamilyCards, [&](const db::Row& r) { cards.push_back(r.text(0)); }, family);
  for (const auto& id : cards) {
    for (auto& paid : sync_card_invoices(db, family, id, today, holidays)) result.auto_paid.push_back(std::move(paid));
  }
  // A second pass reads every card's invoices again after all syncs, so moved due dates, carries
  // and automatic payments are reflected.
  for (const auto& id : cards) {
    const CardRecord card = load_card(db, family, id);
    for (const auto& invoice : load_card_invoices(db, card.id, today)) {
      if (invoice.status == InvoiceStatus::overdue && invoice.total > 0) {
        result.overdue.push_back(OverdueInvoice{card.id, card.name, *invoice.id, invoice.reference_month,
                                                invoice.due_date, invoice.total});
      }
    }
  }
  // The sort is stable, so invoices with the same due date keep the card order of kFamilyCards
  // (name NOCASE, then id).
  std::stable_sort(result.overdue.begin(), result.overdue.end(),
                   [](const OverdueInvoice& a, const OverdueInvoice& b) { return a.due_date < b.due_date; });
  // Only here is the run committed; an exception thrown earlier means commit is never reached.
  tx.commit();
  return result;
}

}  // namespace valmora::services::cards
