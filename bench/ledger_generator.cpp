/*
 * Builds the benchmark database: a fresh SQLite file is migrated and then filled by a seeded
 * generator with one family, its members, eight accounts, categories, tags and a credit card,
 * followed by ten years of entries written month by month and, last, the cancellation of a random
 * share of them. Generator::run fixes that order: setup first, then generate_month for each month,
 * then cancel_some. Every random choice comes from one mt19937_64, so a given seed repeats the
 * same sequence of choices. Most entries go through insert_transaction as the program writes them,
 * while card purchases are written as raw rows. read_bench_options and ensure_bench_database serve
 * the benchmark's command line and create the file only when it is missing or regeneration is
 * asked for.
 */
#include "bench/ledger_generator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/db/migrations.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/family.h"
#include "core/src/services/transactions/states.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::bench {
namespace {

namespace accounts = services::accounts;
namespace tx = services::transactions;

// Both years are inclusive, giving 120 months of data.
constexpr int kFirstYear = 2015;
constexpr int kLastYear = 2024;
// 3,652 days × 32 draws is 116,864, plus 22 monthly entries (2 salaries, 20 transfers) × 120
// months is 2,640, for about 119,500 entries.
constexpr int kEntriesPerDay = 32;  // with the monthly ones, about 120,000 in ten years

struct Category {
  std::string id;
  std::string name;
};

struct Merchant {
  const char* description;
  // Indexes kExpenseParents, so 6 is "Restaurantes"; the value is passed to expense_category,
  // which also uses it to find that parent's children.
  int category;  // index into the expense categories
  // Amounts are in cents; between() treats both bounds as inclusive.
  std::int64_t min_cents;
  std::int64_t max_cents;
};

// Each parent gets three children named "<parent> 1" to "<parent> 3", pushed in order, so the
// children of parent i sit at 3i to 3i+2 in expense_children_.
constexpr std::array<const char*, 12> kExpenseParents = {"Moradia",  "Mercado", "Transporte", "Saúde",
                                                          "Educação", "Lazer",   "Restaurantes", "Compras",
                                                          "Serviços", "Pets",    "Viagens",    "Impostos"};
constexpr std::array<const char*, 4> kIncomeNames = {"Salário", "Freelance", "Rendimentos", "Outras receitas"};

constexpr std::array<Merchant, 24> kMerchants = {{
    {"Supermercado Bom Preço", 1, 3000, 60000},  {"Padaria Pão Quente", 1, 500, 4000},
    {"Feira livre", 1, 1500, 12000},             {"Açougue Central", 1, 3000, 25000},
    {"Posto de combustível", 2, 8000, 35000},    {"Aplicativo de transporte", 2, 1200, 6000},
    {"Estacionamento", 2, 800, 4000},            {"Farmácia Saúde", 3, 1500, 30000},
    {"Consulta médica", 3, 20000, 60000},        {"Livraria", 4, 3000, 20000},
    {"Cinema", 5, 2500, 9000},                   {"Streaming de vídeo", 5, 2990, 5990},
    {"Restaurante Sabor Caseiro", 6, 3500, 18000}, {"Lanchonete", 6, 1500, 6000},
    {"Pizzaria", 6, 5000, 15000},                {"Loja de roupas", 7, 8000, 50000},
    {"Loja de eletrônicos", 7, 20000, 300000},   {"Conta de luz", 8, 15000, 45000},
    {"Conta de água", 8, 6000, 20000},           {"Internet e telefone", 8, 12000, 25000},
    {"Pet shop", 9, 4000, 25000},                {"Passagens aéreas", 10, 50000, 400000},
    {"Hotel", 10, 30000, 200000},                {"IPTU 50% parcela", 11, 20000, 80000},
}};

constexpr std::array<const char*, 6> kNotes = {"pago no débito", "dividido com a família", "nota fiscal guardada",
                                               "promoção 50% off", "reembolsável pela empresa",
                                               "conferir no extrato"};

class Generator {
 public:
  // The seed alone fixes the stream of random draws; the ids are fresh UUIDs on every run.
  Generator(db::Db& db, std::uint64_t seed) : db_(db), rng_(seed) {}

  // setup must run before the months, because generate_month indexes accounts_, members_, income_,
  // tags_ and card_. The count printed after each year is cumulative.
  GeneratedLedger run() {
    setup();
    for (int year = kFirstYear; year <= kLastYear; ++year) {
      for (int month = 1; month <= 12; ++month) generate_month(year, month);
      std::cerr << fmt::format("  {}: {} lançamentos\n", year, out_.entries);
    }
    cancel_some();
    return out_;
  }

