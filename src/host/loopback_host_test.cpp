// The program as the interface and the tests outside it see it: the real `valmora --serve` binary,
// started with a fresh application-data folder and driven over its loopback host.
#include "src/host/loopback_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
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

using testing::keys_of;
using testing::kMachine;
using testing::names_in;
using testing::read;
using testing::set_age;
using testing::Valmora;
using testing::write;

// An old backup as retention sees one: a file that begins like a database.
const std::string kOldBackup = std::string("SQLite format 3\0", 16) + "antigo";

// Today's date in local time as YYYY-MM-DD, the form used in manual backup names. localtime_r
// fills a local struct instead of a shared static one.
std::string local_date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}

// Extends ServeTest with a database created before the program starts, so a test can begin from an
// older schema or with settings already stored.
class HostTest : public testing::ServeTest {
 protected:
  // A database made beforehand in the application-data folder, at `version`.
  db::Db make_database(std::int64_t version = db::kSchemaVersion) {
    fs::create_directories(app_dir());
    auto database = db::Db::open(app_dir() / "valmora.db");
    // Migrations run only up to version, so make_database(11) leaves a database the program must
    // migrate when it starts.
    db::run_migrations(database, db::migrations_up_to(version));
    return database;
  }
};

// On a fresh folder the status lists its keys in a fixed order and all migrations run. The lock
// names this machine with a UTC timestamp, and no backup exists until exit. At exit one automatic
// backup is made, the write-ahead log is checkpointed and the lock is removed.
TEST_F(HostTest, FirstStartCreatesTheDatabaseAndTheLockThenExitGivesTheLockBack) {
  Valmora app(xdg_.path());
  const auto status = app.ok("get_system_status");
  EXPECT_EQ(keys_of(status),
            (std::vector<std::string>{"appVersion", "devMode", "dataDir", "defaultDataDir", "customLocation",
                                      "missingLocation", "machine", "dbPath", "schemaVersion", "latestSchemaVersion",
                                      "appliedMigrations", "preMigrationBackup", "error"}));
  EXPECT_EQ(status["appVersion"], "1.11.1");
  EXPECT_EQ(status["devMode"], false);
  EXPECT_EQ(status["dataDir"], app_dir().string());
  EXPECT_EQ(status["defaultDataDir"], app_dir().string());
  EXPECT_EQ(status["customLocation"], false);
  EXPECT_TRUE(status["missingLocation"].is_null());
  EXPECT_EQ(status["machine"], kMachine);
  EXPECT_EQ(status["dbPath"], (app_dir() / "valmora.db").string());
  EXPECT_EQ(status["schemaVersion"], 14);
  EXPECT_EQ(status["latestSchemaVersion"], 14);
  EXPECT_EQ(status["appliedMigrations"], json({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_TRUE(status["preMigrationBackup"].is_null());
  EXPECT_TRUE(status["error"].is_null());

  EXPECT_TRUE(fs::exists(app_dir() / "valmora.db"));
  // The lock is compact JSON: machine first, then a UTC time ending in Z.
  EXPECT_TRUE(std::regex_match(read(app_dir() / "valmora.lock"),
                               std::regex(R"(\{"machine":"PC-TESTE","since":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ"\})")));
  EXPECT_FALSE(fs::exists(app_dir() / "backups"));
  EXPECT_EQ(app.api("get_preferences")["autoBackup"], true);

  // 0 is the code run_serve returns after its normal stop through exit_step.
  EXPECT_EQ(app.terminate(), 0);
  EXPECT_FALSE(fs::exists(app_dir() / "valmora.lock"));
  EXPECT_EQ(names_in(app_dir() / "backups" / "auto").size(), 1u);  // automatic backup is on by default
  EXPECT_FALSE(fs::exists(app_dir() / "valmora.db-wal"));         // the log was checkpointed
  EXPECT_EQ(app.stderr_text(), "");
}

// A lock written by another machine leaves the database closed: status reports DB_LOCKED with
// schema 0, and calls that need the database answer DB_UNAVAILABLE. Exit leaves the foreign lock
// byte for byte as it was. force_open_database then restarts the process, which opens the database
// and writes a lock for this machine.
TEST_F(HostTest, ALockOfAnotherComputerKeepsTheDatabaseClosedUntilOpenedAnyway) {
  fs::create_directories(app_dir());
  const std::string foreign = R"({"since":"2024-03-05T14:07:09Z","machine":"NOTEBOOK-DA-ANA"})";
  write(app_dir() / "valmora.lock", foreign);
  {
    Valmora app(xdg_.path());
    const auto status = app.ok("get_system_status");
    EXPECT_EQ(status["error"].dump(),
              R"({"code":"DB_LOCKED","message":"o banco de dados está aberto em outro computador (NOTEBOOK-DA-ANA, )"
              R"(desde 05/03/2024 às 11:07). Feche o app lá e espere a pasta sincronizar."})");
    EXPECT_EQ(status["schemaVersion"], 0);
    EXPECT_EQ(status["appliedMigrations"], json::array());
    EXPECT_FALSE(fs::exists(app_dir() / "valmora.db"));
    EXPECT_EQ(app.ok("list_backups"), json::array());

    // With the database closed, even an unknown command inside the api envelope answers
    // DB_UNAVAILABLE.
    const auto refused = app.call("api", R"({"command":"nao_existe"})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body.dump(), R"({"code":"DB_UNAVAILABLE","message":"o banco de dados não foi inicializado"})");
    EXPECT_EQ(app.call("create_backup_now").body.dump(),
              R"({"code":"DB_UNAVAILABLE","message":"o banco de dados não foi inicializado"})");

    EXPECT_EQ(app.terminate(), 0);
    EXPECT_EQ(read(app_dir() / "valmora.lock"), foreign);
    // stderr shows both the failed open at start and the automatic backup that could not run at
    // exit.
    EXPECT_EQ(app.stderr_text(),
              "[valmora] falha ao abrir o banco: o banco de dados está aberto em outro computador (NOTEBOOK-DA-ANA, "
              "desde 05/03/2024 às 11:07). Feche o app lá e espere a pasta sincronizar.\n"
              "[valmora] backup automático falhou: o banco de dados não foi inicializado\n");
    EXPECT_FALSE(fs::exists(app_dir() / "backups"));
  }
  {
    Valmora app(xdg_.path());
    // Status 0 means no HTTP answer arrived. The process restarts instead of replying, and
    // read_address waits for the new start line.
    EXPECT_EQ(app.call("force_open_database").status, 0);  // never answered: the process restarts
    app.read_address();  // the same process, started again with the same command line
    const auto status = app.ok("get_system_status");
    EXPECT_TRUE(status["error"].is_null()) << status.dump();
    EXPECT_EQ(status["schemaVersion"], 14);
    EXPECT_FALSE(fs::exists(app_dir() / "abrir-mesmo-assim.txt"));
    EXPECT_EQ(nlohmann::json::parse(read(app_dir() / "valmora.lock"))["machine"], kMachine);
    EXPECT_EQ(app.terminate(), 0);
    EXPECT_FALSE(fs::exists(app_dir() / "valmora.lock"));
  }
}

// Two copies of the program on one computer share its folder: the first to leave keeps the lock
// file, so that another computer still finds the folder in use; the last gives it back.
TEST_F(HostTest, TheLockFileStaysWhileAnotherCopyOfThisComputerHasTheFolder) {
  Valmora first(xdg_.path());
  // Both copies are started on the same folder and machine, and both open the database without an
  // error.
  Valmora second(xdg_.path());
  EXPECT_TRUE(first.ok("get_system_status")["error"].is_null());
  EXPECT_TRUE(second.ok("get_system_status")["error"].is_null());
  EXPECT_EQ(first.terminate(), 0);
  // After the first copy exits, the lock file is still there and still names this machine.
  ASSERT_TRUE(fs::exists(app_dir() / "valmora.lock"));
  EXPECT_EQ(nlohmann::json::parse(read(app_dir() / "valmora.lock"))["machine"], kMachine);
  {
    // Started with another COMPUTERNAME, this copy counts as another computer and finds the folder
    // locked.
    Valmora other_computer(xdg_.path(), {"COMPUTERNAME=NOTEBOOK-DA-BIA"});
    EXPECT_EQ(other_computer.ok("get_system_status")["error"]["code"], "DB_LOCKED");
    EXPECT_EQ(other_computer.terminate(), 0);
  }
  // The remaining copy still works with the database before it leaves; only then is the lock
  // removed.
  second.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  EXPECT_EQ(second.terminate(), 0);
  EXPECT_FALSE(fs::exists(app_dir() / "valmora.lock"));
}

// restart_app relaunches without the exit step. No automatic backup appears, and the new process
// finds the schema already current, so it applies no migrations.
TEST_F(HostTest, RestartKeepsTheLockAndSkipsTheExitStep) {
  Valmora app(xdg_.path());
  EXPECT_EQ(app.call("restart_app").status, 0);  // never answered
  app.read_address();
  EXPECT_FALSE(fs::exists(app_dir() / "backups"));  // no automatic backup on the restart road
  EXPECT_EQ(app.ok("get_system_status")["appliedMigrations"], json::array());
  EXPECT_EQ(app.terminate(), 0);
}

// pasta-dos-dados.txt holds the path of the data folder. While that path does not exist, the
// default folder is used and the missing path is reported. Once it exists, a trailing newline in
// the file is accepted, and the database and lock go there.
TEST_F(HostTest, APointerToAMissingFolderFallsBackToTheDefault) {
  fs::create_directories(app_dir());
  const auto gone = xdg_.path() / "nuvem" / "Valmora";
  write(app_dir() / "pasta-dos-dados.txt", gone.string());
  {
    Valmora app(xdg_.path());
    const auto status = app.ok("get_system_status");
    EXPECT_EQ(status["missingLocation"], gone.string());
    EXPECT_EQ(status["dataDir"], app_dir().string());
    EXPECT_EQ(status["customLocation"], false);
    EXPECT_TRUE(status["error"].is_null());
    EXPECT_TRUE(fs::exists(app_dir() / "valmora.db"));
    app.terminate();
  }
  fs::create_directories(gone);
  write(app_dir() / "pasta-dos-dados.txt", gone.string() + "\n");
  {
    Valmora app(xdg_.path());
    const auto status = app.ok("get_system_status");
    EXPECT_TRUE(status["missingLocation"].is_null());
    EXPECT_EQ(status["dataDir"], gone.string());
    EXPECT_EQ(status["dbPath"], (gone / "valmora.db").string());
    EXPECT_EQ(status["customLocation"], true);
    EXPECT_TRUE(fs::exists(gone / "valmora.lock"));
    app.terminate();
  }
}

// A database at version 11 gets migrations 12 to 14 and one backup named for v11, made before
// migrating. Of the six planted backups, those ending 01 and 02 are dropped, leaving four plus the
// new one.
TEST_F(HostTest, AnOlderDatabaseGetsOnePreMigrationBackupAndFiveRemain) {
  make_database(11);
  const auto folder = app_dir() / "backups" / "pre-migration";
  fs::create_directories(folder);
  for (int i = 1; i <= 6; ++i) {
    const auto old = folder / ("valmora-pre-migration-v10-2024-01-0" + std::to_string(i) + "_100000.db");
    write(old, kOldBackup);
    set_age(old, i);
  }
  Valmora app(xdg_.path());
  const auto status = app.ok("get_system_status");
  EXPECT_EQ(status["schemaVersion"], 14);
  EXPECT_EQ(status["appliedMigrations"], json({12, 13, 14}));
  const fs::path made = status["preMigrationBackup"].get<std::string>();
  EXPECT_EQ(made.parent_path(), folder);
  EXPECT_TRUE(std::regex_match(made.filename().string(),
                               std::regex(R"(valmora-pre-migration-v11-\d{4}-\d\d-\d\d_\d{6}\.db)")));
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"valmora-pre-migration-v10-2024-01-03_100000.db",
                                      "valmora-pre-migration-v10-2024-01-04_100000.db",
                                      "valmora-pre-migration-v10-2024-01-05_100000.db",
                                      "valmora-pre-migration-v10-2024-01-06_100000.db", made.filename().string()}));
  // The backup holds the database as it was before migrating, so it still reports schema 11.
  auto backup = db::Db::open(made);
  EXPECT_EQ(db::schema_version(backup), 11);
  app.terminate();
}

// A manual backup is named by local day, and a second one on the same day gets "-2". Listing
// returns them newest first, and only the family owner may make one.
TEST_F(HostTest, ManualBackupsAreNamedByDayListedNewestFirstAndOwnerOnly) {
  Valmora app(xdg_.path());
  const auto first = app.ok("create_backup_now");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(keys_of(first[0]), (std::vector<std::string>{"path", "fileName", "kind", "sizeBytes", "modifiedAt"}));
  const std::string day = local_date_today();
  EXPECT_EQ(first[0]["fileName"], "valmora-backup-" + day + ".db");
  EXPECT_EQ(first[0]["kind"], "manual");
  EXPECT_EQ(first[0]["path"], (app_dir() / "backups" / ("valmora-backup-" + day + ".db")).string());
  EXPECT_GT(first[0]["sizeBytes"].get<std::int64_t>(), 0);
  EXPECT_TRUE(std::regex_match(first[0]["modifiedAt"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));

  const auto second = app.ok("create_backup_now");
  ASSERT_EQ(second.size(), 2u);
  // Newest first; within one second the greater file name ("….db" before "…-2.db") first.
  const bool same_second = second[0]["modifiedAt"] == second[1]["modifiedAt"];
  EXPECT_EQ(second[0]["fileName"], "valmora-backup-" + day + (same_second ? ".db" : "-2.db"));
  EXPECT_EQ(second[1]["fileName"], "valmora-backup-" + day + (same_second ? "-2.db" : ".db"));
  EXPECT_EQ(app.ok("list_backups"), second);

  // A member who is signed in is not the owner.
  const auto family = app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  const auto bia = app.api("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
  app.api("reset_member_password", {{"userId", bia}, {"temporary", "temporaria"}});
  app.api("login", {{"userId", bia}, {"password", "temporaria"}});
  const auto refused = app.call("create_backup_now");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body.dump(), R"({"code":"INVALID_INPUT","message":"só o dono da família pode fazer isso"})");
  EXPECT_EQ(names_in(app_dir() / "backups"),
            (std::vector<std::string>{"valmora-backup-" + day + "-2.db", "valmora-backup-" + day + ".db"}));
  (void)family;
  app.terminate();
}

// Settings keep three automatic backups and copy each new one to another folder. At exit the new
// backup is made and the planted ones ending 01 to 03 are dropped. The copy folder then holds only
// the new file, with the same content.
TEST_F(HostTest, ExitMakesTheAutomaticBackupKeepsTheNewestAndCopiesIt) {
  db::TempDir copies;
  {
    auto database = make_database();
    database.exec("INSERT INTO settings (key, value) VALUES ('auto_backup', '1'), ('auto_backup_keep', '3'), "
                  "('backup_copy_dir', ?1)",
                  copies.path().string());
  }
  const auto autos = app_dir() / "backups" / "auto";
  fs::create_directories(autos);
  for (int i = 1; i <= 5; ++i) {
    const auto old = autos / ("valmora-auto-2024-01-0" + std::to_string(i) + "_100000.db");
    write(old, kOldBackup);
    set_age(old, i);
  }
  Valmora app(xdg_.path());
  EXPECT_EQ(app.ok("get_system_status")["appliedMigrations"], json::array());
  EXPECT_EQ(app.terminate(), 0);
  EXPECT_EQ(app.stderr_text(), "");

  const auto kept = names_in(autos);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], "valmora-auto-2024-01-04_100000.db");
  EXPECT_EQ(kept[1], "valmora-auto-2024-01-05_100000.db");
  EXPECT_TRUE(std::regex_match(kept[2], std::regex(R"(valmora-auto-\d{4}-\d\d-\d\d_\d{6}\.db)"))) << kept[2];
  EXPECT_EQ(names_in(copies.path()), std::vector<std::string>{kept[2]});
  EXPECT_EQ(read(copies.path() / kept[2]), read(autos / kept[2]));
  EXPECT_FALSE(fs::exists(app_dir() / "valmora.lock"));
}

