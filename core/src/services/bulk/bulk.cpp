/*
 * Applies one change to many transactions at once and undoes the latest such batch.
 * bulk_update_transactions checks the request, then inside one transaction checks the new tags,
 * member and project and reads each distinct selected entry. For each entry it either records why
 * it is skipped, or snapshots its columns and tags as a JSON item and writes the new values and
 * tag links. The snapshots are stored as one 'bulk' audit_log row under a new batch id.
 * undo_bulk_update finds the newest batch with no 'undo' row, writes each snapshot back over its
 * entry and tags, and records the undo.
 */
#include "core/src/services/bulk/bulk.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/projects/project_check.h"
#include "core/src/services/transactions/types.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/text/json_depth.h"

namespace valmora::services::bulk {
namespace {

using nlohmann::json;
using transactions::TransactionType;

// Confirms that a tag to add belongs to the current family.
constexpr auto kTagOfFamily = R"sql(SELECT 1 FROM tags WHERE id = ?1 AND family_id = ?2)sql";

// The last column is 1 when the entry has split rows and feeds Entry::has_splits.
constexpr auto kEntry = R"sql(
SELECT t.id, t.description, t.type, t.status, t.date, t.account_id, t.credit_card_id, t.category_id,
       t.responsible_user_id, t.project_id,
       EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = t.id)
FROM transactions t WHERE t.id = ?1 AND t.family_id = ?2)sql";

// Ordered by tag_id, so the snapshot's tag list is stable.
constexpr auto kEntryTags = R"sql(SELECT tag_id FROM transaction_tags WHERE transaction_id = ?1 ORDER BY tag_id)sql";

// An entry's columns that a bulk change writes, in three statements from the widest to the
// narrowest: a column that keeps its value is left out where it can be, so that the indexes on it
// are not rewritten for an unchanged value (account and status take part in most of them).
constexpr auto kWriteAll = R"sql(
UPDATE transactions
SET category_id = ?3, account_id = ?4, responsible_user_id = ?5, project_id = ?6, status = ?7,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kWriteKeepingAccountAndStatus = R"sql(
UPDATE transactions
SET category_id = ?3, responsible_user_id = ?4, project_id = ?5,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kWriteCategory = R"sql(
UPDATE transactions SET category_id = ?3, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// Adding a tag the entry already has does nothing instead of failing.
constexpr auto kLinkTag = R"sql(
INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, ?2)
ON CONFLICT (transaction_id, tag_id) DO NOTHING)sql";

constexpr auto kUnlinkTag = R"sql(DELETE FROM transaction_tags WHERE transaction_id = ?1 AND tag_id = ?2)sql";

// The batch id goes in entity_id, and the JSON snapshot of every changed entry goes in payload.
constexpr auto kInsertBatch = R"sql(
INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('bulk', ?1, 'update', ?2))sql";

// The latest batch not yet undone, of any family: undo walks back through the batches newest first.
constexpr auto kLatestBatch = R"sql(
SELECT a.entity_id, a.payload FROM audit_log a
WHERE a.entity = 'bulk' AND a.action = 'update'
  AND NOT EXISTS (SELECT 1 FROM audit_log u
                  WHERE u.entity = 'bulk' AND u.action = 'undo' AND u.entity_id = a.entity_id)
ORDER BY a.id DESC LIMIT 1)sql";

// What an entry holds now, before the undo writes it back.
constexpr auto kCurrent = R"sql(
SELECT category_id, account_id, responsible_user_id, project_id, status, credit_card_id IS NOT NULL
FROM transactions WHERE id = ?1 AND family_id = ?2)sql";

// Clears the entry's links before the snapshot's tags are linked again.
constexpr auto kUnlinkAllTags = R"sql(DELETE FROM transaction_tags WHERE transaction_id = ?1)sql";

// Only a tag that still exists is linked again.
constexpr auto kRelinkTag = R"sql(
INSERT INTO transaction_tags (transaction_id, tag_id) SELECT ?1, id FROM tags WHERE id = ?2
ON CONFLICT (transaction_id, tag_id) DO NOTHING)sql";

// Marks the batch as undone, which makes kLatestBatch pass over it from then on.
constexpr auto kInsertUndo = R"sql(
INSERT INTO audit_log (entity, entity_id, action) VALUES ('bulk', ?1, 'undo'))sql";

// One selected entry as the bulk change reads it.
struct Entry {
  std::string id;
  std::string description;
  TransactionType type = TransactionType::Expense;
  std::string status;
  std::string date;
  std::optional<std::string> account_id;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> category_id;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> project_id;
  bool has_splits = false;