 private:
  void setup() {
    namespace family = services::family;
    // members_ is filled from the member list that add_family_member answers; generate_month reads
    // indexes 0 and 1, so it needs at least two members.
    const auto fam = family::setup_family(db_, "Família Bench", "Ana", family::UsageMode::family);
    family_ = fam.id;
    const auto with_member = family::add_family_member(db_, "Bruno");
    for (const auto& m : with_member.members) members_.push_back(m.user_id);

    const std::array<std::pair<const char*, accounts::AccountType>, 8> names = {{
        {"Conta corrente", accounts::AccountType::Checking},
        {"Conta digital", accounts::AccountType::Digital},
        {"Poupança", accounts::AccountType::Savings},
        {"Dinheiro", accounts::AccountType::Cash},
        {"Carteira digital", accounts::AccountType::Wallet},
        {"Corretora", accounts::AccountType::Investment},
        {"Vale refeição", accounts::AccountType::Benefit},
        {"Conta conjunta", accounts::AccountType::Checking},
    }};
    for (const auto& [name, type] : names) {
      accounts::AccountInput in;
      in.name = name;
      in.type = type;
      // 500000 cents, dated 1 January of the first year, so every balance starts before the first
      // entry.
      in.initial_balance = 500000;
      in.initial_balance_date = fmt::format("{}-01-01", kFirstYear);
      if (type == accounts::AccountType::Benefit) in.benefit_kind = accounts::BenefitKind::Meal;
      // add_account answers the whole list of accounts, so the new id is found by its name; the
      // eight names in the array are distinct.
      const auto list = accounts::add_account(db_, in);
      for (const auto& a : list.accounts) {
        if (a.name == name) accounts_.push_back(a.id);
      }
    }

    // Categories, tags and the card are written in one database transaction, committed only after
    // the card insert.
    db::Transaction t(db_);
    for (const char* parent : kExpenseParents) {
      Category p{insert_category(parent, "expense", std::nullopt), parent};
      expense_parents_.push_back(p);
      for (int i = 1; i <= 3; ++i) {
        const std::string child = fmt::format("{} {}", parent, i);
        expense_children_.push_back({insert_category(child, "expense", p.id), child});
      }
    }
    for (const char* name : kIncomeNames) income_.push_back({insert_category(name, "income", std::nullopt), name});
    for (int i = 1; i <= 20; ++i) {
      const std::string id = ids::new_uuid_v7();
      db_.exec("INSERT INTO tags (id, family_id, name) VALUES (?1, ?2, ?3)", id, family_, fmt::format("tag {:02}", i));
      tags_.push_back(id);
    }
    // The card pays from the first account: closing day 5, due day 15, limit 2000000 cents.
    card_ = ids::new_uuid_v7();
    db_.exec(
        "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day, payment_account_id) "
        "VALUES (?1, ?2, 'Cartão de crédito', 2000000, 5, 15, ?3)",
        card_, family_, accounts_[0]);
    t.commit();
  }

  std::string insert_category(const std::string& name, const char* kind, const std::optional<std::string>& parent) {
    std::string id = ids::new_uuid_v7();
    db_.exec("INSERT INTO categories (id, family_id, name, kind, parent_id) VALUES (?1, ?2, ?3, ?4, ?5)", id, family_,
             name, kind, parent);
    return id;
  }

