/*
 * Reads and writes a family's expense shares and settlements, and turns them into each member's
 * paid, owed and net balance. build_overview is the hub. It seeds every member at 0, adds the
 * amounts of confirmed shared entries to their payers, subtracts each member's summed parts, and
 * applies active settlements. It then passes the net balances to settle_up_debts and attaches
 * names. Every sum goes through money::add_money and every negation through negate_checked, so an
 * overflow throws the money error instead of wrapping. set_shares and add_settlement write inside
 * a db::Transaction and reach commit only after every check has passed.
 */
#include "core/src/services/sharing/sharing.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::sharing {

namespace {

// The family is in the WHERE: an entry of another family reads as one without parts.
constexpr auto kLoadShares = R"sql(
SELECT s.user_id, s.amount
FROM transaction_shares s JOIN transactions t ON t.id = s.transaction_id
WHERE s.transaction_id = ?1 AND t.family_id = ?2
ORDER BY s.user_id)sql";

// Used both to validate user ids and to attach names; a user who left the family is absent here.
constexpr auto kLoadMemberNames = R"sql(
SELECT u.id, u.name
FROM family_members m JOIN users u ON u.id = m.user_id
WHERE m.family_id = ?1)sql";

// The shares lead every join below: a family shares a few of its entries, and reading each entry
// of the family to find them costs far more than reading the shares.
constexpr auto kCountShared = R"sql(
SELECT COUNT(DISTINCT t.id)
FROM transaction_shares s CROSS JOIN transactions t ON t.id = s.transaction_id
WHERE t.family_id = ?1 AND t.status <> 'cancelled')sql";

// The family filter makes an entry of another family read as no row, which set_shares reports as
// not found.
constexpr auto kLoadEntry = R"sql(
SELECT type, amount, responsible_user_id, status FROM transactions WHERE id = ?1 AND family_id = ?2)sql";

// Filters by entry id alone; set_shares runs it only after kLoadEntry has found the entry in the
// current family.
constexpr auto kDeleteShares = R"sql(DELETE FROM transaction_shares WHERE transaction_id = ?1)sql";

constexpr auto kInsertShare = R"sql(
INSERT INTO transaction_shares (transaction_id, user_id, amount) VALUES (?1, ?2, ?3))sql";

// The amounts are read row by row and added with the checked sums: SUM() in SQL would fail with
// the library's own overflow text instead of the money message.
constexpr auto kPaidRows = R"sql(
SELECT t.responsible_user_id, t.amount
FROM (SELECT DISTINCT transaction_id FROM transaction_shares) s
CROSS JOIN transactions t ON t.id = s.transaction_id
WHERE t.family_id = ?1 AND t.status = 'confirmed'
  AND t.responsible_user_id IS NOT NULL AND t.responsible_user_id <> ''
ORDER BY t.id)sql";

// Unlike kPaidRows, this keeps entries whose responsible member is empty, so their parts still
// lower the balances.
constexpr auto kShareRows = R"sql(
SELECT s.user_id, s.amount
FROM transaction_shares s CROSS JOIN transactions t ON t.id = s.transaction_id
WHERE t.family_id = ?1 AND t.status = 'confirmed'
ORDER BY s.user_id, s.transaction_id)sql";

// In build_overview, the payer of a settlement gains the amount and the receiver loses it.
constexpr auto kActiveSettlementAmounts = R"sql(
SELECT from_user_id, to_user_id, amount FROM settlements
WHERE family_id = ?1 AND status = 'active'
ORDER BY id)sql";

// Names come from users, so a former member keeps theirs here.
constexpr auto kActiveSettlements = R"sql(
SELECT s.id, s.from_user_id, COALESCE(fu.name, ''), s.to_user_id, COALESCE(tu.name, ''), s.amount, s.date, s.notes
FROM settlements s
LEFT JOIN users fu ON fu.id = s.from_user_id
LEFT JOIN users tu ON tu.id = s.to_user_id
WHERE s.family_id = ?1 AND s.status = 'active'
ORDER BY s.date DESC, s.created_at DESC, s.id DESC)sql";

