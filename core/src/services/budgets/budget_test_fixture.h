#pragma once
// Test-only: the ledger's one-family database with writers of the rows the budget views read
// (categories with their rollover flag, entries with or without parts, budget rows and seasonal
// items), each written straight into its table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::testing {

class BudgetFixture : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    wallet = account("Carteira", 0, "2000-01-01");
  }

  std::string main_expense(std::string_view name, bool rollover = false, bool active = true) {
    const std::string id = category(name, "expense", std::nullopt, active);
    if (rollover) db.exec("UPDATE categories SET budget_rollover = 1 WHERE id = ?1", id);
    return id;
  }

  // An entry of `type` with one category (or none), written straight into the table.
  std::string entry(std::int64_t amount, std::string_view date, std::optional<std::string> category_id,
                    std::string_view status = "confirmed", std::string_view type = "expense") {
    const std::string id = raw_entry(type, amount, date, wallet, std::nullopt, status);
    if (category_id) db.exec("UPDATE transactions SET category_id = ?1 WHERE id = ?2", *category_id, id);
    return id;
  }

  // An expense split into parts of (category, amount).
  std::string split_entry(std::string_view date, const std::vector<std::pair<std::string, std::int64_t>>& parts,
                          std::string_view status = "confirmed") {
    std::int64_t total = 0;
    for (const auto& p : parts) total += p.second;
    const std::string id = raw_entry("expense", total, date, wallet, std::nullopt, status);
    int position = 0;
    for (const auto& [category_id, amount] : parts) {
      db.exec(
          "INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) "
          "VALUES (?1, ?2, ?3, ?4, ?5)",
          ids::new_uuid_v7(), id, category_id, amount, ++position);
    }
    return id;
  }

  void budget(const std::string& category_id, int year, int month, std::int64_t amount) {
    db.exec("INSERT INTO budgets (id, family_id, category_id, year, month, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            ids::new_uuid_v7(), kFamily, category_id, year, month, amount);
  }

  std::string seasonal(const std::string& category_id, std::string_view description, std::int64_t amount, int month,
                       int start_year, std::optional<int> end_year = std::nullopt) {
    const std::string id = ids::new_uuid_v7();
    db.exec(
        "INSERT INTO seasonal_items (id, family_id, description, category_id, amount, month, start_year, end_year) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        id, kFamily, description, category_id, amount, month, start_year, end_year);
    return id;
  }

  std::string wallet;
};

}  // namespace valmora::testing
