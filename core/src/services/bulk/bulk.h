#pragma once
// Changing many entries at once, and undoing the latest such change.
//
// A bulk change visits each selected entry once and either changes it or leaves it untouched
// with a reason; the values that the changed entries had before are kept as one batch in the
// change history (`audit_log`, entity "bulk", action "update"), so that the latest batch not yet
// undone can be written back (action "undo"). Both operations run in one database transaction
// of their own and are rolled back whole on any failure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::bulk {

// The most entries one request may select, repeats counted.
inline constexpr std::size_t kMaxBulkIds = 5000;

// A field that a bulk change leaves as it is, clears or sets.
struct ClearableChange {
  bool given = false;                // false: every entry keeps its value
  std::optional<std::string> value;  // when given: none clears, a text sets
};

// What to change on every selected entry. The category, the account and the status can be set
// but never cleared; the responsible member and the project can also be cleared.
struct BulkChanges {
  std::optional<std::string> category_id;
  std::vector<std::string> add_tags;     // linked to every changed entry
  std::vector<std::string> remove_tags;  // then unlinked from every changed entry
  std::optional<std::string> account_id;
  ClearableChange responsible_user_id;
  ClearableChange project_id;
  std::optional<std::string> status;  // "pending" or "confirmed" only
};

// An entry left untouched, and why.
struct BulkSkip {
  std::string id;
  std::string description;
  std::string reason;
};

struct BulkResult {
  std::int64_t updated = 0;
  std::vector<BulkSkip> skipped;        // in the order the entries were visited
  std::optional<std::string> batch_id;  // none when no entry changed (no batch recorded)
};

// Applies `changes` to the distinct entries of `ids`, visited in ascending byte order of the id.
//
// The request is checked before any database work, in this order (AppError{InvalidInput}):
// no id ("selecione pelo menos um lançamento"), more than 5000 ids counting repeats ("selecione
// no máximo 5.000 lançamentos de uma vez"), nothing to change ("escolha o que mudar"), a status
// other than pending or confirmed ("a situação deve ser prevista ou confirmada"). Then, inside
// the transaction: the family; each tag to add (NotFound "tag não encontrada"); the responsible
// member (NotFound "responsável não encontrado"); the project (NotFound "projeto não encontrado",
// "este projeto está arquivado"); every entry (NotFound "lançamento não encontrado"). Each of
// these failures, an entry date that does not parse on an account change ("a data inválida")
// and every database failure leave all entries as they were.
//
// An entry that cannot take the change is skipped whole, the first reason that applies:
// "está cancelado"; "pagamento de fatura, aplicação e resgate mudam pelas telas deles";
// for a category "transferência não tem categoria", "está dividido entre categorias: mude pela
// edição dele" or the category check's message; for an account "compra no cartão não tem conta"
// or the account check's message; for a status alone on a card purchase "compra no cartão é
// sempre confirmada".
[[nodiscard]] BulkResult bulk_update_transactions(db::Db& db, const std::vector<std::string>& ids,
                                                  const BulkChanges& changes);

// Writes back the values that batch `batch_id` stored: category, account, responsible member,
// project, status and tags of each of its entries that still belongs to the family (tags deleted
// since are not linked again), and marks the batch undone. A card purchase cancelled since the
// batch stays cancelled: its installments were cancelled with it, so a restored status would
// count an expense that no invoice carries. Answers the number of items in the batch.
// Throws AppError{InvalidInput} "só dá para desfazer a edição em lote mais recente" unless the
// batch is the latest one not yet undone, and "registro do lote ilegível" for a payload that
// does not parse; nothing is changed then.
[[nodiscard]] std::int64_t undo_bulk_update(db::Db& db, std::string_view batch_id);

}  // namespace valmora::services::bulk
