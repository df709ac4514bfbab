/*
 * Test base for card services that adds, to the ledger fixture, helpers inserting card rows
 * straight into their tables with fresh UUIDv7 ids and the fixture's family. They skip every
 * command's checks, so a test can set up a state no command would build. Each writer answers the
 * new row's id for the next one, so tests chain them: card, invoice, purchase, installments on it,
 * then payments or credits against them. snapshot turns the written state into one comparable
 * text.
 */
#pragma once
// Test-only: the ledger fixture's family with writers of card rows (cards, invoices, purchases,
// installments, carry-overs, credits and payments) straight into their tables, so that each
// test builds exactly the invoices it needs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/cards/cards.h"

namespace valmora::testing {

class CardFixture : public LedgerFixture {
 protected:
  std::string make_card(std::string_view name, int closing_day, int due_day, std::int64_t limit = 100000,
                        std::optional<std::string> paying_account = std::nullopt) {
    // The limit, days and paying account go in unchecked; an absent paying account binds as NULL.
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day, payment_account_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        id, kFamily, name, limit, closing_day, due_day, paying_account);
    return id;
  }

  // Every row of the card tables and of the ledger with what changes on a write, as one text:
  // equal snapshots mean nothing was inserted, deleted or updated.
  std::string snapshot() {
    // Each row is tagged with a letter for its table and the whole set is sorted by that text, so
    // the result depends only on the rows, not on insertion order. Nullable columns pass through
    // coalesce because concatenating a NULL yields NULL, which would drop the row from the text.
    return db
        .query_one(
            "SELECT group_concat(x, '|') FROM ("
            "SELECT 'v' || id || updated_at || due_date || coalesce(payment_transaction_id, '') AS x FROM invoices "
            "UNION ALL SELECT 'i' || id || updated_at || status || due_date || amount || invoice_id FROM installments "
            "UNION ALL SELECT 'c' || id || updated_at || credit_amount || status FROM card_credits "
            "UNION ALL SELECT 'o' || id || updated_at || status || amount FROM invoice_carryovers "
            "UNION ALL SELECT 't' || id || updated_at || status || amount || date || coalesce(account_id, '') "
            "FROM transactions "
            "UNION ALL SELECT 'k' || id || updated_at FROM credit_cards ORDER BY 1)",
            [](const db::Row& r) { return r.text(0); })
        .value_or("");
  }

  services::cards::CardRecord record(const std::string& card_id) {
    // Loads through the family filter, so a card of another family throws not found here too.
    return services::cards::load_card(db, kFamily, card_id);
  }

  std::string invoice(const std::string& card_id, std::string_view month, std::string_view closing,
                      std::string_view due) {
    std::string id = ids::new_uuid_v7();
    // Status and payment link are left to the column defaults; the dates are stored as given, not
    // derived from the card's days.
    db.exec(
        "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        id, card_id, month, closing, due);
    return id;
  }

  std::string purchase(const std::string& card_id, std::int64_t amount, std::string_view date,
                       std::string_view description = "compra", std::optional<std::string> category = std::nullopt) {
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, category_id, "
        "status) VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7, 'confirmed')",
        id, kFamily, description, amount, date, card_id, category);
    return id;
  }

  std::string installment(const std::string& purchase_id, const std::string& invoice_id, int number, int total,
                          std::int64_t amount, std::string_view due, std::string_view status = "pending") {
    std::string id = ids::new_uuid_v7();
    // Number, total, amount and due date are stored as given, without checking them against the
    // purchase or the invoice.
    db.exec(
        "INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, "
        "due_date, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        id, purchase_id, invoice_id, number, total, amount, due, status);
    return id;
  }

  std::string carryover(const std::string& from, const std::string& to, std::int64_t amount,
                        std::string_view status = "pending") {
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount, status) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        id, from, to, amount, status);
    return id;
  }

  std::string credit(const std::string& card_id, const std::string& invoice_id, std::string_view kind,
                     std::int64_t credit_amount, std::optional<std::string> transaction_id = std::nullopt,
                     std::string_view status = "active") {
    std::string id = ids::new_uuid_v7();
    // The one amount binds to both amount and credit_amount, so the credit starts with all of it
    // still to use; description and date are fixed.
    db.exec(
        "INSERT INTO card_credits (id, credit_card_id, transaction_id, kind, description, date, amount, invoice_id, "
        "credit_amount, status) VALUES (?1, ?2, ?3, ?4, 'crédito', '2024-05-01', ?5, ?6, ?5, ?7)",
        id, card_id, transaction_id, kind, credit_amount, invoice_id, status);
    return id;
  }

  // A card_payment entry of the invoice, linked as its payment.
  std::string pay(const std::string& card_id, const std::string& invoice_id, const std::string& account_id,
                  std::int64_t amount, std::string_view date, std::string_view status = "confirmed") {
    // Writes the entry first, then points the invoice's payment_transaction_id at it; the status
    // parameter lets a test build a payment that is not confirmed.
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
        "invoice_id, status) VALUES (?1, ?2, 'card_payment', 'pagamento', ?3, ?4, ?5, ?6, ?7, ?8)",
        id, kFamily, amount, date, account_id, card_id, invoice_id, status);
    db.exec("UPDATE invoices SET payment_transaction_id = ?1 WHERE id = ?2", id, invoice_id);
    return id;
  }
};

}  // namespace valmora::testing
