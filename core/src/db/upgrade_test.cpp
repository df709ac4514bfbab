// Databases made by older versions of the program reach the latest schema with their data intact
// and the fills of the later migrations applied.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/db/test_support.h"

namespace valmora::db {
namespace {

std::string text_of(Db& db, std::string_view sql) {
  return db.query_one(sql, [](const Row& r) { return r.text(0); }).value_or("<no row>");
}

std::int64_t count(Db& db, std::string_view sql) { return db.query_int(sql).value_or(-1); }

// What a family kept with the first release (schema version 2).
constexpr auto kVersion2Rows = R"sql(
INSERT INTO settings (key, value) VALUES ('pin_hash', '00112233445566778899aabbccddeeff$abcdef'), ('theme', 'dark');
INSERT INTO users (id, name, created_at) VALUES
  ('u-ana', 'Ana', '2023-01-01T10:00:00.000Z'),
  ('u-bruno', 'Bruno', '2023-01-01T10:05:00.000Z'),
  ('u-carla', 'Carla', '2024-02-01T10:00:00.000Z');
INSERT INTO families (id, name, created_at) VALUES ('f1', 'Família Silva', '2023-01-01T10:00:00.000Z'),
                                                   ('f2', 'Outra', '2024-02-01T10:00:00.000Z');
-- The member row comes first in the file but joined later; a second family's owner is newer.
INSERT INTO family_members (id, family_id, user_id, role, created_at) VALUES
  ('m-bruno', 'f1', 'u-bruno', 'member', '2023-03-01T10:00:00.000Z'),
  ('m-carla', 'f2', 'u-carla', 'owner', '2024-02-01T10:00:00.000Z'),
  ('m-ana', 'f1', 'u-ana', 'owner', '2023-01-01T10:00:00.000Z');
INSERT INTO accounts (id, family_id, name, institution, type, owner_user_id, initial_balance, initial_balance_date)
VALUES ('a1', 'f1', 'Conta Corrente', 'Banco', 'checking', 'u-ana', -1550, '2023-01-01'),
       ('a2', 'f1', 'Poupança', NULL, 'savings', NULL, 500000, '2023-01-01');
INSERT INTO categories (id, family_id, name, kind) VALUES ('c-mercado', 'f1', 'Mercado', 'expense'),
                                                          ('c-salario', 'f1', 'Salário', 'income');
INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day, payment_account_id)
VALUES ('k1', 'f1', 'Cartão', 800000, 3, 10, 'a1');
INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date)
VALUES ('i1', 'k1', '2024-04', '2024-04-03', '2024-04-10');
INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id, category_id)
VALUES ('r1', 'f1', 'expense', 'Aluguel', 250000, 'monthly', '2024-01-05', 'a1', NULL);
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id, status, notes, recurring_id,
                          created_at, updated_at)
VALUES ('t-salario', 'f1', 'income', 'Salário', 850000, '2024-04-05', 'a1', 'c-salario', 'confirmed', NULL, NULL,
        '2024-04-05T12:00:00.000Z', '2024-04-05T12:00:00.000Z'),
       ('t-import', 'f1', 'expense', 'Padaria', 1250, '2024-04-06', 'a1', 'c-mercado', 'confirmed', 'Importado de extrato', NULL,
        '2024-04-06T12:00:00.000Z', '2024-04-07T08:30:00.000Z'),
       ('t-import-cancelado', 'f1', 'expense', 'Padaria', 990, '2024-04-06', 'a1', NULL, 'cancelled', 'Importado de extrato', NULL,
        '2024-04-06T12:00:00.000Z', '2024-04-07T08:31:00.000Z'),
       ('t-aluguel', 'f1', 'expense', 'Aluguel', 250000, '2024-04-05', 'a1', NULL, 'pending', NULL, 'r1',
        '2024-04-01T12:00:00.000Z', '2024-04-01T12:00:00.000Z');
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id)
VALUES ('t-transf', 'f1', 'transfer', 'Guardar', 100000, '2024-04-08', 'a1', 'a2');
INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, invoice_id, category_id)
VALUES ('t-compra', 'f1', 'expense', 'TV', 300000, '2024-03-20', 'k1', NULL, 'c-mercado');
INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, due_date)
VALUES ('in1', 't-compra', 'i1', 1, 3, 100000, '2024-04-10');
INSERT INTO tags (id, family_id, name) VALUES ('g1', 'f1', 'Casa');
INSERT INTO transaction_tags (transaction_id, tag_id) VALUES ('t-compra', 'g1');
INSERT INTO budgets (id, family_id, category_id, year, month, amount) VALUES ('b1', 'f1', 'c-mercado', 2024, 4, 120000);
INSERT INTO goals (id, family_id, name, target_amount, current_amount) VALUES ('gl1', 'f1', 'Viagem', 1000000, 150000);
INSERT INTO assets (id, family_id, name, type, current_value) VALUES ('as1', 'f1', 'Carro', 'vehicle', 4500000);
INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance, total_installments, paid_installments,
                         interest_rate_monthly_bp, due_day)