  // A new distribution is built on each call but draws from the shared rng_, so the order of calls
  // shapes the data.
  std::int64_t between(std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

  const std::string& expense_category(int parent_index) {
    // Half of the entries use the main category, the other half one of its three children.
    if (chance(0.5)) return expense_parents_[static_cast<std::size_t>(parent_index)].id;
    // For example, parent_index 6 picks a child from indexes 18 to 20.
    return expense_children_[static_cast<std::size_t>(parent_index * 3 + between(0, 2))].id;
  }

  std::optional<std::string> responsible() {
    // The three outcomes are equally likely: member 0, member 1, or no responsible user.
    const auto r = between(0, 2);
    if (r == 2) return std::nullopt;
    return members_[static_cast<std::size_t>(r)];
  }

  // Entries dated in the last two months of the data are planned (pending); a few older ones too.
  tx::TransactionStatus status_for(const dates::Date& d) {
    // With the last year 2024, entries dated November or December 2024 are pending 60% of the
    // time; all other entries are pending 0.5% of the time.
    if (d.year == kLastYear && d.month >= 11) return chance(0.6) ? tx::TransactionStatus::Pending
                                                                 : tx::TransactionStatus::Confirmed;
    return chance(0.005) ? tx::TransactionStatus::Pending : tx::TransactionStatus::Confirmed;
  }

  void book(const tx::TransactionInput& in) {
    // The counters follow the input as given: an entry queued for cancellation is still counted in
    // entries and pending.
    const std::string id = tx::insert_transaction(db_, family_, in);
    ++out_.entries;
    if (!in.splits.empty()) ++out_.splits;
    if (!in.tags.empty()) ++out_.tagged;
    if (in.type == tx::TransactionType::Transfer) ++out_.transfers;
    if (in.status == tx::TransactionStatus::Pending) ++out_.pending;
    // About 2% of the booked entries are queued for cancel_some at the end.
    if (chance(0.02)) to_cancel_.push_back(id);
  }

  void generate_month(int year, int month) {
    // Each month is written in one database transaction, committed after its last entry.
    db::Transaction t(db_);
    const int days = dates::days_in_month(year, month);
    // Monthly income and fixed bills.
    for (std::size_t who = 0; who < 2; ++who) {
      tx::TransactionInput salary;
      salary.type = tx::TransactionType::Income;
      salary.description = who == 0 ? "Salário Ana" : "Salário Bruno";
      salary.amount = who == 0 ? 1250000 : 980000;
      // Both salaries fall on day 5: 1250000 cents to account 0 and 980000 cents to account 1.
      salary.date = dates::Date{year, month, 5}.to_string();
      salary.account_id = accounts_[who == 0 ? 0 : 1];
      salary.category_id = income_[0].id;
      salary.responsible_user_id = members_[who];
      salary.status = status_for(dates::Date{year, month, 5});
      book(salary);
    }
    for (int i = 0; i < 20; ++i) {  // transfers between the accounts
      tx::TransactionInput t_in;
      t_in.type = tx::TransactionType::Transfer;
      t_in.description = i % 4 == 0 ? "Aplicação na poupança" : "Transferência entre contas";
      t_in.amount = between(5000, 200000);
      const dates::Date d{year, month, static_cast<int>(between(1, days))};
      t_in.date = d.to_string();
      const auto from = static_cast<std::size_t>(between(0, 7));
      auto to = static_cast<std::size_t>(between(0, 6));
      // The destination is drawn from seven values and shifted past the source, so it never equals
      // the source and stays uniform over the other seven; with from 3, a draw of 3 becomes 4 and
      // a draw of 6 becomes 7.
      if (to >= from) ++to;
      t_in.account_id = accounts_[from];
      t_in.destination_account_id = accounts_[to];
      t_in.status = status_for(d);
      book(t_in);
    }
    for (int day = 1; day <= days; ++day) {
      const dates::Date d{year, month, day};
      for (int k = 0; k < kEntriesPerDay; ++k) {
        const Merchant& m = kMerchants[static_cast<std::size_t>(between(0, kMerchants.size() - 1))];
        // 4% of the daily draws become card purchases and skip the ordinary expense path.
        if (chance(0.04)) {
          card_purchase(m, d);
          continue;
        }
        tx::TransactionInput in;
        in.type = tx::TransactionType::Expense;
        // 30% of the descriptions get a "#n" suffix; these are what the benchmark's "#62" search
        // finds.
        in.description = chance(0.3) ? fmt::format("{} #{}", m.description, between(100, 9999)) : m.description;
        in.amount = between(m.min_cents, m.max_cents);
        in.date = d.to_string();
        in.account_id = accounts_[static_cast<std::size_t>(between(0, 7))];
        in.responsible_user_id = responsible();
        in.status = status_for(d);
        if (chance(0.1)) in.notes = kNotes[static_cast<std::size_t>(between(0, kNotes.size() - 1))];
        if (chance(0.03)) {
          const auto parts = between(2, 3);
          std::int64_t left = in.amount;
          for (std::int64_t p = 0; p < parts; ++p) {
            // Each part takes the remainder divided by the parts still left, and the last part
            // takes what remains; 1000 cents in 3 parts gives 333, then 667/2 = 333, then 334.
            const std::int64_t part = p + 1 == parts ? left : std::max<std::int64_t>(1, left / (parts - p));
            left -= part;
            in.splits.push_back({expense_category(static_cast<int>(between(0, kExpenseParents.size() - 1))), part});
          }
          // With an amount below the part count, a part would reach zero (1 cent in 2 parts gives
          // 1 and 0), so the split is dropped and a single category is used instead.
          if (in.amount < parts) in.splits.clear();
        }
        // Only entries without splits carry a category; a split entry takes its categories from
        // its parts.
        if (in.splits.empty()) in.category_id = expense_category(m.category);
        if (chance(0.1)) {
          // 10% of the entries get one random tag, and 30% of those get a second draw, which may
          // repeat the first.
          in.tags.push_back(tags_[static_cast<std::size_t>(between(0, tags_.size() - 1))]);
          if (chance(0.3)) in.tags.push_back(tags_[static_cast<std::size_t>(between(0, tags_.size() - 1))]);
        }
        book(in);
      }
    }
    t.commit();
  }

  // Card purchases belong to the card subsystem: written as its rows (an expense on the card and
  // its installments) without an invoice.
  void card_purchase(const Merchant& m, const dates::Date& d) {
    const std::string id = ids::new_uuid_v7();
    // 20% of card purchases have 2 to 6 installments; the rest have one.
    const std::int64_t installments = chance(0.2) ? between(2, 6) : 1;
    // Raising the amount to at least the installment count keeps every installment at one cent or
    // more.
    const std::int64_t amount = std::max<std::int64_t>(between(m.min_cents, m.max_cents), installments);
    db_.exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, category_id, "
        "status) VALUES (?1, ?2, 'expense', ?3, ?4, ?5, ?6, ?7, 'confirmed')",
        id, family_, m.description, amount, d.to_string(), card_, expense_category(m.category));
    for (std::int64_t n = 1; n <= installments; ++n) {
      db_.exec(
          "INSERT INTO installments (id, transaction_id, installment_number, total_installments, amount, due_date) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          ids::new_uuid_v7(), id, n, installments, amount / installments + (n == 1 ? amount % installments : 0),
          dates::add_months(d, n).to_string());
    }
    ++out_.entries;
    // Card purchases are always confirmed and never queued, so they add to neither the pending nor
    // the cancelled counts.
    ++out_.card_purchases;
  }

