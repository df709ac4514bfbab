/*
 * Gives each test its own temporary migrated database, seeded in SetUp with one family, two
 * members and a signed-in owner, plus writers that insert rows under fresh UUIDv7 ids and return
 * those ids. Tests chain the writers: an account or investment id from one is passed to the entry
 * writers, and card takes an account id as its paying account. Rows go in through db.exec alone,
 * so a test can give an entry any type, status or null account.
 */
#pragma once
// Test-only: a migrated database holding one family (owner Ana, member Bruno, Ana signed in)
// and small writers of rows that the ledger's tests need but whose own commands live elsewhere
// (categories, tags, cards, entries written straight into the table).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"

namespace valmora::testing {

// The message of the AppError `work` throws, or "(no error)".
inline std::string message_of(const std::function<void()>& work) {
  // Only AppError is caught, so any other exception ends the test. The placeholder text makes a
  // call that should have thrown fail a string comparison instead of passing silently.
  try {
    work();
  } catch (const AppError& e) {
    return e.message();
  }
  return "(no error)";
}

inline constexpr std::string_view kFamily = "fam-1";
inline constexpr std::string_view kOwner = "user-ana";
inline constexpr std::string_view kMember = "user-bruno";

class LedgerFixture : public ::testing::Test {
 protected:
  // temp is declared before db, so it is built first and db can refer to its connection; swapping
  // the two would bind db to a member not yet built.
  db::TempDb temp = db::make_temp_db();
  db::Db& db = temp.db;

  void SetUp() override { make_family(); }

  void make_family() {
    db.exec("INSERT INTO users (id, name) VALUES (?1, 'Ana'), (?2, 'Bruno')", kOwner, kMember);
    db.exec("INSERT INTO families (id, name) VALUES (?1, 'Família Teste')", kFamily);
    db.exec(
        "INSERT INTO family_members (id, family_id, user_id, role, created_at) VALUES "
        "('m1', ?1, ?2, 'owner', '2024-01-01T00:00:00.000Z'), ('m2', ?1, ?3, 'member', '2024-01-02T00:00:00.000Z')",
        kFamily, kOwner, kMember);
    // The owner is signed in from the start; a test may call sign_in later to switch user.
    sign_in(kOwner);
  }

  void sign_in(std::optional<std::string_view> user) {
    // The upsert keeps a single session row with id 1; nullopt binds NULL, so no user is signed
    // in.
    db.exec("INSERT INTO app_session (id, user_id) VALUES (1, ?1) ON CONFLICT (id) DO UPDATE SET user_id = ?1",
            user ? std::optional<std::string>(std::string(*user)) : std::nullopt);
  }

  // By default the opening balance is 0, dated 2025-01-01, and the account is active; tests pass
  // earlier or later dates to reach days before the opening.
  std::string account(std::string_view name, std::int64_t opening = 0, std::string_view opening_date = "2025-01-01",
                      bool active = true) {
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date, active) "
        "VALUES (?1, ?2, ?3, 'checking', ?4, ?5, ?6)",
        id, kFamily, name, opening, opening_date, active ? 1 : 0);
    return id;
  }

  std::string category(std::string_view name, std::string_view kind, std::optional<std::string> parent = std::nullopt,
                       bool active = true) {
    std::string id = ids::new_uuid_v7();
    db.exec("INSERT INTO categories (id, family_id, name, kind, parent_id, active) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            id, kFamily, name, kind, parent, active ? 1 : 0);
    return id;
  }

  std::string tag(std::string_view name) {
    std::string id = ids::new_uuid_v7();
    db.exec("INSERT INTO tags (id, family_id, name) VALUES (?1, ?2, ?3)", id, kFamily, name);
    return id;
  }

  // The limit and the closing and due days are fixed; without a paying account, payment_account_id
  // is NULL.
  std::string card(std::string_view name, std::optional<std::string> paying_account = std::nullopt) {
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day, payment_account_id) "
        "VALUES (?1, ?2, ?3, 500000, 5, 15, ?4)",
        id, kFamily, name, paying_account);
    return id;
  }

  // An entry written straight into the table, bypassing the ledger's rules.
  std::string raw_entry(std::string_view type, std::int64_t amount, std::string_view date,
                        std::optional<std::string> account_id, std::optional<std::string> destination = std::nullopt,
                        std::string_view status = "confirmed", std::optional<std::string> card_id = std::nullopt,
                        std::string_view description = "lançamento") {
    // The id is a new UUIDv7 and is returned for tests that refer to the entry later.
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, "
        "destination_account_id, credit_card_id, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
        id, kFamily, type, description, amount, date, account_id, destination, card_id, status);
    return id;
  }

  std::string investment(std::string_view name) {
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO investments (id, family_id, name, type, invested_amount, current_value) "
        "VALUES (?1, ?2, ?3, 'cdb', 0, 0)",
        id, kFamily, name);
    return id;
  }

  // An investment or redemption entry written straight into the table.
  std::string raw_investment_entry(std::string_view type, std::int64_t amount, std::string_view date,
                                   const std::string& account_id, const std::string& investment_id,
                                   std::string_view status = "confirmed") {
    std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, investment_id, "
        "status) VALUES (?1, ?2, ?3, 'aplicação', ?4, ?5, ?6, ?7, ?8)",
        id, kFamily, type, amount, date, account_id, investment_id, status);
    return id;
  }

  // Gives -1 when the query returns no row, so a missing count cannot pass for 0.
  std::int64_t count(std::string_view sql) { return db.query_int(sql).value_or(-1); }
};

}  // namespace valmora::testing