VALUES ('l-rate', 'f1', 'Financiamento', 'financing', 20000000, 15000000, 120, 30, 199, 15),
       ('l-none', 'f1', 'Empréstimo da tia', 'loan', 100000, 50000, NULL, 0, NULL, NULL);
INSERT INTO investments (id, family_id, name, type, quantity_e8, invested_amount, current_value, application_date)
VALUES ('v1', 'f1', 'CDB Banco', 'cdb', NULL, 100000, 105000, '2024-01-10');
INSERT INTO audit_log (entity, entity_id, action, payload, user_id) VALUES ('transactions', 't-salario', 'insert', '{}', 'u-ana');
INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net)
VALUES ('f1', '2024-03', 100, 105000, 4500000, 15050000, 200000, -10644900);
)sql";

TEST(Upgrade, FromVersionTwoKeepsTheDataAndFillsTheNewColumns) {
  TempDb t = make_temp_db(2);
  Db& db = t.db;
  db.exec_script(kVersion2Rows);
  const std::string today = text_of(db, "SELECT date('now', 'localtime')");

  const MigrationRun run = run_migrations(db);
  EXPECT_EQ(run.version_before, 2);
  EXPECT_EQ(run.applied, (std::vector<std::int64_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(run.version_after, 14);
  EXPECT_EQ(text_of(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(count(db, "PRAGMA foreign_keys"), 1);

  // Data intact.
  struct Counted {
    const char* table;
    std::int64_t rows;
  };
  const Counted counted[] = {{"users", 3},        {"families", 2},     {"family_members", 3}, {"accounts", 2},
                             {"categories", 2},   {"credit_cards", 1}, {"invoices", 1},       {"transactions", 6},
                             {"installments", 1}, {"tags", 1},         {"transaction_tags", 1}, {"budgets", 1},
                             {"goals", 1},        {"assets", 1},       {"liabilities", 2},    {"investments", 1},
                             {"recurring_transactions", 1},            {"patrimony_snapshots", 1}};
  for (const auto& c : counted)
    EXPECT_EQ(count(db, std::string("SELECT COUNT(*) FROM ") + c.table), c.rows) << c.table;
  EXPECT_EQ(text_of(db, "SELECT group_concat(id || ':' || type || ':' || amount || ':' || status || ':' || "
                        "COALESCE(account_id, '-') || ':' || COALESCE(destination_account_id, '-') || ':' || "
                        "COALESCE(credit_card_id, '-') || ':' || COALESCE(recurring_id, '-'), ' ') "
                        "FROM (SELECT * FROM transactions ORDER BY id)"),
            "t-aluguel:expense:250000:pending:a1:-:-:r1 t-compra:expense:300000:confirmed:-:-:k1:- "
            "t-import:expense:1250:confirmed:a1:-:-:- t-import-cancelado:expense:990:cancelled:a1:-:-:- "
            "t-salario:income:850000:confirmed:a1:-:-:- t-transf:transfer:100000:confirmed:a1:a2:-:-");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM transactions WHERE investment_id IS NOT NULL OR project_id IS NOT NULL "
                      "OR boleto_code IS NOT NULL OR recurring_date IS NOT NULL"),
            0);
  EXPECT_EQ(text_of(db, "SELECT created_at || ' ' || updated_at FROM transactions WHERE id = 't-salario'"),
            "2024-04-05T12:00:00.000Z 2024-04-05T12:00:00.000Z");
  EXPECT_EQ(text_of(db, "SELECT initial_balance || ' ' || type || ' ' || COALESCE(benefit_kind, '-') FROM accounts "
                        "WHERE id = 'a1'"),
            "-1550 checking -");

  // Migration 4: imported entries count as reconciled when they were last touched.
  EXPECT_EQ(text_of(db, "SELECT reconciled_at FROM transactions WHERE id = 't-import'"), "2024-04-07T08:30:00.000Z");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM transactions WHERE reconciled_at IS NOT NULL"), 1);

  // Migration 8: rates in parts per million, and the value history of the investment.
  EXPECT_EQ(count(db, "SELECT interest_rate_monthly_ppm FROM liabilities WHERE id = 'l-rate'"), 19900);
  EXPECT_EQ(count(db, "SELECT interest_rate_monthly_bp FROM liabilities WHERE id = 'l-rate'"), 199);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM liabilities WHERE id = 'l-none' AND interest_rate_monthly_ppm IS NULL "
                      "AND amortization = 'none'"),
            1);
  EXPECT_EQ(text_of(db, "SELECT group_concat(date || '=' || value || '/' || source, ' ') "
                        "FROM (SELECT * FROM investment_values ORDER BY date)"),
            "2024-01-10=100000/initial " + today + "=105000/initial");

  // Migration 9: session, the PIN as the owner's password, family mode, rules and the new columns.
  EXPECT_EQ(text_of(db, "SELECT user_id FROM app_session WHERE id = 1"), "u-ana");
  EXPECT_EQ(text_of(db, "SELECT password_hash || ' ' || must_change_password FROM users WHERE id = 'u-ana'"),
            "00112233445566778899aabbccddeeff$abcdef 1");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM users WHERE password_hash IS NULL AND must_change_password = 0"), 2);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM settings WHERE key = 'pin_hash'"), 0);
  EXPECT_EQ(text_of(db, "SELECT value FROM settings WHERE key = 'usage_mode'"), "family");
  EXPECT_EQ(text_of(db, "SELECT value FROM settings WHERE key = 'theme'"), "dark");
  EXPECT_EQ(text_of(db, "SELECT day_rule || ' ' || business_shift || ' ' || amount_rule || ' ' || days_reference "
                        "FROM recurring_transactions"),
            "fixed none fixed same_month");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM transactions WHERE created_by IS NULL AND updated_by IS NULL"), 6);
  // The migrations themselves wrote no history.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log"), 1);
  // Migration 11: no indexed investment, no base.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM investments WHERE value_base IS NULL AND value_base_log_id IS NULL"), 1);

  // From now on the triggers record changes as the session member.
  db.exec("UPDATE transactions SET status = 'confirmed' WHERE id = 't-aluguel'");
  EXPECT_EQ(text_of(db, "SELECT updated_by FROM transactions WHERE id = 't-aluguel'"), "u-ana");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log WHERE entity = 'transactions' AND action = 'update' "
                      "AND user_id = 'u-ana'"),
            1);
}