// When the copy folder is gone, the automatic backup is still made and the lock still removed.
// Only the copy fails, and that failure is reported on stderr while the exit code stays 0.
TEST_F(HostTest, ExitReportsACopyFolderThatIsGone) {
  {
    auto database = make_database();
    database.exec("INSERT INTO settings (key, value) VALUES ('backup_copy_dir', ?1)",
                  (xdg_.path() / "pendrive").string());
  }
  Valmora app(xdg_.path());
  EXPECT_EQ(app.terminate(), 0);
  EXPECT_EQ(app.stderr_text(), "[valmora] cópia do backup para " + (xdg_.path() / "pendrive").string() +
                                   " falhou: a pasta da cópia não existe mais\n");
  EXPECT_EQ(names_in(app_dir() / "backups" / "auto").size(), 1u);
  EXPECT_FALSE(fs::exists(app_dir() / "valmora.lock"));
}

// Each case posts to the channel. Host and Origin must match exactly, the whole token must match,
// and no answer, allowed or refused, carries an Access-Control- header.
TEST_F(HostTest, TheHostRefusesStrangersWith403) {
  Valmora app(xdg_.path());
  const std::string port = std::to_string(app.port());
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"no token", {}, 403},
      {"wrong token", {{"X-Valmora-Token", std::string(app.token().size(), '0')}}, 403},
      {"short token", {{"X-Valmora-Token", app.token().substr(1)}}, 403},
      {"foreign host", {{"X-Valmora-Token", app.token()}, {"Host", "exemplo.com:" + port}}, 403},
      {"other port", {{"X-Valmora-Token", app.token()}, {"Host", "127.0.0.1:1"}}, 403},
      {"foreign origin", {{"X-Valmora-Token", app.token()}, {"Origin", "http://exemplo.com"}}, 403},
      {"null origin", {{"X-Valmora-Token", app.token()}, {"Origin", "null"}}, 403},
      {"right token", {{"X-Valmora-Token", app.token()}}, 200},
      {"localhost", {{"X-Valmora-Token", app.token()}, {"Host", "localhost:" + port}}, 200},
      {"own origin", {{"X-Valmora-Token", app.token()}, {"Origin", "http://127.0.0.1:" + port}}, 200},
  };
  for (const auto& c : cases) {
    const auto answer = app.post("get_system_status", "{}", c.headers);
    EXPECT_EQ(answer.status, c.status) << c.what;
    for (const auto& header : app.last_headers()) {
      EXPECT_EQ(header.first.rfind("Access-Control-", 0), std::string::npos) << c.what << ": " << header.first;
    }
  }

  // Without the header, a page needs the token, and the channel refuses the query token for both
  // GET and POST. A page path with the right query token passes admit, but nothing is stored
  // there, so it gets 404.
  httplib::Client client("127.0.0.1", app.port());
  EXPECT_EQ(client.Get("/index.html")->status, 403);
  EXPECT_EQ(client.Get(("/ipc/get_system_status?token=" + app.token()).c_str())->status, 403);
  EXPECT_EQ(client.Get(("/nao-existe.js?token=" + app.token()).c_str())->status, 404);
  // A path with ".." passes admit and is only looked up among the embedded files, so it gets 404.
  EXPECT_EQ(client.Get("/../../etc/passwd", {{"X-Valmora-Token", app.token()}})->status, 404);
  EXPECT_EQ(client.Post(("/ipc/get_system_status?token=" + app.token()).c_str(), "{}", "application/json")->status,
            403);
  app.terminate();
}

