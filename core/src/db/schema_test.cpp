// The schema after the last migration: tables, columns in order, triggers, constraints, cascades
// and the change history written by the triggers.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/src/db/migrations.h"
#include "core/src/db/test_support.h"

namespace valmora::db {
namespace {

using Names = std::vector<std::string>;

Names names(Db& db, const char* sql) {
  Names out;
  db.query(sql, [&](const Row& r) { out.push_back(r.text(0)); });
  return out;
}

// Reads column 0 of the first row as text. When the query yields no row the value is "<no row>",
// which no expected text matches, so a missing row shows up as a plain mismatch instead of an
// exception.
std::string text_of(Db& db, std::string_view sql) {
  return db.query_one(sql, [](const Row& r) { return r.text(0); }).value_or("<no row>");
}

// Falls back to -1 when query_int yields no value, so a missing result cannot pass an expectation
// of 0. A COUNT(*) that finds nothing still returns one row holding 0, which stays distinct from
// the -1 of no value at all.
std::int64_t count(Db& db, std::string_view sql) { return db.query_int(sql).value_or(-1); }

// Every audited table with its recorded columns, in order.
const std::vector<std::pair<std::string, std::string>> kAudited = {
    {"transactions",
     "id,family_id,type,description,amount,date,account_id,destination_account_id,credit_card_id,invoice_id,"
     "category_id,responsible_user_id,recurring_id,investment_id,payment_method,status,notes,created_at,"
     "reconciled_at,recurring_date,project_id,boleto_code"},
    {"accounts",
     "id,family_id,name,institution,type,owner_user_id,initial_balance,initial_balance_date,currency,active,"
     "created_at,benefit_kind,benefit_provider"},
    {"credit_cards",
     "id,family_id,name,institution,brand,credit_limit,closing_day,due_day,owner_user_id,payment_account_id,"
     "active,created_at,auto_debit_since,business_days,minimum_percent_bp"},
    {"categories", "id,family_id,name,kind,parent_id,icon,color,active,created_at,budget_rollover,tax_deductible"},
    {"budgets", "id,family_id,category_id,year,month,amount,created_at"},
    {"goals",
     "id,family_id,name,target_amount,current_amount,deadline,responsible_user_id,description,active,created_at,"
     "account_id,inflation_adjusted,target_base,target_base_month"},
    {"investments",
     "id,family_id,name,institution,type,quantity_e8,average_price,invested_amount,current_value,"
     "application_date,responsible_user_id,active,created_at,indexer,indexer_percent_bp,accrued_until,"
     "quote_symbol,quote_updated_at"},
    {"liabilities",
     "id,family_id,name,type,original_amount,current_balance,total_installments,paid_installments,"
     "interest_rate_monthly_bp,due_day,responsible_user_id,active,created_at,amortization,"
     "interest_rate_monthly_ppm,first_due_date"},
    {"assets", "id,family_id,name,type,current_value,responsible_user_id,active,created_at"},
    {"recurring_transactions",
     "id,family_id,type,description,amount,frequency,interval_count,start_date,end_date,occurrences,category_id,"
     "account_id,destination_account_id,credit_card_id,responsible_user_id,active,created_at,business_days,"
     "project_id,day_rule,day_rule_n,business_shift,amount_rule,daily_amount,days_reference"},
    {"projects", "id,family_id,name,color,budget,start_date,end_date,notes,active,created_at"},
    {"tags", "id,family_id,name,created_at"},
    {"family_members", "id,family_id,user_id,role,created_at"},
    {"seasonal_items", "id,family_id,description,category_id,amount,month,start_year,end_year,created_at"},
    {"settings", "key,value"},
};

// Opens the migrated temporary database and compares its final shape against literal expectations:
// each table's columns in declared order, the exact set of tables, which tables are STRICT or
// WITHOUT ROWID, the trigger and unique-index names, and the empty starting state of session,
// history and settings.
TEST(FinalSchema, TablesColumnsTriggersAndChecks) {
  Db db = open_migrated_temp_db();
  // Entries are kept in name order because the same list is compared element by element with
  // sqlite_master sorted by name. Each column string is the table_info names joined by commas, so
  // a renamed, added or reordered column changes it. sqlite_sequence is listed because SQLite
  // creates it itself once any table uses AUTOINCREMENT.
  const std::vector<std::pair<std::string, std::string>> tables = {
      {"_migrations", "version,name,checksum,applied_at"},
      {"accounts",
       "id,family_id,name,institution,type,owner_user_id,initial_balance,initial_balance_date,currency,active,"
       "created_at,updated_at,benefit_kind,benefit_provider"},
      {"allocation_targets", "family_id,type,percent_bp"},
      {"app_session", "id,user_id,started_at"},
      {"assets", "id,family_id,name,type,current_value,responsible_user_id,active,created_at,updated_at"},
      {"attachments", "id,transaction_id,file_name,mime,size,content,created_at"},
      {"audit_log", "id,entity,entity_id,action,payload,user_id,created_at"},
      {"budgets", "id,family_id,category_id,year,month,amount,created_at,updated_at"},
      {"card_credits",
       "id,credit_card_id,transaction_id,parent_id,kind,description,date,amount,invoice_id,credit_amount,changes,"
       "status,created_at,updated_at"},
      {"categories",
       "id,family_id,name,kind,parent_id,icon,color,active,created_at,updated_at,budget_rollover,tax_deductible"},
      {"category_rules", "id,family_id,pattern,kind,category_id,created_at,updated_at"},
      {"credit_cards",
       "id,family_id,name,institution,brand,credit_limit,closing_day,due_day,owner_user_id,payment_account_id,"
       "active,created_at,updated_at,auto_debit_since,business_days,minimum_percent_bp"},
      {"families", "id,name,currency,created_at,updated_at"},
      {"family_members", "id,family_id,user_id,role,created_at"},
      {"goals",
       "id,family_id,name,target_amount,current_amount,deadline,responsible_user_id,description,active,created_at,"
       "updated_at,account_id,inflation_adjusted,target_base,target_base_month,reserve_months"},
      {"installments",
       "id,transaction_id,invoice_id,installment_number,total_installments,amount,due_date,status,created_at,"
       "updated_at,original_invoice_id,original_due_date,statement_line"},
      {"investment_dividends", "id,investment_id,kind,transaction_id,created_at"},
      {"investment_values", "investment_id,date,value,quantity_e8,price,source,updated_at"},
      {"investments",
       "id,family_id,name,institution,type,quantity_e8,average_price,invested_amount,current_value,"
       "application_date,responsible_user_id,active,created_at,updated_at,indexer,indexer_percent_bp,"
       "accrued_until,quote_symbol,quote_updated_at,value_base,value_base_through,value_base_log_id"},
      {"invoice_carryovers",
       "id,from_invoice_id,to_invoice_id,amount,charges_transaction_id,status,created_at,updated_at"},
      {"invoices", "id,credit_card_id,reference_month,closing_date,due_date,payment_transaction_id,created_at,updated_at"},
      {"liabilities",
       "id,family_id,name,type,original_amount,current_balance,total_installments,paid_installments,"
       "interest_rate_monthly_bp,due_day,responsible_user_id,active,created_at,updated_at,amortization,"
       "interest_rate_monthly_ppm,first_due_date"},
      {"liability_amortizations",
       "id,liability_id,date,amount,mode,balance_before,installments_before,interest_saved,transaction_id,status,"
       "created_at"},
      {"online_cache", "key,payload,fetched_at"},
      {"patrimony_snapshots", "family_id,month,accounts,investments,assets,liabilities,cards,net,updated_at"},
      {"projects", "id,family_id,name,color,budget,start_date,end_date,notes,active,created_at,updated_at"},
      {"recurring_transactions",
       "id,family_id,type,description,amount,frequency,interval_count,start_date,end_date,occurrences,category_id,"
       "account_id,destination_account_id,credit_card_id,responsible_user_id,active,created_at,updated_at,"
       "business_days,project_id,day_rule,day_rule_n,business_shift,amount_rule,daily_amount,days_reference"},
      {"saved_filters", "id,family_id,name,period,filter,position,created_at"},
      {"seasonal_items",
       "id,family_id,description,category_id,amount,month,start_year,end_year,created_at,updated_at"},
      {"settings", "key,value,updated_at"},
      {"settlements", "id,family_id,from_user_id,to_user_id,amount,date,transaction_id,notes,status,created_at"},
      {"sqlite_sequence", "name,seq"},
      {"tags", "id,family_id,name,created_at"},
      {"transaction_shares", "transaction_id,user_id,amount"},
      {"transaction_splits", "id,transaction_id,category_id,amount,position"},
      {"transaction_tags", "transaction_id,tag_id"},
      {"transactions",
       "id,family_id,type,description,amount,date,account_id,destination_account_id,credit_card_id,invoice_id,"
       "category_id,responsible_user_id,recurring_id,investment_id,payment_method,status,notes,created_at,"
       "updated_at,reconciled_at,recurring_date,project_id,boleto_code,created_by,updated_by,statement_line,"
       "destination_statement_line"},
      {"users", "id,name,created_at,updated_at,password_hash,must_change_password,last_login_at"},
  };
  // Guards the list itself: 38 entries, counted as 36 plus the runner's _migrations and SQLite's
  // sqlite_sequence. Adding a table to the schema therefore also needs this number raised, not
  // just a new entry.
  ASSERT_EQ(tables.size(), 36u + 2u);
  Names expected_tables;
  // One pass both checks the columns and builds the expected name list, so the two cannot drift
  // apart. The << table tag names the failing table in the gtest output.
  for (const auto& [table, columns] : tables) {
    expected_tables.push_back(table);
    EXPECT_EQ(text_of(db, "SELECT group_concat(name, ',') FROM pragma_table_info('" + table + "')"), columns)
        << table;
  }
  // Exact equality with the sorted names means an unexpected extra table fails as surely as a
  // missing one.
  EXPECT_EQ(names(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), expected_tables);

  // Every table but the runner's own and audit_log is STRICT; the two link tables are WITHOUT ROWID.
  const Names not_strict = names(db,
                                 "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                                 "AND strict = 0 AND name NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_EQ(not_strict, (Names{"_migrations", "audit_log"}));
  EXPECT_EQ(names(db, "SELECT name FROM pragma_table_list WHERE wr = 1 ORDER BY name"),
            (Names{"investment_values", "transaction_tags"}));

  // Five triggers lie outside the change history. To them are added three history triggers
  // (insert, update, delete) for each of the 15 tables in kAudited, built by name from the same
  // list that the payload test uses.
  std::set<std::string> expected_triggers = {"trg_audit_user", "trg_tx_created_by", "trg_tx_updated_by",
                                             "trg_investment_values_insert", "trg_investment_values_update"};
  for (const auto& [table, columns] : kAudited)
    for (const char* suffix : {"_ins", "_upd", "_del"}) expected_triggers.insert("trg_hist_" + table + suffix);
  // 5 + 15 × 3 = 50. A set silently merges duplicates, so this assertion catches a duplicate or
  // dropped kAudited entry before any comparison.
  ASSERT_EQ(expected_triggers.size(), 50u);
  const Names triggers = names(db, "SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
  // Compared as sets, so only the names matter and not the listing order.
  EXPECT_EQ(std::set<std::string>(triggers.begin(), triggers.end()), expected_triggers);
  // The underscore is a one-character wildcard in LIKE. It is escaped with a backslash (written
  // "\\" in C++) so that only names really beginning with "trg_hist_" are counted; the 45 must
  // equal the 15 × 3 history triggers built above.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'trg\\_hist\\_%' "
                      "ESCAPE '\\'"),
            45);

  const Names unique_indexes = names(db,
                                     "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ux_%' "
                                     "ORDER BY name");
  EXPECT_EQ(unique_indexes, (Names{"ux_carryovers_from_to", "ux_categories_name", "ux_category_rules",
                                   "ux_projects_name", "ux_tags_name", "ux_tx_pending_invoice_payment"}));
  // COUNT(*) always yields one row, so 0 here means no index of that exact name exists, distinct
  // from the -1 that count returns when no value comes back.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'ux_carryovers_from'"), 0);
  // Indexes that SQLite creates by itself for UNIQUE and PRIMARY KEY constraints have NULL sql in
  // sqlite_master. This therefore counts the 35 indexes declared with CREATE INDEX, the unique
  // ones included.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), 35);

  // integrity_check returns the single row "ok" when it finds no problem; otherwise it returns
  // other rows, of which text_of reads the first.
  EXPECT_EQ(text_of(db, "PRAGMA integrity_check"), "ok");
  // foreign_key_check returns one row per violating reference, so zero rows means every stored
  // foreign key resolves.
  EXPECT_EQ(names(db, "PRAGMA foreign_key_check").size(), 0u);
  // The schema itself provides the single session row with id 1 and no user yet; the Seeded
  // fixture later points it at a user.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM app_session WHERE id = 1 AND user_id IS NULL"), 1);
  // A fresh database starts with no history rows and no settings.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log"), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM settings"), 0);
}

// A family with two members, accounts, a card with invoices, categories and an investment.
class Seeded : public ::testing::Test {
 protected:
  // Seeds two families (only f1 has members; u3 belongs to none), two accounts, a card with three
  // consecutive monthly invoices, two categories and one investment. The session is pointed at u1
  // before history is cleared, so later trigger-written rows carry u1. audit_log and
  // investment_values are emptied last because the seed inserts wrote to them, and each test must
  // start from an empty history.
  void SetUp() override {
    db.exec_script(R"sql(
INSERT INTO users (id, name) VALUES ('u1', 'Ana'), ('u2', 'Bruno'), ('u3', 'Carla');
INSERT INTO families (id, name) VALUES ('f1', 'Silva'), ('f2', 'Outra');
INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m1', 'f1', 'u1', 'owner'), ('m2', 'f1', 'u2', 'member');
INSERT INTO accounts (id, family_id, name, type, initial_balance_date)
VALUES ('a1', 'f1', 'Conta', 'checking', '2024-01-01'), ('a2', 'f1', 'Poupança', 'savings', '2024-01-01');
INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) VALUES ('k1', 'f1', 'Cartão', 500000, 3, 10);
INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date)
VALUES ('i1', 'k1', '2024-05', '2024-05-03', '2024-05-10'), ('i2', 'k1', '2024-06', '2024-06-03', '2024-06-10'),
       ('i3', 'k1', '2024-07', '2024-07-03', '2024-07-10');
INSERT INTO categories (id, family_id, name, kind) VALUES ('c1', 'f1', 'Mercado', 'expense'), ('c2', 'f1', 'Salário', 'income');
INSERT INTO investments (id, family_id, name, type, invested_amount, current_value) VALUES ('v1', 'f1', 'CDB', 'cdb', 100000, 100000);
UPDATE app_session SET user_id = 'u1' WHERE id = 1;
DELETE FROM audit_log;
DELETE FROM investment_values;
)sql");
  }

