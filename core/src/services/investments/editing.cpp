/*
 * Creates, edits, revalues, archives, deletes and rebuilds investment rows, keeping each indexed
 * investment's index base consistent with its value. Every change to a value or an indexer runs in
 * one database transaction together with store_index_base, which records the base value and the
 * day it is valid through. A value the user types is based on yesterday, so the index adds from
 * today. The exception is a new investment still worth its invested amount, which is based on the
 * eve of its application date. rebuild_investment_from_index instead recomputes from the
 * application date, using the movement log in movements.cpp.
 */
#include "core/src/services/investments/editing.h"

#include "core/src/db/migrations.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/movements.h"

namespace valmora::services::investments {
namespace {

constexpr auto kInsertInvestment = R"sql(INSERT INTO investments (id, family_id, name, institution, type, quantity_e8,
    average_price, invested_amount, current_value, application_date, responsible_user_id, indexer,
    indexer_percent_bp, quote_symbol, accrued_until)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15))sql";

// In SET, column names read the row as it was before the update.
constexpr auto kUpdateInvestment = R"sql(UPDATE investments
SET name = ?3, institution = ?4, type = ?5, quantity_e8 = ?6, average_price = ?7, invested_amount = ?8,
    current_value = ?9, application_date = ?10, responsible_user_id = ?11, indexer = ?12, indexer_percent_bp = ?13,
    quote_symbol = ?14,
    accrued_until = CASE WHEN ?12 IS NULL THEN NULL WHEN ?15 THEN ?16 ELSE accrued_until END,
    quote_updated_at = CASE WHEN quote_symbol IS ?14 THEN quote_updated_at ELSE NULL END,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// Only indexed rows get accrued_until set to yesterday; a row without an indexer keeps null.
constexpr auto kUpdateValue = R"sql(UPDATE investments
SET current_value = ?3, accrued_until = CASE WHEN indexer IS NULL THEN NULL ELSE ?4 END,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2)sql";

// This query has no family filter; it only runs after kUpdateValue has matched the row for the
// family.
constexpr auto kHasIndexer = R"sql(SELECT indexer IS NOT NULL FROM investments WHERE id = ?1)sql";

// Any ledger entry or dividend link blocks deletion, whatever its status.
constexpr auto kIsReferenced = R"sql(SELECT EXISTS (SELECT 1 FROM transactions WHERE investment_id = ?1)
    OR EXISTS (SELECT 1 FROM investment_dividends WHERE investment_id = ?1))sql";

// The base value, the day it is valid through, and accrued_until all move to the eve of the
// application, and value_base_log_id resets to 0.
constexpr auto kBaseAtApplication = R"sql(UPDATE investments
SET value_base = ?2, value_base_through = ?3, value_base_log_id = 0, accrued_until = ?3
WHERE id = ?1)sql";

// Turns the optional enum into optional text for binding, so a missing indexer is stored as NULL.
std::optional<std::string_view> indexer_text(const std::optional<Indexer>& indexer) {
  if (!indexer) return std::nullopt;
  return indexer_name(*indexer);
}

}  // namespace

std::string create_investment(db::Db& db, const std::string& family_id, const InvestmentInput& in,
                              dates::Date today) {
  db::Transaction tx(db);
  // Validation runs inside the transaction, so its lookups and the insert see one state.
  const auto v = validate_investment_input(db, family_id, in);
  std::optional<std::string> base_date;
  // Only indexed investments get a base date, and for the others base_date stays empty and
  // accrued_until is stored as NULL.
  if (v.indexer) {
    const auto applied_on = v.application_date ? dates::Date::parse(*v.application_date) : std::nullopt;
    // For example, with invested 100000 and current 100000 applied on day D, the base falls on D−1
    // and the index accrues from the application. With current 105000, or with D after today, the
    // typed value already counts as of yesterday.
    if (applied_on && *applied_on <= today && v.current_value == v.invested_amount) {
      base_date = dates::add_days(*applied_on, -1).to_string();
    } else {
      base_date = dates::add_days(today, -1).to_string();
    }
  }
  const std::string id = ids::new_uuid_v7();
  db.exec(kInsertInvestment, id, family_id, v.name, v.institution, investment_type_name(v.type), v.quantity_e8,
          v.average_price, v.invested_amount, v.current_value, v.application_date, v.responsible_user_id,
          indexer_text(v.indexer), v.indexer_percent_bp, v.quote_symbol, base_date);
  // store_index_base runs after the insert because it writes to the new row.
  if (base_date) store_index_base(db, id, v.current_value, *base_date);
  tx.commit();
  return id;
}

