// Restores, encrypted backups and moving the data folder as the interface drives them: the real
// `valmora --serve` binary with a fresh application-data folder, over its loopback host.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/db/migrations.h"
#include "core/src/db/test_support.h"
#include "core/src/testing/test_helpers.h"
#include "src/host/serve_fixture.h"

namespace valmora::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// This password has at least the 8 characters that save_encrypted_backup demands.
constexpr const char* kPassword = "senha-do-backup";

using testing::files_ending;
using testing::keys_of;
using testing::read;
using testing::Valmora;
using testing::write;

// The expected error is built with ordered_json so that "code" comes before "message", because the
// tests compare the dumped text exactly.
std::string error_text(std::string_view code, std::string_view message) {
  return ordered_json{{"code", code}, {"message", message}}.dump();
}

// files_ is a second temporary folder outside the data folder, used for backup files, crafted
// databases and candidate data folders.
class RestoreHost : public testing::ServeTest {
 protected:
  // The pre-restore folder is created only when a restore actually begins, so whether it exists
  // tells whether a refused restore got that far.
  fs::path pre_restore_dir() const { return app_dir() / "backups" / "pre-restore"; }
  fs::path file(const std::string& name) const { return files_.path() / name; }

  // Sets up the family "Casa" of the owner Ana in personal use.
  void setup(Valmora& app) {
    app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  }
  // get<std::string> throws if there is no family, so this is called only after setup or after a
  // restore that keeps one.
  static std::string family_name(Valmora& app) { return app.api("get_family")["name"].get<std::string>(); }

  // A database file of this program at `version`, made beside the application.
  fs::path database_at(std::int64_t version, const std::string& name) {
    const fs::path path = file(name);
    auto database = db::Db::open(path);
    // migrations_up_to limits the schema to `version`, so the file looks like one written by an
    // older build.
    db::run_migrations(database, db::migrations_up_to(version));
    // journal mode DELETE leaves no -wal file beside the database, so all of its content is inside
    // the one file that gets restored.
    database.exec_script("PRAGMA journal_mode = DELETE;");
    return path;
  }

  db::TempDir files_;
};

// An encrypted backup is saved and checked, the family is renamed, and the restore brings the old
// name back with a safety copy of the replaced database.
TEST_F(RestoreHost, EncryptedBackupRoundTrip) {
  Valmora app(xdg_.path());
  setup(app);
  const fs::path target = file("backup.vmcrypt");

  // Seven characters are refused before any file is written.
  EXPECT_EQ(app.api_error("save_encrypted_backup", {{"path", target.string()}, {"password", "1234567"}}),
            error_text("INVALID_INPUT", "a senha precisa ter pelo menos 8 caracteres"));
  // The call answers with the path it wrote.
  EXPECT_EQ(app.api("save_encrypted_backup", {{"path", target.string()}, {"password", "ãéíóúçâê"}}), target.string());
  // The same data saved plain: the encrypted file is 50 bytes longer.
  const fs::path plain = file("plain.db");
  app.api("save_backup_copy", {{"path", plain.string()}});
  const std::string bytes = read(target);
  EXPECT_EQ(bytes.substr(0, 6), "VMENC1");
  EXPECT_EQ(bytes.size(), fs::file_size(plain) + 50);
  // No plain .claro file or unfinished .parcial file is left behind in the home folder or in the
  // target folder.
  EXPECT_TRUE(files_ending(xdg_.path(), ".claro").empty());
  EXPECT_TRUE(files_ending(files_.path(), ".claro").empty());
  EXPECT_TRUE(files_ending(files_.path(), ".parcial").empty());
  EXPECT_EQ(app.api("is_encrypted_backup", {{"path", target.string()}}), true);
  EXPECT_EQ(app.api("is_encrypted_backup", {{"path", plain.string()}}), false);

  // The rename is the change the restore must undo; the family is "Casa" again afterwards.
  app.api("rename_family", {{"name", "Depois"}});
  // call() is used instead of ok() so the status and the exact key order of the body can be
  // checked.
  const auto answer =
      app.call("restore_encrypted_backup", json{{"path", target.string()}, {"password", "ãéíóúçâê"}}.dump());
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(keys_of(answer.body),
            (std::vector<std::string>{"preRestoreBackup", "restoredVersion", "appliedMigrations"}));
  // Version 14 is the newest schema, so no migration runs after the restore.
  EXPECT_EQ(answer.body["restoredVersion"], 14);
  EXPECT_EQ(answer.body["appliedMigrations"], json::array());
  // The database being replaced is saved first, under the pre-restore folder.
  const fs::path safety = answer.body["preRestoreBackup"].get<std::string>();
  EXPECT_EQ(safety.parent_path(), pre_restore_dir());
  EXPECT_TRUE(fs::exists(safety));
  EXPECT_EQ(family_name(app), "Casa");
  // The temporary restore file is gone after the success.
  EXPECT_FALSE(fs::exists(app_dir() / "restaurando.tmp.db"));
  app.terminate();
}