  // Passes only when the script throws an AppError of kind DbError. If the script runs without
  // throwing, the failure is reported together with the SQL. Any other kind of AppError fails the
  // EXPECT, and exceptions of other types are not caught and end the test.
  void expect_refused(std::string_view sql) {
    try {
      db.exec_script(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DbError) << sql;
    }
  }

  // Each test gets its own temporary database. t is declared before db, and members are
  // initialised in declaration order, so the reference binds to an already constructed TempDb.
  TempDb t = make_temp_db();
  Db& db = t.db;
};

// Runs every case in order against one seeded database, so accepted cases build on each other. For
// example, t2, accepted on the card, then carries attachment at1, and p2 is the entry behind card
// credit cc1. A refused case leaves its id free: t2 and t3 are tried several times before one is
// accepted.
TEST_F(Seeded, ConstraintsRefuseWhatTheSchemaForbids) {
  // More cases: a second pending card_payment for invoice i1 (p3) is refused, while the confirmed
  // p2 coexists with the pending p1. reserve_months 0 and 25 are refused, while 24 and no value
  // are accepted. Invoice i9 closes after it is due and is refused. rc2 ends before its start and
  // is still accepted.
  struct Case {
    // true means the SQL must run without throwing; false means it must be refused with a DbError
    // through expect_refused.
    bool accepted;
    // Run with exec_script, so one case may hold several statements, as in the carry-over case
    // that cancels co1 and then inserts co3 for the same pair.
    const char* sql;
  };
  // The two snapshot cases fit net = accounts + investments + assets − liabilities − cards. So 100
  // + 50 + 25 − 10 − 5 = 160 refuses net 161, while −100 + 50 + 25 − 10 − 5 = −40 passes. The
  // boleto cases cut a 49-digit string to 46, 47, 48 and 49 digits; only 47 and 48 pass, and 47
  // characters with a space fail. Attachment size 10485760 = 10 × 1024 × 1024 passes; one byte
  // more fails.
  const Case cases[] = {
      // Entries, one rule per type.
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id) "
              "VALUES ('t1', 'f1', 'transfer', 'x', 100, '2024-05-01', 'a1', 'a1')"},
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id) "
             "VALUES ('t1', 'f1', 'transfer', 'x', 100, '2024-05-01', 'a1', 'a2')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id, category_id) "
              "VALUES ('t2', 'f1', 'transfer', 'x', 100, '2024-05-01', 'a1', 'a2', 'c1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id) "
              "VALUES ('t2', 'f1', 'expense', 'x', 100, '2024-05-01', 'a1', 'k1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date) "
              "VALUES ('t2', 'f1', 'expense', 'x', 100, '2024-05-01')"},
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id) "
             "VALUES ('t2', 'f1', 'expense', 'x', 100, '2024-05-01', 'k1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id) "
              "VALUES ('t3', 'f1', 'income', 'x', 100, '2024-05-01', 'a1', 'k1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
              "VALUES ('t3', 'f1', 'income', 'x', 0, '2024-05-01', 'a1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
              "VALUES ('t3', 'f1', 'income', 'x', 'doze', '2024-05-01', 'a1')"},  // STRICT: text is not money
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
              "VALUES ('t3', 'f1', 'income', '   ', 100, '2024-05-01', 'a1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
              "VALUES ('t3', 'f1', 'income', 'x', 100, '01/05/2024', 'a1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status) "
              "VALUES ('t3', 'f1', 'income', 'x', 100, '2024-05-01', 'a1', 'paid')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) "
              "VALUES ('t3', 'f1', 'investment', 'x', 100, '2024-05-01', 'a1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, investment_id) "
              "VALUES ('t3', 'f1', 'income', 'x', 100, '2024-05-01', 'a1', 'v1')"},
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, investment_id) "
             "VALUES ('t3', 'f1', 'redemption', 'x', 100, '2024-05-01', 'a1', 'v1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id) "
              "VALUES ('t4', 'f1', 'card_payment', 'x', 100, '2024-05-01', 'a1', 'k1')"},
      // Boleto lines: 47 or 48 digits.
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, boleto_code) "
              "VALUES ('b1', 'f1', 'expense', 'x', 100, '2024-05-01', 'a1', substr('0123456789012345678901234567890123456789012345678', 1, 46))"},
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, boleto_code) "
             "VALUES ('b1', 'f1', 'expense', 'x', 100, '2024-05-01', 'a1', substr('0123456789012345678901234567890123456789012345678', 1, 47))"},
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, boleto_code) "
             "VALUES ('b2', 'f1', 'expense', 'x', 100, '2024-05-01', 'a1', substr('0123456789012345678901234567890123456789012345678', 1, 48))"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, boleto_code) "
              "VALUES ('b3', 'f1', 'expense', 'x', 100, '2024-05-01', 'a1', '0123456789 123456789012345678901234567890123456')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, boleto_code) "
              "VALUES ('b3', 'f1', 'expense', 'x', 100, '2024-05-01', 'a1', substr('0123456789012345678901234567890123456789012345678', 1, 49))"},
      // One pending payment entry per invoice; a confirmed one may coexist.
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, invoice_id, status) "
             "VALUES ('p1', 'f1', 'card_payment', 'x', 100, '2024-05-10', 'a1', 'k1', 'i1', 'pending')"},
      {true, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, invoice_id) "
             "VALUES ('p2', 'f1', 'card_payment', 'x', 100, '2024-05-10', 'a1', 'k1', 'i1')"},
      {false, "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, invoice_id, status) "
              "VALUES ('p3', 'f1', 'card_payment', 'x', 100, '2024-05-10', 'a1', 'k1', 'i1', 'pending')"},
      // Category names: unique ignoring ASCII case under one parent, kind and family.
      {false, "INSERT INTO categories (id, family_id, name, kind) VALUES ('c3', 'f1', 'mercado', 'expense')"},
      {true, "INSERT INTO categories (id, family_id, name, kind) VALUES ('c3', 'f1', 'mercado', 'income')"},
      {true, "INSERT INTO categories (id, family_id, name, kind, parent_id) VALUES ('c4', 'f1', 'mercado', 'expense', 'c1')"},
      {false, "INSERT INTO categories (id, family_id, name, kind, parent_id) VALUES ('c5', 'f1', 'MERCADO', 'expense', 'c1')"},
      {true, "INSERT INTO categories (id, family_id, name, kind) VALUES ('c5', 'f2', 'Mercado', 'expense')"},
      {false, "INSERT INTO categories (id, family_id, name, kind, parent_id) VALUES ('c6', 'f1', 'Eu', 'expense', 'c6')"},
      {false, "INSERT INTO tags (id, family_id, name) VALUES ('g1', 'f1', 'Viagem'), ('g2', 'f1', 'VIAGEM')"},
      {false, "INSERT INTO category_rules (id, family_id, pattern, kind, category_id) "
              "VALUES ('r1', 'f1', 'Padaria', 'expense', 'c1'), ('r2', 'f1', 'padaria', 'expense', 'c1')"},
      // Attachments up to 10 MiB.
      {true, "INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) "
             "VALUES ('at1', 't2', 'nota.pdf', 'application/pdf', 10485760, zeroblob(1))"},
      {false, "INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) "
              "VALUES ('at2', 't2', 'nota.pdf', 'application/pdf', 10485761, zeroblob(1))"},
      {false, "INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) "
              "VALUES ('at2', 't2', ' ', 'application/pdf', 10, zeroblob(1))"},
      // Net worth is exactly its parts.
      {false, "INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net) "
              "VALUES ('f1', '2024-05', 100, 50, 25, 10, 5, 161)"},
      {true, "INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net) "
             "VALUES ('f1', '2024-05', -100, 50, 25, 10, 5, -40)"},
      {false, "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
              "VALUES ('i9', 'k1', '2024-08', '2024-08-10', '2024-08-03')"},
      // Carry-overs: one live carry-over per pair of invoices.
      {true, "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount) VALUES ('co1', 'i1', 'i2', 100)"},
      {true, "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount) VALUES ('co2', 'i1', 'i3', 100)"},
      {false, "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount) VALUES ('co3', 'i1', 'i2', 100)"},
      {true, "UPDATE invoice_carryovers SET status = 'cancelled' WHERE id = 'co1';"
             "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount) VALUES ('co3', 'i1', 'i2', 100)"},
      {false, "INSERT INTO invoice_carryovers (id, from_invoice_id, to_invoice_id, amount) VALUES ('co4', 'i2', 'i2', 100)"},
      // Projects: names unique among active ones.
      {true, "INSERT INTO projects (id, family_id, name) VALUES ('pr1', 'f1', 'Reforma')"},
      {false, "INSERT INTO projects (id, family_id, name) VALUES ('pr2', 'f1', 'reforma')"},
      {true, "INSERT INTO projects (id, family_id, name, active) VALUES ('pr2', 'f1', 'reforma', 0)"},
      {false, "INSERT INTO projects (id, family_id, name, start_date, end_date) VALUES ('pr3', 'f1', 'Festa', '2024-05-02', '2024-05-01')"},
      // Card credits.
      {false, "INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount) "
              "VALUES ('cc1', 'k1', 'prepayment', 'Adiantamento', '2024-05-01', 100)"},
      {true, "INSERT INTO card_credits (id, credit_card_id, transaction_id, kind, description, date, amount) "
             "VALUES ('cc1', 'k1', 'p2', 'prepayment', 'Adiantamento', '2024-05-01', 100)"},
      {false, "INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount, credit_amount) "
              "VALUES ('cc2', 'k1', 'refund', 'Estorno', '2024-05-01', 100, 50)"},
      {false, "INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount, changes) "
              "VALUES ('cc2', 'k1', 'carry', 'Crédito', '2024-05-01', 0, 'não é json')"},
      // Goals: the emergency reserve covers 1 to 24 months.
      {false, "INSERT INTO goals (id, family_id, name, target_amount, reserve_months) VALUES ('gl1', 'f1', 'Reserva', 100, 0)"},
      {false, "INSERT INTO goals (id, family_id, name, target_amount, reserve_months) VALUES ('gl1', 'f1', 'Reserva', 100, 25)"},
      {true, "INSERT INTO goals (id, family_id, name, target_amount, reserve_months) VALUES ('gl1', 'f1', 'Reserva', 100, 24)"},
      {true, "INSERT INTO goals (id, family_id, name, target_amount) VALUES ('gl2', 'f1', 'Viagem', 100)"},
      // Benefit accounts.
      {false, "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) VALUES ('a3', 'f1', 'VR', 'benefit', '2024-01-01')"},
      {false, "INSERT INTO accounts (id, family_id, name, type, initial_balance_date, benefit_kind) "
              "VALUES ('a3', 'f1', 'Conta', 'checking', '2024-01-01', 'meal')"},
      {true, "INSERT INTO accounts (id, family_id, name, type, initial_balance_date, benefit_kind, benefit_provider) "
             "VALUES ('a3', 'f1', 'VR', 'benefit', '2024-01-01', 'meal', 'Operadora')"},
      // Recurring rules.
      {false, "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id, destination_account_id) "
              "VALUES ('rc1', 'f1', 'transfer', 'x', 100, 'monthly', '2024-01-01', 'a1', 'a1')"},
      {false, "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, credit_card_id) "
              "VALUES ('rc1', 'f1', 'income', 'x', 100, 'monthly', '2024-01-01', 'k1')"},
      {false, "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id, day_rule_n) "
              "VALUES ('rc1', 'f1', 'expense', 'x', 100, 'monthly', '2024-01-01', 'a1', 24)"},
      {true, "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id, destination_account_id) "
             "VALUES ('rc1', 'f1', 'transfer', 'x', 100, 'monthly', '2024-01-01', 'a1', 'a2')"},
      // A rule ended before a start that was moved later.
      {true, "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, end_date, account_id) "
             "VALUES ('rc2', 'f1', 'expense', 'x', 100, 'monthly', '2024-05-20', '2024-04-25', 'a1')"},
      // Shared things.
      {false, "INSERT INTO app_session (id, user_id) VALUES (2, 'u1')"},
      {false, "INSERT INTO settings (key, value) VALUES ('theme', NULL)"},
      {false, "INSERT INTO online_cache (key, payload) VALUES ('cdi', '{quebrado')"},
      {true, "INSERT INTO saved_filters (id, family_id, name, filter) VALUES ('sf1', 'f1', 'Mercado', '{}')"},
      {false, "INSERT INTO saved_filters (id, family_id, name, filter) VALUES ('sf2', 'f1', 'Mercado', '{}')"},
      {true, "INSERT INTO saved_filters (id, family_id, name, filter) VALUES ('sf2', 'f1', 'mercado', '{}')"},
      {false, "INSERT INTO settlements (id, family_id, from_user_id, to_user_id, amount, date) "
              "VALUES ('st1', 'f1', 'u1', 'u1', 100, '2024-05-01')"},
      {false, "INSERT INTO allocation_targets (family_id, type, percent_bp) VALUES ('f1', 'stock', 10001)"},
  };
  for (const auto& c : cases) {
    if (c.accepted) {
      EXPECT_NO_THROW(db.exec_script(c.sql)) << c.sql;
    } else {
      expect_refused(c.sql);
    }
  }
  // After all the cases the file still passes integrity_check, and the rows kept by accepted
  // cases, such as attachment at1 on t2, still point at existing rows.
  EXPECT_EQ(text_of(db, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(names(db, "PRAGMA foreign_key_check").size(), 0u);
}

// Builds one expense with every kind of child row (tag link, split, attachment, two shares) plus a
// history row written by u3. It then checks which deletes cascade, which are refused and which
// clear a reference.
TEST_F(Seeded, DeletesCascadeOrAreRefused) {
  db.exec_script(R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id)
VALUES ('t1', 'f1', 'expense', 'Feira', 300, '2024-05-01', 'a1');
INSERT INTO tags (id, family_id, name) VALUES ('g1', 'f1', 'Casa');
INSERT INTO transaction_tags (transaction_id, tag_id) VALUES ('t1', 'g1');
INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES ('s1', 't1', 'c1', 300, 1);
INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) VALUES ('at1', 't1', 'n.jpg', 'image/jpeg', 3, x'010203');
INSERT INTO transaction_shares (transaction_id, user_id, amount) VALUES ('t1', 'u1', 150), ('t1', 'u2', 150);
INSERT INTO audit_log (entity, entity_id, action, user_id) VALUES ('teste', 'x', 'insert', 'u3');
)sql");
  // A category in use cannot go: a foreign-key refusal that callers recognise.
  try {
    // c1 is not the category of t1 but of its split s1, so the refusal comes from
    // transaction_splits holding the category.
    db.exec("DELETE FROM categories WHERE id = 'c1'");
    FAIL() << "deleted a used category";
  } catch (const AppError& e) {
    EXPECT_TRUE(is_foreign_key_error(e));
    // The exact message text is pinned, including its prefix, so callers that show it to users see
    // this wording.
    EXPECT_EQ(e.message(), "erro do banco de dados: FOREIGN KEY constraint failed");
  }
  // Deleting the entry removes its tag link, split, attachment and both shares; the tag g1 is not
  // a child of the entry and stays.
  db.exec("DELETE FROM transactions WHERE id = 't1'");
  for (const char* table : {"transaction_tags", "transaction_splits", "attachments", "transaction_shares"})
    EXPECT_EQ(count(db, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tags"), 1);

  // Deleting a user keeps the history rows, without the user.
  db.exec("DELETE FROM users WHERE id = 'u3'");
  // u3 wrote the only row with entity 'teste'; removing u3 keeps that row and leaves its user_id
  // NULL.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log WHERE entity = 'teste' AND user_id IS NULL"), 1);
  // And the session row forgets a deleted user.
  db.exec_script("UPDATE app_session SET user_id = 'u2'; DELETE FROM family_members WHERE id = 'm2';"
                 "DELETE FROM transaction_shares; DELETE FROM users WHERE id = 'u2';");
  // Before u2 is deleted, its membership m2 and the shares go, so the session row is the reference
  // under test. After the delete the session holds NULL, and the user delete itself went through.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM app_session WHERE user_id IS NULL"), 1);
}

// Pins is_foreign_key_error against errors from db_error, invalid_input and not_found. Among these
// cases, only the db_error ones with the foreign-key refusal message count. That holds with
// SQLite's extended code 787 (19 | 3 << 8) and with the primary constraint code 19. The same text
// inside an invalid_input error does not count.
TEST(ForeignKeyErrors, OnlyTheForeignKeyConstraint) {
  struct Case {
    AppError error;
    bool foreign_key;
  };
  // The other codes are SQLite's extended UNIQUE (2067 = 19 | 8 << 8), CHECK (275 = 19 | 1 << 8)
  // and NOT NULL (1299 = 19 | 5 << 8). "FOREIGN KEY mismatch" carries code 1 and must not be taken
  // for a refusal.
  const Case cases[] = {
      {db_error("FOREIGN KEY constraint failed", 787), true},               // SQLITE_CONSTRAINT_FOREIGNKEY
      {db_error("FOREIGN KEY constraint failed", 19), true},                // plain SQLITE_CONSTRAINT
      {db_error("UNIQUE constraint failed: tags.name", 2067), false},
      {db_error("CHECK constraint failed: amount > 0", 275), false},
      {db_error("NOT NULL constraint failed: t.v", 1299), false},
      {db_error("FOREIGN KEY mismatch - \"a\" referencing \"b\"", 1), false},  // a schema error, not a refusal
      {invalid_input("FOREIGN KEY constraint failed"), false},
      {not_found("membro não encontrado"), false},
  };
  // The error message tags each failing expectation, so the case can be found.
  for (const auto& c : cases) EXPECT_EQ(is_foreign_key_error(c.error), c.foreign_key) << c.error.message();
}

// Exercises set_record_active and delete_record, which take a table, a family id and a record id
// and return whether a row of that family matched. In these cases, rows of another family or
// another table are left as they were.
TEST_F(Seeded, GenericArchiveAndDeleteStayInTheFamily) {
  db.exec_script(R"sql(
INSERT INTO assets (id, family_id, name, type, current_value) VALUES ('as1', 'f1', 'Carro', 'vehicle', 5000000);
INSERT INTO assets (id, family_id, name, type, current_value) VALUES ('as2', 'f2', 'Casa', 'real_estate', 9000000);
INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance) VALUES ('l1', 'f1', 'Financiamento', 'financing', 100, 100);
UPDATE assets SET updated_at = '2000-01-01T00:00:00.000Z';
)sql");
  // Archiving as1 sets active to 0 and, as the next check shows, replaces the updated_at that was
  // forced to a year-2000 stamp.
  EXPECT_TRUE(set_record_active(db, RecordTable::Assets, "f1", "as1", false));
  EXPECT_EQ(count(db, "SELECT active FROM assets WHERE id = 'as1'"), 0);
  EXPECT_NE(text_of(db, "SELECT updated_at FROM assets WHERE id = 'as1'"), "2000-01-01T00:00:00.000Z");
  // Archiving an already archived row still returns true: the result tells whether the row
  // matched, not whether a value changed.
  EXPECT_TRUE(set_record_active(db, RecordTable::Assets, "f1", "as1", false));  // unchanged still matches
  EXPECT_TRUE(set_record_active(db, RecordTable::Assets, "f1", "as1", true));
  EXPECT_EQ(count(db, "SELECT active FROM assets WHERE id = 'as1'"), 1);
  // as2 belongs to f2, so asking as family f1 returns false and its active flag stays 1.
  EXPECT_FALSE(set_record_active(db, RecordTable::Assets, "f1", "as2", false));  // another family's
  EXPECT_EQ(count(db, "SELECT active FROM assets WHERE id = 'as2'"), 1);
  // as1 exists only in assets, so naming the liabilities table finds nothing.
  EXPECT_FALSE(set_record_active(db, RecordTable::Liabilities, "f1", "as1", false));  // not in that table
  EXPECT_TRUE(set_record_active(db, RecordTable::Investments, "f1", "v1", false));
  EXPECT_TRUE(set_record_active(db, RecordTable::Liabilities, "f1", "l1", false));

  // delete_record keeps the same family rule: f2's asset survives. as1 is deleted once, and a
  // second call returns false because the row is gone.
  EXPECT_FALSE(delete_record(db, RecordTable::Assets, "f1", "as2"));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM assets WHERE id = 'as2'"), 1);
  EXPECT_TRUE(delete_record(db, RecordTable::Assets, "f1", "as1"));
  EXPECT_FALSE(delete_record(db, RecordTable::Assets, "f1", "as1"));
  EXPECT_TRUE(delete_record(db, RecordTable::Liabilities, "f1", "l1"));
  // An investment with an entry is held by the entry: the refusal is a foreign-key error.
  db.exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, investment_id) "
          "VALUES ('t1', 'f1', 'investment', 'Aplicação', 100, '2024-05-01', 'a1', 'v1')");
  // v1 was archived above, yet the new entry t1 references it. delete_record throws instead of
  // returning false, and is_foreign_key_error recognises the AppError.
  try {
    (void)delete_record(db, RecordTable::Investments, "f1", "v1");
    FAIL() << "deleted an investment with entries";
  } catch (const AppError& e) {
    EXPECT_TRUE(is_foreign_key_error(e));
  }
}

