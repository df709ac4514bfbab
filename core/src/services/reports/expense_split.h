#pragma once
// Who spent and how it was paid, and the largest expenses of a period. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/reports/period.h"

namespace valmora::services::reports {

struct ResponsibleShare {
  std::optional<std::string> user_id;  // none for the entries without a member
  std::string name;                    // "Sem responsável" for those
  std::int64_t amount = 0;
  std::int64_t share_bp = 0;
  std::uint32_t count = 0;  // entries (an entry split in parts counts once)
};

struct PaymentShare {
  std::string kind;  // "card" or "account"
  std::string id;    // empty when the entry names neither
  std::string name;  // "—" then
  std::int64_t amount = 0;
  std::int64_t share_bp = 0;
  std::uint32_t count = 0;
};

struct ExpenseSplit {
  std::int64_t total = 0;
  std::vector<ResponsibleShare> by_responsible;  // largest first; ties by name ignoring case, then id
  std::vector<PaymentShare> by_payment;
};

// One expense row (a category part) as the top expenses list it.
struct ExpenseRow {
  std::string id;
  std::string description;
  std::string date;
  std::int64_t amount = 0;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;  // "Parent › Sub" for a subcategory
  std::string payment_kind;
  std::string payment_id;
  std::string payment_name;
  std::optional<std::string> responsible_name;
};

// Most rows of report_top_expenses.
inline constexpr std::size_t kTopExpenses = 10;

// The period's confirmed expenses by member and by card or account. Throws the filter's errors
// and "soma monetária excedeu o limite".
[[nodiscard]] ExpenseSplit expense_split(db::Db& db, const ReportFilter& filter);

// The largest of the rows offered one at a time, at most `limit`, in the order of top_expenses:
// amount descending, then the later date, the greater entry id and the smaller category id. A
// row is copied only while it is among the largest so far.
class LargestParts {
 public:
  explicit LargestParts(std::size_t limit) : limit_(limit) {}
  void offer(const PeriodPart& part);
  // The rows kept, largest first.
  [[nodiscard]] std::vector<RankedPart> take();

 private:
  std::size_t limit_;
  std::vector<RankedPart> kept_;  // a heap whose top is the smallest row kept
};

// The expense rows of the period that `parts` rank, in that order, as the top expenses list them.
[[nodiscard]] std::vector<ExpenseRow> expense_rows_of(db::Db& db, const ReportPeriod& period,
                                                      const std::vector<RankedPart>& parts);

// The period's largest expense rows, at most `limit`: amount descending, then the later date,
// then the greater entry id. Throws the filter's errors.
[[nodiscard]] std::vector<ExpenseRow> top_expenses(db::Db& db, const ReportFilter& filter,
                                                   std::size_t limit = kTopExpenses);

}  // namespace valmora::services::reports
