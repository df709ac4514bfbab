#pragma once
// The floor of a benchmark: the same read done as one plain SQL statement, every column of every
// row read as text, so that the command's time can be set beside it.
#include <sqlite3.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Runs `sql` with the texts bound in order and answers the number of rows.
inline std::size_t run_floor(sqlite3* handle, std::string_view sql, const std::vector<std::string>& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(handle));
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(), static_cast<int>(params[i].size()),
                      SQLITE_TRANSIENT);
  }
  std::size_t rows = 0;
  std::size_t bytes = 0;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++rows;
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
      sqlite3_column_text(stmt, c);
      bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
    }
  }
  const bool failed = rc != SQLITE_DONE;
  sqlite3_finalize(stmt);
  if (failed) throw std::runtime_error(sqlite3_errmsg(handle));
  static volatile std::size_t sink = 0;
  sink = sink + bytes;
  return rows;
}

}  // namespace bench
