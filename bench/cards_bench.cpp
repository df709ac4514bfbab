// The card benchmark: on the ten-year family database of the ledger benchmark
// (bench/ledger_generator.h) it adds five cards with ten years of purchases (about two a week
// on each card, one in five in 2 to 12 installments) recorded through the purchase service, pays
// every invoice due up to the end of 2024 through the payment service (some of them in part), runs
// one synchronisation for 2025-01-15 and then times `sync_cards` for that same day through the
// dispatcher, when nothing changes any more. Beside it, the floor: the invoices of the five cards
// with their sums read as one plain SQL statement. Usage:
//   cards_bench [--db PATH] [--regenerate] [--runs N]
// The ledger database is generated once at PATH (default: cards_bench.db in the working folder);
// the cards are added to a scratch copy (PATH with the extension ".execucao.db"), removed at the end.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/ledger_generator.h"
#include "bench/scratch_copy.h"
#include "bench/timing.h"
#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/cards/editing.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/payments.h"
#include "core/src/services/cards/purchases.h"
#include "src/app/startup.h"
#include "src/commands/dispatcher.h"

namespace {

namespace cards = valmora::services::cards;
namespace dates = valmora::dates;
using valmora::commands::json;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr double kBudgetMs = 50;
constexpr std::string_view kToday = "2025-01-15";

// What the synchronisation reads of every card: its invoices with their sums and payments.
constexpr std::string_view kFloor = R"sql(
SELECT v.id, v.reference_month, v.closing_date, v.due_date, p.id, p.date, p.account_id, p.amount,
       (SELECT COALESCE(SUM(i.amount), 0) FROM installments i WHERE i.invoice_id = v.id AND i.status <> 'cancelled'),
       (SELECT COALESCE(SUM(o.amount), 0) FROM invoice_carryovers o
         WHERE o.to_invoice_id = v.id AND o.status <> 'cancelled'),
       (SELECT COALESCE(SUM(c.credit_amount), 0) FROM card_credits c WHERE c.invoice_id = v.id AND c.status = 'active'),
       q.id, q.amount, q.date
FROM credit_cards k
JOIN invoices v ON v.credit_card_id = k.id
LEFT JOIN transactions p ON p.id = v.payment_transaction_id AND p.status <> 'cancelled'
LEFT JOIN transactions q ON q.invoice_id = v.id AND q.type = 'card_payment' AND q.status = 'pending'
WHERE k.family_id = ?1
ORDER BY k.name, v.reference_month)sql";

std::size_t run_floor(sqlite3* handle, std::string_view sql, const std::string& family) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(handle));
  }
  sqlite3_bind_text(stmt, 1, family.data(), static_cast<int>(family.size()), SQLITE_TRANSIENT);
  std::size_t rows = 0;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) sqlite3_column_text(stmt, c);
  }
  const bool failed = rc != SQLITE_DONE;
  sqlite3_finalize(stmt);
  if (failed) throw std::runtime_error(sqlite3_errmsg(handle));
  return rows;
}

json run(valmora::db::Db& db, const std::string& command, json args) {
  auto outcome = valmora::commands::dispatch_command(db, command, std::move(args));
  if (!outcome.ok()) throw std::runtime_error(command + ": " + outcome.error->message);
  return std::move(outcome.value);
}

