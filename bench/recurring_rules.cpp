/*
 * Adds a credit card and a set of recurring rules to one family by calling create_card and
 * create_recurring from their own command tables, not through service functions. The family's
 * active checking accounts and active expense and income categories are read first, each sorted by
 * name then id, and the rules take them in turn by index. The card is created before the loop
 * because the first rules refer to its id.
 */
#include "bench/recurring_rules.h"

#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "src/commands/owner_check.h"
#include "src/commands/tables.h"

namespace valmora::bench {

using commands::json;

namespace {

// Collects the first column of every row, in the statement's order, with the family bound to ?1.
std::vector<std::string> ids(db::Db& db, std::string_view sql, const std::string& family) {
  std::vector<std::string> out;
  db.query(sql, [&](const db::Row& r) { out.push_back(r.text(0)); }, family);
  return out;
}

// Runs a card or recurring command as the dispatcher does (session gate, argument reader, owner
// check), from their own tables.
json run_command(db::Db& db, std::string_view name, const json& args) {
  // The recurring table is searched before the card table, and the first command with the name
  // wins.
  for (const auto& table : {commands::recurring_commands(), commands::card_commands()}) {
    for (const auto& c : table) {
      if (c.name != name) continue;
      commands::check_session_gate(db, c.name);
      commands::Ctx ctx{db};
      return c.run(ctx, args, c);
    }
  }
  throw std::runtime_error("comando desconhecido: " + std::string(name));
}

}  // namespace

void add_recurring_bench_rules(db::Db& db, const std::string& family) {
  const auto accounts = ids(db, "SELECT id FROM accounts WHERE family_id = ?1 AND active = 1 AND type = 'checking' "
                                "ORDER BY name, id", family);
  const auto expenses = ids(db, "SELECT id FROM categories WHERE family_id = ?1 AND kind = 'expense' AND active = 1 "
                                "ORDER BY name, id", family);
  const auto incomes = ids(db, "SELECT id FROM categories WHERE family_id = ?1 AND kind = 'income' AND active = 1 "
                               "ORDER BY name, id", family);
  // Every rule indexes these lists modulo their size, so an empty list is refused here, before any
  // card or rule is created.
  if (accounts.empty() || expenses.empty() || incomes.empty()) throw std::runtime_error("faltam contas ou categorias");
  const json cards = run_command(db, "create_card", {{"input",
                                                      {{"name", "Cartão das recorrências"},
                                                       {"creditLimit", 100'000'000},
                                                       {"closingDay", 5},
                                                       {"dueDay", 12},
                                                       {"paymentAccountId", accounts[0]}}}});
  std::string card;
  // create_card answers with the card list, so the new card is found by its name; if two cards
  // share that name, the later one in the list is kept.
  for (const json& c : cards["cards"]) {
    if (c["name"] == "Cartão das recorrências") card = c["id"];
  }
  if (card.empty()) throw std::runtime_error("cartão não criado");

  for (int i = 0; i < kRecurringBenchRules; ++i) {
    const std::string account = accounts[static_cast<std::size_t>(i) % accounts.size()];
    // Amounts run from 5000 for i = 0 to 54000 for i = 49; start days cycle through 1 to 28, so i
    // = 28 starts on the 1st again.
    json input = {{"type", "expense"},
                  {"description", fmt::format("Recorrência {:02}", i + 1)},
                  {"amount", 5000 + 1000 * i},
                  {"frequency", "monthly"},
                  {"intervalCount", 1},
                  {"startDate", fmt::format("2015-01-{:02}", 1 + i % 28)},
                  {"accountId", account},
                  {"categoryId", expenses[static_cast<std::size_t>(i) % expenses.size()]}};
    // Rules 0 to 4 clear the account and use the card; rules 5 to 29 alternate the shift between
    // next (even i) and none; rules 30 to 37 become incomes shifted to the previous business day.
    if (i < 5) {
      input["accountId"] = nullptr;
      input["creditCardId"] = card;
    } else if (i < 30) {
      input["businessShift"] = i % 2 == 0 ? "next" : "none";
    } else if (i < 38) {
      input["type"] = "income";
      input["categoryId"] = incomes[static_cast<std::size_t>(i) % incomes.size()];
      input["businessShift"] = "previous";
    } else if (i < 44) {
      input["frequency"] = "weekly";
    } else {
      input["dayRule"] = "business_day";
      input["dayRuleN"] = 5;
    }
    run_command(db, "create_recurring", {{"input", input}});
  }
}

}  // namespace valmora::bench
