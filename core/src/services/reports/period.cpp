#include "core/src/services/reports/period.h"

#include <fmt/format.h>

#include <map>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/text.h"

namespace valmora::services::reports {
namespace {

constexpr std::int32_t kMinYear = 2000;
constexpr std::int32_t kMaxYear = 2200;

#define VALMORA_REPORT_ROWS                                                                   \
  "SELECT t.id, t.description, t.date, COALESCE(s.amount, t.amount),\n"                      \
  "       c.id, c.name, c.color, p.id, p.name, p.color,\n"                                   \
  "       t.responsible_user_id, u.name, a.id, a.name, k.id, k.name,\n"                      \
  "       COALESCE(s.position, 1) = 1, COALESCE(s.position, 1)\n"                            \
  "FROM transactions t\n"                                                                     \
  "LEFT JOIN transaction_splits s ON s.transaction_id = t.id\n"                              \
  "LEFT JOIN categories c ON c.id = COALESCE(s.category_id, t.category_id)\n"                \
  "LEFT JOIN categories p ON p.id = c.parent_id\n"                                           \
  "LEFT JOIN users u ON u.id = t.responsible_user_id\n"                                      \
  "LEFT JOIN accounts a ON a.id = t.account_id\n"                                            \
  "LEFT JOIN credit_cards k ON k.id = t.credit_card_id\n"                                    \
  "WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type = ?2 AND t.date BETWEEN ?3 AND ?4\n" \
  "  AND (?5 IS NULL OR t.responsible_user_id = ?5)"

constexpr auto kReportRows = VALMORA_REPORT_ROWS;

// The same rows of the entries whose rowids are in the JSON array ?6.
constexpr auto kReportRowsOf = VALMORA_REPORT_ROWS "\n  AND t.rowid IN (SELECT value FROM json_each(?6))";

#undef VALMORA_REPORT_ROWS

// The same rows as they are ranked: the entry, its date, the part's amount and category id
// (none when the category does not exist) and position.
constexpr auto kReportRanks = R"sql(
SELECT t.rowid, COALESCE(s.position, 1), t.id, t.date, COALESCE(s.amount, t.amount),
       COALESCE(s.category_id, t.category_id)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type = ?2 AND t.date BETWEEN ?3 AND ?4
  AND (?5 IS NULL OR t.responsible_user_id = ?5))sql";

constexpr auto kCategoryIds = R"sql(SELECT id FROM categories)sql";

// The rows of kReportRows without the joins: the category of the part, or else of the entry.
constexpr auto kReportAmounts = R"sql(
SELECT t.date, COALESCE(s.amount, t.amount), COALESCE(s.category_id, t.category_id)
FROM transactions t
LEFT JOIN transaction_splits s ON s.transaction_id = t.id
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type = ?2 AND t.date BETWEEN ?3 AND ?4
  AND (?5 IS NULL OR t.responsible_user_id = ?5))sql";

// Every category, whatever its family: the rows name the category they point at.
constexpr auto kAllCategories = R"sql(SELECT id, name, color, parent_id FROM categories)sql";

std::string_view kind_text(ReportKind kind) { return kind == ReportKind::Income ? "income" : "expense"; }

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

ReportRow read_report_row(const db::Row& row) {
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
  return r;
}

std::vector<ReportRow> report_transaction_rows(db::Db& db, const ReportPeriod& period, ReportKind kind) {
  std::vector<ReportRow> rows;
  db.query(
      kReportRows, [&](const db::Row& row) { rows.push_back(read_report_row(row)); }, period.family_id,
      kind_text(kind), period.from, period.to, period.responsible);
  return rows;
}

std::vector<RankedPart> report_ranked_parts(db::Db& db, const ReportPeriod& period, ReportKind kind) {
  std::unordered_set<std::string> categories;
  db.query(kCategoryIds, [&](const db::Row& row) { categories.insert(row.text(0)); });
  std::vector<RankedPart> parts;
  db.query(
      kReportRanks,
      [&](const db::Row& row) {
        RankedPart p{row.int64(0), row.int64(1), row.text(2), row.text(3), row.int64(4), row.text(5)};
        if (!categories.contains(p.category_key)) p.category_key.clear();
        parts.push_back(std::move(p));
      },
      period.family_id, kind_text(kind), period.from, period.to, period.responsible);
  return parts;
}

std::vector<ReportRow> report_rows_of(db::Db& db, const ReportPeriod& period, ReportKind kind,
                                      const std::vector<RankedPart>& parts) {
  nlohmann::json rowids = nlohmann::json::array();
  for (const RankedPart& p : parts) rowids.push_back(p.rowid);
  std::map<std::pair<std::string, std::int64_t>, ReportRow> found;
  db.query(
      kReportRowsOf, [&](const db::Row& row) { found.emplace(std::make_pair(row.text(0), row.int64(17)), read_report_row(row)); },
      period.family_id, kind_text(kind), period.from, period.to, period.responsible, rowids.dump());
  std::vector<ReportRow> out;
  out.reserve(parts.size());
  for (const RankedPart& p : parts) {
    const auto it = found.find({p.id, p.position});
    if (it != found.end()) out.push_back(it->second);
  }
  return out;
}

void for_each_category_part(db::Db& db, const ReportPeriod& period, ReportKind kind,
                            const std::function<void(const CategoryPart& part)>& part) {
  struct Category {
    ReportRef ref;
    std::optional<std::string> parent_id;
    const ReportRef* parent = nullptr;
  };
  std::unordered_map<std::string, Category> categories;
  db.query(
      kAllCategories,
      [&](const db::Row& row) {
        std::string id = row.text(0);
        categories.emplace(id, Category{ReportRef{id, row.text(1), row.opt_text(2)}, row.opt_text(3), nullptr});
      });
  for (auto& [id, c] : categories) {
    if (!c.parent_id) continue;
    if (const auto it = categories.find(*c.parent_id); it != categories.end()) c.parent = &it->second.ref;
  }

  db.query(
      kReportAmounts,
      [&](const db::Row& row) {
        const std::string date = row.text(0);
        CategoryPart p{date, row.int64(1), nullptr, nullptr};
        if (!row.is_null(2)) {
          if (const auto it = categories.find(row.text(2)); it != categories.end()) {
            p.category = &it->second.ref;
            p.parent = it->second.parent;
          }
        }
        part(p);
      },
      period.family_id, kind_text(kind), period.from, period.to, period.responsible);
}

void for_each_report_amount(db::Db& db, const ReportPeriod& period, ReportKind kind,
                            const std::function<void(std::string_view date, std::int64_t amount)>& row) {
  db.query(
      kReportAmounts, [&](const db::Row& r) { row(r.text(0), r.int64(1)); }, period.family_id, kind_text(kind),
      period.from, period.to, period.responsible);
}

}  // namespace valmora::services::reports