// Every kind of damage, and the wrong password, is refused before anything is replaced: the family
// keeps its current name and no pre-restore folder appears.
TEST_F(RestoreHost, DamagedEncryptedFilesChangeNothing) {
  Valmora app(xdg_.path());
  setup(app);
  const fs::path target = file("backup.vmcrypt");
  app.api("save_encrypted_backup", {{"path", target.string()}, {"password", kPassword}});
  app.api("rename_family", {{"name", "Atual"}});
  const std::string good = read(target);

  const std::string damaged_text = error_text("INVALID_INPUT", "senha errada ou arquivo danificado");
  // One byte of each part: salt, nonce, ciphertext, tag.
  for (const std::size_t at : {std::size_t{10}, std::size_t{25}, good.size() / 2, good.size() - 1}) {
    std::string damaged = good;
    // XOR with 0x20 flips one bit, so the length stays the same and only the content is wrong.
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    write(file("danificado.vmcrypt"), damaged);
    EXPECT_EQ(
        app.error("restore_encrypted_backup", {{"path", file("danificado.vmcrypt").string()}, {"password", kPassword}}),
        damaged_text)
        << at;
  }
  // A wrong password gets the same message as a damaged file, so the two cannot be told apart.
  EXPECT_EQ(app.error("restore_encrypted_backup", {{"path", target.string()}, {"password", "outra-senha"}}),
            damaged_text);
  struct Short {
    std::size_t length;
    std::string expected;
  };
  // A 34-byte prefix is rejected as not being an encrypted backup at all, while 40 bytes, and a
  // file missing its last 10 bytes, are reported as damaged.
  const Short shorts[] = {
      {34, error_text("INVALID_INPUT", "este arquivo não é um backup criptografado do Valmora")},
      {40, damaged_text},
      {good.size() - 10, damaged_text},
  };
  for (const auto& s : shorts) {
    write(file("curto.vmcrypt"), good.substr(0, s.length));
    EXPECT_EQ(
        app.error("restore_encrypted_backup", {{"path", file("curto.vmcrypt").string()}, {"password", kPassword}}),
        s.expected)
        << s.length;
  }
  // None of these attempts replaced the database or created the safety folder.
  EXPECT_EQ(family_name(app), "Atual");
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  app.terminate();
}

// Three plain restores are refused: the live database itself, directly or through a link; a file
// newer than the program; and a file whose migration record was changed.
TEST_F(RestoreHost, PlainRestoresRefuseTheLiveDatabaseNewerSchemasAndChangedMigrations) {
  Valmora app(xdg_.path());
  setup(app);
  const std::string own = error_text("INVALID_INPUT", "esse é o próprio banco em uso; escolha um arquivo de backup");
  EXPECT_EQ(app.error("restore_backup", {{"path", (app_dir() / "valmora.db").string()}}), own);
  fs::create_symlink(app_dir() / "valmora.db", file("atalho.db"));
  // The path goes through a symbolic link to the live database and is still recognised as the same
  // file.
  EXPECT_EQ(app.error("restore_backup", {{"path", file("atalho.db").string()}}), own);

  const fs::path newer = database_at(14, "v15.db");
  {
    auto database = db::Db::open(newer);
    // A version 15 row is added to a version 14 file, which makes the file look newer than the
    // program.
    database.exec("INSERT INTO _migrations (version, name, checksum) VALUES (15, 'futura', 'x')");
  }
  const auto refused = app.call("restore_backup", json{{"path", newer.string()}}.dump());
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["code"], "DB_NEWER_THAN_APP");
  // The refusal comes before any safety copy is made.
  EXPECT_FALSE(fs::exists(pre_restore_dir()));

  app.api("rename_family", {{"name", "Antes"}});
  const fs::path tampered = file("adulterado.db");
  app.api("save_backup_copy", {{"path", tampered.string()}});
  {
    auto database = db::Db::open(tampered);
    // Changing the checksum of migration 5 is enough to refuse the file, even though its data is
    // intact.
    database.exec("UPDATE _migrations SET checksum = 'adulterado' WHERE version = 5");
    database.exec_script("PRAGMA journal_mode = DELETE;");
  }
  app.api("rename_family", {{"name", "Atual"}});
  const auto checksum = app.call("restore_backup", json{{"path", tampered.string()}}.dump());
  EXPECT_EQ(checksum.status, 400);
  EXPECT_EQ(checksum.body["code"], "MIGRATION_CHECKSUM");
  // The family stays "Atual", so the refused file changed nothing.
  EXPECT_EQ(family_name(app), "Atual");
  app.terminate();
}

