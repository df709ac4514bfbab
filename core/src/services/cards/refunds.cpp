/*
 * Refunds against card purchases and their undoing. A refund abates the purchase's unpaid
 * installments from the last backward, lowers or cancels the purchase, and rescales its splits.
 * Any amount those installments cannot absorb becomes a credit on the invoice open at the refund
 * date, and the values it replaced are kept as JSON on the card_credits row. Reverting reads that
 * JSON back and writes it over the purchase, after checks that the refund is the purchase's newest
 * and that nothing it touched lies in a paid invoice. Both operations run in one database
 * transaction, call sync_after_change before committing, and reload the card detail after the
 * commit.
 */
#include "core/src/services/cards/refunds.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/src/dates/clock.h"
#include "core/src/ids/uuid.h"
#include "core/src/money/money.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::cards {
namespace {

constexpr auto kPurchaseState = "SELECT amount, status FROM transactions WHERE id = ?1";

constexpr auto kPurchaseSplits =
    "SELECT category_id, amount FROM transaction_splits WHERE transaction_id = ?1 ORDER BY position";

// Pending installments of the purchase whose invoice has no live payment; a payment entry that is
// absent or cancelled does not count. The last part comes first, so a refund abates later
// installments before earlier ones.
constexpr auto kUnpaidInstallments = R"sql(
SELECT i.id, i.amount
FROM installments i
JOIN invoices v ON v.id = i.invoice_id
LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
WHERE i.transaction_id = ?1 AND i.status = 'pending' AND p.id IS NULL
ORDER BY i.installment_number DESC)sql";

constexpr auto kCancelInstallment = R"sql(
UPDATE installments SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

constexpr auto kLowerInstallment = R"sql(
UPDATE installments SET amount = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";

constexpr auto kCancelPurchase = R"sql(
UPDATE transactions SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?1)sql";

constexpr auto kLowerPurchase = R"sql(
UPDATE transactions SET amount = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";

constexpr auto kPurchaseFigures = "SELECT amount, date, description FROM transactions WHERE id = ?1";

// Newer: written later, or in the same millisecond and inserted after it.
constexpr auto kNewerRefund = R"sql(
SELECT EXISTS (SELECT 1 FROM card_credits
               WHERE transaction_id = ?1 AND kind = 'refund' AND status = 'active'
                 AND (created_at > ?2
                      OR (created_at = ?2 AND rowid > (SELECT rowid FROM card_credits WHERE id = ?3)))))sql";

// Walks the credit and every credit whose parent_id chains back to it. Answers whether any of
// them, still active and with credit left, sits in an invoice whose payment entry is not
// cancelled.
constexpr auto kTreeInPaidInvoice = R"sql(
WITH RECURSIVE tree(id) AS (
  SELECT ?1
  UNION ALL
  SELECT c.id FROM card_credits c JOIN tree t ON c.parent_id = t.id
)
SELECT EXISTS (
  SELECT 1 FROM card_credits c
  JOIN invoices v ON v.id = c.invoice_id
  JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
  WHERE c.id IN tree AND c.status = 'active' AND c.credit_amount > 0))sql";

// Cancels the same tree: the credit and all its descendants through parent_id.
constexpr auto kCancelTree = R"sql(
WITH RECURSIVE tree(id) AS (
  SELECT ?1
  UNION ALL
  SELECT c.id FROM card_credits c JOIN tree t ON c.parent_id = t.id
)
UPDATE card_credits SET status = 'cancelled', updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id IN tree)sql";

constexpr auto kInsertRefund = R"sql(
INSERT INTO card_credits (id, credit_card_id, transaction_id, kind, description, date, amount, invoice_id,
                          credit_amount, changes)
VALUES (?1, ?2, ?3, 'refund', ?4, ?5, ?6, ?7, ?8, ?9))sql";

// Loads only an active refund on a card of the given family. Another kind, a cancelled refund or
// another family's gives no row.
constexpr auto kLoadRefundCredit = R"sql(
SELECT c.credit_card_id, c.transaction_id, c.changes, c.created_at, c.amount
FROM card_credits c JOIN credit_cards k ON k.id = c.credit_card_id
WHERE c.id = ?1 AND k.family_id = ?2 AND c.kind = 'refund' AND c.status = 'active')sql";

constexpr auto kInstallmentInPaidInvoice = R"sql(
SELECT EXISTS (
  SELECT 1 FROM installments i
  JOIN invoices v ON v.id = i.invoice_id
  JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
  WHERE i.id = ?1))sql";

constexpr auto kRestoreInstallment = R"sql(
UPDATE installments SET amount = ?1, status = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?3)sql";

constexpr auto kRestorePurchase = R"sql(
UPDATE transactions SET amount = ?1, status = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?3)sql";

