/*
 * Records dividends and other proceeds as income entries in the ledger, each tied to an investment
 * by a row of investment_dividends. add_dividend checks the amount and the date, then opens one
 * database transaction. Inside it, it confirms that the investment belongs to the family and is
 * active, writes the income entry through transactions::insert_transaction, and inserts the link.
 * load_dividends and undo_dividend both reach the ledger through that link. Listing skips
 * cancelled entries, and undoing only cancels the entry, so the link row stays.
 */
#include "core/src/services/investments/dividends.h"

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::investments {
namespace {

// The family_id condition makes another family's investment look missing, so the caller gets the
// same not-found error.
constexpr auto kNameAndState = R"sql(SELECT name, active FROM investments WHERE id = ?1 AND family_id = ?2)sql";

// The inner join on transactions drops links whose entry is cancelled. The left join keeps a
// dividend whose entry has no matching account, with a null account name. Dividends on the same
// date come newest link first.
constexpr auto kLoadDividends = R"sql(SELECT d.id, d.investment_id, d.kind, t.amount, t.date, a.name, t.id
FROM investment_dividends d
JOIN transactions t ON t.id = d.transaction_id AND t.status <> 'cancelled'
LEFT JOIN accounts a ON a.id = t.account_id
WHERE d.investment_id = ?1
ORDER BY t.date DESC, d.created_at DESC)sql";

constexpr auto kInsertLink = R"sql(INSERT INTO investment_dividends (id, investment_id, kind, transaction_id)
VALUES (?1, ?2, ?3, ?4))sql";

// The link row is matched to the family through its investment, so a dividend id from another
// family yields no row.
constexpr auto kFindDividend = R"sql(SELECT d.investment_id, d.transaction_id
FROM investment_dividends d JOIN investments i ON i.id = d.investment_id
WHERE d.id = ?1 AND i.family_id = ?2)sql";

// There is no status condition, so cancelling an already cancelled entry only rewrites updated_at,
// and repeated undos succeed.
constexpr auto kCancelEntry = R"sql(UPDATE transactions
SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

// 100000000000 centavos is the R$ 1 bilhão named in the error message below.
constexpr std::int64_t kMaxDividend = 100000000000;

struct NameAndState {
  std::string name;
  bool active = true;
};

// Any stored active value other than 1 reads as archived.
NameAndState investment_name_and_state(db::Db& db, const std::string& family_id, const std::string& id) {
  auto row = db.query_one(
      kNameAndState, [](const db::Row& r) { return NameAndState{r.text(0), r.int64(1) == 1}; }, id, family_id);
  if (!row) throw investment_not_found();
  return std::move(*row);
}

}  // namespace

std::string_view dividend_label(DividendKind kind) {
  switch (kind) {
    case DividendKind::dividend: return "Dividendos";
    case DividendKind::jcp: return "JCP";
    case DividendKind::income: return "Rendimentos";
    case DividendKind::other: return "Proventos";
  }
  return "Proventos";
}

// The discarded lookup exists only to throw not-found for a missing or foreign investment, because
// the dividend query filters by investment_id alone.
std::vector<DividendView> load_dividends(db::Db& db, const std::string& family_id, const std::string& investment_id) {
  (void)investment_name_and_state(db, family_id, investment_id);
  std::vector<DividendView> out;
  db.query(
      kLoadDividends,
      [&](const db::Row& r) {
        // Column 5 is optional because of the left join on accounts.
        out.push_back(DividendView{r.text(0), r.text(1), dividend_kind_from_text(r.text(2)), r.int64(3), r.text(4),
                                   r.opt_text(5), r.text(6)});
      },
      investment_id);
  return out;
}

void add_dividend(db::Db& db, const std::string& family_id, const std::string& investment_id,
                  const DividendInput& in) {
  // Amounts are accepted only in the range 1..kMaxDividend, so zero and negative values are
  // refused.
  if (in.amount < 1) throw invalid_input("o valor do provento deve ser maior que zero");
  if (in.amount > kMaxDividend) throw invalid_input("o valor do provento pode ser no máximo R$ 1 bilhão");
  // The date is parsed before the transaction opens, so a bad date fails without touching the
  // database.
  const std::string date = dates::parse_date_field(in.date, "a data do provento");

  db::Transaction tx(db);
  // The lookup runs inside the transaction, so the active check and both inserts see the same
  // state.
  const auto inv = investment_name_and_state(db, family_id, investment_id);
  if (!inv.active) throw invalid_input("o investimento está arquivado; reative-o para lançar proventos");
  transactions::TransactionInput entry;
  entry.type = transactions::TransactionType::Income;
  // For example, kind jcp and name "Fundo X" give the description "JCP — Fundo X".
  entry.description = fmt::format("{} \u2014 {}", dividend_label(in.kind), inv.name);
  entry.amount = in.amount;
  entry.date = date;
  entry.account_id = in.account_id;
  entry.category_id = in.category_id;
  entry.status = transactions::TransactionStatus::Confirmed;
  entry.notes = "Provento de investimento";
  const std::string transaction_id = transactions::insert_transaction(db, family_id, entry);
  // The link stores the kind as its text name and gets a fresh UUID v7 id; if this insert throws,
  // the uncommitted income entry is not kept either.
  db.exec(kInsertLink, ids::new_uuid_v7(), investment_id, dividend_kind_name(in.kind), transaction_id);
  tx.commit();
}

std::string undo_dividend(db::Db& db, const std::string& family_id, const std::string& dividend_id) {
  struct Found {
    std::string investment_id;
    std::string transaction_id;
  };
  const auto found = db.query_one(
      kFindDividend, [](const db::Row& r) { return Found{r.text(0), r.text(1)}; }, dividend_id, family_id);
  if (!found) throw not_found("provento não encontrado");
  db.exec(kCancelEntry, found->transaction_id);
  return found->investment_id;
}

}  // namespace valmora::services::investments