TEST(Upgrade, StagedFillsOfBusinessDaysInvestmentMovementsAndIndexBase) {
  TempDb t = make_temp_db(2);
  Db& db = t.db;
  // One member only: no usage mode is decided for the family.
  db.exec_script(R"sql(
INSERT INTO users (id, name) VALUES ('u1', 'Ana');
INSERT INTO families (id, name) VALUES ('f1', 'Ana');
INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m1', 'f1', 'u1', 'owner');
INSERT INTO accounts (id, family_id, name, type, initial_balance_date) VALUES ('a1', 'f1', 'Conta', 'checking', '2024-01-01');
)sql");
  run_migrations(db, migrations_up_to(7));
  db.exec_script(R"sql(
INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id, business_days)
VALUES ('r-next', 'f1', 'expense', 'Escola', 90000, 'monthly', '2024-01-10', 'a1', 1),
       ('r-none', 'f1', 'income', 'Salário', 500000, 'monthly', '2024-01-05', 'a1', 0);
INSERT INTO investments (id, family_id, name, type, invested_amount, current_value, application_date, indexer,
                         indexer_percent_bp, accrued_until)
VALUES ('v-cdi', 'f1', 'CDB 110%', 'cdb', 100000, 112000, '2024-01-02', 'cdi', 11000, '2024-05-01'),
       ('v-novo', 'f1', 'Tesouro', 'treasury', 5000, 5000, 'não é data', NULL, NULL, NULL);
INSERT INTO audit_log (id, entity, entity_id, action, payload) VALUES
  (10, 'investment', 'v-cdi', 'deposit', '{"investedDelta": 20000}'),
  (11, 'investment', 'v-cdi', 'redeem', '{"investedDelta": -5000}'),
  (12, 'investment', 'v-cdi', 'deposit', '{"investedDelta": 7000}'),
  (13, 'investment', 'v-cdi', 'undo', '{"movementId": 12}'),
  (14, 'investment', 'v-outro', 'undo', '{"movementId": 11}');
)sql");
  const std::string today = text_of(db, "SELECT date('now', 'localtime')");

  const MigrationRun run = run_migrations(db);
  EXPECT_EQ(run.version_before, 7);
  EXPECT_EQ(run.applied, (std::vector<std::int64_t>{8, 9, 10, 11, 12, 13, 14}));

  // Invested then = 100000 - (20000 - 5000); the undone deposit does not count.
  EXPECT_EQ(text_of(db, "SELECT group_concat(investment_id || '@' || date || '=' || value, ' ') "
                        "FROM (SELECT * FROM investment_values ORDER BY investment_id, date)"),
            "v-cdi@2024-01-02=85000 v-cdi@" + today + "=112000 v-novo@" + today + "=5000");
  EXPECT_EQ(text_of(db, "SELECT group_concat(id || '=' || business_shift, ' ') "
                        "FROM (SELECT * FROM recurring_transactions ORDER BY id)"),
            "r-next=next r-none=none");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM settings WHERE key = 'usage_mode'"), 0);
  EXPECT_EQ(text_of(db, "SELECT value_base || ' ' || value_base_through || ' ' || value_base_log_id "
                        "FROM investments WHERE id = 'v-cdi'"),
            "112000 2024-05-01 14");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM investments WHERE id = 'v-novo' AND value_base IS NULL"), 1);
  EXPECT_EQ(text_of(db, "SELECT user_id FROM app_session"), "u1");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM users WHERE password_hash IS NOT NULL"), 0);
  EXPECT_EQ(text_of(db, "PRAGMA integrity_check"), "ok");
}

