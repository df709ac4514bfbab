#include "core/src/services/importer/planning.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <tuple>
#include <utility>

#include "core/src/services/cards/payments.h"
#include "core/src/services/importer/planning_internal.h"
#include "core/src/services/transactions/validation.h"
#include "core/src/services/transactions/writing.h"
#include "core/src/text/text.h"

namespace valmora::services::importer {

using namespace planning;

namespace {

namespace tx = services::transactions;

constexpr std::string_view kCandidatesSql = R"sql(
SELECT t.id, t.description, t.type, t.invoice_id, c.name, t.status, t.amount, t.date,
       t.type = 'income' OR (t.type = 'transfer' AND t.destination_account_id = ?2 AND t.account_id <> ?2),
       CASE WHEN t.type = 'transfer' AND t.destination_account_id = ?2 AND t.account_id <> ?2
            THEN t.destination_statement_line ELSE t.statement_line END
FROM transactions t LEFT JOIN credit_cards c ON c.id = t.credit_card_id
WHERE t.family_id = ?1 AND t.status <> 'cancelled' AND t.date BETWEEN ?3 AND ?4
  AND ((t.account_id = ?2 AND t.type IN ('income', 'expense', 'card_payment', 'transfer'))
    OR (t.destination_account_id = ?2 AND t.type = 'transfer'))
ORDER BY t.date, t.created_at, t.id)sql";

constexpr std::string_view kCountCandidatesSql = R"sql(
SELECT COUNT(*) FROM transactions t
WHERE t.family_id = ?1 AND t.status <> 'cancelled' AND t.date BETWEEN ?3 AND ?4
  AND ((t.account_id = ?2 AND t.type IN ('income', 'expense', 'card_payment', 'transfer'))
    OR (t.destination_account_id = ?2 AND t.type = 'transfer')))sql";

// The entry now stands for the line `?3` of the account `?4`'s statement: no other line takes it
// from here on. A transfer entering that account keeps the line apart from its other account's.
constexpr std::string_view kReconcileEntrySql = R"sql(
UPDATE transactions
SET reconciled_at = COALESCE(reconciled_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    status = CASE WHEN status = 'pending' THEN 'confirmed' ELSE status END,
    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'),
    statement_line = CASE WHEN type = 'transfer' AND destination_account_id = ?4 AND account_id <> ?4
                          THEN statement_line ELSE ?3 END,
    destination_statement_line = CASE WHEN type = 'transfer' AND destination_account_id = ?4 AND account_id <> ?4
                                      THEN ?3 ELSE destination_statement_line END
WHERE id = ?1 AND family_id = ?2)sql";

constexpr std::string_view kMarkNewEntrySql = R"sql(
UPDATE transactions SET reconciled_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), statement_line = ?3
WHERE id = ?1 AND family_id = ?2)sql";

// The candidates by day, kind and amount, each run in the candidates' order, so that a row
// looks only at the entries that could stand for it. One sorted list of 24-byte keys, so that an
// account of a few hundred thousand entries costs little beside the entries themselves.
class CandidateIndex {
 public:
  struct Key {
    std::int64_t day = 0;
    std::int64_t amount = 0;
    std::uint32_t income = 0;
    std::uint32_t index = 0;  // the candidate's place in the list
    auto operator<=>(const Key&) const = default;
  };

  explicit CandidateIndex(const std::vector<ImportCandidate>& candidates) {
    keys_.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      const auto& c = candidates[i];
      keys_.push_back({c.date.to_days(), c.amount, c.income ? 1U : 0U, static_cast<std::uint32_t>(i)});
    }
    std::sort(keys_.begin(), keys_.end());
  }
  // The candidates of that day, kind and amount, in the list's order.
  std::span<const Key> at(std::int64_t day, bool income, std::int64_t amount) const {
    const auto same = [](const Key& a, const Key& b) {
      return std::tie(a.day, a.amount, a.income) < std::tie(b.day, b.amount, b.income);
    };
    const Key wanted{day, amount, income ? 1U : 0U, 0};
    const auto [first, last] = std::equal_range(keys_.begin(), keys_.end(), wanted, same);
    return {first, last};
  }

 private:
  std::vector<Key> keys_;
};

