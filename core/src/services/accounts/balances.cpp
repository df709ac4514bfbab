#include "core/src/services/accounts/balances.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <utility>

#include "core/src/dates/dates.h"

namespace valmora::services::accounts {
namespace {

// The three sums of an account's movement for one status, each over the entries that name the
// account in one column. Each sum reads only the index on (account_id or destination_account_id,
// status, type, date, amount) when it exists, and the one on (account_id or
// destination_account_id, status) otherwise.
constexpr auto kNetMovement = R"sql(
SELECT
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = ?2 AND type IN ('income', 'redemption')),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE destination_account_id = ?1 AND status = ?2 AND type = 'transfer'),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = ?2 AND type IN ('expense', 'card_payment', 'transfer', 'investment')))sql";

// The same sums for the confirmed entries dated up to a day: in those indexes each type's
// entries up to the day are one range.
constexpr auto kNetMovementUntil = R"sql(
SELECT
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = 'confirmed' AND type IN ('income', 'redemption') AND date <= ?2),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE destination_account_id = ?1 AND status = 'confirmed' AND type = 'transfer' AND date <= ?2),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = 'confirmed'
     AND type IN ('expense', 'card_payment', 'transfer', 'investment') AND date <= ?2))sql";

// The same sums for the confirmed entries dated after a day.
constexpr auto kNetMovementAfter = R"sql(
SELECT
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = 'confirmed' AND type IN ('income', 'redemption') AND date > ?2),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE destination_account_id = ?1 AND status = 'confirmed' AND type = 'transfer' AND date > ?2),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = 'confirmed'
     AND type IN ('expense', 'card_payment', 'transfer', 'investment') AND date > ?2))sql";

// The same sums for the confirmed entries dated after one day and up to another.
constexpr auto kNetMovementBetween = R"sql(
SELECT
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = 'confirmed' AND type IN ('income', 'redemption')
     AND date > ?2 AND date <= ?3),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE destination_account_id = ?1 AND status = 'confirmed' AND type = 'transfer' AND date > ?2 AND date <= ?3),
  (SELECT COALESCE(SUM(amount), 0) FROM transactions
   WHERE account_id = ?1 AND status = 'confirmed'
     AND type IN ('expense', 'card_payment', 'transfer', 'investment') AND date > ?2 AND date <= ?3))sql";

constexpr auto kOpeningBalance = "SELECT initial_balance FROM accounts WHERE id = ?1";
constexpr auto kOpening = "SELECT initial_balance, initial_balance_date FROM accounts WHERE id = ?1";

// The current family is the oldest family row, looked up inside the query: no family, no rows.
constexpr auto kFamilyAccountIds = R"sql(
SELECT id FROM accounts
WHERE family_id = (SELECT id FROM families ORDER BY created_at LIMIT 1)
ORDER BY created_at, id)sql";

struct Sums {
  std::int64_t inflow = 0;
  std::int64_t transfers_in = 0;
  std::int64_t outflow = 0;
};

struct Opening {
  std::int64_t balance;
  std::string date;
};

Opening read_opening(db::Db& db, std::string_view account_id) {
  auto opening = db.query_one(
      kOpening, [](const db::Row& r) { return Opening{r.int64(0), r.text(1)}; }, account_id);
  if (!opening) throw not_found("conta não encontrada");
  return std::move(*opening);
}

template <class... A>
Sums read_sums(db::Db& db, std::string_view sql, const A&... args) {
  return with_sum_overflow_check([&] {
    auto sums = db.query_one(
        sql, [](const db::Row& r) { return Sums{r.int64(0), r.int64(1), r.int64(2)}; }, args...);
    return sums.value_or(Sums{});
  });
}

// What the kept net movements were read from: the connection and every change of the data that
// it or another connection made since.
struct DataState {
  std::uint64_t generation = 0;
  std::int64_t total_changes = 0;
  std::int64_t data_version = 0;
  bool operator==(const DataState&) const = default;
};

DataState data_state(db::Db& db) { return DataState{db.generation(), db.total_changes(), db.data_version()}; }

// The movement sums read last, by account and status, for the readers that ask for the same
// balances one after another (the dashboard's accounts, forecast, goals and net worth, and the
// balances at month ends): given again while the data state is the one they were read in, dropped
// as soon as it is not.
struct KeptMovements {
  std::mutex mutex;
  std::optional<DataState> state;
  std::map<std::pair<std::string, std::string>, Sums, std::less<>> sums;
};

KeptMovements g_kept;

// The sums of an account's entries of a status kept for the data as they are now, if any.
std::optional<Sums> kept_sums(db::Db& db, std::string_view account_id, std::string_view status) {
  if (db.in_transaction()) return std::nullopt;
  const DataState now = data_state(db);
  std::lock_guard lock(g_kept.mutex);
  if (g_kept.state != now) return std::nullopt;
  const auto it = g_kept.sums.find(std::make_pair(std::string(account_id), std::string(status)));
  if (it == g_kept.sums.end()) return std::nullopt;
  return it->second;
}

