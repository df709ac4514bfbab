#include "core/src/services/importer/planning.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/src/dates/clock.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/importer/fields.h"
#include "core/src/services/importer/planning_internal.h"
#include "core/src/services/importer/statement_text.h"
#include "core/src/services/online/holidays.h"
#include "core/src/text/text.h"

namespace valmora::services::importer {

using namespace planning;

namespace {

constexpr std::string_view kInstallmentsSql = R"sql(
SELECT t.id, t.description, i.amount, t.date, i.installment_number, i.total_installments, v.reference_month,
       i.id, i.statement_line
FROM installments i JOIN transactions t ON t.id = i.transaction_id LEFT JOIN invoices v ON v.id = i.invoice_id
WHERE t.family_id = ?1 AND t.credit_card_id = ?2 AND t.type = 'expense' AND t.status <> 'cancelled'
  AND i.status <> 'cancelled'
ORDER BY t.date, t.created_at, t.id, i.installment_number)sql";

constexpr std::string_view kReconcilePurchaseSql = R"sql(
UPDATE transactions SET reconciled_at = COALESCE(reconciled_at, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
WHERE id = ?1 AND family_id = ?2)sql";

constexpr std::string_view kMarkNewPurchaseSql = R"sql(
UPDATE transactions SET reconciled_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), notes = ?2
WHERE id = ?1 AND family_id = ?3)sql";

// The installment now stands for the line `?2`: no other line takes it from here on.
constexpr std::string_view kInstallmentLineSql = R"sql(
UPDATE installments SET statement_line = ?2
WHERE id = ?1 AND transaction_id IN (SELECT id FROM transactions WHERE family_id = ?3))sql";

// The first installment of a purchase an import booked or extended stands for the line it came from.
constexpr std::string_view kFirstInstallmentLineSql = R"sql(
UPDATE installments SET statement_line = ?2
WHERE transaction_id = ?1 AND installment_number = 1
  AND transaction_id IN (SELECT id FROM transactions WHERE family_id = ?3))sql";

constexpr std::string_view kInsertCreditSql = R"sql(
INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount, invoice_id, credit_amount)
VALUES (?1, ?2, 'refund', ?3, ?4, 0, ?5, ?6))sql";

constexpr std::string_view kCreditExistsSql = R"sql(
WITH RECURSIVE
  roots AS (
    SELECT cr.id, cr.amount, cr.credit_amount FROM card_credits cr
    JOIN credit_cards c ON c.id = cr.credit_card_id
    WHERE cr.credit_card_id = ?1 AND c.family_id = ?4 AND cr.status = 'active' AND cr.date = ?2),
  tree(root, id, credit_amount) AS (
    SELECT id, id, credit_amount FROM roots
    UNION ALL
    SELECT tree.root, child.id, child.credit_amount FROM card_credits child JOIN tree ON child.parent_id = tree.id
    WHERE child.kind = 'carry' AND child.status = 'active')
SELECT EXISTS (SELECT 1 FROM roots WHERE credit_amount = ?3 OR amount = ?3)
    OR EXISTS (SELECT 1 FROM tree GROUP BY root HAVING SUM(credit_amount) = ?3))sql";

// The number and total a recorded installment stands for: a purchase booked by an earlier import
// from a line marked N/M carries "(parcelas N a M de M)", and its first installment is the Nth.
std::pair<std::int64_t, std::int64_t> effective_position(const ExistingInstallment& installment) {
  const std::int64_t own = installment.number;
  const std::string_view description = installment.description;
  constexpr std::string_view kOpen = "(parcelas ";
  const auto start = description.find(kOpen);
  if (start == std::string_view::npos) return {own, installment.total};
  const auto end = description.find(')', start + kOpen.size());
  if (end == std::string_view::npos) return {own, installment.total};
  const std::string_view inner = description.substr(start + kOpen.size(), end - start - kOpen.size());
  std::vector<std::string_view> words;
  std::size_t from = 0;
  while (true) {
    const auto blank = inner.find(' ', from);
    words.push_back(inner.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from));
    if (blank == std::string_view::npos) break;
    from = blank + 1;
  }
  const auto number = [](std::string_view w) -> std::optional<std::int64_t> {
    if (w.empty() || w.size() > 9 || !std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return std::stoll(std::string(w));
  };
  if (words.size() != 5 || words[1] != "a" || words[3] != "de") return {own, installment.total};
  const auto first = number(words[0]);
  const auto total = number(words[4]);
  if (!first || !total) return {own, installment.total};
  return {*first + own - 1, *total};
}