// The free candidate that already stands for the row's very line (`key`), imported before from
// this file or from an overlapping export, within 3 days, the nearest first (the earlier day first).
std::optional<std::size_t> find_own_line(const std::vector<ImportCandidate>& candidates, const CandidateIndex& index,
                                         const StatementRow& row, dates::Date date, std::string_view key) {
  const bool income = row.amount > 0;
  const std::int64_t amount = std::abs(row.amount);
  for (std::int64_t distance = 0; distance <= kMatchWindowDays; ++distance) {
    const std::int64_t offsets[2] = {-distance, distance};
    for (std::size_t k = 0; k < (distance == 0 ? 1U : 2U); ++k) {
      for (const auto& entry : index.at(date.to_days() + offsets[k], income, amount)) {
        const std::size_t i = entry.index;
        if (candidates[i].line == key && is_import_match(income, amount, row.description, candidates[i])) return i;
      }
    }
  }
  return std::nullopt;
}

// The first free candidate of the row's day with the same description (ignoring case) that
// stands for no line yet.
std::optional<std::size_t> find_duplicate(const std::vector<ImportCandidate>& candidates, const CandidateIndex& index,
                                          const StatementRow& row, dates::Date date) {
  const bool income = row.amount > 0;
  const std::int64_t amount = std::abs(row.amount);
  const auto bucket = index.at(date.to_days(), income, amount);
  if (bucket.empty()) return std::nullopt;
  const std::string key = text::to_lower(description_or_placeholder(row.description));
  for (const auto& entry : bucket) {
    const std::size_t i = entry.index;
    if (candidates[i].line.empty() && is_import_match(income, amount, row.description, candidates[i]) &&
        text::to_lower(candidates[i].description) == key) {
      return i;
    }
  }
  return std::nullopt;
}

// The first free candidate exactly `distance` days from the row (the earlier day first) that
// stands for no line yet: an entry booked or recognised for another line of a statement is never
// taken for this one.
std::optional<std::size_t> find_match_at(const std::vector<ImportCandidate>& candidates, const CandidateIndex& index,
                                         const StatementRow& row, dates::Date date, std::int64_t distance) {
  const bool income = row.amount > 0;
  const std::int64_t amount = std::abs(row.amount);
  const std::int64_t offsets[2] = {-distance, distance};
  for (std::size_t k = 0; k < (distance == 0 ? 1U : 2U); ++k) {
    for (const auto& entry : index.at(date.to_days() + offsets[k], income, amount)) {
      const std::size_t i = entry.index;
      if (candidates[i].line.empty() && is_import_match(income, amount, row.description, candidates[i])) return i;
    }
  }
  return std::nullopt;
}

void book_new_entry(PlanContext& plan, const StatementRow& row, std::string_view key, PlannedRow& out) {
  if (row.amount == 0) return refuse(plan, out, kZeroAmount);
  if (row.amount > kMaxImportAmount || row.amount < -kMaxImportAmount) return refuse(plan, out, kAmountTooLarge);
  const bool income = row.amount > 0;
  const ChosenCategory chosen = choose_category(plan, row.description, income);
  tx::TransactionInput input;
  input.type = income ? tx::TransactionType::Income : tx::TransactionType::Expense;
  input.description = description_or_placeholder(row.description);
  input.amount = std::abs(row.amount);
  input.date = row.date;
  input.account_id = plan.target.account_id;
  input.category_id = chosen.id;
  input.status = tx::TransactionStatus::Confirmed;
  input.notes = std::string(kImportNotes);
  std::string id;
  const auto refusal =
      plan.books ? book(plan.db, [&] { id = tx::insert_transaction(plan.db, plan.family_id, input); })
                 : check([&] { (void)tx::validate_transaction_input(plan.db, plan.family_id, input, nullptr); });
  if (refusal) return refuse(plan, out, *refusal);
  set_category(plan, out, chosen);
  // The mark changes no answer of the plan, and a preview rolls it back with the entry.
  if (plan.write) plan.db.exec(kMarkNewEntrySql, id, plan.family_id, key);
}

