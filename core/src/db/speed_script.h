#pragma once
// The database's speed structures: indexes and the text-search index of the entries, kept apart
// from the migrations. They change no data and no schema version, so they are created with
// IF NOT EXISTS at every open, after the migrations: a database made by any build, or restored
// from an old backup, gets them the first time this build opens it.
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::db {

// Sets the connection's page cache, then creates what is missing of the speed structures, in
// one transaction. When the text-search index is new (or one of its parts was missing) it is
// filled from all the entries; otherwise the entries written since the last open are added.
void apply_speed_script(Db& db);

// True when the text-search index, its mark and the triggers that keep it current are all present.
bool has_entry_search(Db& db);

// Whether the entry (`type`, `name`) of a database's schema is one of the speed structures that
// this build or an earlier one makes (or a part of one: the text-search index's own tables), or
// the statistics SQLite keeps for its query planner. None of them holds data of the family.
[[nodiscard]] bool is_speed_structure(std::string_view type, std::string_view name);

// Drops every speed structure of `db` (is_speed_structure), whatever its definition, in one
// transaction; apply_speed_script makes them again. Throws the library's error when one cannot be
// dropped (a text-search index of a kind this program does not know).
void drop_speed_structures(Db& db);

}  // namespace valmora::db