  // A card purchase is recognised by having a credit card, not by its type.
  bool is_card_purchase() const { return credit_card_id.has_value(); }
};

// A statement prepared once and run many times with fresh values.
class Reused {
 public:
  Reused(db::Db& db, std::string_view sql) : stmt_(db, sql) {}
  template <class... A>
  db::Stmt& with(const A&... args) {
    stmt_.reset();
    stmt_.bind_all(args...);
    return stmt_;
  }

 private:
  db::Stmt stmt_;
};

// The columns that a bulk change or its undo writes.
struct Columns {
  std::optional<std::string> category_id;
  std::optional<std::string> account_id;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> project_id;
  std::string status;
};

// Writes `next` over an entry that holds `now`, with the narrowest statement that gives the
// same row.
class EntryWriter {
 public:
  explicit EntryWriter(db::Db& db)
      : all_(db, kWriteAll), keeping_(db, kWriteKeepingAccountAndStatus), category_(db, kWriteCategory) {}

  // If the account or status changed, all five columns are written. Otherwise, if the responsible
  // or project changed, three columns are written; otherwise only the category. Each branch writes
  // every column that can differ, so the row ends the same as with kWriteAll. For example, a
  // change of category alone takes the last branch.
  void write(const std::string& id, const std::string& family_id, const Columns& now, const Columns& next) {
    if (next.account_id != now.account_id || next.status != now.status) {
      all_.with(id, family_id, next.category_id, next.account_id, next.responsible_user_id, next.project_id,
                next.status)
          .run();
    } else if (next.responsible_user_id != now.responsible_user_id || next.project_id != now.project_id) {
      keeping_.with(id, family_id, next.category_id, next.responsible_user_id, next.project_id).run();
    } else {
      category_.with(id, family_id, next.category_id).run();
    }
  }

 private:
  Reused all_;
  Reused keeping_;
  Reused category_;
};