// Takes `candidate` for the row: pays its invoice first when it is a pending card-bill payment.
// False when that payment is refused; the candidate then stays free.
bool take_candidate(PlanContext& plan, const StatementRow& row, ImportCandidate& candidate) {
  if (candidate.invoice && candidate.invoice->pending) {
    cards::PaymentInput payment;
    payment.account_id = plan.target.account_id;
    payment.date = row.date;
    const std::string candidate_date = candidate.date.to_string();
    const std::string today = std::max(row.date, candidate_date);
    const std::string& invoice_id = candidate.invoice->invoice_id;
    const auto refusal =
        plan.books
            ? book(plan.db,
                   [&] { (void)cards::apply_invoice_payment(plan.db, plan.family_id, invoice_id, payment, today); })
            : check([&] { (void)cards::check_invoice_payment(plan.db, plan.family_id, invoice_id, payment, today); });
    if (refusal) return false;
  }
  candidate.taken = true;
  return true;
}

}  // namespace

namespace planning {

// Every row is recognised before anything is booked, so that the order of the lines never
// decides whether a line is booked again: first each row claims the entry that already stands for
// its very line, then its duplicate (same day and description), then the remaining rows claim the
// free entries at 0, 1, 2 and 3 days. An entry stands for one line only: once a run booked or
// recognised it for a line, no other line of any statement takes it.
void plan_account(PlanContext& plan, const StatementContents& statement) {
  auto candidates = load_account_candidates(plan.db, plan.family_id, plan.target.account_id, statement.rows);
  const CandidateIndex index(candidates);
  const std::size_t n = statement.rows.size();
  auto& planned = plan.out.rows;
  planned.assign(n, PlannedRow{});
  std::vector<std::optional<dates::Date>> dates_of(n);
  std::vector<std::string> keys(n);
  // Rows still looking for an entry; a row whose invoice payment was refused looks no further.
  std::vector<char> open(n, 0);
  for (std::size_t r = 0; r < n; ++r) {
    const auto& row = statement.rows[r];
    dates_of[r] = dates::Date::parse(row.date);
    keys[r] = statement_line_key(row.date, row.amount, row.description);
    if (!statement.ofx && is_balance_line(row.description)) {
      ignore(plan, planned[r], kBalanceLineIgnored);
    } else {
      open[r] = dates_of[r] ? 1 : 0;
    }
  }
  // Another export of days already imported (the bank's CSV after its OFX, whose texts and days
  // may differ a little): entries stand for lines of the statement's own days that it does not
  // hold. Its lines may then take those entries, as the same lines written otherwise. Any other
  // statement's lines never take an entry that stands for a line.
  std::optional<dates::Date> first;
  std::optional<dates::Date> last;
  for (const auto& date : dates_of) {
    if (!date) continue;
    if (!first || *date < *first) first = date;
    if (!last || *date > *last) last = date;
  }
  const std::set<std::string_view> own_keys(keys.begin(), keys.end());
  const bool written_otherwise =
      first && std::any_of(candidates.begin(), candidates.end(), [&](const ImportCandidate& c) {
        if (c.line.empty() || own_keys.contains(c.line)) return false;
        // A key begins with its line's date.
        const auto day = dates::Date::parse(c.line.substr(0, 10));
        return day && *day >= *first && *day <= *last;
      });
  if (written_otherwise) {
    for (auto& c : candidates) {
      if (!own_keys.contains(c.line)) c.line.clear();
    }
  }
  const auto settle = [&](std::size_t r, std::optional<std::size_t> found, bool duplicate) {
    if (!found) return;
    auto& candidate = candidates[*found];
    open[r] = 0;
    if (!take_candidate(plan, statement.rows[r], candidate)) return;
    planned[r].status = duplicate ? ImportRowStatus::duplicate : ImportRowStatus::matched;
    if (!duplicate) planned[r].matched_with = add_text(plan, matched_text(candidate.description, candidate.date));
    if (plan.write) plan.db.exec(kReconcileEntrySql, candidate.id, plan.family_id, keys[r], plan.target.account_id);
  };
  for (std::size_t r = 0; r < n; ++r) {
    if (!open[r]) continue;
    const auto& row = statement.rows[r];
    const auto own = find_own_line(candidates, index, row, *dates_of[r], keys[r]);
    // Its own line again: a duplicate when the entry still has the line's day and text.
    settle(r, own,
           own && candidates[*own].date == *dates_of[r] &&
               text::to_lower(candidates[*own].description) ==
                   text::to_lower(description_or_placeholder(row.description)));
  }
  for (std::size_t r = 0; r < n; ++r) {
    if (open[r]) settle(r, find_duplicate(candidates, index, statement.rows[r], *dates_of[r]), true);
  }
  for (std::int64_t distance = 0; distance <= kMatchWindowDays; ++distance) {
    for (std::size_t r = 0; r < n; ++r) {
      if (open[r]) settle(r, find_match_at(candidates, index, statement.rows[r], *dates_of[r], distance), false);
    }
  }
  for (std::size_t r = 0; r < n; ++r) {
    if (planned[r].status == ImportRowStatus::new_row) book_new_entry(plan, statement.rows[r], keys[r], planned[r]);
  }
}

}  // namespace planning