TEST_F(RestoreHost, AVersionEightBackupIsMigratedAfterTheRestore) {
  Valmora app(xdg_.path());
  setup(app);
  const fs::path old = database_at(8, "v8.db");
  const auto answer = app.ok("restore_backup", {{"path", old.string()}});
  EXPECT_EQ(answer["restoredVersion"], 8);
  // The restored version 8 file is brought up to date, and the migrations are listed in the order
  // they ran.
  EXPECT_EQ(answer["appliedMigrations"], json({9, 10, 11, 12, 13, 14}));
  // The restored file held no family.
  EXPECT_TRUE(app.api("get_family").is_null());
  app.terminate();
}

// A member who is not the owner is refused every restore, every change of folder and the encrypted
// save, and none of them leaves a trace; after signing in, the owner can do all of them.
TEST_F(RestoreHost, RestoresAndMovesAreForTheOwner) {
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  // Member 0 is the owner Ana and member 1 is the added member Bia.
  const auto members = app.api("add_family_member", {{"name", "Bia"}})["members"];
  const auto ana = members[0]["userId"].get<std::string>();
  const auto bia = members[1]["userId"].get<std::string>();
  const fs::path plain = file("copia.db");
  app.api("save_backup_copy", {{"path", plain.string()}});
  const fs::path encrypted = file("copia.vmcrypt");
  app.api("save_encrypted_backup", {{"path", encrypted.string()}, {"password", kPassword}});
  app.api("reset_member_password", {{"userId", bia}, {"temporary", "temporaria"}});
  app.api("set_own_password", {{"newPassword", "senha-da-ana"}});
  // The pointer file exists only so the test can check that a refused reset_data_location leaves
  // it in place.
  write(app_dir() / "pasta-dos-dados.txt", app_dir().string());
  app.api("logout");
  // From here on the requests are made as Bia, who is not the owner.
  app.api("login", {{"userId", bia}, {"password", "temporaria"}});

  const std::string owner_only = error_text("INVALID_INPUT", "só o dono da família pode fazer isso");
  EXPECT_EQ(app.error("restore_backup", {{"path", plain.string()}}), owner_only);
  EXPECT_EQ(app.error("restore_encrypted_backup", {{"path", encrypted.string()}, {"password", kPassword}}), owner_only);
  EXPECT_EQ(app.error("change_data_location", {{"path", files_.path().string()}, {"mode", "copy"}}), owner_only);
  EXPECT_EQ(app.error("reset_data_location"), owner_only);
  // The refused encrypted save must not create the target file either.
  EXPECT_EQ(app.api_error("save_encrypted_backup", {{"path", file("outro.vmcrypt").string()}, {"password", kPassword}}),
            owner_only);
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_FALSE(fs::exists(files_.path() / "valmora.db"));
  EXPECT_FALSE(fs::exists(file("outro.vmcrypt")));
  EXPECT_TRUE(fs::exists(app_dir() / "pasta-dos-dados.txt"));

  // Nobody signed in while the owner has a password.
  app.api("logout");
  // While the owner has a password, signing out blocks even the reset.
  EXPECT_EQ(app.error("reset_data_location"), error_text("INVALID_INPUT", "entre com o seu usuário antes"));

  app.api("login", {{"userId", ana}, {"password", "senha-da-ana"}});
  // The owner's reset removes the pointer file.
  EXPECT_TRUE(app.ok("reset_data_location").is_null());
  EXPECT_FALSE(fs::exists(app_dir() / "pasta-dos-dados.txt"));
  EXPECT_EQ(app.ok("restore_backup", {{"path", plain.string()}})["restoredVersion"], 14);
  app.terminate();
}

