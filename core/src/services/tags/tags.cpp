/*
 * Keeps each family's tags and builds the per-tag report over a period. Every change resolves the
 * current family and cleans the name, then checks that no other tag has the same normalized name
 * by scanning the full listing. It then runs a single statement and returns the freshly read list,
 * so callers always get the list as stored. The report adds up the query's link rows into one line
 * per tag, in order of first appearance, then sorts those lines by expense and name.
 */
#include "core/src/services/tags/tags.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::tags {
namespace {

// Each tag's entries that are not cancelled: all of its links, read from the index of the links
// by tag (speed script), less those of cancelled entries, found from the cancelled entries of each
// family (few) instead of looking up the entry of every link.
constexpr auto kListTags = R"sql(
WITH cancelled AS (
  SELECT x.tag_id, COUNT(*) AS n
  FROM families f CROSS JOIN transactions t CROSS JOIN transaction_tags x
  WHERE t.family_id = f.id AND t.status = 'cancelled' AND x.transaction_id = t.id
  GROUP BY x.tag_id)
SELECT g.id, g.name,
       (SELECT COUNT(*) FROM transaction_tags x WHERE x.tag_id = g.id) - COALESCE(c.n, 0)
FROM tags g LEFT JOIN cancelled c ON c.tag_id = g.id
WHERE g.family_id = ?1
ORDER BY g.name COLLATE NOCASE, g.id)sql";

constexpr auto kInsertTag = R"sql(INSERT INTO tags (id, family_id, name) VALUES (?1, ?2, ?3))sql";

// Rename and delete also match family_id, so an id that belongs to another family changes zero
// rows and is reported as not found.
constexpr auto kRenameTag = R"sql(UPDATE tags SET name = ?1 WHERE id = ?2 AND family_id = ?3)sql";

constexpr auto kDeleteTag = R"sql(DELETE FROM tags WHERE id = ?1 AND family_id = ?2)sql";

// The tagged income and expenses of a period, read from the period's entries (the period index
// alone) and the links of each, instead of from every link of the family's tags.
constexpr auto kReportEntries = R"sql(
SELECT g.id, g.name, t.type, t.amount
FROM families f CROSS JOIN transactions t CROSS JOIN transaction_tags x CROSS JOIN tags g
WHERE t.family_id = f.id AND t.status = 'confirmed' AND t.date BETWEEN ?2 AND ?3
  AND t.type IN ('income', 'expense')
  AND x.transaction_id = t.id AND g.id = x.tag_id AND g.family_id = ?1)sql";

}  // namespace

std::vector<TagUsage> list_tags_with_usage(db::Db& db) {
  const std::string family = current_family_id(db);
  std::vector<TagUsage> out;
  db.query(
      kListTags, [&](const db::Row& row) { out.push_back(TagUsage{row.text(0), row.text(1), row.int64(2)}); },
      family);
  return out;
}

// The check is a linear scan of the family's tags, normalizing both sides on each comparison.
void check_tag_name_free(db::Db& db, std::string_view name, std::optional<std::string_view> id) {
  const std::string key = text::normalize_text(name);
  for (const auto& tag : list_tags_with_usage(db)) {
    // Skipping the tag being renamed lets a tag keep its own name or change only its case, for
    // example "viagem" to "Viagem".
    if (id && tag.id == *id) continue;
    if (text::normalize_text(tag.name) == key) throw invalid_input(fmt::format("já existe a tag {}", tag.name));
  }
}

std::vector<TagUsage> create_tag(db::Db& db, std::string_view name) {
  const std::string family = current_family_id(db);
  const std::string cleaned = text::clean_name(name, kTagNameLabel);
  // A new tag has no id yet, so nothing is excluded from the clash check.
  check_tag_name_free(db, cleaned, std::nullopt);
  db.exec(kInsertTag, ids::new_uuid_v7(), family, cleaned);
  return list_tags_with_usage(db);
}

std::vector<TagUsage> rename_tag(db::Db& db, const std::string& id, std::string_view name) {
  const std::string family = current_family_id(db);
  const std::string cleaned = text::clean_name(name, kTagNameLabel);
  check_tag_name_free(db, cleaned, id);
  // exec returns the number of rows changed; zero means the id is missing or belongs to another
  // family.
  if (db.exec(kRenameTag, cleaned, id, family) == 0) throw not_found("tag não encontrada");
  return list_tags_with_usage(db);
}

std::vector<TagUsage> delete_tag(db::Db& db, const std::string& id) {
  const std::string family = current_family_id(db);
  if (db.exec(kDeleteTag, id, family) == 0) throw not_found("tag não encontrada");
  return list_tags_with_usage(db);
}

std::vector<TagReportRow> report_by_tag(db::Db& db, const TagPeriod& period) {
  const std::string from = dates::parse_date_field(period.from, "a data inicial");
  const std::string to = dates::parse_date_field(period.to, "a data final");
  if (from > to) throw invalid_input("a data inicial é depois da final");
  const std::string family = current_family_id(db);

  std::vector<TagReportRow> rows;
  std::unordered_map<std::string, std::size_t> row_of;  // tag id -> index, in order of first appearance
  db.query(
      kReportEntries,
      [&](const db::Row& row) {
        // The first row for a tag adds a zeroed line and records its index. Later rows for the
        // same tag reuse that index.
        std::string id = row.text(0);
        auto found = row_of.find(id);
        if (found == row_of.end()) {
          found = row_of.emplace(id, rows.size()).first;
          rows.push_back(TagReportRow{std::move(id), row.text(1), 0, 0, 0});
        }
        // The reference is taken only after any push_back, because growing `rows` may reallocate
        // and leave an earlier reference dangling.
        TagReportRow& line = rows[found->second];
        const std::int64_t amount = row.int64(3);
        // The query only returns income and expense types, so anything that is not income is an
        // expense.
        if (row.text(2) == "income") {
          line.income = money::add_money(line.income, amount);
        } else {
          line.expense = money::add_money(line.expense, amount);
        }
        // The count goes up once per entry–tag link. An entry with two tags adds its whole amount
        // and one to the count of each tag's line.
        ++line.count;
      },
      family, from, to);

  // Each name is lower-cased once up front, rather than on every comparison inside the sort.
  std::vector<std::string> lowered;
  lowered.reserve(rows.size());
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    lowered.push_back(text::to_lower(rows[i].name));
    order[i] = i;
  }
  // The sort reorders indices, not rows. For equal expenses of 500 with names "b" and "A", "a" <
  // "b" puts A first. Rows that are equal in both keys keep their first-appearance order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (rows[a].expense != rows[b].expense) return rows[a].expense > rows[b].expense;
    return lowered[a] < lowered[b];
  });
  std::vector<TagReportRow> out;
  out.reserve(rows.size());
  // Rows are moved out in sorted order, which leaves `rows` holding moved-from values.
  for (const std::size_t i : order) out.push_back(std::move(rows[i]));
  return out;
}

}  // namespace valmora::services::tags