// Turns (category, amount) pairs into the split type that replace_transaction_splits takes.
std::vector<transactions::ValidatedSplit> as_splits(const std::vector<std::pair<std::string, std::int64_t>>& parts) {
  std::vector<transactions::ValidatedSplit> out;
  out.reserve(parts.size());
  for (const auto& [category, amount] : parts) out.push_back({category, amount});
  return out;
}

}  // namespace

// Stores the values a refund is about to change, keys in insertion order. Splits go as [category,
// amount] pairs and installments as [id, amount, status] triples, the shape read_refund_changes
// accepts.
std::string refund_changes_json(const RefundChanges& changes) {
  nlohmann::ordered_json out;
  out["purchase_amount"] = changes.purchase_amount;
  out["purchase_status"] = changes.purchase_status;
  nlohmann::ordered_json splits = nlohmann::ordered_json::array();
  for (const auto& [category, amount] : changes.splits) splits.push_back({category, amount});
  out["splits"] = std::move(splits);
  nlohmann::ordered_json installments = nlohmann::ordered_json::array();
  for (const auto& i : changes.installments) installments.push_back({i.id, i.amount, i.status});
  out["installments"] = std::move(installments);
  out["anticipation"] = changes.anticipation;
  return out.dump();
}

// Parses without throwing and answers nullopt for any of these: malformed text, a document that is
// not an object, a repeated top-level key, a missing purchase_amount or purchase_status, a wrongly
// shaped pair or triple, or a value of the wrong type. splits, installments and anticipation may
// each be absent.
std::optional<RefundChanges> read_refund_changes(std::string_view text) {
  bool duplicate = false;
  std::set<std::string> seen;
  const nlohmann::json::parser_callback_t watch = [&](int depth, nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    // Keys at depth 1 are the stored object's own. Seeing one twice makes the whole text
    // unreadable.
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      if (!seen.insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
  // With exceptions off, a parse failure yields a discarded value. That value is not an object, so
  // it is refused on the next line.
  const nlohmann::json doc = nlohmann::json::parse(text, watch, /*allow_exceptions=*/false);
  if (duplicate || !doc.is_object()) return std::nullopt;
  try {
    RefundChanges out;
    if (!doc.contains("purchase_amount") || !doc.contains("purchase_status")) return std::nullopt;
    out.purchase_amount = doc.at("purchase_amount").get<std::int64_t>();
    out.purchase_status = doc.at("purchase_status").get<std::string>();
    if (doc.contains("splits")) {
      for (const auto& pair : doc.at("splits")) {
        if (!pair.is_array() || pair.size() != 2) return std::nullopt;
        out.splits.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::int64_t>());
      }
    }
    if (doc.contains("installments")) {
      for (const auto& triple : doc.at("installments")) {
        if (!triple.is_array() || triple.size() != 3) return std::nullopt;
        out.installments.push_back(AbatedInstallment{triple.at(0).get<std::string>(),
                                                     triple.at(1).get<std::int64_t>(),
                                                     triple.at(2).get<std::string>()});
      }
    }
    if (doc.contains("anticipation")) out.anticipation = doc.at("anticipation").get<bool>();
    return out;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Divides total over the parts in proportion to their amounts, using __int128 so that total ×
// amount cannot overflow. The rounding remainder goes to the largest part, the last among equals.
// Example: three parts of 1000 rescaled to 1000 give 333 each, or 999 in all, and the third gets
// the 1 left over, making 334. Parts left at zero or below are dropped.
std::vector<std::pair<std::string, std::int64_t>> rescale_splits(
    const std::vector<std::pair<std::string, std::int64_t>>& parts, std::int64_t total) {
  __int128 sum = 0;
  for (const auto& p : parts) sum += p.second;
  // An empty list has a sum of 0 and returns here, so scaled[largest] below is never read on an
  // empty vector.
  if (total <= 0 || sum <= 0) return {};
  std::vector<std::pair<std::string, std::int64_t>> scaled;
  scaled.reserve(parts.size());
  __int128 given = 0;
  for (const auto& [category, amount] : parts) {
    const auto part = static_cast<std::int64_t>(static_cast<__int128>(total) * amount / sum);
    scaled.emplace_back(category, part);
    given += part;
  }
  std::size_t largest = 0;
  for (std::size_t i = 1; i < scaled.size(); ++i) {
    if (scaled[i].second >= scaled[largest].second) largest = i;
  }
  scaled[largest].second += static_cast<std::int64_t>(total - given);
  std::erase_if(scaled, [](const auto& p) { return p.second <= 0; });
  return scaled;
}

// Abates amount from the purchase. Its unpaid installments, last first, and only those listed when
// only is given, are cancelled when wholly covered or lowered otherwise, until the amount is used
// up. What they cannot absorb is returned as rest. Each value is recorded in changes before it is
// written.
Abatement abate_purchase(db::Db& db, std::string_view purchase_id, std::int64_t amount,
                         const std::optional<std::vector<std::string>>& only) {
  Abatement out;
  const auto state = db.query_one(
      kPurchaseState, [](const db::Row& r) { return std::make_pair(r.int64(0), r.text(1)); }, purchase_id);
  // A purchase that is not found reads as 0 held and an empty status.
  const std::int64_t held = state ? state->first : 0;
  out.changes.purchase_amount = held;
  out.changes.purchase_status = state ? state->second : std::string();
  db.query(
      kPurchaseSplits, [&](const db::Row& r) { out.changes.splits.emplace_back(r.text(0), r.int64(1)); },
      purchase_id);
  std::vector<std::pair<std::string, std::int64_t>> unpaid;
  db.query(kUnpaidInstallments, [&](const db::Row& r) { unpaid.emplace_back(r.text(0), r.int64(1)); }, purchase_id);

  // Example: parts 334, 333, 333 and a refund of 500. Part 3 is cancelled, leaving rest at 167,
  // part 2 drops to 333 − 167 = 166, and rest ends at 0.
  std::int64_t rest = amount;
  for (const auto& [id, value] : unpaid) {
    if (rest == 0) break;
    if (only && std::find(only->begin(), only->end(), id) == only->end()) continue;
    const std::int64_t take = std::min(value, rest);
    // The value before the change is kept with status pending, the only status the query selects,
    // so revert_refund can write it back.
    out.changes.installments.push_back(AbatedInstallment{id, value, "pending"});
    if (value <= rest) {
      db.exec(kCancelInstallment, id);
    } else {
      db.exec(kLowerInstallment, value - rest, id);
    }
    rest -= take;
  }
  // The purchase drops by the full amount even when rest is left over. The caller turns that rest
  // into an invoice credit, and a purchase left at zero is cancelled.
  const std::int64_t left = held - amount;
  if (left == 0) {
    db.exec(kCancelPurchase, purchase_id);
  } else {
    db.exec(kLowerPurchase, left, purchase_id);
    if (!out.changes.splits.empty()) {
      transactions::replace_transaction_splits(db, purchase_id, as_splits(rescale_splits(out.changes.splits, left)));
    }
  }
  out.rest = rest;
  return out;
}

// Reads amount, date and description of an entry by id alone; callers check the family first.
PurchaseFigures read_purchase_figures(db::Db& db, std::string_view purchase_id) {
  auto figures = db.query_one(
      kPurchaseFigures, [](const db::Row& r) { return PurchaseFigures{r.int64(0), r.text(1), r.text(2)}; },
      purchase_id);
  if (!figures) throw not_found("compra no cartão não encontrada");
  return std::move(*figures);
}

bool has_newer_refund(db::Db& db, std::string_view purchase_id, std::string_view created_at,
                      std::string_view credit_id) {
  return db.query_int(kNewerRefund, purchase_id, created_at, credit_id).value_or(0) != 0;
}

bool credit_tree_in_paid_invoice(db::Db& db, std::string_view credit_id) {
  return db.query_int(kTreeInPaidInvoice, credit_id).value_or(0) != 0;
}

void cancel_credit_tree(db::Db& db, std::string_view credit_id) { db.exec(kCancelTree, credit_id); }

// Refunds part or all of a purchase: every check runs first, then the abatement. Example: 1000 in
// parts of 334, 333, 333 with the first invoice paid, refunded in full. The refund cancels the
// last two parts for 666, the purchase is cancelled, and the remaining 334 becomes the credit.
CardDetail refund_card_purchase(db::Db& db, std::string_view purchase_id, const RefundInput& input,
                                std::string_view today) {
  (void)dates::parse_today(today);
  // today is only validated here; sync_after_change and load_card_detail receive it as given.
  const std::string date = dates::parse_date_field(input.date, "a data do estorno");
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const StoredPurchase stored = load_card_purchase(db, family, purchase_id);
    if (stored.status == "cancelled") throw invalid_input("esta compra já está cancelada");
    const PurchaseFigures figures = read_purchase_figures(db, purchase_id);
    if (input.amount < 1) throw invalid_input("o valor do estorno deve ser maior que zero");
    // A refund may be as large as the whole purchase amount but not larger, and must be at least 1
    // centavo.
    if (figures.amount < input.amount) {
      throw invalid_input(
          fmt::format("o estorno é maior que o valor da compra ({})", money::format_brl(figures.amount)));
    }
    if (date < figures.date) throw invalid_input("o estorno não pode ser antes da compra");
    const CardRecord card = load_card(db, family, stored.credit_card_id);
    card_id = card.id;
    // The description is checked before the first write, so that a refusal writes nothing.
    const std::optional<std::string> typed = trim_optional_text(input.description);
    const std::string description = validate_description(typed ? *typed : "Estorno — " + figures.description);

    const Abatement abated = abate_purchase(db, purchase_id, input.amount, std::nullopt);
    std::optional<std::string> invoice_id;
    // An invoice is opened only when a credit is left over. Otherwise the refund row has no
    // invoice and a credit amount of 0.
    if (abated.rest >= 1) invoice_id = open_invoice_for_date(db, card, *dates::Date::parse(date)).id;
    // The changes JSON holds the values from before the abatement, which revert_refund writes
    // back.
    db.exec(kInsertRefund, ids::new_uuid_v7(), card.id, purchase_id, description, date, input.amount, invoice_id,
            abated.rest, refund_changes_json(abated.changes));
    sync_after_change(db, family, card.id, today);
    tx.commit();
  }
  // The detail is loaded after the commit, outside the transaction's scope.
  return load_card_detail(db, card_id, today);
}

// Undoes an active refund of the current family. It checks that this is the purchase's newest
// refund and that neither its credits nor its abated installments lie in a paid invoice. It then
// writes back the recorded amounts, statuses and splits, and cancels the credit with every credit
// derived from it.
CardDetail revert_refund(db::Db& db, std::string_view credit_id, std::string_view today) {
  (void)dates::parse_date_field(today, "a data de hoje");
  std::string card_id;
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    struct Credit {
      std::string card_id;
      std::optional<std::string> purchase_id;
      std::string changes;
      std::string created_at;
      std::int64_t amount;
    };
    const auto credit = db.query_one(
        kLoadRefundCredit,
        [](const db::Row& r) { return Credit{r.text(0), r.opt_text(1), r.text(2), r.text(3), r.int64(4)}; },
        credit_id, family);
    if (!credit) throw not_found("estorno não encontrado");
    card_id = credit->card_id;
    // Refunds are undone newest first, because each one recorded the values left by the refunds
    // before it.
    if (credit->purchase_id && has_newer_refund(db, *credit->purchase_id, credit->created_at, credit_id)) {
      throw invalid_input("desfaça primeiro o estorno mais recente desta compra");
    }
    if (credit_tree_in_paid_invoice(db, credit_id)) {
      throw invalid_input("o crédito deste estorno já foi usado numa fatura paga; desfaça primeiro o pagamento dela");
    }
    if (credit->purchase_id) {
      const RefundChanges changes = read_refund_changes(credit->changes).value_or(RefundChanges{});
      // Writing the recorded values back must not reopen an installment inside an invoice paid
      // since the refund, nor bring back a purchase cancelled since.
      for (const auto& i : changes.installments) {
        if (db.query_int(kInstallmentInPaidInvoice, i.id).value_or(0) != 0) {
          throw invalid_input(
              "uma parcela abatida por este estorno está numa fatura já paga; desfaça primeiro o pagamento dela");
        }
      }
      const auto now = db.query_one(
          kPurchaseState, [](const db::Row& r) { return r.text(1); }, *credit->purchase_id);
      // A purchase that was live when the refund recorded it, and whose whole amount the refund
      // took, was cancelled by this refund, so reverting may reopen it. Example: 1000 confirmed
      // and refunded 1000 gives 1000 == 1000, so it is allowed. 1000 refunded 400 and cancelled
      // afterwards is refused.
      const bool cancelled_by_refund =
          changes.purchase_status != "cancelled" && credit->amount == changes.purchase_amount;
      if (now == std::optional<std::string>("cancelled") && changes.purchase_status != "cancelled" &&
          !cancelled_by_refund) {
        throw invalid_input("esta compra foi cancelada depois do estorno; o estorno não pode mais ser desfeito");
      }

      // Installments go back to their recorded amount and pending status, the purchase to its
      // amount and status, and any splits to their recorded parts.
      for (const auto& i : changes.installments) db.exec(kRestoreInstallment, i.amount, i.status, i.id);
      db.exec(kRestorePurchase, changes.purchase_amount, changes.purchase_status, *credit->purchase_id);
      if (!changes.splits.empty()) {
        transactions::replace_transaction_splits(db, *credit->purchase_id, as_splits(changes.splits));
      }
    }
    // The credit tree is cancelled whether or not the credit belongs to a purchase.
    cancel_credit_tree(db, credit_id);
    sync_after_change(db, family, card_id, today);
    tx.commit();
  }
  return load_card_detail(db, card_id, today);
}

}  // namespace valmora::services::cards