// A new data folder is validated and the database copied there, but the running process keeps its
// old folder and refuses writes until it restarts; the pointer file decides which folder later
// starts use.
TEST_F(RestoreHost, ChangeDataLocationTakesEffectAtTheNextStart) {
  const fs::path pointer = app_dir() / "pasta-dos-dados.txt";
  const fs::path taken = files_.path() / "ocupada";
  const fs::path foreign = files_.path() / "alheia";
  const fs::path chosen = files_.path() / "nuvem";
  fs::create_directories(taken);
  fs::create_directories(foreign);
  fs::create_directories(chosen);
  // The file merely carries the database's name; in "copy" mode any existing valmora.db is enough
  // for a refusal.
  write(taken / "valmora.db", "um banco qualquer");
  {
    auto other = db::Db::open(foreign / "valmora.db");
    // This is a valid SQLite file without Valmora's schema, so "use_existing" fails the integrity
    // check.
    other.exec_script("CREATE TABLE notas (texto TEXT); PRAGMA journal_mode = DELETE;");
  }
  {
    Valmora app(xdg_.path());
    setup(app);
    EXPECT_EQ(
        app.error("change_data_location", {{"path", taken.string()}, {"mode", "copy"}}),
        error_text("INVALID_INPUT", "essa pasta já tem um banco do Valmora; escolha usar o banco que já está lá"));
    EXPECT_EQ(app.error("change_data_location", {{"path", (files_.path() / "nao-existe").string()}, {"mode", "copy"}}),
              error_text("INVALID_INPUT", "a pasta escolhida não existe"));
    EXPECT_EQ(app.error("change_data_location", {{"path", foreign.string()}, {"mode", "use_existing"}}),
              error_text("INTEGRITY", "verificação de integridade falhou: o arquivo não é um banco do Valmora"));
    // None of the refused attempts wrote the pointer file.
    EXPECT_FALSE(fs::exists(pointer));
    // A mode the channel does not know is its own refusal, a plain text.
    EXPECT_TRUE(
        app.call("change_data_location", json{{"path", chosen.string()}, {"mode", "mover"}}.dump()).body.is_string());

    EXPECT_TRUE(app.ok("change_data_location", {{"path", chosen.string()}, {"mode", "copy"}}).is_null());
    EXPECT_EQ(read(pointer), chosen.string());  // no line end
    EXPECT_TRUE(fs::exists(chosen / "valmora.db"));
    // No lock exists in the new folder yet, because no process has opened the database there.
    EXPECT_FALSE(fs::exists(chosen / "valmora.lock"));
    // This process keeps the folder it started with; what it would write now would stay behind
    // in the old folder, so it writes nothing more until it starts again.
    const std::string reopen = error_text("INVALID_INPUT", "reabra o Valmora para continuar usando a nova pasta");
    EXPECT_EQ(app.ok("get_system_status")["dataDir"], app_dir().string());
    EXPECT_EQ(app.api_error("rename_family", {{"name", "Só na pasta antiga"}}), reopen);
    EXPECT_EQ(app.error("restore_backup", {{"path", (chosen / "valmora.db").string()}}), reopen);
    EXPECT_EQ(family_name(app), "Casa");
    // "Reabrir o app agora": the program starts again, on the new folder, and writes there.
    EXPECT_EQ(app.call("restart_app").status, 0);  // never answered
    // read_address picks up the address of the restarted program before any further call.
    app.read_address();
    EXPECT_EQ(app.ok("get_system_status")["dataDir"], chosen.string());
    app.api("rename_family", {{"name", "Casa nova"}});
    EXPECT_EQ(app.terminate(), 0);
  }
  {
    Valmora app(xdg_.path());
    const auto status = app.ok("get_system_status");
    EXPECT_EQ(status["dataDir"], chosen.string());
    EXPECT_EQ(status["customLocation"], true);
    EXPECT_EQ(family_name(app), "Casa nova");
    // The second start opened the chosen folder and holds its lock there.
    EXPECT_TRUE(fs::exists(chosen / "valmora.lock"));

    // Back to the default folder, which still holds the old database; nothing is written here
    // any more either.
    EXPECT_TRUE(app.ok("reset_data_location").is_null());
    EXPECT_FALSE(fs::exists(pointer));
    EXPECT_EQ(app.api_error("rename_family", {{"name", "Perdido"}}),
              error_text("INVALID_INPUT", "reabra o Valmora para continuar usando a nova pasta"));
    EXPECT_EQ(app.terminate(), 0);
  }
  {
    Valmora app(xdg_.path());
    EXPECT_EQ(app.ok("get_system_status")["dataDir"], app_dir().string());
    // The default folder still holds the database from before the move, with the family "Casa".
    EXPECT_EQ(family_name(app), "Casa");
    app.terminate();
  }
}

