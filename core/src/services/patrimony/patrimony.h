#pragma once
// The net worth: what the family has and owes now (accounts, investments, other assets,
// liabilities and card debt), kept as one snapshot per month, and the monthly history with each
// month's net also in today's money by the cached IPCA.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::patrimony {

// The figures of one moment, in centavos.
struct NetWorthParts {
  std::int64_t accounts = 0;
  std::int64_t investments = 0;
  std::int64_t assets = 0;
  std::int64_t liabilities = 0;
  std::int64_t cards = 0;
  std::int64_t total_assets = 0;       // accounts + investments + assets
  std::int64_t total_liabilities = 0;  // liabilities + cards
  std::int64_t net = 0;                // total_assets − total_liabilities

  bool operator==(const NetWorthParts&) const = default;
};

// One stored month as the history reads it; its stored net is not read back.
struct PatrimonySnapshot {
  std::string month;  // "YYYY-MM"
  std::int64_t accounts = 0;
  std::int64_t investments = 0;
  std::int64_t assets = 0;
  std::int64_t liabilities = 0;
  std::int64_t cards = 0;
};

// One month of the history: the parts recomputed from the snapshot, and the net in today's
// money, absent when the IPCA cache cannot give it.
struct PatrimonyMonth {
  std::string month;
  NetWorthParts parts;
  std::optional<std::int64_t> net_today;
};

struct Patrimony {
  NetWorthParts current;
  std::vector<PatrimonyMonth> history;  // oldest first, at most 24 months
  std::optional<std::int64_t> change_from_previous;
  // The local day ("YYYY-MM-DD") the snapshot the change compares to was last written, within its
  // month: the change covers what happened since; present with the change.
  std::optional<std::string> change_since;
};

// The family's figures of now, as the net worth answers them: the active accounts, investments,
// assets and liabilities and the card debt. Throws on an overflow and on database failures.
[[nodiscard]] NetWorthParts current_net_worth(db::Db& db, const std::string& family_id);

// The totals of the five parts. Throws AppError{InvalidInput} "soma monetária excedeu o limite".
[[nodiscard]] NetWorthParts net_worth_parts(std::int64_t accounts, std::int64_t investments, std::int64_t assets,
                                            std::int64_t liabilities, std::int64_t cards);

// One row of the history query: month, accounts, investments, assets, liabilities, cards.
[[nodiscard]] PatrimonySnapshot read_snapshot_row(const db::Row& row);

// The month's parts and its net grown by every later month of the cached IPCA: null without a
// cached series, or when the series begins later than the month after the snapshot's, or when the
// result leaves 64 bits. Throws on an overflow of the parts and on database failures.
[[nodiscard]] PatrimonyMonth patrimony_month(db::Db& db, const PatrimonySnapshot& snapshot);

// The day, within `month`, its snapshot was last written (local calendar): the first or the last
// day of the month when the stamp falls outside it.
[[nodiscard]] std::string snapshot_day(db::Db& db, const std::string& family_id, const std::string& month);

// The command: `today` must be exactly "YYYY-MM-DD" (else "data de hoje inválida", before
// anything is read). Stores the snapshot of today's month with the figures of now, in one
// statement outside any transaction, then answers the history of the latest 24 stored months up
// to that month. An overflow in the history comes after the snapshot was stored. On a connection
// that refuses writes (db::write_refusal) nothing is stored and the answer is the same: the month's
// picture of now takes its place in the history read.
[[nodiscard]] Patrimony get_patrimony(db::Db& db, std::string_view today);

}  // namespace valmora::services::patrimony