std::vector<ImportCandidate> load_account_candidates(db::Db& db, std::string_view family_id,
                                                     std::string_view account_id,
                                                     const std::vector<StatementRow>& rows) {
  std::optional<dates::Date> earliest;
  std::optional<dates::Date> latest;
  for (const auto& row : rows) {
    const auto date = dates::Date::parse(row.date);
    if (!date) continue;
    if (!earliest || *date < *earliest) earliest = date;
    if (!latest || *date > *latest) latest = date;
  }
  std::vector<ImportCandidate> out;
  if (!earliest) return out;
  const std::string from = dates::add_days(*earliest, -kMatchWindowDays).to_string();
  const std::string to = dates::add_days(*latest, kMatchWindowDays).to_string();
  // Room for them all at once: an account of a few hundred thousand entries is never held twice
  // while the list grows.
  out.reserve(static_cast<std::size_t>(db.query_int(kCountCandidatesSql, family_id, account_id, from, to).value_or(0)));
  db.query(
      kCandidatesSql,
      [&](const db::Row& r) {
        const auto date = dates::Date::parse(r.text(7));
        if (!date) return;
        ImportCandidate c;
        c.id = r.text(0);
        c.description = r.text(1);
        const std::string type = r.text(2);
        if (type == "card_payment" && !r.is_null(3)) {
          c.invoice = std::make_shared<const ImportCandidate::InvoiceLink>(
              ImportCandidate::InvoiceLink{r.text(3), r.text(4), r.text(5) == "pending"});
        }
        c.amount = r.int64(6);
        c.date = *date;
        c.income = r.int64(8) != 0;
        if (!r.is_null(9)) c.line = r.text(9);
        out.push_back(std::move(c));
      },
      family_id, account_id, from, to);
  return out;
}

bool is_import_match(bool income, std::int64_t amount, std::string_view description,
                     const ImportCandidate& candidate) {
  if (candidate.taken || candidate.income != income || candidate.amount != amount) return false;
  if (!candidate.invoice) return true;
  const std::string normalized = text::normalize_text(description);
  for (const std::string_view word : {"fatura", "fat ", "cartao", "card", "credito"}) {
    if (contains(normalized, word)) return true;
  }
  const std::string name = text::normalize_text(candidate.invoice->card_name);
  std::size_t from = 0;
  while (from < name.size()) {
    auto blank = name.find(' ', from);
    if (blank == std::string::npos) blank = name.size();
    const std::string_view word = std::string_view(name).substr(from, blank - from);
    if (word.size() > 2 && contains(normalized, word)) return true;
    from = blank + 1;
  }
  return false;
}

}  // namespace valmora::services::importer