  void cancel_some() {
    db::Transaction t(db_);
    for (const auto& id : to_cancel_) {
      (void)tx::cancel_transaction(db_, id);
      ++out_.cancelled;
    }
    t.commit();
  }

  db::Db& db_;
  std::mt19937_64 rng_;
  GeneratedLedger out_;
  std::string family_;
  std::vector<std::string> members_;
  std::vector<std::string> accounts_;
  std::vector<Category> expense_parents_;
  std::vector<Category> expense_children_;
  std::vector<Category> income_;
  std::vector<std::string> tags_;
  std::string card_;
  std::vector<std::string> to_cancel_;
};

}  // namespace

GeneratedLedger generate_ledger_database(const std::filesystem::path& path, std::uint64_t seed) {
  // Removing the -wal and -shm files as well keeps journal files left from an old database away
  // from the new one.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix);
  db::Db db = db::Db::open(path);
  db::run_migrations(db);
  GeneratedLedger out = Generator(db, seed).run();
  // No ANALYZE: a family's database never gets one, so the planner works without statistics.
  db.exec_script("PRAGMA wal_checkpoint(TRUNCATE);");
  return out;
}

std::optional<BenchOptions> read_bench_options(int argc, char** argv, std::string_view program, BenchOptions options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // --db and --runs take the next argument; when that argument is missing, the flag falls
    // through to the usage message.
    if (arg == "--db" && i + 1 < argc) {
      options.db = argv[++i];
    } else if (arg == "--regenerate") {
      options.regenerate = true;
    } else if (arg == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which max raises to 1, so there is always at
      // least one run.
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::cerr << "uso: " << program << " [--db ARQUIVO] [--regenerate] [--runs N]\n";
      // Any unknown argument prints usage and answers nullopt, which the caller turns into exit
      // code 2.
      return std::nullopt;
    }
  }
  return options;
}

void ensure_bench_database(const BenchOptions& options) {
  // An existing file is reused as is, whatever its contents, unless --regenerate is given.
  if (!options.regenerate && std::filesystem::exists(options.db)) return;
  std::cerr << "gerando " << options.db.string() << " ...\n";
  const auto start = std::chrono::steady_clock::now();
  const auto g = generate_ledger_database(options.db);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cerr << fmt::format(
      "gerado em {:.1f} s: {} lançamentos ({} divididos, {} com tags, {} transferências, {} previstos, "
      "{} cancelados, {} no cartão)\n",
      took.count(), g.entries, g.splits, g.tagged, g.transfers, g.pending, g.cancelled, g.card_purchases);
}

}  // namespace valmora::bench