// ---- Change history ----

struct AuditRow {
  // user_id is the empty string when the history row has no user, through the COALESCE in audit().
  std::string entity, entity_id, action, payload, user_id;
};

// Reads every history row in id order, which the tests treat as the order of writing.
std::vector<AuditRow> audit(Db& db) {
  std::vector<AuditRow> rows;
  db.query("SELECT entity, entity_id, action, payload, COALESCE(user_id, '') FROM audit_log ORDER BY id",
           [&](const Row& r) { rows.push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4)}); });
  return rows;
}

// With the session on u2, an entry insert fills created_by and updated_by with u2 and writes one
// insert row whose payload holds only "new". That object lists the transactions columns from
// kAudited in order, NULLs as JSON null, the default status "confirmed", and the description's
// inner quotes escaped. created_at is read back because the database fills it.
TEST_F(Seeded, EntryInsertWritesOneHistoryRowWithTheSessionMember) {
  db.exec("UPDATE app_session SET user_id = 'u2'");
  db.exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id, notes) "
          "VALUES ('t1', 'f1', 'expense', 'Feira \"do\" bairro', 12345, '2024-05-01', 'a1', 'c1', NULL)");
  EXPECT_EQ(text_of(db, "SELECT created_by || '/' || updated_by FROM transactions WHERE id = 't1'"), "u2/u2");
  const auto rows = audit(db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].entity, "transactions");
  EXPECT_EQ(rows[0].entity_id, "t1");
  EXPECT_EQ(rows[0].action, "insert");
  EXPECT_EQ(rows[0].user_id, "u2");
  const std::string created_at = text_of(db, "SELECT created_at FROM transactions WHERE id = 't1'");
  EXPECT_EQ(rows[0].payload,
            R"({"new":{"id":"t1","family_id":"f1","type":"expense","description":"Feira \"do\" bairro",)"
            R"("amount":12345,"date":"2024-05-01","account_id":"a1","destination_account_id":null,)"
            R"("credit_card_id":null,"invoice_id":null,"category_id":"c1","responsible_user_id":null,)"
            R"("recurring_id":null,"investment_id":null,"payment_method":null,"status":"confirmed","notes":null,)"
            R"("created_at":")" + created_at +
                R"(","reconciled_at":null,"recurring_date":null,"project_id":null,"boleto_code":null}})");

  // Only unrecorded columns changed: no history, no new author.
  db.exec("UPDATE app_session SET user_id = 'u1'");
  // Under session u1, changing updated_at and then created_by writes no history, and updated_by
  // keeps u2; neither column is among the recorded ones.
  db.exec("UPDATE transactions SET updated_at = '2030-01-01T00:00:00.000Z' WHERE id = 't1'");
  db.exec("UPDATE transactions SET created_by = 'u1' WHERE id = 't1'");
  EXPECT_EQ(audit(db).size(), 1u);
  EXPECT_EQ(text_of(db, "SELECT updated_by FROM transactions WHERE id = 't1'"), "u2");

  // Cancelling is an update with old and new, and the author of the change.
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE id = 't1'");
  // Cancelling changes status, a recorded column. An update row therefore follows, with user u1,
  // $.old.status "confirmed" and $.new.status "cancelled", and updated_by moves to u1.
  const auto after = audit(db);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].action, "update");
  EXPECT_EQ(after[1].user_id, "u1");
  EXPECT_EQ(text_of(db, "SELECT json_extract(payload, '$.old.status') || '>' || json_extract(payload, '$.new.status') "
                        "FROM audit_log WHERE action = 'update'"),
            "confirmed>cancelled");
  EXPECT_EQ(text_of(db, "SELECT updated_by FROM transactions WHERE id = 't1'"), "u1");

  // A delete row keeps only "old": json_type of the absent $.new path is NULL, and the whole
  // boolean reads back as the text "1".
  db.exec("DELETE FROM transactions WHERE id = 't1'");
  const auto last = audit(db).back();
  EXPECT_EQ(last.action, "delete");
  EXPECT_EQ(text_of(db, "SELECT json_type(payload, '$.new') IS NULL AND json_extract(payload, '$.old.amount') = 12345 "
                        "FROM audit_log WHERE action = 'delete'"),
            "1");
}