// A backup edited to hold a trigger of its own would multiply every new entry by 100, forever
// after; one whose table lost its key would break the net worth. Both are refused and change
// nothing; the next entry of R$ 12,34 leaves R$ 5.000,00 at R$ 4.987,66.
TEST_F(RestoreHost, ARestoredFileBringsNoCodeNorShapeOfItsOwn) {
  // A restore must not bring in schema objects the program does not create: an extra trigger, or a
  // table rebuilt without its key, is refused before anything is replaced.
  Valmora app(xdg_.path());
  setup(app);
  // 500000 cents is the R$ 5.000,00 of the comment above.
  const auto account = app.api("create_account", {{"input",
                                                    {{"name", "Banco"},
                                                     {"type", "checking"},
                                                     {"initialBalance", 500000},
                                                     {"initialBalanceDate", "2025-01-01"}}}})["accounts"][0]["id"];
  const auto category = app.api("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}})[0]["id"];
  const fs::path trigger = file("gatilho.db");
  const fs::path keyless = file("sem-chave.db");
  app.api("save_backup_copy", {{"path", trigger.string()}});
  // Both crafted files start from the same untouched copy.
  fs::copy_file(trigger, keyless);
  const auto edit = [](const fs::path& path, const char* script) {
    auto database = db::Db::open(path);
    database.exec_script(script);
    database.exec_script("PRAGMA journal_mode = DELETE;");
  };
  edit(trigger, "CREATE TRIGGER zz AFTER INSERT ON transactions BEGIN "
                "UPDATE transactions SET amount = amount * 100 WHERE id = NEW.id; END;");
  // CREATE TABLE AS copies only the columns and rows, so the rebuilt table loses its key and
  // constraints.
  edit(keyless, "CREATE TABLE p AS SELECT * FROM patrimony_snapshots; DROP TABLE patrimony_snapshots; "
                "ALTER TABLE p RENAME TO patrimony_snapshots;");
  const std::string refused = error_text(
      "INTEGRITY",
      "verificação de integridade falhou: o backup foi alterado fora do Valmora: a estrutura do banco não é a que o "
      "Valmora cria");
  EXPECT_EQ(app.error("restore_backup", {{"path", trigger.string()}}), refused);
  EXPECT_EQ(app.error("restore_backup", {{"path", keyless.string()}}), refused);
  EXPECT_FALSE(fs::exists(pre_restore_dir()));

  const auto entry = app.api("create_transaction", {{"input",
                                                      {{"type", "expense"},
                                                       {"description", "Feira"},
                                                       {"amount", 1234},
                                                       {"date", "2025-03-10"},
                                                       {"accountId", account},
                                                       {"categoryId", category},
                                                       {"status", "confirmed"}}}});
  // The amount is not multiplied by 100, so no trigger reached the live database.
  EXPECT_EQ(entry["amount"], 1234);
  // 500000 − 1234 = 498766 cents, which is R$ 4.987,66.
  EXPECT_EQ(app.api("list_accounts")["accounts"][0]["currentBalance"], 498766);
  EXPECT_EQ(app.api("get_patrimony", {{"today", "2025-03-15"}})["history"].size(), 1u);
  app.terminate();
}

// A backup whose one description is far longer than the 120 characters the program writes is
// refused before anything is copied; the list of entries stays as it was.
TEST_F(RestoreHost, ARestoredFileHoldsOnlyWhatTheProgramCouldHaveWritten) {
  // A file with data the program could not have written itself is refused before it is copied over
  // the live database.
  Valmora app(xdg_.path());
  setup(app);
  const fs::path crafted = file("descricao-enorme.db");
  app.api("save_backup_copy", {{"path", crafted.string()}});
  {
    auto database = db::Db::open(crafted);
    // printf('%.*c', 4000000, 'x') repeats 'x' four million times, far beyond the 120 characters
    // the program accepts.
    database.exec_script(R"sql(
      INSERT INTO accounts (id, family_id, name, type, initial_balance_date)
      SELECT 'a', id, 'Banco', 'checking', '2025-01-01' FROM families;
      INSERT INTO transactions (id, family_id, type, description, amount, date, account_id)
      SELECT 't', id, 'income', printf('%.*c', 4000000, 'x'), 100, '2025-01-02', 'a' FROM families;
      PRAGMA journal_mode = DELETE;
    )sql");
  }
  EXPECT_EQ(app.error("restore_backup", {{"path", crafted.string()}}),
            error_text("INTEGRITY",
                       "verificação de integridade falhou: o backup foi alterado fora do Valmora: guarda textos ou "
                       "arquivos maiores do que o Valmora aceita"));
  // The crafted account never appeared, so nothing of the file was copied in.
  EXPECT_TRUE(app.api("list_accounts")["accounts"].empty());
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  app.terminate();
}

// Every failure of the database library that reaches the user is one sentence in Portuguese; the
// library's own words go to the log.
TEST_F(RestoreHost, DatabaseFailuresAreToldInPortuguese) {
  // A missing file, a text file and a damaged database each get their own Portuguese message and
  // code. The live family is untouched, and the library's English text appears only on stderr.
  Valmora app(xdg_.path());
  setup(app);
  const fs::path good = file("boa.db");
  app.api("save_backup_copy", {{"path", good.string()}});
  std::string bytes = read(good);
  write(file("texto.db"), "isto não é um banco de dados, apenas um texto qualquer com mais de cem bytes ....");
  // A page in the middle overwritten: the file opens, but its content is damaged.
  std::string damaged = bytes;
  // Every byte from 8192 to 12287 is overwritten while the header stays intact, so the file still
  // opens as a database.
  for (std::size_t i = 8192; i < 12288 && i < damaged.size(); ++i) damaged[i] = '\x5a';
  write(file("danificada.db"), damaged);
  struct Case {
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"nao-existe.db", error_text("IO_ERROR", "erro de arquivo: arquivo ou pasta não encontrado")},
      {"texto.db", error_text("DB_ERROR", "o arquivo não é um banco de dados")},
      {"danificada.db", error_text("INTEGRITY", "verificação de integridade falhou: o banco de dados está danificado")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app.error("restore_backup", {{"path", file(c.name).string()}}), c.expected) << c.name;
  }
  EXPECT_EQ(family_name(app), "Casa");
  EXPECT_EQ(app.terminate(), 0);
  // The library's own words are present on stderr, which shows that the failure was logged as well
  // as translated.
  EXPECT_NE(app.stderr_text().find("file is not a database"), std::string::npos) << app.stderr_text();
}

