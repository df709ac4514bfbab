/*
 * Shared plumbing for the reports. It checks a filter into a ReportPeriod, builds month runs and
 * date texts, and reads confirmed income and expense in two ways. The joined queries give full
 * rows with category, parent, member, account and card names. for_each_period_part instead loads
 * every category and every split into memory once, then walks the period's entries, calling back
 * once per split or once for an entry without splits. The category, amount and expense reports
 * stream through that walk, and only the rows they keep are reread with names.
 */
#include "core/src/services/reports/period.h"

#include <fmt/format.h>

#include <map>
#include <unordered_map>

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

// Without any split, the LEFT JOIN yields one row per entry; with splits, it yields one row per
// split. The COALESCEs take the split's amount and category over the entry's own. Column 16 is
// true for a split at position 1 or for an entry without splits, and column 17 is that position. A
// NULL ?5 disables the member filter.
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

// The entries of kReportRows without any join: the entry's own amount and category, which its
// parts replace when it has any. Looking up the parts of each entry in the statement would cost
// an index search per entry, most of them without parts; all the parts are read once instead.
constexpr auto kPeriodEntries = R"sql(
SELECT t.type, t.date, t.amount, t.category_id, t.rowid, t.id
FROM transactions t
WHERE t.family_id = ?1 AND t.status = 'confirmed' AND t.type IN ('income', 'expense')
  AND (?2 IS NULL OR t.type = ?2) AND t.date BETWEEN ?3 AND ?4
  AND (?5 IS NULL OR t.responsible_user_id = ?5))sql";

// Every category part, whatever its entry: only those of the entries read are looked up.
constexpr auto kAllParts = R"sql(SELECT transaction_id, position, amount, category_id FROM transaction_splits)sql";

// Every category, whatever its family: the rows name the category they point at.
constexpr auto kAllCategories = R"sql(SELECT id, name, color, parent_id FROM categories)sql";

// Texts looked up by a view without making a string of it.
struct TextHash {
  using is_transparent = void;
  // The transparent hash, together with equal_to<>, lets TextMap::find take a string_view without
  // building a string.
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

std::string_view kind_text(ReportKind kind) { return kind == ReportKind::Income ? "income" : "expense"; }

std::optional<ReportRef> read_ref(const db::Row& row, int id_col, int name_col, int color_col) {
  if (row.is_null(id_col)) return std::nullopt;
  ReportRef ref{row.text(id_col), row.text(name_col), std::nullopt};
  // A negative column means the joined table has no colour column, as with accounts and cards.
  if (color_col >= 0) ref.color = row.opt_text(color_col);
  return ref;
}

}  // namespace

ReportPeriod resolve_report_period(db::Db& db, const ReportFilter& filter) {
  ReportPeriod period;
  period.from = dates::parse_date_field(filter.from, "a data inicial");
  period.to = dates::parse_date_field(filter.to, "a data final");
  // Equal dates are allowed: a one-day period.
  if (period.from > period.to) throw invalid_input("a data inicial é depois da final");
  period.family_id = current_family_id(db);
  period.responsible = resolve_responsible(db, period.family_id, filter.responsible_user_id);
  return period;
}

std::optional<std::string> resolve_responsible(db::Db& db, std::string_view family_id,
                                               const std::optional<std::string>& user_id) {
  // An absent or blank id means no member filter. Any other id must belong to the family, or
  // check_family_member throws.
  if (!user_id) return std::nullopt;
  std::string id = text::trim(*user_id);
  if (id.empty()) return std::nullopt;
  transactions::check_family_member(db, family_id, id);
  return id;
}

std::vector<ReportMonth> month_list(std::int32_t year, std::uint32_t month, std::uint32_t months) {
  // Month and year are checked before the count, so an invalid month wins when both are wrong.
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12) throw invalid_input("mês inválido");
  if (months < 1 || months > kMaxReportMonths) {
    throw invalid_input(fmt::format("a quantidade de meses deve ser de 1 a {}", kMaxReportMonths));
  }
  std::vector<ReportMonth> out;
  out.reserve(months);
  // Months are numbered from year 0. For 2024-02 and 12 months, last is 2024×12+1 = 24289 and the
  // first n is 24278, which gives year 2023 and month 24278%12+1 = 3.
  const std::int64_t last = std::int64_t{year} * 12 + (month - 1);
  for (std::int64_t n = last - (months - 1); n <= last; ++n) {
    out.push_back({static_cast<std::int32_t>(n / 12), static_cast<std::uint32_t>(n % 12 + 1)});
  }
  return out;
}

