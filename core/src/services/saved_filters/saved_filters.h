#pragma once
// Saved filters of the entry list: a filter object of the ledger's search kept under a name,
// with an optional relative period, in the user's order. The filter is stored as given, minus
// its dates (`from`, `to`): the interface turns the period into dates each time it applies it.
//
// Every operation finds the current family (NotFound "a família ainda não foi criada") and
// answers the family's whole list, so the interface replaces its list with the answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/src/db/db.h"

namespace valmora::services::saved_filters {

// A family keeps at most this many saved filters.
inline constexpr std::int64_t kMaxSavedFilters = 30;

// The filter as the interface sends it.
struct SavedFilterInput {
  std::string name;
  std::optional<std::string> period;  // "this_month", "last_month", "last_90_days", "this_year"
  nlohmann::json filter;              // must be an object
};

// One stored filter as the interface reads it.
struct SavedFilter {
  std::string id;
  std::string name;
  std::optional<std::string> period;
  nlohmann::json filter;  // the stored text read back; null when it does not parse
  std::int64_t position = 0;
};

// What a valid input stores.
struct ValidatedSavedFilter {
  std::string name;                   // collapsed and trimmed
  std::optional<std::string> period;  // trimmed; none for absent or blank
  std::string filter;                 // compact JSON, keys sorted, without top-level `from`/`to`
};

// Checks in this order, stopping at the first failure (AppError{InvalidInput}): the name
// ("informe o nome do filtro", "o nome do filtro pode ter no máximo 60 caracteres"), the period
// ("período inválido"), the filter ("filtro inválido" unless a JSON object no longer than 16 MiB
// once written). Never touches the database.
[[nodiscard]] ValidatedSavedFilter validate_saved_filter_input(const SavedFilterInput& in);

// The family's filters ordered by position, then by name byte for byte.
[[nodiscard]] std::vector<SavedFilter> load_saved_filters(db::Db& db);

// Adds a filter after the others (position = the number of filters held). Refuses a 31st filter
// ("dá para guardar até 30 filtros; exclua um antes") and a name the family already uses, byte for
// byte ("já existe um filtro chamado {}"). Nothing is written on a refusal.
[[nodiscard]] std::vector<SavedFilter> create_saved_filter(db::Db& db, const SavedFilterInput& in);

// Replaces name, period and filter of one filter; its position stays. NotFound "filtro não
// encontrado" when the family has no such filter; the duplicate-name refusal as on create.
[[nodiscard]] std::vector<SavedFilter> update_saved_filter(db::Db& db, std::string_view id,
                                                           const SavedFilterInput& in);

// Sets each listed filter's position to its index in `ids` (a repeated id keeps its last index).
// Ids that are not the family's filters are passed over; unlisted filters keep their positions.
// One database transaction: a failure changes nothing.
[[nodiscard]] std::vector<SavedFilter> reorder_saved_filters(db::Db& db, const std::vector<std::string>& ids);

// Deletes one filter without renumbering the others. NotFound "filtro não encontrado".
[[nodiscard]] std::vector<SavedFilter> delete_saved_filter(db::Db& db, std::string_view id);

}  // namespace valmora::services::saved_filters