// Refusals made by the channel itself come back as a JSON string, not an object. These include a
// name in the wrong case, an envelope without a command, arguments that do not fit, and a body
// that is not JSON.
TEST_F(HostTest, TheChannelAnswersItsOwnRefusalsAsPlainText) {
  Valmora app(xdg_.path());
  const auto unknown = app.call("API", "{}");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_TRUE(unknown.body.is_string()) << unknown.body.dump();
  EXPECT_TRUE(app.call("api", R"({"args":{}})").body.is_string());
  EXPECT_TRUE(app.call("restore_backup", "{}").body.is_string());
  EXPECT_TRUE(app.call("change_data_location", R"({"path":"/tmp","mode":"mover"})").body.is_string());
  EXPECT_TRUE(app.call("get_system_status", "{nao é json").body.is_string());

  // Readable arguments reach the command: its failure is a {code, message} object.
  const auto later = app.call("restore_backup", R"({"path":"/tmp/nao-existe-valmora.db"})");
  EXPECT_EQ(later.status, 400);
  EXPECT_EQ(keys_of(later.body), (std::vector<std::string>{"code", "message"}));
  EXPECT_EQ(later.body, (nlohmann::ordered_json{{"code", "IO_ERROR"},
                                               {"message", "erro de arquivo: arquivo ou pasta não encontrado"}}));

  // An envelope without args passes an empty object; the domain answer has sorted keys.
  const auto prefs = app.call("api", R"({"command":"get_preferences"})");
  EXPECT_EQ(prefs.status, 200);
  EXPECT_EQ(keys_of(prefs.body).front(), "autoBackup");
  app.terminate();
}

