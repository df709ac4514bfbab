/*
 * Builds a family and then writes planning rows with direct SQL, going through the commands only
 * for scheduled debts, debt payments and recurring rules. set_up_family must run first: the
 * family-level writers bind family_, and charge() and rule() use the categories it creates. Ids
 * are fresh UUID v7 values, and entry() stamps created_at from a counter so rows sort in the order
 * they were written. Writers answer the new id where there is one, so invoices, installments,
 * carry-overs and payments can be linked by hand.
 */
#pragma once
// Test-only: a family set up through the commands, with writers of the rows that the calendar and
// the forecast read (accounts, entries, cards, invoices, installments, carry-overs, card credits,
// debts) straight into their tables, and recurring rules made through create_recurring.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {

// Nothing is written until a derived test calls set_up_family; app_ opens a fresh migrated
// temporary database for each test.
class PlanningFixture : public ::testing::Test {
 protected:
  void set_up_family() {
    // setup_family answers the family with its id; the two categories follow so the expense and
    // income writers have one to point at.
    family_ = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}})["id"]
                  .get<std::string>();
    market_ = category("Mercado", "expense");
    salary_ = category("Salário", "income");
  }

  std::string category(std::string_view name, std::string_view kind) {
    // Written with SQL rather than create_category, so the name and kind go in as given.
    const std::string id = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO categories (id, family_id, name, kind) VALUES (?1, ?2, ?3, ?4)", id, family_, name,
                   kind);
    return id;
  }

  std::string account(std::string_view name, std::int64_t opening = 0, bool active = true) {
    const std::string id = ids::new_uuid_v7();
    // Opening date fixed at 2020-01-01; active false stores 0 for an inactive account.
    app_.db().exec(
        "INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date, active) "
        "VALUES (?1, ?2, ?3, 'checking', ?4, '2020-01-01', ?5)",
        id, family_, name, opening, active ? 1 : 0);
    return id;
  }

  // An entry of any type written straight into the table; `seq` orders the creation stamps.
  std::string entry(std::string_view type, std::string_view description, std::int64_t amount, std::string_view date,
                    std::string_view status, std::optional<std::string> account_id,
                    std::optional<std::string> destination = std::nullopt,
                    std::optional<std::string> category_id = std::nullopt,
                    std::optional<std::string> card_id = std::nullopt,
                    std::optional<std::string> invoice_id = std::nullopt) {
    const std::string id = ids::new_uuid_v7();
    std::optional<std::string> investment;
    // Investment and redemption entries need an investment row to point at, so a bare one is made
    // for each; other types get none.
    if (type == "investment" || type == "redemption") investment = investment_id();
    // ++seq_ gives .001, .002 and so on within one fixed second, so each entry's stamp sorts after
    // the one before it, for up to 999 entries.
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, "
        "destination_account_id, category_id, credit_card_id, invoice_id, investment_id, status, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
        id, family_, type, description, amount, date, account_id, destination, category_id, card_id, invoice_id,
        investment, status, fmt_stamp(++seq_));
    return id;
  }

  std::string card(std::string_view name, int closing_day, int due_day) {
    // Limit fixed at 1000000 and business_days 0; only the closing and due days come from the
    // caller.
    const std::string id = ids::new_uuid_v7();
    app_.db().exec(
        "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day, business_days) "
        "VALUES (?1, ?2, ?3, 1000000, ?4, ?5, 0)",
        id, family_, name, closing_day, due_day);
    return id;
  }

  std::string invoice(const std::string& card_id, std::string_view month, std::string_view closing,
                      std::string_view due) {
    const std::string id = ids::new_uuid_v7();
    // The invoice's dates are stored as given, with no check against the card's closing and due
    // days.
    app_.db().exec(
        "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        id, card_id, month, closing, due);
    return id;
  }

  // A confirmed card purchase with one installment of `amount` on the invoice.
  std::string charge(const std::string& card_id, const std::string& invoice_id, std::int64_t amount,
                     std::string_view date, std::string_view due, std::string_view status = "pending") {
    // The purchase is a confirmed expense on the card, with no account and the market_ category;
    // its one installment, 1 of 1, carries the due date and the status.
    const std::string purchase = entry("expense", "Compra", amount, date, "confirmed", std::nullopt, std::nullopt,
                                       market_, card_id);
    app_.db().exec(
        "INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, "
        "due_date, status) VALUES (?1, ?2, ?3, 1, 1, ?4, ?5, ?6)",
        ids::new_uuid_v7(), purchase, invoice_id, amount, due, status);
    return purchase;
  }

  void carryover(const std::string& from, const std::string& to, std::int64_t amount,
                 std::string_view status = "pending") {
    // Moves `amount` from one invoice to another, pending unless the caller says otherwise.
    app_.db().exec(
        "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount, status) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        ids::new_uuid_v7(), from, to, amount, status);
  }

  void credit(const std::string& card_id, const std::string& invoice_id, std::int64_t amount) {
    // A refund dated 2025-03-01 whose amount and credit_amount are both `amount`, tied to the
    // given invoice.
    app_.db().exec(
        "INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount, invoice_id, credit_amount) "
        "VALUES (?1, ?2, 'refund', 'Estorno', '2025-03-01', ?3, ?4, ?3)",
        ids::new_uuid_v7(), card_id, amount, invoice_id);
  }

  // A card payment entry of the invoice; a confirmed one is linked as its payment.
  std::string pay(const std::string& card_id, const std::string& invoice_id, const std::string& account_id,
                  std::int64_t amount, std::string_view date, std::string_view status) {
    const std::string id = entry("card_payment", "Pagamento da fatura", amount, date, status, account_id,
                                 std::nullopt, std::nullopt, card_id, invoice_id);
    // Only a confirmed payment sets the invoice's payment_transaction_id; a pending one stays an
    // entry alone.
    if (status == "confirmed") {
      app_.db().exec("UPDATE invoices SET payment_transaction_id = ?1 WHERE id = ?2", id, invoice_id);
    }
    return id;
  }

  void debt(std::string_view name, int due_day, std::int64_t balance = 100000,
            std::optional<int> installments = std::nullopt, int paid = 0) {
    // A financing with original amount 500000; total_installments is bound from the optional, left
    // unset by default.
    app_.db().exec(
        "INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance, total_installments, "
        "paid_installments, due_day) VALUES (?1, ?2, ?3, 'financing', 500000, ?4, ?5, ?6, ?7)",
        ids::new_uuid_v7(), family_, name, balance, installments, paid, due_day);
  }

  // A SAC or Price debt made through the command, its first installment due on `first_due`;
  // answers its id.
  std::string scheduled_debt(std::string_view name, std::string_view amortization, std::int64_t balance,
                             std::string_view rate, std::int64_t installments, std::int64_t paid,
                             std::string_view first_due) {
    // dueDay goes as null and the first due date as firstDueDate; the amortization and the rate
    // text pass through unchanged.
    const json in = {{"name", name},
                     {"type", "financing"},
                     {"originalAmount", balance},
                     {"currentBalance", balance},
                     {"totalInstallments", installments},
                     {"paidInstallments", paid},
                     {"interestRateMonthly", rate},
                     {"dueDay", nullptr},
                     {"amortization", amortization},
                     {"firstDueDate", first_due}};
    // Created with today 2025-01-01; the id is found by name in the returned list, and an empty
    // string comes back when no line has that name.
    const json list = app_.invoke("create_liability", {{"input", in}, {"today", "2025-01-01"}});
    for (const json& l : list["liabilities"]) {
      if (l["name"] == name) return l["id"].get<std::string>();
    }
    return "";
  }

  // One installment paid through the command: the balance goes down by `amount`, `paid` leaves
  // the account.
  void pay_debt(const std::string& id, std::int64_t amount, std::int64_t paid, std::string_view date,
                const std::string& account_id, const std::string& category_id) {
    // The payment's own date is also sent as today.
    app_.invoke("register_liability_payment", {{"id", id},
                                               {"payment",
                                                {{"amount", amount},
                                                 {"paidAmount", paid},
                                                 {"date", date},
                                                 {"accountId", account_id},
                                                 {"categoryId", category_id}}},
                                               {"today", date}});
  }

  // A monthly rule made through the command; `changes` replaces or adds input keys.
  void rule(std::string_view description, std::string_view type, std::int64_t amount, std::string_view start,
            json changes) {
    // Defaults: monthly every one interval from `start`; expenses get market_, incomes salary_,
    // other types no category.
    json input = {{"type", type},   {"description", description}, {"amount", amount},
                  {"frequency", "monthly"}, {"intervalCount", 1},   {"startDate", start}};
    if (type == "expense") input["categoryId"] = market_;
    if (type == "income") input["categoryId"] = salary_;
    // update() overwrites same-named top-level keys and adds new ones, so changes can replace any
    // default, categoryId included.
    input.update(changes);
    app_.invoke("create_recurring", {{"input", input}});
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, market_, salary_;

 private:
  // A bare investment with zero amounts, made only so investment and redemption entries have one
  // to point at.
  std::string investment_id() {
    const std::string id = ids::new_uuid_v7();
    app_.db().exec(
        "INSERT INTO investments (id, family_id, name, type, invested_amount, current_value) "
        "VALUES (?1, ?2, 'CDB', 'cdb', 0, 0)",
        id, family_);
    return id;
  }
  // Pads seq to three digits inside a fixed instant, so the stamps compare as text in call order.
  static std::string fmt_stamp(int seq) { return fmt::format("2025-01-01T00:00:00.{:03}Z", seq); }
  int seq_ = 0;
};

}  // namespace valmora::commands