// The installments by amount, effective number and effective total, each list in the list's order.
class InstallmentIndex {
 public:
  explicit InstallmentIndex(const std::vector<ExistingInstallment>& installments) {
    for (std::size_t i = 0; i < installments.size(); ++i) {
      const auto [number, total] = effective_position(installments[i]);
      by_key_[{installments[i].amount, number, total}].push_back(i);
    }
  }
  const std::vector<std::size_t>* at(std::int64_t amount, std::int64_t number, std::int64_t total) const {
    const auto it = by_key_.find({amount, number, total});
    return it == by_key_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, std::vector<std::size_t>> by_key_;
};

// A purchase line of the statement: its amount without sign, its installment marker, the date
// its installment falls on, its key (statement_line_key) and the purchase its description names.
struct PurchaseLine {
  std::int64_t amount = 0;
  std::int64_t number = 1;
  std::int64_t total = 1;
  dates::Date date;
  dates::Date shifted;
  std::string key;
  std::string name;  // purchase_name of its description
  // A recorded purchase of the line's name, amount and number of installments exists: the line's
  // installments then go to such a purchase only, never to one of another description.
  bool own = false;
  std::optional<std::size_t> installment;  // the recorded installment it stands for
};

// Whether the recorded installment may stand for the line: it stands for no line yet, and it is
// of the line's own purchase when the card holds one.
bool may_stand_for(const ExistingInstallment& installment, const std::string& name, const PurchaseLine& line) {
  return installment.line.empty() && (!line.own || name == line.name);
}

// The day a recorded installment falls on: its purchase's date, one month later for each
// installment before it.
dates::Date falls_on(const ExistingInstallment& installment) {
  return dates::add_months(installment.purchase_date, installment.number - 1);
}

// Any distance in days, for match_card_installment.
constexpr std::int64_t kAnyDay = -1;

// The first free installment of the line's amount, number and total that lies exactly `distance`
// days from the line (kAnyDay: any), whichever date shape the bank printed: the purchase's day
// (the line's date near the purchase's date, or shifted to near the installment's own day) or a
// day of the statement's period (the line's date near the day the installment falls on). With a
// `month`, only an installment on the invoice of that reference month.
std::optional<std::size_t> match_card_installment(const std::vector<ExistingInstallment>& installments,
                                                  const std::vector<std::string>& names,
                                                  const InstallmentIndex& index, const PurchaseLine& line,
                                                  std::int64_t distance, std::string_view month) {
  const auto* bucket = index.at(line.amount, line.number, line.total);
  if (bucket == nullptr) return std::nullopt;
  for (const auto i : *bucket) {
    const auto& installment = installments[i];
    if (installment.taken || (!month.empty() && installment.reference_month != month)) continue;
    if (!may_stand_for(installment, names[i], line)) continue;
    if (distance == kAnyDay) return i;
    std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
    for (const dates::Date recorded : {installment.purchase_date, falls_on(installment)}) {
      for (const dates::Date printed : {line.date, line.shifted}) {
        nearest = std::min(nearest, std::abs(dates::days_between(recorded, printed)));
      }
    }
    if (nearest == distance) return i;
  }
  return std::nullopt;
}

// "YYYY-MM" `months` months after `month`; empty for an unreadable month.
std::string month_after(std::string_view month, std::int64_t months) {
  const auto first = dates::Date::parse(std::string(month) + "-01");
  if (!first) return {};
  return dates::format_month_key(dates::add_months(*first, months));
}

// The installments of a line's purchase still missing: how many from the line's own, and the
// first installment of the later part of the purchase they end before, if any.
struct MissingInstallments {
  std::int64_t parts = 1;
  std::optional<std::size_t> later;
};

// How many installments of the line's purchase are missing, from the line's own: up to the last
// one, or up to the first of a later part of the same purchase that an import already booked
// (a later statement imported first): that part's first installment K lies K − N invoices after
// the line's (or falls within 3 days of the line's shifted date K − N months later), so only
// N to K − 1 are missing. That part is then `continued` and serves no other line of the plan.
MissingInstallments installments_to_book(const std::vector<ExistingInstallment>& installments,
                                         const std::vector<std::string>& names, const InstallmentIndex& index,
                                         const PurchaseLine& line, std::string_view month,
                                         std::vector<char>& continued) {
  for (std::int64_t later = line.number + 1; later <= line.total; ++later) {
    const auto* bucket = index.at(line.amount, later, line.total);
    if (bucket == nullptr) continue;
    const std::string later_month = month.empty() ? std::string() : month_after(month, later - line.number);
    const dates::Date later_day = dates::add_months(line.shifted, later - line.number);
    for (const auto i : *bucket) {
      const auto& installment = installments[i];
      if (installment.number != 1 || installment.taken || continued[i]) continue;
      // Never the later part of a purchase of another description when the line's own exists.
      if (line.own && names[i] != line.name) continue;
      const bool same_invoice = !later_month.empty() && installment.reference_month == later_month;
      const bool same_day = std::abs(dates::days_between(installment.purchase_date, later_day)) <= kMatchWindowDays;
      if (same_invoice || same_day) {
        continued[i] = 1;
        return {later - line.number, i};
      }
    }
  }
  return {line.total - line.number + 1, std::nullopt};
}

std::vector<ExistingInstallment> load_installments(db::Db& db, std::string_view family_id, std::string_view card_id) {
  std::vector<ExistingInstallment> out;
  db.query(
      kInstallmentsSql,
      [&](const db::Row& r) {
        const auto date = dates::Date::parse(r.text(3));
        if (!date) return;
        out.push_back({r.text(0), r.text(1), r.int64(2), *date, static_cast<std::int32_t>(r.int64(4)),
                       static_cast<std::int32_t>(r.int64(5)), false, r.is_null(6) ? std::string() : r.text(6),
                       r.text(7), r.is_null(8) ? std::string() : r.text(8)});
      },
      family_id, card_id);
  return out;
}

std::optional<dates::Date> due_date_for(db::Db& db, std::string_view card_id, dates::Date date) {
  try {
    return cards::card_due_date_for_date(db, card_id, date);
  } catch (const AppError&) {
    return std::nullopt;
  }
}

// "{description} (parcelas N a L de M)", the description cut so that the whole stays within the
// longest description and the range is never cut.
std::string description_with_range(std::string_view description, std::int64_t number, std::int64_t last,
                                   std::int64_t total) {
  const std::string range = fmt::format(" (parcelas {} a {} de {})", number, last, total);
  const std::size_t room = kMaxDescriptionChars - text::count_chars(range);
  std::string base(description);
  if (text::count_chars(base) > room) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
      if ((static_cast<unsigned char>(base[i]) & 0xC0) == 0x80) continue;
      if (chars == room) {
        base.resize(i);
        break;
      }
      ++chars;
    }
    base = trim_statement_text(base);
  }
  return base + range;
}

