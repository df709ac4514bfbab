#pragma once
// What every period report reads: the checked period of a report filter, the months of a
// monthly run, the last day of a month and the rows of confirmed income or expense of a period
// (one row per category part of an entry). Everything here only reads.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::reports {

// Most months of a monthly run.
inline constexpr std::uint32_t kMaxReportMonths = 24;

// The period argument of the report commands, as the interface sends it.
struct ReportFilter {
  std::string from;
  std::string to;
  std::optional<std::string> responsible_user_id;
};

// A checked period: the current family, the trimmed dates and the member or none (whole family).
struct ReportPeriod {
  std::string family_id;
  std::string from;
  std::string to;
  std::optional<std::string> responsible;
};

struct ReportMonth {
  std::int32_t year = 0;
  std::uint32_t month = 1;
  bool operator==(const ReportMonth&) const = default;
};

enum class ReportKind { Income, Expense };

struct ReportRef {
  std::string id;
  std::string name;
  std::optional<std::string> color;
};

// One category part of a confirmed entry of the period (an entry without parts is one row).
struct ReportRow {
  std::string id;
  std::string description;
  std::string date;
  std::optional<ReportRef> category;  // the part's category, or the entry's
  std::optional<ReportRef> parent;    // that category's parent; none for a main category
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> responsible_name;
  std::optional<ReportRef> account;   // no color
  std::optional<ReportRef> card;      // no color
  std::int64_t amount = 0;
  bool first_part = true;             // the part at position 1, or an entry without parts
};

// Checks a filter in this order: `from` ("a data inicial é inválida"), `to` ("a data final é
// inválida"), from <= to ("a data inicial é depois da final"), the current family (NotFound "a
// família ainda não foi criada"), the responsible member (resolve_responsible).
[[nodiscard]] ReportPeriod resolve_report_period(db::Db& db, const ReportFilter& filter);

// Absent, null or blank: none (the whole family). Otherwise the trimmed id, which must be a
// member of the family: NotFound "responsável não encontrado".
[[nodiscard]] std::optional<std::string> resolve_responsible(db::Db& db, std::string_view family_id,
                                                             const std::optional<std::string>& user_id);

// The `months` consecutive months ending with (year, month), oldest first. Throws
// AppError{InvalidInput} "mês inválido" for a year outside 2000..2200 or a month outside 1..12
// (checked first), then "a quantidade de meses deve ser de 1 a 24".
[[nodiscard]] std::vector<ReportMonth> month_list(std::int32_t year, std::uint32_t month, std::uint32_t months);

// "YYYY-MM-DD" of the month's last day (2024-02 → "2024-02-29").
[[nodiscard]] std::string last_day_text(std::int32_t year, std::uint32_t month);

// "YYYY-MM" of a month.
[[nodiscard]] std::string month_key(std::int32_t year, std::uint32_t month);

// The confirmed entries of `kind` of the period's family dated from..to (both included), of the
// period's member when one is set; one row per category part, in no particular order.
[[nodiscard]] std::vector<ReportRow> report_transaction_rows(db::Db& db, const ReportPeriod& period,
                                                             ReportKind kind);

// One of the same rows as the largest expenses rank it: the entry's rowid and the part's position
// (1 for an entry without parts), the entry's id and date, the part's amount and the id of its
// category ("" when it has none, or names one that does not exist).
struct RankedPart {
  std::int64_t rowid = 0;
  std::int64_t position = 1;
  std::string id;
  std::string date;
  std::int64_t amount = 0;
  std::string category_key;
};

// Each row of report_transaction_rows as a RankedPart, in no particular order.
[[nodiscard]] std::vector<RankedPart> report_ranked_parts(db::Db& db, const ReportPeriod& period, ReportKind kind);

// The rows of report_transaction_rows that `parts` rank, in the order of `parts`.
[[nodiscard]] std::vector<ReportRow> report_rows_of(db::Db& db, const ReportPeriod& period, ReportKind kind,
                                                    const std::vector<RankedPart>& parts);

// One of the same rows as the sums by category and month read it: its date, amount, category and
// that category's parent (null when none), valid during the call only.
struct CategoryPart {
  std::string_view date;
  std::int64_t amount = 0;
  const ReportRef* category = nullptr;
  const ReportRef* parent = nullptr;
};

// Each row of report_transaction_rows as a CategoryPart, in no particular order. The names come
// from one read of the categories instead of two lookups a row.
void for_each_category_part(db::Db& db, const ReportPeriod& period, ReportKind kind,
                            const std::function<void(const CategoryPart& part)>& part);

// One row of report_transaction_rows as the reports that read a period once take it: its kind,
// date and amount, its category and that category's parent (null when none, as in
// CategoryPart), the entry's rowid and id and the part's position (1 for an entry without
// parts). The views are valid during the call only.
struct PeriodPart {
  ReportKind kind = ReportKind::Expense;
  std::string_view date;
  std::int64_t amount = 0;
  const ReportRef* category = nullptr;
  const ReportRef* parent = nullptr;
  std::int64_t rowid = 0;
  std::int64_t position = 1;
  std::string_view id;
};

// Each row of report_transaction_rows of `kind`, or of both kinds when none, in no particular
// order. The entries are read without joins; the parts of the entries that have them, and the
// categories, are read once beforehand and looked up in memory.
void for_each_period_part(db::Db& db, const ReportPeriod& period, std::optional<ReportKind> kind,
                          const std::function<void(const PeriodPart& part)>& part);

// The date and amount of each of the same rows, in no particular order, given to `row`.
void for_each_report_amount(db::Db& db, const ReportPeriod& period, ReportKind kind,
                            const std::function<void(std::string_view date, std::int64_t amount)>& row);

}  // namespace valmora::services::reports
