#include "core/src/services/reports/period.h"

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/text.h"

namespace valmora::services::reports {
namespace {

constexpr std::int32_t kMinYear = 2000;
constexpr std::int32_t kMaxYear = 2200;

constexpr auto kReportRows = R"sql(
SELECT t.id, t.description, t.date, COALESCE(s.amount, t.amount),
       c.id, c.name, c.color, p.id, p.name, p.color,
       t.responsible_user_id, u.name, a.id, a.name, k.id, k.name,
       COALESCE(s.position, 1) = 1
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)
LEFT JOIN categories p ON p.id = c.parent_id
LEFT JOIN users u ON u.id = t.responsible_user_id
LEFT JOIN accounts a ON a.id = t.account_id
LEFT JOIN credit_cards k ON k.id = t.credit_card_id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type = ?2 AND t.date BETWEEN ?3 AND ?4
  AND (?5 IS NULL OR t.responsible_user_id = ?5))sql";

std::optional<ReportRef> read_ref(const db::Row& row, int id_col, int name_col, int color_col) {
  if (row.is_null(id_col)) return std::nullopt;
  ReportRef ref{row.text(id_col), row.text(name_col), std::nullopt};
  if (color_col >= 0) ref.color = row.opt_text(color_col);
  return ref;
}

}  // namespace

ReportPeriod resolve_report_period(db::Db& db, const ReportFilter& filter) {
  ReportPeriod period;
  period.from = dates::parse_date_field(filter.from, "a data inicial");
  period.to = dates::parse_date_field(filter.to, "a data final");
  if (period.from > period.to) throw invalid_input("a data inicial é depois da final");
  period.family_id = current_family_id(db);
  period.responsible = resolve_responsible(db, period.family_id, filter.responsible_user_id);
  return period;
}

std::optional<std::string> resolve_responsible(db::Db& db, std::string_view family_id,
                                               const std::optional<std::string>& user_id) {
  if (!user_id) return std::nullopt;
  std::string id = text::trim(*user_id);
  if (id.empty()) return std::nullopt;
  transactions::check_family_member(db, family_id, id);
  return id;
}

std::vector<ReportMonth> month_list(std::int32_t year, std::uint32_t month, std::uint32_t months) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) throw invalid_input("mês inválido");
  if (months < 1 || months > kMaxReportMonths) {
    throw invalid_input(fmt::format("a quantidade de meses deve ser de 1 a {}", kMaxReportMonths));
  }
  std::vector<ReportMonth> out;
  out.reserve(months);
  const std::int64_t last = std::int64_t{year} * 12 + (month - 1);
  for (std::int64_t n = last - (months - 1); n <= last; ++n) {
    out.push_back({static_cast<std::int32_t>(n / 12), static_cast<std::uint32_t>(n % 12 + 1)});
  }
  return out;
}

std::string last_day_text(std::int32_t year, std::uint32_t month) {
  int day = 28;
  for (const int d : {31, 30, 29}) {
    if (dates::Date::from_ymd(year, static_cast<int>(month), d)) {
      day = d;
      break;
    }
  }
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string month_key(std::int32_t year, std::uint32_t month) { return fmt::format("{:04}-{:02}", year, month); }

std::vector<ReportRow> report_transaction_rows(db::Db& db, const ReportPeriod& period, ReportKind kind) {
  std::vector<ReportRow> rows;
  const std::string_view kind_text = kind == ReportKind::Income ? "income" : "expense";
  db.query(
      kReportRows,
      [&](const db::Row& row) {
        ReportRow r;
        r.id = row.text(0);
        r.description = row.text(1);
        r.date = row.text(2);
        r.amount = row.int64(3);
        r.category = read_ref(row, 4, 5, 6);
        r.parent = read_ref(row, 7, 8, 9);
        r.responsible_user_id = row.opt_text(10);
        r.responsible_name = row.opt_text(11);
        r.account = read_ref(row, 12, 13, -1);
        r.card = read_ref(row, 14, 15, -1);
        r.first_part = row.boolean(16);
        rows.push_back(std::move(r));
      },
      period.family_id, kind_text, period.from, period.to, period.responsible);
  return rows;
}

}  // namespace valmora::services::reports