// The description of the line's purchase booked from its own installment to `last`: the line's
// own, with the range when the purchase is not booked whole.
std::string purchase_description(const StatementRow& row, const PurchaseLine& line, std::int64_t last) {
  std::string description = description_or_placeholder(row.description);
  if (line.number >= 2 || last < line.total) {
    description = description_with_range(description, line.number, last, line.total);
  }
  return description;
}

// The line's amount times `parts`, saturating.
std::int64_t amount_of_parts(const PurchaseLine& line, std::int64_t parts) {
  return line.amount > std::numeric_limits<std::int64_t>::max() / parts ? std::numeric_limits<std::int64_t>::max()
                                                                         : line.amount * parts;
}

// Books `parts` installments of the line's purchase from its own number on; a purchase that is
// not booked whole carries its range in its description.
void book_card_purchase(PlanContext& plan, const std::string& card_id, const StatementRow& row,
                        const PurchaseLine& line, std::int64_t parts, PlannedRow& out) {
  const ChosenCategory chosen = choose_category(plan, row.description, false);
  cards::PurchaseInput input;
  input.credit_card_id = card_id;
  input.description = purchase_description(row, line, line.number + parts - 1);
  input.amount = amount_of_parts(line, parts);
  input.date = line.shifted.to_string();
  input.installments = static_cast<std::uint32_t>(parts);
  input.category_id = chosen.id;
  std::string id;
  if (auto refusal = book(plan.db, [&] { id = cards::insert_card_purchase(plan.db, plan.family_id, input); })) {
    return refuse(plan, out, *refusal);
  }
  set_category(plan, out, chosen);
  // The marks change no answer of the plan, and a preview rolls them back with the purchase.
  if (plan.write) {
    plan.db.exec(kMarkNewPurchaseSql, id, kImportNotes, plan.family_id);
    plan.db.exec(kFirstInstallmentLineSql, id, line.key, plan.family_id);
  }
}