// After the data folder moved, the app still locks (the session is not the family's data) and its
// net worth still reads, without keeping the month's picture, while every write is refused.
TEST_F(RestoreHost, AfterMovingTheDataFolderTheAppStillLocksAndReads) {
  // After a move, reads still work and the app can still be locked; the net-worth read leaves no
  // snapshot in the old database.
  const fs::path chosen = files_.path() / "nuvem";
  fs::create_directories(chosen);
  Valmora app(xdg_.path());
  setup(app);
  app.api("create_account", {{"input",
                              {{"name", "Banco"},
                               {"type", "checking"},
                               {"initialBalance", 500000},
                               {"initialBalanceDate", "2025-01-01"}}}});
  app.api("set_own_password", {{"newPassword", "senha-da-ana"}});
  EXPECT_TRUE(app.ok("change_data_location", {{"path", chosen.string()}, {"mode", "copy"}}).is_null());

  // The month's net worth is computed, giving 500000 for 2025-03, even though writes are now
  // refused.
  const auto patrimony = app.api("get_patrimony", {{"today", "2025-03-15"}});
  ASSERT_EQ(patrimony["history"].size(), 1u);
  EXPECT_EQ(patrimony["history"][0]["month"], "2025-03");
  EXPECT_EQ(patrimony["current"]["net"], 500000);
  const std::string reopen = error_text("INVALID_INPUT", "reabra o Valmora para continuar usando a nova pasta");
  EXPECT_EQ(app.api_error("rename_family", {{"name", "Outra"}}), reopen);

  // Locking works after the move and returns the status with no one signed in.
  const auto locked = app.api("logout");
  EXPECT_TRUE(locked["current"].is_null()) << locked.dump();
  EXPECT_EQ(app.api_error("list_accounts"), error_text("INVALID_INPUT", "entre com o seu usuário antes"));
  EXPECT_EQ(app.terminate(), 0);
  // Nothing of this run went into the old folder's database.
  auto old = db::Db::open(app_dir() / "valmora.db");
  // The table is empty, so the read did not store the month's snapshot in the old folder.
  EXPECT_EQ(old.query_int("SELECT COUNT(*) FROM patrimony_snapshots"), 0);
}