std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// A missing value is stored as JSON null, which text_or_null reads back as empty.
json nullable(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

BulkSkip skipped_item(const Entry& entry, std::string reason) {
  return BulkSkip{entry.id, entry.description, std::move(reason)};
}

void check_request(const std::vector<std::string>& ids, const BulkChanges& changes) {
  if (ids.empty()) throw invalid_input("selecione pelo menos um lançamento");
  if (ids.size() > kMaxBulkIds) throw invalid_input("selecione no máximo 5.000 lançamentos de uma vez");
  // A responsible or project counts as a change when given, even with no value, which clears the
  // column.
  const bool nothing = !changes.category_id && !changes.account_id && !changes.status && changes.add_tags.empty() &&
                       changes.remove_tags.empty() && !changes.responsible_user_id.given &&
                       !changes.project_id.given;
  if (nothing) throw invalid_input("escolha o que mudar");
  if (changes.status && *changes.status != "pending" && *changes.status != "confirmed") {
    throw invalid_input("a situação deve ser prevista ou confirmada");
  }
}

// The outcome of the category check for one kind of entry: it depends only on the entry's type
// and on whether the entry already has the new category (an archived category may stay where it
// is), and nothing in the batch changes the categories, so each outcome is asked once.
class CategoryChecks {
 public:
  std::optional<std::string> reason(db::Db& db, const std::string& family_id, const std::string& category_id,
                                    const Entry& entry) {
    // The outcome is cached per pair of entry type and whether the entry already holds the new
    // category.
    const bool kept = entry.category_id == category_id;
    const auto key = std::make_pair(entry.type, kept);
    for (const auto& [known, outcome] : known_) {
      if (known == key) return outcome;
    }
    std::optional<std::string> outcome;
    // Any AppError from the check becomes the cached skip reason; other exceptions propagate and
    // roll back the whole batch.
    try {
      transactions::check_category_kind(db, family_id, category_id, entry.type, view_of(entry.category_id));
    } catch (const AppError& e) {
      outcome = user_message(e);
    }
    known_.emplace_back(key, outcome);
    return outcome;
  }

 private:
  std::vector<std::pair<std::pair<TransactionType, bool>, std::optional<std::string>>> known_;
};

// Why the entry cannot take the change, or none when it can. A failed category or account check
// becomes the reason, whatever its kind; an entry date that does not parse ends the request.
std::optional<std::string> skip_reason(db::Db& db, const std::string& family_id, const Entry& entry,
                                       const BulkChanges& changes, CategoryChecks& category_checks) {
  // The checks run in order and the first reason found wins.
  if (entry.status == "cancelled") return "está cancelado";
  if (entry.type == TransactionType::CardPayment || entry.type == TransactionType::Investment ||
      entry.type == TransactionType::Redemption) {
    return "pagamento de fatura, aplicação e resgate mudam pelas telas deles";
  }
  if (changes.category_id) {
    // Only income and expense entries take a category.
    if (entry.type != TransactionType::Income && entry.type != TransactionType::Expense) {
      return "transferência não tem categoria";
    }
    if (entry.has_splits) return "está dividido entre categorias: mude pela edição dele";
    if (auto reason = category_checks.reason(db, family_id, *changes.category_id, entry)) return reason;
  }
  if (changes.account_id) {
    if (entry.is_card_purchase()) return "compra no cartão não tem conta";
    const dates::Date date = accounts::parse_iso_date(entry.date, "a data");
    try {
      accounts::check_movement_account(db, family_id, *changes.account_id, date, view_of(entry.account_id));
    } catch (const AppError& e) {
      return user_message(e);
    }
  }
  // A status change alone cannot touch a card purchase. When the account changes too, the purchase
  // was already skipped by the account branch.
  if (changes.status && !changes.account_id && entry.is_card_purchase()) return "compra no cartão é sempre confirmada";
  return std::nullopt;
}

// A missing key and a non-string value, JSON null included, both read as empty.
std::optional<std::string> text_or_null(const json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

BulkResult bulk_update_transactions(db::Db& db, const std::vector<std::string>& ids, const BulkChanges& changes) {
  // Checked before the transaction opens, so a malformed request reads nothing.
  check_request(ids, changes);

  db::Transaction tx(db);
  const std::string family_id = current_family_id(db);
  // Only the tags to add are checked against the family.
  for (const auto& tag_id : changes.add_tags) {
    if (!db.query_int(kTagOfFamily, tag_id, family_id)) throw not_found("tag não encontrada");
  }
  if (changes.responsible_user_id.value) {
    transactions::check_family_member(db, family_id, *changes.responsible_user_id.value);
  }
  if (changes.project_id.value && !projects::ensure_project_active(db, family_id, *changes.project_id.value)) {
    throw invalid_input("este projeto está arquivado");
  }

  // Duplicates are dropped so each entry is snapshotted and written once. Entries are then handled
  // in id order, which is also the order of the items in the payload.
  std::vector<std::string> distinct = ids;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

  Reused read_entry(db, kEntry);
  Reused read_tags(db, kEntryTags);
  EntryWriter writer(db);
  Reused link_tag(db, kLinkTag);
  Reused unlink_tag(db, kUnlinkTag);

  CategoryChecks category_checks;
  BulkResult result;
  json items = json::array();
  for (const auto& id : distinct) {
    auto& read = read_entry.with(id, family_id);
    // A selected id that is missing or belongs to another family fails the whole batch, undoing
    // earlier writes.
    if (!read.step()) throw not_found("lançamento não encontrado");
    const db::Row row = read.row();
    const Entry entry{row.text(0),     row.text(1),     transactions::parse_transaction_type(row.text(2)),
                      row.text(3),     row.text(4),     row.opt_text(5),
                      row.opt_text(6), row.opt_text(7), row.opt_text(8),
                      row.opt_text(9), row.boolean(10)};
    read.reset();

    // A skipped entry gets no snapshot and no write.
    if (auto reason = skip_reason(db, family_id, entry, changes, category_checks)) {
      result.skipped.push_back(skipped_item(entry, std::move(*reason)));
      continue;
    }

    // The snapshot is taken before any write to this entry, so it holds the values undo must
    // restore.
    json tags = json::array();
    auto& tag_rows = read_tags.with(entry.id);
    while (tag_rows.step()) tags.push_back(tag_rows.row().text(0));
    tag_rows.reset();
    items.push_back({{"id", entry.id},
                     {"categoryId", nullable(entry.category_id)},
                     {"accountId", nullable(entry.account_id)},
                     {"responsibleUserId", nullable(entry.responsible_user_id)},
                     {"projectId", nullable(entry.project_id)},
                     {"status", entry.status},
                     {"tags", std::move(tags)}});

    // A given responsible or project replaces the entry's value, and an empty given value clears
    // it; one not given keeps the entry's value.
    const auto& responsible =
        changes.responsible_user_id.given ? changes.responsible_user_id.value : entry.responsible_user_id;
    const auto& project = changes.project_id.given ? changes.project_id.value : entry.project_id;
    const Columns now{entry.category_id, entry.account_id, entry.responsible_user_id, entry.project_id,
                      entry.status};
    const Columns next{changes.category_id ? changes.category_id : entry.category_id,
                       changes.account_id ? changes.account_id : entry.account_id, responsible, project,
                       changes.status ? *changes.status : entry.status};
    writer.write(entry.id, family_id, now, next);
    // Tags are added before they are removed, so a tag listed in both ends unlinked.
    for (const auto& tag_id : changes.add_tags) link_tag.with(entry.id, tag_id).run();
    for (const auto& tag_id : changes.remove_tags) unlink_tag.with(entry.id, tag_id).run();
  }

  // updated counts the entries that were not skipped.
  result.updated = static_cast<std::int64_t>(items.size());
  // When every entry was skipped, no audit row is written and batch_id stays empty, so there is
  // nothing to undo.
  if (!items.empty()) {
    result.batch_id = ids::new_uuid_v7();
    const json payload = {{"items", std::move(items)}};
    // The replace handler substitutes invalid UTF-8 instead of throwing while dumping.
    db.exec(kInsertBatch, *result.batch_id, payload.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  tx.commit();
  return result;
}

std::int64_t undo_bulk_update(db::Db& db, std::string_view batch_id) {
  db::Transaction tx(db);
  const std::string family_id = current_family_id(db);

  struct Batch {
    std::string id;
    std::optional<std::string> payload;
  };
  const auto latest =
      db.query_one(kLatestBatch, [](const db::Row& r) { return Batch{r.text(0), r.opt_text(1)}; });
  // An older batch, one already undone, and the case where no batch exists are all refused with
  // the same message.
  if (!latest || latest->id != batch_id) throw invalid_input("só dá para desfazer a edição em lote mais recente");

  // A NULL payload is mapped to a discarded value and so meets the refusal below.
  const json payload = latest->payload ? text::parse_stored_json(*latest->payload)
                                       : json(json::value_t::discarded);
  if (payload.is_discarded()) throw invalid_input("registro do lote ilegível");
  static const json kNoItems = json::array();
  // A payload without an items array undoes nothing but still records the undo.
  const json& items = payload.is_object() && payload.contains("items") && payload["items"].is_array()
                          ? payload["items"]
                          : kNoItems;

  Reused read_current(db, kCurrent);
  EntryWriter writer(db);
  Reused unlink_all(db, kUnlinkAllTags);
  Reused relink(db, kRelinkTag);
  for (const json& item : items) {
    const json fields = item.is_object() ? item : json::object();
    const std::string id = text_or_null(fields, "id").value_or("");
    auto& current = read_current.with(id, family_id);
    if (!current.step()) {
      current.reset();
      continue;  // no longer the family's entry: nothing is written, its tags stay
    }
    const db::Row row = current.row();
    const Columns now{row.opt_text(0), row.opt_text(1), row.opt_text(2), row.opt_text(3), row.text(4)};
    const bool card_purchase = row.boolean(5);
    current.reset();
    // A card purchase cancelled since the batch keeps its status.
    const bool keeps_status = card_purchase && now.status == "cancelled";
    // Fields missing from the snapshot, or null in it, restore as empty columns; a missing status
    // becomes "confirmed".
    const Columns next{text_or_null(fields, "categoryId"), text_or_null(fields, "accountId"),
                       text_or_null(fields, "responsibleUserId"), text_or_null(fields, "projectId"),
                       keeps_status ? now.status : text_or_null(fields, "status").value_or("confirmed")};
    // The current row is passed as `now`, so the narrowest statement that restores the row is
    // used.
    writer.write(id, family_id, now, next);
    // The links are the family's own entry's: an entry that no longer matches kept its tags above.
    unlink_all.with(id).run();
    const auto tags = fields.find("tags");
    // With no tags array in the item, the entry ends with no tags.
    if (tags == fields.end() || !tags->is_array()) continue;
    for (const json& tag : *tags) {
      // Non-string tag values are ignored, and kRelinkTag links only tags that still exist.
      if (tag.is_string()) relink.with(id, tag.get_ref<const std::string&>()).run();
    }
  }

  // The undo is recorded even when no item matched a current entry.
  db.exec(kInsertUndo, batch_id);
  tx.commit();
  // Counts every item in the snapshot, including those passed over because the entry is no longer
  // the family's.
  return static_cast<std::int64_t>(items.size());
}

}  // namespace valmora::services::bulk
