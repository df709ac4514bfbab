/*
 * Assembles a liability's schedule view. The recorded payments come first, oldest first, as paid
 * rows. The rows still to pay, projected from the current balance, follow only while the liability
 * is active. Future interest, future total and the end date are summed only from the projected
 * rows. The extra amortizations of the liability are appended as a separate list.
 */
#include "core/src/services/liabilities/schedule_view.h"

#include <algorithm>

#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/liabilities/payments.h"
#include "core/src/services/liabilities/records.h"
#include "core/src/services/liabilities/schedule.h"

namespace valmora::services::liabilities {
namespace {

// Newest first; rowid breaks ties between entries created at the same moment.
constexpr auto kExtras = R"sql(
SELECT id, date, amount, mode, interest_saved, transaction_id, status FROM liability_amortizations
WHERE liability_id = ?1 ORDER BY created_at DESC, rowid DESC)sql";

ScheduleRow paid_row(const LiabilityPaymentView& p) {
  ScheduleRow row;
  row.number = p.installment;
  row.due_date = p.date;
  row.payment = p.paid_amount.value_or(p.amount);
  // The interest is what left the account beyond the amount the balance went down: 34002 paid
  // against 33002 gives 1000. Without a paid amount the payment equals the amount and the interest
  // is 0.
  row.interest = p.paid_amount ? *p.paid_amount - p.amount : 0;
  row.amortization = p.amount;
  row.balance_after = p.balance_after;
  row.paid = true;
  return row;
}

}  // namespace

ScheduleView liability_schedule(db::Db& db, std::string_view id, std::string_view today) {
  const dates::Date date = liability_today(today);
  const std::string family = current_family_id(db);
  // The lookup is scoped to the current family, so an id from another family throws not found.
  const Liability l = get_liability(db, family, id);

  ScheduleView view;
  const auto payments = liability_payment_history(db, l.id);
  std::vector<ScheduleRow> remaining;
  // An inactive liability, such as a settled one, shows only its history.
  if (l.active) remaining = remaining_schedule(l, date);
  view.rows.reserve(payments.size() + remaining.size());
  // The history arrives newest first and is walked backwards, so paid rows run oldest first ahead
  // of the projected rows.
  for (auto it = payments.rbegin(); it != payments.rend(); ++it) view.rows.push_back(paid_row(*it));
  view.future_interest = money::sum_money(remaining, &ScheduleRow::interest);
  view.future_total = money::sum_money(remaining, &ScheduleRow::payment);
  // The end date is the last projected row's due date, which stays empty when that row has no
  // date.
  if (!remaining.empty()) view.end_date = remaining.back().due_date;
  view.rows.insert(view.rows.end(), remaining.begin(), remaining.end());

  db.query(
      kExtras,
      [&](const db::Row& row) {
        // Any mode other than "term" reads as Installment, and only the status "cancelled" marks
        // an extra as cancelled.
        view.extras.push_back(ExtraRow{row.text(0), row.text(1), row.int64(2),
                                       row.text(3) == "term" ? ExtraMode::Term : ExtraMode::Installment, row.int64(4),
                                       row.opt_text(5), row.text(6) == "cancelled"});
      },
      l.id);
  return view;
}

}  // namespace valmora::services::liabilities