// The status column is not given, so it takes the table's default.
constexpr auto kInsertSettlement = R"sql(
INSERT INTO settlements (id, family_id, from_user_id, to_user_id, amount, date, notes)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))sql";

// Matching only active rows makes a second undo change zero rows, which undo_settlement reports as
// not found.
constexpr auto kUndoSettlement = R"sql(
UPDATE settlements SET status = 'cancelled' WHERE id = ?1 AND family_id = ?2 AND status = 'active')sql";

// Throws the same message as money::add_money, so callers see one error for every sum out of
// range.
[[noreturn]] void sum_overflow() { throw invalid_input(money::kSumOverflowMessage); }

// The int64 minimum has no positive counterpart in two's complement, so negating it would
// overflow.
std::int64_t negate_checked(std::int64_t amount) {
  if (amount == std::numeric_limits<std::int64_t>::min()) sum_overflow();
  return -amount;
}

// Adds to a user's entry, inserting it at 0 first.
void add_to(BalanceMap& map, const std::string& user, std::int64_t amount) {
  // operator[] inserts 0 for an unseen user, so a payer who is no longer a member still gets an
  // entry.
  auto& slot = map[user];
  slot = money::add_money(slot, amount);
}

// Gives an empty name for an id outside the family, such as a former member who still has rows.
std::string name_of(const MemberNames& names, const std::string& user) {
  const auto it = names.find(user);
  return it == names.end() ? std::string() : it->second;
}

// Order matters: the member names come first, because every map lookup below falls back to them
// for names.
SharingOverview build_overview(db::Db& db, const std::string& family_id) {
  const MemberNames names = load_member_names(db, family_id);

  BalanceMap balance;
  BalanceMap paid;
  BalanceMap share;
  // Seeding at 0 lists every member, even one who has no shares or settlements.
  for (const auto& [user, name] : names) balance.emplace(user, 0);

  // Each confirmed shared entry adds its full amount to its payer, in both paid and balance.
  db.query(
      kPaidRows,
      [&](const db::Row& row) {
        const std::string user = row.text(0);
        const std::int64_t amount = row.int64(1);
        add_to(paid, user, amount);
        add_to(balance, user, amount);
      },
      family_id);
  db.query(
      kShareRows,
      [&](const db::Row& row) { add_to(share, row.text(0), row.int64(1)); }, family_id);
  // The parts are summed per user first and negated once. A member who paid 1000 and owes a part
  // of 600 ends at +400.
  for (const auto& [user, amount] : share) add_to(balance, user, negate_checked(amount));
  // Bruno at -1000 who settles 1000 with Ana at +1000 ends at 0, and so does Ana.
  db.query(
      kActiveSettlementAmounts,
      [&](const db::Row& row) {
        const std::int64_t amount = row.int64(2);
        add_to(balance, row.text(0), amount);
        add_to(balance, row.text(1), negate_checked(amount));
      },
      family_id);

  SharingOverview out;
  out.members.reserve(balance.size());
  // balance holds every member plus any non-member with rows, so out.members covers both.
  for (const auto& [user, value] : balance) {
    const auto p = paid.find(user);
    const auto s = share.find(user);
    out.members.push_back(MemberBalance{user, name_of(names, user), p == paid.end() ? 0 : p->second,
                                        s == share.end() ? 0 : s->second, value});
  }
  // Stable on a list already in user id order, so equal names keep that order.
  std::stable_sort(out.members.begin(), out.members.end(), [](const MemberBalance& a, const MemberBalance& b) {
    return text::compare_ignoring_case(a.name, b.name) < 0;
  });

  // The payments come from the full balance map, including non-members, whose names come out
  // empty.
  for (Payment& p : settle_up_debts(balance)) {
    std::string from_name = name_of(names, p.from_user_id);
    std::string to_name = name_of(names, p.to_user_id);
    out.debts.push_back(Debt{std::move(p.from_user_id), std::move(from_name), std::move(p.to_user_id),
                             std::move(to_name), p.amount});
  }

  db.query(
      kActiveSettlements,
      [&](const db::Row& row) {
        out.settlements.push_back(SettlementView{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4),
                                                 row.int64(5), row.text(6), row.opt_text(7)});
      },
      family_id);

  // This count includes pending entries, because kCountShared excludes only cancelled ones.
  out.shared_count = count_shared_transactions(db, family_id);
  return out;
}