TEST(Upgrade, PinWithoutAnOwnerIsDroppedAndTheCardCreditsAreRebuilt) {
  TempDb t = make_temp_db(8);
  Db& db = t.db;
  db.exec_script(R"sql(
INSERT INTO settings (key, value) VALUES ('pin_hash', 'aa$bb');
INSERT INTO users (id, name) VALUES ('u1', 'Ana');
INSERT INTO families (id, name) VALUES ('f1', 'Ana');
INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) VALUES ('k1', 'f1', 'Cartão', 1, 1, 1);
INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) VALUES ('i1', 'k1', '2024-04', '2024-04-03', '2024-04-10');
INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount, invoice_id, credit_amount)
VALUES ('cc1', 'k1', 'refund', 'Estorno', '2024-04-02', 5000, 'i1', 2000),
       ('cc2', 'k1', 'carry', 'Crédito', '2024-04-04', 0, 'i1', 0);
UPDATE card_credits SET parent_id = 'cc1' WHERE id = 'cc2';
)sql");
  run_migrations(db);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM app_session WHERE user_id IS NULL"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM users WHERE password_hash IS NULL AND must_change_password = 0"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM settings"), 0);
  EXPECT_EQ(text_of(db, "SELECT group_concat(id || ':' || kind || ':' || COALESCE(parent_id, '-') || ':' || credit_amount, ' ') "
                        "FROM (SELECT * FROM card_credits ORDER BY id)"),
            "cc1:refund:-:2000 cc2:carry:cc1:0");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'card_credits' "
                      "AND name IN ('idx_card_credits_invoice', 'idx_card_credits_transaction')"),
            2);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

// The database of the build before, as the program leaves it open (its speed structures and the
// planner's statistics made): the table of recurring rules is rebuilt under them at the next start.
TEST(Upgrade, TheRulesTableIsRebuiltUnderTheSpeedStructures) {
  TempDb t = make_temp_db(13);
  Db& db = t.db;
  db.exec_script(R"sql(
INSERT INTO families (id, name) VALUES ('f1', 'Casa');
INSERT INTO accounts (id, family_id, name, type, initial_balance_date) VALUES ('a1', 'f1', 'Conta', 'checking', '2025-01-01');
INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, end_date, account_id)
VALUES ('r1', 'f1', 'income', 'Salário', 500000, 'monthly', '2025-01-05', '2025-04-25', 'a1');
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, recurring_id)
VALUES ('t1', 'f1', 'income', 'Salário', 500000, '2025-01-05', 'a1', 'r1');
)sql");
  apply_speed_script(db);
  db.exec_script("ANALYZE;");

  const MigrationRun run = run_migrations(db);
  EXPECT_EQ(run.applied, (std::vector<std::int64_t>{14}));
  EXPECT_EQ(text_of(db, "SELECT id || ' ' || start_date || ' ' || end_date FROM recurring_transactions"),
            "r1 2025-01-05 2025-04-25");
  EXPECT_TRUE(has_entry_search(db));
  apply_speed_script(db);
  EXPECT_EQ(text_of(db, "SELECT recurring_id FROM transactions WHERE id = 't1'"), "r1");
  EXPECT_EQ(text_of(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

}  // namespace
}  // namespace valmora::db