// Inserts one row into each of the 15 audited tables under session u1. It then checks that each
// insert payload lists that table's kAudited columns in order and that every row carries u1.
TEST_F(Seeded, EveryAuditedTableRecordsItsColumnsInOrder) {
  db.exec_script(R"sql(
DELETE FROM audit_log;
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) VALUES ('t1', 'f1', 'income', 'Salário', 100, '2024-05-01', 'a1');
INSERT INTO accounts (id, family_id, name, type, initial_balance_date) VALUES ('a9', 'f1', 'Carteira', 'wallet', '2024-01-01');
INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) VALUES ('k9', 'f1', 'Outro', 1, 1, 1);
INSERT INTO categories (id, family_id, name, kind) VALUES ('c9', 'f1', 'Lazer', 'expense');
INSERT INTO budgets (id, family_id, category_id, year, month, amount) VALUES ('bu9', 'f1', 'c9', 2024, 5, 100);
INSERT INTO goals (id, family_id, name, target_amount) VALUES ('g9', 'f1', 'Viagem', 100);
INSERT INTO investments (id, family_id, name, type, invested_amount, current_value) VALUES ('v9', 'f1', 'Ação', 'stock', 1, 1);
INSERT INTO liabilities (id, family_id, name, type, original_amount, current_balance) VALUES ('l9', 'f1', 'Empréstimo', 'loan', 1, 1);
INSERT INTO assets (id, family_id, name, type, current_value) VALUES ('as9', 'f1', 'Moto', 'vehicle', 1);
INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id) VALUES ('r9', 'f1', 'expense', 'Aluguel', 1, 'monthly', '2024-01-01', 'a1');
INSERT INTO projects (id, family_id, name) VALUES ('p9', 'f1', 'Obra');
INSERT INTO tags (id, family_id, name) VALUES ('tg9', 'f1', 'Casa');
INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m9', 'f1', 'u3', 'member');
INSERT INTO seasonal_items (id, family_id, description, category_id, amount, month, start_year) VALUES ('s9', 'f1', 'IPVA', 'c9', 1, 1, 2024);
INSERT INTO settings (key, value) VALUES ('theme', 'dark');
)sql");
  for (const auto& [table, columns] : kAudited) {
    // json_each walks the keys of $.new in the order stored in the payload, so the joined key list
    // equals the column string only when the trigger writes the columns in that order.
    const std::string keys = text_of(db,
                                     "SELECT group_concat(j.key, ',') FROM audit_log a, json_each(a.payload, '$.new') j "
                                     "WHERE a.entity = '" + table + "' AND a.action = 'insert'");
    EXPECT_EQ(keys, columns) << table;
    // Exactly one row per table carries u1, the session member set in SetUp.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log WHERE entity = '" + table + "' AND user_id = 'u1'"), 1)
        << table;
  }
  // One history row per insert above and no others, so 15 in total.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log"), 15);
  // Deletes of each (children first) write one 'delete' row per table.
  db.exec_script(R"sql(
DELETE FROM transactions; DELETE FROM seasonal_items; DELETE FROM budgets; DELETE FROM recurring_transactions;
DELETE FROM accounts WHERE id = 'a9'; DELETE FROM credit_cards WHERE id = 'k9'; DELETE FROM categories WHERE id = 'c9';
DELETE FROM goals; DELETE FROM investments WHERE id = 'v9'; DELETE FROM liabilities; DELETE FROM assets;
DELETE FROM projects; DELETE FROM tags; DELETE FROM family_members WHERE id = 'm9'; DELETE FROM settings;
)sql");
  // Deletes go children first (entries, seasonal items, budgets and rules before the accounts and
  // categories they use), so no foreign key holds them. Each statement removes one row, giving 15
  // delete rows from 15 distinct tables, each with an "old" object.
  EXPECT_EQ(count(db, "SELECT COUNT(DISTINCT entity) FROM audit_log WHERE action = 'delete'"), 15);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log WHERE action = 'delete' AND json_type(payload, '$.old') = 'object'"),
            15);
}