// After the data folder moved, whichever way, the owner who locked the app signs back in and reads
// again; signing in writes this run's session alone, and every other write is still refused.
TEST_F(RestoreHost, AfterMovingTheDataFolderTheFamilySignsBackIn) {
  // Each mode runs with its own home and folders, so the two runs share nothing.
  for (const std::string mode : {"copy", "use_existing"}) {
    SCOPED_TRACE(mode);
    const db::TempDir home;
    const db::TempDir folders;
    const fs::path chosen = folders.path() / "nuvem";
    fs::create_directories(chosen);
    Valmora app(home.path());
    setup(app);
    app.api("create_account", {{"input",
                                {{"name", "Banco"},
                                 {"type", "checking"},
                                 {"initialBalance", 0},
                                 {"initialBalanceDate", "2025-01-01"}}}});
    app.api("set_own_password", {{"newPassword", "senha-da-ana"}});
    const std::string ana = app.api("auth_status")["current"]["userId"].get<std::string>();
    // The folder to use as it is holds this family's own database.
    if (mode == "use_existing") app.api("save_backup_copy", {{"path", (chosen / "valmora.db").string()}});
    EXPECT_TRUE(app.ok("change_data_location", {{"path", chosen.string()}, {"mode", mode}}).is_null());

    // After signing out, reads are refused until someone signs in again.
    EXPECT_TRUE(app.api("logout")["current"].is_null());
    const std::string sign_in_first = error_text("INVALID_INPUT", "entre com o seu usuário antes");
    EXPECT_EQ(app.api_error("list_accounts"), sign_in_first);
    EXPECT_EQ(app.api_error("login", {{"userId", ana}, {"password", "errada"}}),
              error_text("INVALID_INPUT", "senha errada"));
    const auto status = app.api("login", {{"userId", ana}, {"password", "senha-da-ana"}});
    EXPECT_EQ(status["current"]["userId"], ana) << status.dump();
    // The stamp of the sign-in is the family's data: it is not written in the old folder.
    EXPECT_TRUE(status["members"][0]["lastLoginAt"].is_null());
    // After a correct sign-in, reads work again, but writes such as the rename are still refused.
    EXPECT_EQ(app.api("list_accounts")["accounts"].size(), 1u);
    EXPECT_EQ(app.api_error("rename_family", {{"name", "Outra"}}),
              error_text("INVALID_INPUT", "reabra o Valmora para continuar usando a nova pasta"));
    EXPECT_EQ(app.terminate(), 0);
  }
}

// With the pointer leading to a folder locked by another machine, the database never opens; the
// reset then needs no owner, while a restore is refused as the database is unavailable.
TEST_F(RestoreHost, ResetNeedsNoOwnerWhenTheDatabaseNeverOpened) {
  const fs::path chosen = files_.path() / "nuvem";
  fs::create_directories(chosen);
  fs::create_directories(app_dir());
  write(app_dir() / "pasta-dos-dados.txt", chosen.string());
  // The lock file belongs to another machine, so this start finds the database locked.
  write(chosen / "valmora.lock", R"({"machine":"OUTRO-PC","since":"2024-03-05T14:07:09Z"})");
  Valmora app(xdg_.path());
  EXPECT_EQ(app.ok("get_system_status")["error"]["code"], "DB_LOCKED");
  // The reset succeeds with nobody signed in because there is no open database to check an owner
  // against.
  EXPECT_TRUE(app.ok("reset_data_location").is_null());
  EXPECT_FALSE(fs::exists(app_dir() / "pasta-dos-dados.txt"));
  EXPECT_EQ(app.error("restore_backup", {{"path", file("x.db").string()}}),
            error_text("DB_UNAVAILABLE", "o banco de dados não foi inicializado"));
  app.terminate();
}

}  // namespace
}  // namespace valmora::host