// remaining is the positive amount still to pay (debtor) or to receive (creditor).
struct Party {
  std::string user_id;
  std::int64_t remaining = 0;
};

}  // namespace

// The parameters bind in the query's order: ?1 is the entry and ?2 is the family.
std::vector<ShareView> load_shares(db::Db& db, const std::string& family_id, const std::string& transaction_id) {
  std::vector<ShareView> out;
  db.query(
      kLoadShares, [&](const db::Row& row) { out.push_back(ShareView{row.text(0), row.int64(1)}); }, transaction_id,
      family_id);
  return out;
}

MemberNames load_member_names(db::Db& db, const std::string& family_id) {
  MemberNames names;
  db.query(
      kLoadMemberNames, [&](const db::Row& row) { names.emplace(row.text(0), row.text(1)); }, family_id);
  return names;
}

// Negative parts are kept so that set_shares can refuse them rather than silently drop them.
std::vector<Share> nonzero_shares(const std::vector<Share>& shares) {
  std::vector<Share> out;
  for (const Share& s : shares) {
    if (s.amount != 0) out.push_back(s);
  }
  return out;
}

// This is a greedy match. With a 5000, b 3000, c -4500 and d -3500, c pays a 4500, then d pays a
// the remaining 500, then d pays b 3000. The stable sorts keep the map's id order among equal
// amounts.
std::vector<Payment> settle_up_debts(const BalanceMap& balances) {
  std::vector<Party> debtors;
  std::vector<Party> creditors;
  for (const auto& [user, value] : balances) {
    if (value < 0) debtors.push_back(Party{user, negate_checked(value)});
    if (value > 0) creditors.push_back(Party{user, value});
  }
  const auto largest_first = [](const Party& a, const Party& b) { return a.remaining > b.remaining; };
  std::stable_sort(debtors.begin(), debtors.end(), largest_first);
  std::stable_sort(creditors.begin(), creditors.end(), largest_first);

  std::vector<Payment> out;
  std::size_t d = 0;
  std::size_t c = 0;
  while (d < debtors.size() && c < creditors.size()) {
    // Each step brings at least one side to 0, so the loop runs at most debtors plus creditors
    // times. If the balances do not add up to 0, the surplus on one side stays unpaid.
    const std::int64_t pay = std::min(debtors[d].remaining, creditors[c].remaining);
    out.push_back(Payment{debtors[d].user_id, creditors[c].user_id, pay});
    debtors[d].remaining -= pay;
    creditors[c].remaining -= pay;
    // Both checks run, so when the amounts are equal both indices advance in the same step.
    if (creditors[c].remaining == 0) ++c;
    if (debtors[d].remaining == 0) ++d;
  }
  return out;
}

std::int64_t count_shared_transactions(db::Db& db, const std::string& family_id) {
  // A missing row reads as 0.
  return db.query_int(kCountShared, family_id).value_or(0);
}

SharingOverview load_sharing_overview(db::Db& db) { return build_overview(db, current_family_id(db)); }

std::vector<ShareView> get_shares(db::Db& db, const std::string& transaction_id) {
  return load_shares(db, current_family_id(db), transaction_id);
}

