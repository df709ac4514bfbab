#include "core/src/backup/restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/src/backup/backups.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/db/test_support.h"
#include "core/src/db/write_refusal.h"
#include "core/src/error/app_error.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::backup {
namespace {

namespace fs = std::filesystem;

using testing::expect_error;
using testing::marker;
using testing::put_marker;

std::size_t files_in(const fs::path& folder) {
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A live database in its data folder holding the marker "atual", and a folder for backup files.
class Restore : public ::testing::Test {
 protected:
  Restore() { put_marker(live_.db, "atual"); }

  db::Db& db() { return live_.db; }
  const fs::path& data_dir() const { return live_.dir.path(); }
  fs::path db_path() const { return data_dir() / "valmora.db"; }
  fs::path pre_restore_dir() const { return backup_folder(data_dir(), BackupKind::PreRestore); }

  // A plain copy of `source` in the files folder, as VACUUM INTO writes it.
  fs::path copy_of(db::Db& source, const std::string& name) {
    const fs::path file = files_.file(name);
    source.exec("VACUUM INTO ?1", file.string());
    return file;
  }
  // A backup of the live database holding the marker `value` (the live marker stays "atual").
  fs::path backup_with_marker(const std::string& value, const std::string& name = "copia.db") {
    put_marker(db(), value);
    const fs::path file = copy_of(db(), name);
    put_marker(db(), "atual");
    return file;
  }
  RestoreResult restore(const fs::path& source) {
    return restore_database_from_file(db(), data_dir(), db_path(), source);
  }

  db::TempDb live_ = db::make_temp_db();
  db::TempDir files_;
};

TEST_F(Restore, BringsTheOldDataBackAfterASafetyCopy) {
  const fs::path source = backup_with_marker("antiga");
  const RestoreResult result = restore(source);

  EXPECT_EQ(marker(db()), "antiga");
  EXPECT_EQ(result.restored_version, 14);
  EXPECT_TRUE(result.applied_migrations.empty());
  EXPECT_EQ(result.pre_restore_backup.parent_path(), pre_restore_dir());
  EXPECT_EQ(result.pre_restore_backup.filename().string().rfind("valmora-pre-restore-", 0), 0u);
  // The safety copy holds the data of before; the database stays in WAL mode.
  auto safety = db::Db::open(result.pre_restore_backup);
  EXPECT_EQ(marker(safety), "atual");
  EXPECT_EQ(db().query_one("PRAGMA journal_mode", [](const db::Row& r) { return r.text(0); }), "wal");
  EXPECT_EQ(db().query_int("PRAGMA foreign_keys"), 1);
  // The chosen file is read, never written.
  EXPECT_FALSE(fs::exists(source.string() + "-wal"));
  EXPECT_FALSE(fs::exists(source.string() + "-journal"));
}

TEST_F(Restore, AnOlderBackupIsMigratedAfterTheCopy) {
  db::TempDb old = db::make_temp_db(8);
  put_marker(old.db, "versão 8");
  const fs::path source = copy_of(old.db, "v8.db");

  const RestoreResult result = restore(source);
  EXPECT_EQ(result.restored_version, 8);
  EXPECT_EQ(result.applied_migrations, (std::vector<std::int64_t>{9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(db::schema_version(db()), 14);
  EXPECT_EQ(marker(db()), "versão 8");
}

TEST_F(Restore, TheDatabaseInUseIsRefusedWhateverItsName) {
  const fs::path link = files_.file("atalho.db");
  fs::create_symlink(db_path(), link);
  const fs::path hard = files_.file("mesmo-arquivo.db");
  fs::create_hard_link(db_path(), hard);
  const fs::path dotted = data_dir() / "." / ".." / data_dir().filename() / "valmora.db";
  for (const fs::path& source : {db_path(), link, hard, dotted}) {
    expect_error([&] { restore(source); }, ErrorKind::InvalidInput, kSourceIsLiveDatabase);
  }
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_EQ(marker(db()), "atual");
}

TEST_F(Restore, ANewerSchemaIsRefusedBeforeTheSafetyCopy) {
  const fs::path source = backup_with_marker("futura");
  {
    auto file = db::Db::open(source);
    file.exec("INSERT INTO _migrations (version, name, checksum) VALUES (15, 'futura', 'x')");
  }
  expect_error([&] { restore(source); }, ErrorKind::DbNewerThanApp,
               "o banco de dados (versão 15) foi criado por uma versão mais nova do aplicativo (suporta até 14). "
               "Atualize o aplicativo.");
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_EQ(marker(db()), "atual");
}

TEST_F(Restore, ATamperedChecksumPutsTheDataOfBeforeBack) {
  const fs::path source = backup_with_marker("adulterada");
  {
    auto file = db::Db::open(source);
    file.exec("UPDATE _migrations SET checksum = 'adulterado' WHERE version = 3");
    file.exec_script("PRAGMA journal_mode = DELETE;");
  }
  expect_error([&] { restore(source); }, ErrorKind::MigrationChecksum);
  EXPECT_EQ(marker(db()), "atual");
  EXPECT_EQ(db::schema_version(db()), 14);
  db::verify_applied_migrations(db());
  EXPECT_EQ(files_in(pre_restore_dir()), 1u);  // the safety copy stays
}

TEST_F(Restore, FilesThatAreNotBackupsChangeNothing) {
  const fs::path text = files_.file("notas.txt");
  std::ofstream(text) << "isto não é um banco de dados, apenas um texto qualquer";
  expect_error([&] { restore(text); }, ErrorKind::DbError);

  const fs::path foreign = files_.file("outro.db");
  {
    auto other = db::Db::open(foreign);
    other.exec_script("CREATE TABLE notas (texto TEXT);");
  }
  expect_error([&] { restore(foreign); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o arquivo não é um banco do Valmora");

  expect_error([&] { restore(files_.file("nao-existe.db")); }, ErrorKind::IoError,
               "erro de arquivo: arquivo ou pasta não encontrado");
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_EQ(marker(db()), "atual");
}

// Every row of a table, in a stable order, as one text.
std::string rows_of(db::Db& database, const std::string& table) {
  std::string all;
  sqlite3_stmt* stmt = nullptr;
  const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY 1";
  EXPECT_EQ(sqlite3_prepare_v2(database.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << table;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    all += "\n";
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
      all += text != nullptr ? text : "<null>";
      all += "|";
    }
  }
  sqlite3_finalize(stmt);
  return all;
}

// Every row of every table, in a stable order, as one text: equal texts mean equal content.
std::string content_of(db::Db& database) {
  std::vector<std::string> tables;
  database.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                 [&](const db::Row& r) { tables.push_back(r.text(0)); });
  std::string all;
  for (const auto& table : tables) all += "\n#" + table + rows_of(database, table);
  return all;
}

// A backup of the build before the table of recurring rules was rebuilt (version 13), with a
// rule ended after its start, one whose end is its start, a paused one counted by occurrences,
// their entries and their history: restored and migrated, every row is as it was, the history
// triggers and the references work, and an end before the start is now kept.
TEST_F(Restore, AnEarlierBuildsRecurringRulesComeBackWhole) {
  db::TempDb old = db::make_temp_db(13);
  old.db.exec_script(R"sql(
    INSERT INTO families (id, name) VALUES ('f', 'Casa');
    INSERT INTO users (id, name) VALUES ('u', 'Ana');
    INSERT INTO accounts (id, family_id, name, type, initial_balance_date)
    VALUES ('a', 'f', 'Banco', 'checking', '2025-01-01'), ('b', 'f', 'Poupança', 'savings', '2025-01-01');
    INSERT INTO categories (id, family_id, name, kind) VALUES ('c', 'f', 'Moradia', 'expense');
    INSERT INTO projects (id, family_id, name) VALUES ('p', 'f', 'Mudança');
    INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, interval_count,
      start_date, end_date, occurrences, category_id, account_id, destination_account_id, responsible_user_id,
      active, business_days, project_id, day_rule, day_rule_n, business_shift, amount_rule, daily_amount,
      days_reference)
    VALUES
      ('r1', 'f', 'expense', 'Aluguel', 200000, 'monthly', 1, '2025-01-10', '2025-04-25', NULL, 'c', 'a', NULL,
       'u', 1, 1, 'p', 'fixed', NULL, 'next', 'fixed', NULL, 'same_month'),
      ('r2', 'f', 'expense', 'Matrícula', 50000, 'yearly', 1, '2025-02-03', '2025-02-03', NULL, 'c', 'a', NULL,
       NULL, 1, 0, NULL, 'fixed', NULL, 'none', 'fixed', NULL, 'same_month'),
      ('r3', 'f', 'transfer', 'Reserva', 63000, 'monthly', 2, '2025-01-01', NULL, 12, NULL, 'a', 'b',
       NULL, 0, 0, NULL, 'business_day', 5, 'none', 'per_business_day', 3000, 'next_month');
    INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id, status,
      recurring_id, recurring_date)
    VALUES ('t1', 'f', 'expense', 'Aluguel', 200000, '2025-01-10', 'a', 'c', 'confirmed', 'r1', NULL),
           ('t2', 'f', 'expense', 'Aluguel', 200000, '2025-05-12', 'a', 'c', 'cancelled', NULL, '2025-05-10'),
           ('t3', 'f', 'expense', 'Matrícula', 50000, '2025-02-03', 'a', 'c', 'pending', 'r2', NULL);
  )sql");
  const std::string rules = rows_of(old.db, "recurring_transactions");
  const std::string entries = rows_of(old.db, "transactions");
  const std::string history = rows_of(old.db, "audit_log");
  ASSERT_EQ(old.db.query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring_transactions'"), 3);

  const RestoreResult result = restore(copy_of(old.db, "v13.db"));
  EXPECT_EQ(result.restored_version, 13);
  EXPECT_EQ(result.applied_migrations, (std::vector<std::int64_t>{14}));
  EXPECT_EQ(rows_of(db(), "recurring_transactions"), rules);
  EXPECT_EQ(rows_of(db(), "transactions"), entries);
  // The rebuild writes no history.
  EXPECT_EQ(rows_of(db(), "audit_log"), history);
  EXPECT_EQ(db().query_one("PRAGMA integrity_check", [](const db::Row& r) { return r.text(0); }), "ok");
  EXPECT_FALSE(db().query_one("PRAGMA foreign_key_check", [](const db::Row&) { return true; }));

  // An end before the start, as ending a rule whose start was moved later writes it; the change
  // goes into the history, and a rule with entries still cannot be deleted.
  EXPECT_EQ(db().exec("UPDATE recurring_transactions SET end_date = '2025-01-31' WHERE id = 'r2'"), 1);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring_transactions' AND "
                           "entity_id = 'r2' AND action = 'update' AND "
                           "json_extract(payload, '$.new.end_date') = '2025-01-31'"),
            1);
  EXPECT_THROW(db().exec("DELETE FROM recurring_transactions WHERE id = 'r1'"), AppError);
  EXPECT_THROW(db().exec("UPDATE recurring_transactions SET account_id = 'nenhuma' WHERE id = 'r3'"), AppError);
  db().exec("DELETE FROM recurring_transactions WHERE id = 'r3'");
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM audit_log WHERE entity_id = 'r3' AND action = 'delete'"), 1);
}

// Sources that would leave the database broken, or the program waiting, are refused before the
// data in use are touched.
TEST_F(Restore, RefusesAPipeAMissingTableAndBrokenReferences) {
  const fs::path dropped = backup_with_marker("antiga", "sem-tabela.db");
  const fs::path orphan = backup_with_marker("antiga", "orfao.db");
  const std::string before = content_of(db());

  const fs::path pipe = files_.file("fila.db");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  expect_error([&] { restore(pipe); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o arquivo não é um banco do Valmora");

  {
    auto copy = db::Db::open(dropped);
    copy.exec_script("DROP TABLE saved_filters;");
  }
  expect_error([&] { restore(dropped); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o arquivo não é um banco do Valmora");

  {
    auto copy = db::Db::open(orphan);
    copy.exec_script(R"sql(
      PRAGMA foreign_keys = OFF;
      INSERT INTO families (id, name) VALUES ('f', 'Casa');
      INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, account_id)
      VALUES ('r', 'f', 'expense', 'Aluguel', 100, 'monthly', '2025-01-01', 'conta-que-nao-existe');
    )sql");
  }
  expect_error([&] { restore(orphan); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o backup está danificado: há registros sem a referência que "
               "deveriam ter");

  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_EQ(content_of(db()), before);
  // A sound copy of an older schema has only that schema's tables, and is taken.
  EXPECT_EQ(marker(db()), "atual");
  restore(backup_with_marker("antiga", "boa.db"));
  EXPECT_EQ(marker(db()), "antiga");
}

// Crafted files: one holding nothing but an empty list of migrations, and one whose saved filter
// nests far deeper than the program ever writes (its check set aside). Neither replaces the data.
TEST_F(Restore, RefusesAnEmptyShellAndAFilterNestedBeyondWhatIsKept) {
  const fs::path deep = backup_with_marker("antiga", "fundo.db");
  const fs::path sound = backup_with_marker("antiga", "boa.db");
  const std::string before = content_of(db());
  const fs::path shell = files_.file("vazio.db");
  {
    auto file = db::Db::open(shell);
    file.exec_script("CREATE TABLE _migrations (version INTEGER PRIMARY KEY, checksum TEXT, applied_at TEXT);");
  }
  expect_error([&] { restore(shell); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o arquivo não é um banco do Valmora");

  {
    auto file = db::Db::open(deep);
    file.exec_script("INSERT INTO families (id, name) VALUES ('f', 'Casa'); PRAGMA ignore_check_constraints = ON;");
    file.exec("INSERT INTO saved_filters (id, family_id, name, filter) VALUES ('s', 'f', 'Fundo', ?1)",
              std::string(200000, '[') + std::string(200000, ']'));
  }
  expect_error([&] { restore(deep); }, ErrorKind::Integrity,
               "verificação de integridade falhou: o backup está danificado: há um filtro salvo que não pode ser "
               "lido");
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_EQ(content_of(db()), before);

  // Once the data folder has moved, nothing is restored here: it would stay behind.
  db::refuse_writes(db(), "reabra o Valmora para continuar usando a nova pasta");
  expect_error([&] { restore(sound); }, ErrorKind::InvalidInput, "reabra o Valmora para continuar usando a nova pasta");
  EXPECT_EQ(marker(db()), "atual");
}

// A copy of the live database's backup `source` changed by `script` (as an outside tool would).
void change(const fs::path& file, const std::string& script) {
  auto database = db::Db::open(file);
  database.exec_script(script);
  database.exec_script("PRAGMA journal_mode = DELETE;");
}

constexpr auto kSchemaRefusal =
    "verificação de integridade falhou: o backup foi alterado fora do Valmora: a estrutura do banco não é a que o "
    "Valmora cria";
constexpr auto kSizeRefusal =
    "verificação de integridade falhou: o backup foi alterado fora do Valmora: guarda textos ou arquivos maiores do "
    "que o Valmora aceita";

// A backup edited outside the program, with code or a shape of its own, is refused and changes
// nothing: its schema must be exactly the one of the version it records.
TEST_F(Restore, RefusesASchemaItsMigrationsDoNotMake) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"a trigger", "CREATE TRIGGER zz AFTER INSERT ON transactions BEGIN "
                    "UPDATE transactions SET amount = amount * 100 WHERE id = NEW.id; END;"},
      {"a table without its key",
       "CREATE TABLE p (family_id TEXT, month TEXT, accounts INTEGER, investments INTEGER, assets INTEGER, "
       "liabilities INTEGER, cards INTEGER, net INTEGER, updated_at TEXT); DROP TABLE patrimony_snapshots; "
       "ALTER TABLE p RENAME TO patrimony_snapshots;"},
      {"a check taken off", "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                            "'CHECK (amount > 0)', '') WHERE name = 'installments'; PRAGMA writable_schema = OFF;"},
      {"an index of its own", "CREATE INDEX zz ON transactions (notes);"},
      {"a view", "CREATE VIEW zz AS SELECT id FROM transactions;"},
      {"a column more", "ALTER TABLE accounts ADD COLUMN extra TEXT;"},
      {"a table more", "CREATE TABLE zz (x TEXT);"},
      {"an index dropped", "DROP INDEX idx_tx_account;"},
      {"a history trigger dropped", "DROP TRIGGER trg_hist_transactions_ins;"},
  };
  for (const auto& c : cases) {
    const fs::path source = backup_with_marker("antiga", std::string(c.name) + ".db");
    change(source, c.script);
    const std::string before = content_of(db());
    expect_error([&] { restore(source); }, ErrorKind::Integrity, kSchemaRefusal);
    EXPECT_FALSE(fs::exists(pre_restore_dir())) << c.name;
    EXPECT_EQ(content_of(db()), before) << c.name;
  }
  // Nothing of the private copies stays in the data folder.
  EXPECT_EQ(testing::names_in(data_dir()), (std::vector<std::string>{"valmora.db", "valmora.db-shm", "valmora.db-wal"}));
}

// The speed structures are the program's own to make: whatever a backup holds under their names
// (an older build's, or code put there) is dropped and made again, and a backup of a database
// brought up from an older version is the same as one made new.
TEST_F(Restore, TakesItsOwnSpeedStructuresFromAnyBuildAndMakesThemAgain) {
  // The live database as the program keeps it, with its speed structures.
  db::apply_speed_script(db());
  const fs::path source = backup_with_marker("antiga", "rapida.db");
  change(source, R"sql(
    DROP TRIGGER trg_tx_search_ins;
    CREATE TRIGGER trg_tx_search_ins AFTER INSERT ON transactions BEGIN
      UPDATE transactions SET amount = amount * 100 WHERE id = NEW.id;
    END;
    DROP INDEX idx_tx_account_sums;
    CREATE INDEX idx_tx_account_sums ON transactions (account_id, status, type, amount);
    ANALYZE;
  )sql");
  restore(source);
  EXPECT_EQ(marker(db()), "antiga");
  EXPECT_TRUE(db::has_entry_search(db()));
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'"), 0);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%amount * 100%'"), 0);
  EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM pragma_index_info('idx_tx_account_sums') WHERE name = 'date'"), 1);

  // Migrated 1..8, then 9..14: the same schema as 1..14 at once.
  db::TempDb old = db::make_temp_db(8);
  db::run_migrations(old.db);
  put_marker(old.db, "atualizada");
  restore(copy_of(old.db, "atualizada.db"));
  EXPECT_EQ(marker(db()), "atualizada");
}

// What the program writes within a bound (a name of 60 characters, a description of 120, notes of
// 500, a receipt of 10 MiB) comes back; one character or byte more, or a receipt whose size is
// not its content's, and the file is refused whole.
TEST_F(Restore, RefusesTextsAndFilesBeyondWhatTheProgramWrites) {
  const std::string family = "INSERT INTO families (id, name) VALUES ('f', 'Casa');"
                             "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
                             "VALUES ('a', 'f', 'Banco', 'checking', '2025-01-01');";
  const auto entry = [](const std::string& description, const std::string& notes) {
    return "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, notes) VALUES "
           "('t', 'f', 'income', '" + description + "', 100, '2025-01-02', 'a', '" + notes + "');";
  };
  const auto receipt = [](std::int64_t bytes, std::int64_t size) {
    return "INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) VALUES ('r', 't', 'r.pdf', "
           "'application/pdf', " + std::to_string(size) + ", zeroblob(" + std::to_string(bytes) + "));";
  };
  std::string a120;
  for (int i = 0; i < 120; ++i) a120 += "ã";
  struct Case {
    std::string name;
    std::string script;
    bool refused;
  };
  const Case cases[] = {
      {"description 120", family + entry(std::string(120, 'd'), "n"), false},
      {"description of 120 accented letters", family + entry(a120, "n"), false},
      {"description 121", family + entry(std::string(121, 'd'), "n"), true},
      {"notes 500", family + entry("d", std::string(500, 'n')), false},
      {"notes 501", family + entry("d", std::string(501, 'n')), true},
      {"account name 61", family + "UPDATE accounts SET name = '" + std::string(61, 'c') + "';", true},
      {"goal description 301",
       family + "INSERT INTO goals (id, family_id, name, target_amount, description) VALUES ('g', 'f', 'Meta', 1, '" +
           std::string(301, 'g') + "');",
       true},
      {"an identifier of 300", "INSERT INTO families (id, name) VALUES ('" + std::string(300, 'f') + "', 'Casa');", true},
      {"a description cut short by a NUL",
       family + entry("d", "n") + "UPDATE transactions SET description = 'd' || CAST(zeroblob(1000) AS TEXT);", true},
      {"receipt of 10 MiB", family + entry("d", "n") + receipt(10485760, 10485760), false},
      {"receipt of 10 MiB and a byte", family + entry("d", "n") + receipt(10485761, 10485760), true},
      {"receipt whose size is not its content's", family + entry("d", "n") + receipt(10, 20), true},
      {"a setting of 16 MiB and a byte",
       "INSERT INTO settings (key, value) VALUES ('x', CAST(zeroblob(16777217) AS TEXT));", true},
  };
  const fs::path original = backup_with_marker("atual", "original.db");
  int n = 0;
  for (const auto& c : cases) {
    const fs::path source = backup_with_marker("antiga", "limite-" + std::to_string(++n) + ".db");
    change(source, c.script);
    const std::string before = content_of(db());
    if (c.refused) {
      expect_error([&] { restore(source); }, ErrorKind::Integrity, kSizeRefusal);
      EXPECT_EQ(content_of(db()), before) << c.name;
    } else {
      EXPECT_NO_THROW(restore(source)) << c.name;
      EXPECT_EQ(marker(db()), "antiga") << c.name;
      restore(original);
    }
  }
}

TEST_F(Restore, KeepsTheTenNewestSafetyCopies) {
  fs::create_directories(pre_restore_dir());
  for (int i = 0; i < 10; ++i) {
    const fs::path old = pre_restore_dir() / ("valmora-pre-restore-2001-01-01_00000" + std::to_string(i) + ".db");
    std::ofstream(old) << std::string("SQLite format 3\0", 16) << "x";
    const timespec times[2] = {{1'000'000'000 + i, 0}, {1'000'000'000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
  }
  const RestoreResult result = restore(backup_with_marker("antiga"));
  EXPECT_EQ(files_in(pre_restore_dir()), 10u);
  EXPECT_TRUE(fs::exists(result.pre_restore_backup));
  EXPECT_FALSE(fs::exists(pre_restore_dir() / "valmora-pre-restore-2001-01-01_000000.db"));
}

TEST_F(Restore, RestoreAndMigrateCopiesEveryPage) {
  // A bigger source than the database in use, so that the copy takes several steps of 100 pages.
  db::TempDb big = db::make_temp_db();
  const std::string filler(3000, 'x');
  db::Transaction fill(big.db);
  for (int i = 0; i < 600; ++i) {
    big.db.exec("INSERT INTO settings (key, value) VALUES (?1, ?2)", "enchimento-" + std::to_string(i), filler);
  }
  put_marker(big.db, "grande");
  fill.commit();
  const fs::path source = copy_of(big.db, "grande.db");

  EXPECT_TRUE(restore_and_migrate(db(), source).empty());
  EXPECT_EQ(marker(db()), "grande");
  EXPECT_EQ(db().query_one("PRAGMA integrity_check", [](const db::Row& r) { return r.text(0); }), "ok");
}

}  // namespace
}  // namespace valmora::backup