TEST_F(Seeded, AccountHistoryOnlyForRecordedColumns) {
  // Moving updated_at alone, here to a stamp one day ahead so that it surely differs, records
  // nothing.
  db.exec("UPDATE accounts SET updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '+1 day') WHERE id = 'a1'");
  EXPECT_TRUE(audit(db).empty());
  // A name change records one update with old "Conta" and new "Conta Corrente".
  db.exec("UPDATE accounts SET name = 'Conta Corrente' WHERE id = 'a1'");
  const auto rows = audit(db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].action, "update");
  EXPECT_EQ(text_of(db, "SELECT json_extract(payload, '$.old.name') || '>' || json_extract(payload, '$.new.name') "
                        "FROM audit_log"),
            "Conta>Conta Corrente");
}

// The keys pin_hash and those starting online_ in any letter case, as ONLINE_holidays shows, write
// no history on insert, upsert-update or delete.
TEST_F(Seeded, SettingsHistorySkipsThePinAndOnlineSwitches) {
  const char* silent[] = {"pin_hash", "online_quotes", "online_rates", "ONLINE_holidays", "online_x"};
  for (const char* key : silent) {
    // Each key is inserted, updated through an upsert and deleted, so all three settings history
    // triggers are exercised for it.
    db.exec("INSERT INTO settings (key, value) VALUES (?1, '1')", key);
    db.exec("INSERT INTO settings (key, value) VALUES (?1, '0') ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            key);
    db.exec("DELETE FROM settings WHERE key = ?1", key);
  }
  EXPECT_TRUE(audit(db).empty());

  // The upsert refreshes updated_at on every conflict, so the third call below still changes the
  // row; history follows only when key or value differs.
  constexpr auto kUpsert =
      "INSERT INTO settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')";
  db.exec(kUpsert, "theme", "dark");
  db.exec(kUpsert, "theme", "light");  // hits the row: an update
  db.exec(kUpsert, "theme", "light");  // same value: nothing
  db.exec("DELETE FROM settings WHERE key = 'theme'");
  db.exec(kUpsert, "online", "1");  // not an online switch: "online" alone does not match 'online_%'
  const auto rows = audit(db);
  // Four rows: the insert, update and delete of theme, then the insert of "online". Settings
  // payloads carry only key and value, not updated_at.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].action, "insert");
  EXPECT_EQ(rows[0].entity_id, "theme");
  EXPECT_EQ(rows[0].payload, R"({"new":{"key":"theme","value":"dark"}})");
  EXPECT_EQ(rows[1].action, "update");
  EXPECT_EQ(rows[1].payload, R"({"old":{"key":"theme","value":"dark"},"new":{"key":"theme","value":"light"}})");
  EXPECT_EQ(rows[2].action, "delete");
  EXPECT_EQ(rows[2].payload, R"({"old":{"key":"theme","value":"light"}})");
  EXPECT_EQ(rows[3].entity_id, "online");
}

// The tag delete cascades to its transaction_tags link, but only the tags row is recorded, since
// transaction_tags has no history triggers.
TEST_F(Seeded, TagDeleteIsRecordedButItsLinksAreNot) {
  db.exec_script(R"sql(
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id) VALUES ('t1', 'f1', 'expense', 'x', 1, '2024-05-01', 'a1');
INSERT INTO tags (id, family_id, name) VALUES ('g1', 'f1', 'Casa');
INSERT INTO transaction_tags VALUES ('t1', 'g1');
DELETE FROM audit_log;
DELETE FROM tags WHERE id = 'g1';
)sql");
  const auto rows = audit(db);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].entity, "tags");
  EXPECT_EQ(rows[0].action, "delete");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM transaction_tags"), 0);
}