void update_investment(db::Db& db, const std::string& family_id, const std::string& id, const InvestmentInput& in,
                       dates::Date today) {
  db::Transaction tx(db);
  // The stored record is read before the update so its value, indexer and percentage can be
  // compared with the new input.
  const auto stored = get_investment(db, family_id, id);
  const auto v = validate_investment_input(db, family_id, in);
  // Any of the three differing re-bases the index. Changing only the name, institution or quote
  // code keeps the existing base and accrued_until.
  const bool index_changed = stored.current_value != v.current_value || stored.indexer != v.indexer ||
                             stored.indexer_percent_bp != v.indexer_percent_bp;
  const std::string yesterday = dates::add_days(today, -1).to_string();
  // Parameter 15 (index_changed) and parameter 16 (yesterday) drive the accrued_until CASE, which
  // moves it only on an index change and clears it when the indexer is removed.
  const int changed = db.exec(kUpdateInvestment, id, family_id, v.name, v.institution, investment_type_name(v.type),
                              v.quantity_e8, v.average_price, v.invested_amount, v.current_value, v.application_date,
                              v.responsible_user_id, indexer_text(v.indexer), v.indexer_percent_bp, v.quote_symbol,
                              index_changed, yesterday);
  // Zero changed rows means the id is not the family's, and the throw leaves the transaction
  // uncommitted.
  if (changed == 0) throw investment_not_found();
  if (v.indexer && (index_changed || !stored.indexer)) store_index_base(db, id, v.current_value, yesterday);
  tx.commit();
}

void update_investment_value(db::Db& db, const std::string& family_id, const std::string& id, std::int64_t value,
                             dates::Date today) {
  // The limit check runs before the transaction, so an out-of-range value writes nothing.
  money::check_money_limit(value, "o valor atual");
  const std::string yesterday = dates::add_days(today, -1).to_string();
  // The value and its index base change together.
  db::Transaction tx(db);
  if (db.exec(kUpdateValue, id, family_id, value, yesterday) == 0) throw investment_not_found();
  // A missing row reads as 0 and is treated as not indexed.
  if (db.query_int(kHasIndexer, id).value_or(0) == 1) store_index_base(db, id, value, yesterday);
  tx.commit();
}

void set_investment_active(db::Db& db, const std::string& family_id, const std::string& id, bool active) {
  if (!db::set_record_active(db, db::RecordTable::Investments, family_id, id, active)) throw investment_not_found();
}

void delete_investment(db::Db& db, const std::string& family_id, const std::string& id) {
  // This check runs before the delete, and a referenced investment is refused with advice to
  // archive it instead.
  if (db.query_int(kIsReferenced, id).value_or(0) == 1) {
    throw invalid_input(
        "este investimento tem aplicações ou resgates lançados em conta; arquive-o para escondê-lo sem perder o "
        "histórico");
  }
  if (!db::delete_record(db, db::RecordTable::Investments, family_id, id)) throw investment_not_found();
}

void rebuild_investment_from_index(db::Db& db, const std::string& family_id, const std::string& id,
                                   dates::Date today) {
  db::Transaction tx(db);
  const auto inv = get_investment(db, family_id, id);
  const auto applied_on = inv.application_date ? dates::Date::parse(*inv.application_date) : std::nullopt;
  // The application date is checked before the indexer, so a record lacking both gets the date
  // message.
  if (!applied_on) throw invalid_input("informe a data da aplicação para recalcular pelo índice");
  if (!inv.indexer) throw invalid_input("só investimentos atrelados ao CDI ou à Selic são recalculados pelo índice");
  // A failed recomputation is reported as missing rate coverage, and nothing is committed.
  if (!recompute_value_from_index(db, family_id, id, today)) {
    throw invalid_input("ligue as taxas online e atualize: a série do índice ainda não cobre a data da aplicação");
  }
  // The start value is the current invested amount minus every movement that was not undone.
  const std::int64_t start = invested_at_application(db, family_id, id);
  db.exec(kBaseAtApplication, id, start, dates::add_days(*applied_on, -1).to_string());
  (void)apply_index_accrual(db, id, today);
  tx.commit();
}

}  // namespace valmora::services::investments