// Five cards, ten years of purchases and the payments of every invoice due by the end of 2024.
void add_cards(valmora::db::Db& db, const std::string& family) {
  const std::string account =
      *db.query_one("SELECT id FROM accounts WHERE family_id = ?1 AND active = 1 ORDER BY created_at LIMIT 1",
                    [](const valmora::db::Row& r) { return r.text(0); }, family);
  std::vector<std::string> categories;
  db.query("SELECT id FROM categories WHERE family_id = ?1 AND kind = 'expense' AND active = 1 ORDER BY id",
           [&](const valmora::db::Row& r) { categories.push_back(r.text(0)); }, family);
  db.exec("UPDATE accounts SET initial_balance_date = '2014-01-01' WHERE id = ?1", account);
  std::mt19937_64 random(7);
  const auto between = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
  };

  struct CardShape {
    std::string name;
    std::uint32_t closing;
    std::uint32_t due;
  };
  const CardShape shapes[] = {{"Azul", 3, 10}, {"Dourado", 10, 20}, {"Roxo", 25, 5}, {"Verde", 28, 7}, {"Preto", 31, 10}};
  std::vector<std::string> card_ids;
  for (const auto& s : shapes) {
    cards::CardInput in;
    in.name = s.name;
    in.credit_limit = 2000000;
    in.closing_day = s.closing;
    in.due_day = s.due;
    in.payment_account_id = account;
    (void)cards::create_card(db, in, "2015-01-01");
    card_ids.push_back(*db.query_one("SELECT id FROM credit_cards WHERE name = ?1",
                                     [](const valmora::db::Row& r) { return r.text(0); }, s.name));
  }
  valmora::db::Transaction tx(db);
  std::size_t purchases = 0;
  for (dates::Date day{2015, 1, 1}; day < dates::Date{2025, 1, 1}; day = dates::add_days(day, 1)) {
    for (const auto& card : card_ids) {
      if (between(0, 99) >= 28) continue;  // about two purchases a week per card
      cards::PurchaseInput p;
      p.credit_card_id = card;
      p.description = fmt::format("Compra {}", purchases);
      p.installments = between(0, 4) == 0 ? static_cast<std::uint32_t>(between(2, 12)) : 1;
      p.amount = between(1500, 60000) * p.installments;
      p.date = day.to_string();
      p.category_id = categories[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(categories.size()) - 1))];
      (void)cards::insert_card_purchase(db, family, p);
      ++purchases;
    }
    // Pay, on its due date, every invoice that falls due today.
    std::vector<std::string> due;
    db.query(
        "SELECT v.id FROM invoices v JOIN credit_cards k ON k.id = v.credit_card_id "
        "WHERE k.family_id = ?1 AND v.due_date = ?2 AND v.payment_transaction_id IS NULL",
        [&](const valmora::db::Row& r) { due.push_back(r.text(0)); }, family, day.to_string());
    for (const auto& invoice : due) {
      cards::PaymentInput pay;
      pay.date = day.to_string();
      const auto total = cards::load_invoice(db, family, invoice, day.to_string()).invoice.total;
      if (total < 2) continue;
      if (between(0, 9) == 0) pay.amount = total / 2;  // now and then a revolving balance
      (void)cards::apply_invoice_payment(db, family, invoice, pay, day.to_string());
    }
  }
  tx.commit();
  std::cout << fmt::format("{} compras em 5 cartões, {} faturas, {} parcelas\n", purchases,
                           db.query_int("SELECT COUNT(*) FROM invoices").value_or(0),
                           db.query_int("SELECT COUNT(*) FROM installments i JOIN invoices v ON v.id = i.invoice_id")
                               .value_or(0));
}

}  // namespace

int main(int argc, char** argv) {
  valmora::app::tune_allocator();
  const auto options = valmora::bench::read_bench_options(argc, argv, "cards_bench", {"cards_bench.db", false, 21});
  if (!options) return 2;
  try {
    valmora::bench::ensure_bench_database(*options);
    const valmora::bench::ScratchCopy scratch(options->db);
    {
      valmora::db::Db db = valmora::db::Db::open(scratch.path());
      const std::string family = *db.query_one("SELECT id FROM families ORDER BY created_at LIMIT 1",
                                               [](const valmora::db::Row& r) { return r.text(0); });
      const auto setup = Clock::now();
      add_cards(db, family);
      std::cout << fmt::format("preparação: {:.1f} s\n", ms_since(setup) / 1000);
      const json first = run(db, "sync_cards", {{"today", kToday}});
      std::cout << fmt::format("primeira sincronização: {} pagas por débito automático, {} vencidas\n\n",
                               first["autoPaid"].size(), first["overdue"].size());

      std::vector<double> command_ms;
      std::vector<double> floor_ms;
      std::size_t floor_rows = 0;
      for (int i = 0; i < options->runs + 3; ++i) {  // the first three warm the caches
        auto start = Clock::now();
        const json answer = run(db, "sync_cards", {{"today", kToday}});
        const double t_command = ms_since(start);
        if (!answer["autoPaid"].empty()) throw std::runtime_error("a sincronização repetida pagou uma fatura");
        start = Clock::now();
        floor_rows = run_floor(db.handle(), kFloor, family);
        const double t_floor = ms_since(start);
        if (i >= 3) {
          command_ms.push_back(t_command);
          floor_ms.push_back(t_floor);
        }
      }
      const double cm = median(command_ms);
      const double fm = median(floor_ms);
      std::cout << fmt::format("{:<42} {:>7} {:>12} {:>12} {:>8}\n", "comando", "faturas", "comando ms",
                               "piso SQL ms", "razão");
      std::cout << fmt::format("{:<42} {:>7} {:>12.2f} {:>12.2f} {:>7.2f}x\n", "sync_cards, nada a mudar (5 cartões)",
                               floor_rows, cm, fm, cm / fm);
      std::cout << fmt::format("mais lenta: {:.2f} ms; orçamento {:.0f} ms: {}\n",
                               *std::max_element(command_ms.begin(), command_ms.end()), kBudgetMs,
                               cm <= kBudgetMs ? "dentro" : "ESTOUROU");
    }
  } catch (const std::exception& e) {
    std::cerr << "falhou: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
