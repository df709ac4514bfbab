#pragma once
// The rules every new or edited entry passes, and the checks of categories, members, split
// parts and tags that the cards, the bulk changes and the recurring rules share. All of them
// only read; each throws AppError (InvalidInput, or NotFound where marked) with the first
// rule's message.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::transactions {

// The text's words joined by single blanks (ends trimmed); the empty text for a blank one.
std::string collapse_spaces(std::string_view text);
// The text trimmed at both ends, or none when it is absent or blank.
std::optional<std::string> trim_to_option(const std::optional<std::string>& text);

// Validates an entry, checks in this order: type, status, description, amount, date, notes,
// account, destination and category (trimmed), split parts or transfer or income/expense rules,
// responsible member, tags. `edited`, when given, is the stored entry being changed: it may keep
// an account, destination or categories that were archived after it was recorded.
ValidatedTransaction validate_transaction_input(db::Db& db, std::string_view family_id, const TransactionInput& in,
                                                const TransactionView* edited);

// The parts of a split income or expense, in input order: 2 to 10 parts, each with a positive
// amount and a category of the entry's kind, adding up (checked) to `total`. A category in
// `kept_categories` (exact text) may be archived.
std::vector<ValidatedSplit> validate_splits(db::Db& db, std::string_view family_id, TransactionType type,
                                            std::int64_t total, const std::vector<SplitInput>& parts,
                                            const std::vector<std::string>& kept_categories);

// The category may be used on an entry of `type` (Income or Expense): NotFound "categoria não
// encontrada"; "a categoria {} está inativa" unless it is `kept_category`; "{} não é uma
// categoria de receita|despesa".
void check_category_kind(db::Db& db, std::string_view family_id, std::string_view category_id, TransactionType type,
                         std::optional<std::string_view> kept_category);

// NotFound "responsável não encontrado" unless the user is a member of the family.
void check_family_member(db::Db& db, std::string_view family_id, std::string_view user_id);

// The tag ids to store: trimmed, blanks and repeats dropped, each a tag of the family (NotFound
// "tag não encontrada"), at most 10 ("um lançamento pode ter no máximo 10 tags", checked after
// all ids were looked up).
std::vector<std::string> check_transaction_tags(db::Db& db, std::string_view family_id,
                                                const std::vector<std::string>& tag_ids);

}  // namespace valmora::services::transactions