// The transaction starts before the reads, so the entry check, the delete and the inserts all see
// one state. Every refusal throws before tx.commit().
std::vector<ShareView> set_shares(db::Db& db, const std::string& transaction_id, const std::vector<Share>& shares) {
  db::Transaction tx(db);
  const std::string family_id = current_family_id(db);

  struct Entry {
    std::string type;
    std::int64_t amount = 0;
    std::optional<std::string> responsible;
    std::string status;
  };
  const auto entry = db.query_one(
      kLoadEntry,
      [](const db::Row& row) { return Entry{row.text(0), row.int64(1), row.opt_text(2), row.text(3)}; },
      transaction_id, family_id);
  // An entry that is unknown or belongs to another family is not found.
  if (!entry) throw not_found("lançamento não encontrado");

  db.exec(kDeleteShares, transaction_id);

  const std::vector<Share> kept = nonzero_shares(shares);
  // A list that is empty after dropping zeros only clears the division, so it is allowed on any
  // entry, even an income or a cancelled expense.
  if (!kept.empty()) {
    if (entry->type != "expense" || entry->status == "cancelled") {
      throw invalid_input("só despesas não canceladas podem ser divididas");
    }
    if (!entry->responsible || entry->responsible->empty()) {
      throw invalid_input("escolha o responsável (quem pagou) antes de dividir");
    }
    const MemberNames members = load_member_names(db, family_id);
    std::set<std::string> seen;
    // Checks run part by part in the given order, so the first bad part decides the message.
    for (const Share& s : kept) {
      if (s.amount < 0) throw invalid_input("a parte de cada um não pode ser negativa");
      if (!members.contains(s.user_id)) throw invalid_input("cada parte precisa ser de um membro da família");
      // insert returns false as its second value for an id already seen, which catches a duplicate
      // member.
      if (!seen.insert(s.user_id).second) throw invalid_input("cada membro aparece uma vez só");
    }
    // The checked sum must equal the entry exactly; parts of 600 and 400 fit a 1000 expense, but
    // 600 and 300 are refused.
    const std::int64_t sum = money::sum_money(kept, &Share::amount);
    if (sum != entry->amount) {
      throw invalid_input(
          fmt::format("as partes somam {}, mas a despesa é de {}", money::format_brl(sum), money::format_brl(entry->amount)));
    }
    for (const Share& s : kept) db.exec(kInsertShare, transaction_id, s.user_id, s.amount);
  }
  tx.commit();
  // The answer is read back from the table, so it comes in user id order rather than the given
  // order.
  return load_shares(db, family_id, transaction_id);
}

// All checks run before the transaction opens, so a refused input writes nothing.
SharingOverview add_settlement(db::Db& db, const SettlementInput& input) {
  const std::string family_id = current_family_id(db);
  const MemberNames members = load_member_names(db, family_id);
  if (!members.contains(input.from_user_id) || !members.contains(input.to_user_id)) {
    throw invalid_input("o acerto é entre membros da família");
  }
  if (input.from_user_id == input.to_user_id) throw invalid_input("o acerto é entre duas pessoas diferentes");
  // A value below 1 refuses both 0 and negative amounts.
  if (input.amount < 1) throw invalid_input("o valor do acerto deve ser maior que zero");
  const std::string date = dates::parse_date_field(input.date, "a data do acerto");
  std::optional<std::string> notes;
  if (input.notes) {
    std::string trimmed = text::trim(*input.notes);
    // The length is measured after trimming; notes that trim to empty are stored as absent.
    if (trimmed.size() > text::kMaxFreeTextBytes) throw invalid_input("as observações do acerto são longas demais");
    if (!trimmed.empty()) notes = std::move(trimmed);
  }
  // The overview is built before the commit: a settlement that makes a member's balance overflow
  // is refused and never stored (stored, it would break every later overview).
  db::Transaction tx(db);
  // A fresh UUIDv7 identifies the new settlement.
  db.exec(kInsertSettlement, ids::new_uuid_v7(), family_id, input.from_user_id, input.to_user_id, input.amount, date,
          notes);
  SharingOverview overview = build_overview(db, family_id);
  tx.commit();
  return overview;
}

SharingOverview undo_settlement(db::Db& db, const std::string& id) {
  const std::string family_id = current_family_id(db);
  // exec returns the number of changed rows; 0 means the settlement is unknown, foreign or already
  // cancelled.
  if (db.exec(kUndoSettlement, id, family_id) == 0) throw not_found("acerto não encontrado");
  // No transaction is opened here; the overview is read after the update has been applied.
  return build_overview(db, family_id);
}

}  // namespace valmora::services::sharing