// A history row inserted without user_id takes the session member u1; an explicit u2 is kept.
TEST_F(Seeded, HistoryRowsWithoutUserTakeTheSessionMember) {
  db.exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('investment', 'v1', 'deposit', '{}')");
  db.exec("INSERT INTO audit_log (entity, entity_id, action, user_id) VALUES ('investment', 'v1', 'redeem', 'u2')");
  EXPECT_EQ(text_of(db, "SELECT group_concat(user_id, ',') FROM audit_log"), "u1,u2");
  // With no session member, the user stays NULL. The payload may be left out entirely, but a
  // payload that is not valid JSON is refused.
  db.exec("UPDATE app_session SET user_id = NULL");
  db.exec("INSERT INTO audit_log (entity, action) VALUES ('investment', 'undo')");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM audit_log WHERE user_id IS NULL"), 1);
  EXPECT_THROW(db.exec("INSERT INTO audit_log (entity, action, payload) VALUES ('x', 'y', 'not json')"), AppError);
}

// Inserting an investment writes two "initial" value points, both with the quantity: one on its
// application date with the invested amount (30000), one on today's local date with the current
// value (31000). Later updates rewrite today's point and choose its source by what changed.
TEST_F(Seeded, InvestmentValuesAndHistoryFollowHowTheValueChanged) {
  // The points use the local calendar date, so today is read from SQLite with 'localtime' rather
  // than from the C++ clock.
  const std::string today = text_of(db, "SELECT date('now', 'localtime')");
  db.exec("INSERT INTO investments (id, family_id, name, type, quantity_e8, invested_amount, current_value, application_date) "
          "VALUES ('v2', 'f1', 'PETR4', 'stock', 1000000000, 30000, 31000, '2024-03-04')");
  // Each point is joined as date=value/quantity/source in date order, with "-" for a NULL
  // quantity_e8.
  EXPECT_EQ(text_of(db, "SELECT group_concat(date || '=' || value || '/' || COALESCE(quantity_e8, '-') || '/' || source, ' ') "
                        "FROM (SELECT * FROM investment_values WHERE investment_id = 'v2' ORDER BY date)"),
            "2024-03-04=30000/1000000000/initial " + today + "=31000/1000000000/initial");
  db.exec("DELETE FROM audit_log");

  // A quote refresh: a point of source quote, no history.
  db.exec("UPDATE investments SET current_value = 32000, quote_updated_at = '2024-05-01T10:00:00.000Z' WHERE id = 'v2'");
  EXPECT_EQ(text_of(db, "SELECT value || '/' || source FROM investment_values WHERE investment_id = 'v2' AND date = '" +
                            today + "'"),
            "32000/quote");
  EXPECT_TRUE(audit(db).empty());
  // Index earnings move accrued_until: no history either.
  db.exec("UPDATE investments SET current_value = 32100, accrued_until = '2024-05-02' WHERE id = 'v2'");
  EXPECT_TRUE(audit(db).empty());
  EXPECT_EQ(text_of(db, "SELECT value || '/' || source FROM investment_values WHERE investment_id = 'v2' AND date = '" +
                            today + "'"),
            "32100/manual");
  // A value typed by hand: history and a manual point; twice on a day leaves one point, the last value.
  db.exec("UPDATE investments SET current_value = 33000 WHERE id = 'v2'");
  db.exec("UPDATE investments SET current_value = 34000 WHERE id = 'v2'");
  EXPECT_EQ(audit(db).size(), 2u);
  EXPECT_EQ(text_of(db, "SELECT value || '/' || source FROM investment_values WHERE investment_id = 'v2' AND date = '" +
                            today + "'"),
            "34000/manual");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM investment_values WHERE investment_id = 'v2'"), 2);
  // A deposit moves the invested amount: a movement point.
  db.exec("UPDATE investments SET current_value = 44000, invested_amount = 40000 WHERE id = 'v2'");
  EXPECT_EQ(text_of(db, "SELECT source FROM investment_values WHERE investment_id = 'v2' AND date = '" + today + "'"),
            "movement");
  // Only the name: history, but no point.
  const std::string stamp = text_of(db, "SELECT updated_at FROM investment_values WHERE investment_id = 'v2' AND date = '" +
                                            today + "'");
  db.exec("UPDATE investments SET name = 'Petrobras' WHERE id = 'v2'");
  EXPECT_EQ(text_of(db, "SELECT updated_at FROM investment_values WHERE investment_id = 'v2' AND date = '" + today + "'"),
            stamp);
  EXPECT_EQ(audit(db).size(), 4u);
  // The index base columns are not recorded.
  db.exec("UPDATE investments SET value_base = 1, value_base_through = '2024-05-01', value_base_log_id = 3 WHERE id = 'v2'");
  EXPECT_EQ(audit(db).size(), 4u);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM json_each((SELECT payload FROM audit_log ORDER BY id DESC LIMIT 1), '$.new') "
                      "WHERE key LIKE 'value_base%'"),
            0);
}

}  // namespace
}  // namespace valmora::db
