// Migration 2 "patrimony_snapshots": the monthly pictures of the net worth.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kPatrimonySnapshots = R"sql(
CREATE TABLE patrimony_snapshots (
  family_id   TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  month       TEXT    NOT NULL CHECK (month GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]'),
  accounts    INTEGER NOT NULL,
  investments INTEGER NOT NULL CHECK (investments >= 0),
  assets      INTEGER NOT NULL CHECK (assets >= 0),
  liabilities INTEGER NOT NULL CHECK (liabilities >= 0),
  cards       INTEGER NOT NULL CHECK (cards >= 0),
  net         INTEGER NOT NULL,
  updated_at  TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  PRIMARY KEY (family_id, month),
  CHECK (net = accounts + investments + assets - liabilities - cards)
) STRICT;
)sql";

}  // namespace valmora::db::schema