std::string last_day_text(std::int32_t year, std::uint32_t month) {
  // The days 31, 30 and 29 are tried in turn, and the first valid one is the month's last day.
  // February of a common year fails all three and keeps 28.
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
  std::vector<RankedPart> parts;
  for_each_period_part(db, period, kind, [&](const PeriodPart& p) {
    parts.push_back(RankedPart{p.rowid, p.position, std::string(p.id), std::string(p.date), p.amount,
                               p.category ? p.category->id : std::string()});
  });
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

void for_each_period_part(db::Db& db, const ReportPeriod& period, std::optional<ReportKind> kind,
                          const std::function<void(const PeriodPart& part)>& part) {
  struct Category {
    ReportRef ref;
    std::optional<std::string> parent_id;
    const ReportRef* parent = nullptr;
  };
  TextMap<Category> categories;
  db.query(
      kAllCategories,
      [&](const db::Row& row) {
        std::string id = row.text(0);
        categories.emplace(id, Category{ReportRef{id, row.text(1), row.opt_text(2)}, row.opt_text(3), nullptr});
      });
  // Parents are linked in a second pass, once every category is loaded, so the query's order does
  // not matter. A parent id with no category leaves the pointer null, and only one level of parent
  // is followed.
  for (auto& [id, c] : categories) {
    if (!c.parent_id) continue;
    if (const auto it = categories.find(*c.parent_id); it != categories.end()) c.parent = &it->second.ref;
  }
  const auto category_of = [&](std::string_view id) -> const Category* {
    const auto it = categories.find(id);
    return it == categories.end() ? nullptr : &it->second;
  };

  struct Part {
    std::int64_t position = 1;
    std::int64_t amount = 0;
    const Category* category = nullptr;
  };
  TextMap<std::vector<Part>> parts_of;
  db.query(kAllParts, [&](const db::Row& row) {
    // Parts are grouped by entry id in the order the query returns them. An unknown category id
    // gives a part without category.
    parts_of[row.text(0)].push_back(Part{row.int64(1), row.int64(2), category_of(row.text_view(3))});
  });

  std::optional<std::string_view> type;
  if (kind) type = kind_text(*kind);
  db.query(
      kPeriodEntries,
      [&](const db::Row& row) {
        PeriodPart p;
        // Any type other than "income" is treated as expense; the query reads only those two
        // types.
        p.kind = row.text_view(0) == "income" ? ReportKind::Income : ReportKind::Expense;
        // The date and id are views into the current row. LargestParts::offer and
        // report_ranked_parts copy them into strings before keeping them.
        p.date = row.text_view(1);
        p.rowid = row.int64(4);
        p.id = row.text_view(5);
        // An entry with splits is reported only through its splits; its own amount and category
        // are ignored.
        const auto own = parts_of.find(p.id);
        if (own == parts_of.end()) {
          p.amount = row.int64(2);
          if (const Category* c = row.is_null(3) ? nullptr : category_of(row.text_view(3)); c != nullptr) {
            p.category = &c->ref;
            p.parent = c->parent;
          }
          part(p);
          return;
        }
        for (const Part& s : own->second) {
          p.position = s.position;
          p.amount = s.amount;
          p.category = s.category ? &s.category->ref : nullptr;
          p.parent = s.category ? s.category->parent : nullptr;
          part(p);
        }
      },
      period.family_id, type, period.from, period.to, period.responsible);
}

void for_each_category_part(db::Db& db, const ReportPeriod& period, ReportKind kind,
                            const std::function<void(const CategoryPart& part)>& part) {
  // Keeps only the date, amount, category and parent of each part.
  for_each_period_part(db, period, kind,
                       [&](const PeriodPart& p) { part(CategoryPart{p.date, p.amount, p.category, p.parent}); });
}

void for_each_report_amount(db::Db& db, const ReportPeriod& period, ReportKind kind,
                            const std::function<void(std::string_view date, std::int64_t amount)>& row) {
  // Keeps only the date and amount of each part.
  for_each_period_part(db, period, kind, [&](const PeriodPart& p) { row(p.date, p.amount); });
}

}  // namespace valmora::services::reports