// The reference month of the card's invoice into which `date` falls; empty when it cannot be
// told (a card that is not the family's).
std::string invoice_month_for(PlanContext& plan, std::string_view card_id, dates::Date date) {
  try {
    const auto card = cards::load_card(plan.db, plan.family_id, card_id);
    return cards::invoice_period_for_date(plan.db, card, date).reference_month();
  } catch (const AppError&) {
    return {};
  }
}

// The category of a purchase booked by an earlier import that may take installments before its
// own: one left as the import booked it (its mark, every installment live and of the line's
// amount, none anticipated, no split, no refund); nothing for any other.
constexpr std::string_view kExtensibleImportSql = R"sql(
SELECT t.category_id FROM transactions t
WHERE t.id = ?1 AND t.family_id = ?2 AND t.notes = ?3 AND t.status <> 'cancelled' AND t.category_id IS NOT NULL
  AND t.amount = ?4 * (SELECT COUNT(*) FROM installments i WHERE i.transaction_id = t.id)
  AND NOT EXISTS (SELECT 1 FROM installments i WHERE i.transaction_id = t.id
                  AND (i.amount <> ?4 OR i.status = 'cancelled' OR i.original_invoice_id IS NOT NULL))
  AND NOT EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = t.id)
  AND NOT EXISTS (SELECT 1 FROM card_credits c WHERE c.transaction_id = t.id))sql";

constexpr std::string_view kPartsSql = R"sql(SELECT COUNT(*) FROM installments WHERE transaction_id = ?1)sql";

// Books the line's purchase as the beginning of its later part booked by an earlier import
// (`later`, that part's first installment, `parts` installments after the line's): the recorded
// purchase takes the `parts` installments before its own on the invoices they fall on, and
// becomes the purchase the line would have booked from its installment to that part's last, with
// its date and description. False, with nothing done, when that part cannot be extended so (it
// was typed or changed by hand, or its first installment is not on the invoice right after the
// missing ones): the line then books a purchase of its own.
bool extend_later_part(PlanContext& plan, const std::string& card_id, const StatementRow& row,
                       const PurchaseLine& line, std::int64_t parts, const ExistingInstallment& later,
                       PlannedRow& out) {
  const auto category =
      plan.db.query_one(kExtensibleImportSql, [](const db::Row& r) { return r.text(0); }, later.transaction_id,
                        plan.family_id, kImportNotes, line.amount);
  if (!category) return false;
  const std::int64_t recorded = plan.db.query_int(kPartsSql, later.transaction_id).value_or(0);
  const std::int64_t last = line.number + parts + recorded - 1;
  if (last > line.total) return false;
  const std::string first_month = invoice_month_for(plan, card_id, line.shifted);
  if (first_month.empty() || month_after(first_month, parts) != later.reference_month) return false;
  cards::PurchaseExtension extension;
  extension.description = purchase_description(row, line, last);
  extension.date = line.shifted.to_string();
  extension.amount = amount_of_parts(line, parts);
  extension.installments = static_cast<std::uint32_t>(parts);
  if (auto refusal = book(plan.db, [&] {
        cards::extend_card_purchase_back(plan.db, plan.family_id, later.transaction_id, extension);
      })) {
    refuse(plan, out, *refusal);
    return true;
  }
  set_category(plan, out, ChosenCategory{*category, false, false});
  // The line's own installment is now the purchase's first.
  if (plan.write) plan.db.exec(kFirstInstallmentLineSql, later.transaction_id, line.key, plan.family_id);
  return true;
}

}  // namespace