// The sums of an account's entries of a status, kept or read (and then kept).
Sums movement_sums(db::Db& db, std::string_view account_id, std::string_view status) {
  // Inside a transaction the sums are always read: what is read there may still be rolled back.
  if (db.in_transaction()) return read_sums(db, kNetMovement, account_id, status);
  const DataState before = data_state(db);
  auto key = std::make_pair(std::string(account_id), std::string(status));
  {
    std::lock_guard lock(g_kept.mutex);
    if (g_kept.state == before) {
      if (const auto it = g_kept.sums.find(key); it != g_kept.sums.end()) return it->second;
    } else {
      g_kept.state = before;
      g_kept.sums.clear();
    }
  }
  const Sums sums = read_sums(db, kNetMovement, account_id, status);
  const DataState after = data_state(db);
  std::lock_guard lock(g_kept.mutex);
  if (after == before && g_kept.state == before) g_kept.sums.insert_or_assign(std::move(key), sums);
  return sums;
}

// The sums of an account's confirmed entries up to a day. With the sums of all of them kept, those
// after the day are taken from them (a recent day has few entries after it); otherwise the
// entries up to the day are summed. Every amount is positive, so neither difference can
// overflow, and the sums kept did not.
Sums sums_until(db::Db& db, std::string_view account_id, const std::string& day) {
  if (const std::optional<Sums> all = kept_sums(db, account_id, "confirmed")) {
    const Sums after = read_sums(db, kNetMovementAfter, account_id, day);
    // Both from the same data: nothing was committed between the two reads.
    if (kept_sums(db, account_id, "confirmed")) {
      return Sums{all->inflow - after.inflow, all->transfers_in - after.transfers_in, all->outflow - after.outflow};
    }
  }
  return read_sums(db, kNetMovementUntil, account_id, day);
}

std::int64_t balance_from(const Opening& opening, const Sums& s) {
  const std::array<std::int64_t, 4> parts{opening.balance, s.inflow, s.transfers_in, -s.outflow};
  return money::sum_money(parts);
}

}  // namespace

bool is_sum_overflow(const AppError& error) {
  return error.kind() == ErrorKind::DbError &&
         error.message() == db_error("integer overflow", error.sqlite_code()).message();
}

std::int64_t account_net_movement(db::Db& db, std::string_view account_id, std::string_view status) {
  const Sums s = movement_sums(db, account_id, status);
  // The outflow is a sum of positive amounts, so its negation cannot overflow.
  return money::sum_money(s.inflow, s.transfers_in, -s.outflow);
}

AccountBalance account_balance(db::Db& db, std::string_view account_id) {
  const auto opening = db.query_int(kOpeningBalance, account_id);
  if (!opening) throw not_found("conta não encontrada");
  AccountBalance b;
  b.account_id = std::string(account_id);
  b.current = money::add_money(*opening, account_net_movement(db, account_id, "confirmed"));
  b.projected = money::add_money(b.current, account_net_movement(db, account_id, "pending"));
  return b;
}

std::optional<std::int64_t> account_balance_at(db::Db& db, std::string_view account_id, std::string_view date) {
  const std::string day = dates::parse_date_field(date, "a data do saldo");
  const Opening opening = read_opening(db, account_id);
  if (opening.date > day) return std::nullopt;
  return balance_from(opening, sums_until(db, account_id, day));
}

std::vector<std::optional<std::int64_t>> account_balances_at(db::Db& db, std::string_view account_id,
                                                             const std::vector<std::string>& dates) {
  std::vector<std::string> days;
  days.reserve(dates.size());
  for (const auto& date : dates) days.push_back(dates::parse_date_field(date, "a data do saldo"));
  const Opening opening = read_opening(db, account_id);

  // The days in ascending order: the sums up to the first counted day, then each later day adds
  // the entries dated after the previous one and up to it. Every amount is positive, so each
  // running sum passes the 64-bit range exactly when the sum up to that day does.
  std::vector<std::size_t> order(days.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return days[a] < days[b]; });

  std::vector<std::optional<std::int64_t>> out(days.size());
  std::optional<Sums> sums;
  const std::string* previous = nullptr;
  for (const std::size_t i : order) {
    const std::string& day = days[i];
    if (opening.date > day) continue;
    if (!sums) {
      sums = sums_until(db, account_id, day);
    } else if (*previous != day) {
      const Sums more = read_sums(db, kNetMovementBetween, account_id, *previous, day);
      sums->inflow = money::add_money(sums->inflow, more.inflow);
      sums->transfers_in = money::add_money(sums->transfers_in, more.transfers_in);
      sums->outflow = money::add_money(sums->outflow, more.outflow);
    }
    previous = &day;
    out[i] = balance_from(opening, *sums);
  }
  return out;
}

std::vector<AccountBalance> load_account_balances(db::Db& db) {
  std::vector<std::string> ids;
  db.query(kFamilyAccountIds, [&](const db::Row& r) { ids.push_back(r.text(0)); });
  std::vector<AccountBalance> out;
  out.reserve(ids.size());
  for (const auto& id : ids) out.push_back(account_balance(db, id));
  return out;
}

}  // namespace valmora::services::accounts