// With token abc123 on port 4321, the channel needs the header, while pages and files may use the
// query token or this port's cookie. An Origin naming the other host name is refused, as is a Host
// with extra text before the port.
TEST(RequestAllowed, TokenWhereDueHostAndOrigin) {
  const std::string token = "abc123";
  const int port = 4321;
  struct Case {
    const char* what;
    RequestCheck request;
    bool allowed;
  };
  const Case cases[] = {
      {"channel with header", {"/ipc/api", "127.0.0.1:4321", {}, "abc123", {}, {}}, true},
      {"channel on localhost", {"/ipc/api", "localhost:4321", "http://localhost:4321", "abc123", {}, {}}, true},
      {"channel without host", {"/ipc/api", {}, {}, "abc123", {}, {}}, false},
      {"channel, origin of the other name", {"/ipc/api", "127.0.0.1:4321", "http://localhost:4321", "abc123", {}, {}},
       false},
      {"channel with query token only", {"/ipc/api", "127.0.0.1:4321", {}, {}, "abc123", {}}, false},
      {"channel with cookie only", {"/ipc/api", "127.0.0.1:4321", {}, {}, {}, "valmora_token_4321=abc123"}, false},
      {"page with query token", {"/", "127.0.0.1:4321", {}, {}, "abc123", {}}, true},
      {"file with cookie", {"/assets/a.js", "127.0.0.1:4321", {}, {}, {}, "x=1; valmora_token_4321=abc123"}, true},
      {"file with another port's cookie", {"/assets/a.js", "127.0.0.1:4321", {}, {}, {}, "valmora_token_1=abc123"},
       false},
      {"file with a wrong cookie", {"/assets/a.js", "127.0.0.1:4321", {}, {}, {}, "valmora_token_4321=abc12"}, false},
      {"file without anything", {"/assets/a.js", "127.0.0.1:4321", {}, {}, {}, {}}, false},
      {"page with foreign host", {"/", "127.0.0.1.evil:4321", {}, {}, "abc123", {}}, false},
  };
  // Each case is checked on its own against the same token and port.
  for (const auto& c : cases) EXPECT_EQ(request_allowed(c.request, token, port), c.allowed) << c.what;
}

// No option gives 0, the last form given wins, and anything but one to five digits within 0 to
// 65535 gives nothing.
TEST(PortOption, ReadsTheNumber) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> port;
  };
  const Case cases[] = {
      {{"valmora", "--serve"}, 0},
      {{"valmora", "--serve", "--port", "8080"}, 8080},
      {{"valmora", "--port=0", "--serve"}, 0},
      {{"valmora", "--serve", "--port"}, std::nullopt},
      {{"valmora", "--serve", "--port", "-1"}, std::nullopt},
      {{"valmora", "--serve", "--port", "65536"}, std::nullopt},
      {{"valmora", "--serve", "--port", "80a"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // argv is built from copies because port_option takes char**. The copies in args must live as
    // long as argv is used.
    std::vector<char*> argv;
    auto args = c.args;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EQ(port_option(static_cast<int>(argv.size()), argv.data()), c.port) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace valmora::host