namespace planning {

// Purchase lines are recognised before anything is booked: every line first claims the
// installment that already stands for its very line (the same statement, or an overlapping one,
// imported again); then the nearest recorded installment that stands for no line yet: at 0 days,
// then at 1, 2 and 3 days, then those that fall on the statement's own invoice whatever day the
// bank printed, so that neither the order of the lines nor that of the installments nor that of
// the statements books a purchase twice, and no line takes the installment of another line.
void plan_card(PlanContext& plan, const std::string& card_id, const StatementContents& statement) {
  const std::size_t n = statement.rows.size();
  std::vector<char> balance(n, 0);
  std::size_t positives = 0;
  std::size_t counted = 0;
  for (std::size_t r = 0; r < n; ++r) {
    balance[r] = !statement.ofx && is_balance_line(statement.rows[r].description) ? 1 : 0;
    if (balance[r]) continue;
    ++counted;
    if (statement.rows[r].amount > 0) ++positives;
  }
  const bool negate = positives * 2 > counted;
  plan.out.negated = negate;
  plan.out.rows.assign(n, PlannedRow{});
  const dates::Date latest = latest_row_date(statement.rows).value_or(dates::Date{1970, 1, 1});
  const auto statement_due = due_date_for(plan.db, card_id, latest);
  const std::string statement_month = invoice_month_for(plan, card_id, latest);
  auto installments = load_installments(plan.db, plan.family_id, card_id);
  const InstallmentIndex index(installments);
  std::vector<char> continued(installments.size(), 0);
  // The purchase each installment is of, by name, and the purchases recorded by name, amount and
  // number of installments.
  std::vector<std::string> names(installments.size());
  std::set<std::tuple<std::int64_t, std::int64_t, std::string>> recorded;
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_line;
  for (std::size_t i = 0; i < installments.size(); ++i) {
    names[i] = purchase_name(installments[i].description);
    recorded.emplace(installments[i].amount, effective_position(installments[i]).second, names[i]);
    if (!installments[i].line.empty()) by_line[installments[i].line].push_back(i);
  }

  std::vector<std::optional<PurchaseLine>> purchases(n);
  for (std::size_t r = 0; r < n; ++r) {
    const auto& row = statement.rows[r];
    const std::int64_t amount = negate ? -row.amount : row.amount;
    const auto date = dates::Date::parse(row.date);
    if (balance[r] || !date || amount >= 0) continue;
    PurchaseLine line;
    line.amount = -amount;
    const auto marker = installment_marker_of(statement, r);
    line.number = marker ? marker->number : 1;
    line.total = marker ? marker->count : 1;
    line.date = *date;
    line.shifted = *date;
    line.key = statement_line_key(row.date, amount, row.description);
    line.name = purchase_name(row.description);
    line.own = recorded.contains({line.amount, line.total, line.name});
    if (line.number >= 2 && statement_due) {
      const dates::Date later = dates::add_months(*date, line.number - 1);
      if (due_date_for(plan.db, card_id, later) == statement_due) line.shifted = later;
    }
    purchases[r] = line;
  }
  // Another export of the same invoice's statement (its texts may differ a little): installments
  // on the statement's own invoice stand for lines it does not hold. Its lines may then take
  // them, as the same lines written otherwise; any other statement's lines never take an
  // installment that stands for a line.
  std::set<std::string_view> own_keys;
  for (const auto& line : purchases) {
    if (line) own_keys.insert(line->key);
  }
  const bool written_otherwise =
      !statement_month.empty() &&
      std::any_of(installments.begin(), installments.end(), [&](const ExistingInstallment& installment) {
        return !installment.line.empty() && !own_keys.contains(installment.line) &&
               installment.reference_month == statement_month;
      });
  if (written_otherwise) {
    for (auto& installment : installments) {
      if (!own_keys.contains(installment.line)) installment.line.clear();
    }
  }
  for (auto& line : purchases) {
    if (!line) continue;
    const auto found = by_line.find(line->key);
    if (found == by_line.end()) continue;
    for (const auto i : found->second) {
      if (!installments[i].taken) {
        line->installment = i;
        installments[i].taken = true;
        break;
      }
    }
  }
  const auto claim = [&](std::int64_t distance, std::string_view month, bool continuing_only) {
    for (auto& line : purchases) {
      if (!line || line->installment || (continuing_only && line->number < 2)) continue;
      line->installment = match_card_installment(installments, names, index, *line, distance, month);
      if (line->installment) installments[*line->installment].taken = true;
    }
  };
  // The statement's own invoice first, nearest day first; then a continuing installment there
  // whatever day is printed for it (a bank may print the purchase's day or any day of the
  // period); then, anywhere, within 3 days (a purchase recorded by hand on a neighbouring invoice).
  if (!statement_month.empty()) {
    for (std::int64_t distance = 0; distance <= kMatchWindowDays; ++distance) claim(distance, statement_month, false);
    claim(kAnyDay, statement_month, true);
  }
  for (std::int64_t distance = 0; distance <= kMatchWindowDays; ++distance) claim(distance, {}, false);

  for (std::size_t r = 0; r < n; ++r) {
    const auto& row = statement.rows[r];
    const std::int64_t amount = negate ? -row.amount : row.amount;
    PlannedRow& planned = plan.out.rows[r];
    const auto date = dates::Date::parse(row.date);
    if (balance[r]) {
      ignore(plan, planned, kBalanceLineIgnored);
    } else if (!date) {
      refuse(plan, planned, kInvalidDate);
    } else if (amount == 0) {
      refuse(plan, planned, kZeroAmount);
    } else if (amount > 0) {
      if (is_card_payment_line(row.description)) {
        ignore(plan, planned, kCardPaymentIgnored);
      } else if (card_credit_exists(plan.db, card_id, row.date, amount, plan.family_id)) {
        planned.status = ImportRowStatus::duplicate;
      } else if (auto refusal = book(plan.db, [&] {
                   insert_import_card_credit(plan.db, plan.family_id, card_id, *date, amount,
                                             description_or_placeholder(row.description));
                 })) {
        refuse(plan, planned, *refusal);
      } else {
        planned.matched_with = shared_text(plan, kCreditOnInvoice);
      }
    } else {
      const auto& line = *purchases[r];
      if (line.installment) {
        const auto& installment = installments[*line.installment];
        planned.status = ImportRowStatus::matched;
        planned.matched_with = add_text(plan, matched_text(installment.description, installment.purchase_date));
        if (plan.write) {
          plan.db.exec(kReconcilePurchaseSql, installment.transaction_id, plan.family_id);
          plan.db.exec(kInstallmentLineSql, installment.id, line.key, plan.family_id);
        }
      } else {
        const auto missing = installments_to_book(installments, names, index, line, statement_month, continued);
        if (!missing.later ||
            !extend_later_part(plan, card_id, row, line, missing.parts, installments[*missing.later], planned)) {
          book_card_purchase(plan, card_id, row, line, missing.parts, planned);
        }
      }
    }
  }

  if (plan.write) {
    const auto holidays = online::load_holidays(plan.db);
    const std::string today = dates::local_today_text();
    (void)cards::sync_card_invoices(plan.db, plan.family_id, card_id, today, holidays);
  }
}

}  // namespace planning

bool card_credit_exists(db::Db& db, std::string_view card_id, std::string_view date, std::int64_t amount,
                        std::string_view family_id) {
  return db.query_int(kCreditExistsSql, card_id, date, amount, family_id).value_or(0) != 0;
}

void insert_import_card_credit(db::Db& db, std::string_view family_id, std::string_view card_id, dates::Date date,
                               std::int64_t amount, std::string_view description) {
  if (amount < 1 || amount > kMaxImportAmount) throw AppError(ErrorKind::InvalidInput, std::string(kInvalidCreditAmount));
  const auto card = cards::load_card(db, family_id, card_id);
  const auto invoice = cards::open_invoice_for_date(db, card, date);
  const std::string id = ids::new_id();
  const std::string checked = cards::validate_description(description);
  db.exec(kInsertCreditSql, id, card.id, checked, date.to_string(), invoice.id, amount);
}

}  // namespace valmora::services::importer
