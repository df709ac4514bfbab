// Restores, encrypted backups and moving the data folder as the interface drives them: the real
// `valmora --serve` binary with a fresh application-data folder, over its loopback host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/db/migrations.h"

extern char** environ;

namespace valmora::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kMachine = "PC-TESTE";
constexpr const char* kIdentifier = "br.com.valmora";
constexpr const char* kPassword = "senha-do-backup";

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vm-restore-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

// Every file under `folder` whose name ends with `suffix`.
std::vector<fs::path> files_ending(const fs::path& folder, std::string_view suffix) {
  std::vector<fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(e.path());
    }
  }
  return found;
}

struct Answer {
  int status = 0;
  ordered_json body;
};

// One running `valmora --serve` with its own XDG_DATA_HOME.
class Valmora {
 public:
  explicit Valmora(const fs::path& xdg) : stderr_file_(xdg / "stderr.txt") {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view entry = *e;
      if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("COMPUTERNAME=", 0) == 0 || entry.rfind("TZ=", 0) == 0)
        continue;
      env_text.emplace_back(entry);
    }
    env_text.push_back("XDG_DATA_HOME=" + xdg.string());
    env_text.push_back(std::string("COMPUTERNAME=") + kMachine);
    env_text.push_back("TZ=America/Sao_Paulo");
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string binary = VALMORA_BINARY;
    std::string serve = "--serve";
    char* argv[] = {binary.data(), serve.data(), nullptr};
    const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    stdout_ = out[0];
    if (spawned != 0) throw std::runtime_error("spawn");
    read_address();
  }

  ~Valmora() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(stdout_);
  }

  Answer call(const std::string& name, const std::string& body = "") {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    auto res = client.Post(("/ipc/" + name).c_str(), {{"X-Valmora-Token", token_}}, body, "application/json");
    if (!res) return {0, nullptr};
    return {res->status, ordered_json::parse(res->body, nullptr, false)};
  }
  ordered_json ok(const std::string& name, const json& args = json::object()) {
    const auto answer = call(name, args.dump());
    EXPECT_EQ(answer.status, 200) << name << " " << answer.body.dump();
    return answer.body;
  }
  // The error value of a call that must fail, as text.
  std::string error(const std::string& name, const json& args = json::object()) {
    const auto answer = call(name, args.dump());
    EXPECT_EQ(answer.status, 400) << name << " " << answer.body.dump();
    return answer.body.dump();
  }
  ordered_json api(const std::string& command, const json& args = json::object()) {
    return ok("api", json{{"command", command}, {"args", args}});
  }
  std::string api_error(const std::string& command, const json& args = json::object()) {
    return error("api", json{{"command", command}, {"args", args}});
  }

  int terminate() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  void read_address() {
    const std::string line = next_line();
    static const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))");
    std::smatch m;
    if (!std::regex_match(line, m, kAddress)) throw std::runtime_error("unexpected first line: " + line);
    port_ = std::stoi(m[1]);
    token_ = m[2];
  }
  std::string next_line() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      pollfd p{stdout_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        throw std::runtime_error("no line on stdout; stderr: " + read(stderr_file_));
      }
      char c;
      if (::read(stdout_, &c, 1) != 1) throw std::runtime_error("stdout closed; stderr: " + read(stderr_file_));
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  fs::path stderr_file_;
  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = 0;
  std::string token_;
};

std::string error_text(std::string_view code, std::string_view message) {
  return ordered_json{{"code", code}, {"message", message}}.dump();
}

class RestoreHost : public ::testing::Test {
 protected:
  fs::path app_dir() const { return xdg_.path() / kIdentifier; }
  fs::path pre_restore_dir() const { return app_dir() / "backups" / "pre-restore"; }
  fs::path file(const std::string& name) const { return files_.path() / name; }

  // Sets up the family "Casa" of the owner Ana in personal use.
  void setup(Valmora& app) {
    app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  }
  static std::string family_name(Valmora& app) { return app.api("get_family")["name"].get<std::string>(); }

  // A database file of this program at `version`, made beside the application.
  fs::path database_at(std::int64_t version, const std::string& name) {
    const fs::path path = file(name);
    auto database = db::Db::open(path);
    const auto& all = db::all_migrations();
    db::run_migrations(database, std::vector<db::Migration>(all.begin(), all.begin() + version));
    database.exec_script("PRAGMA journal_mode = DELETE;");
    return path;
  }

  TempDir xdg_;
  TempDir files_;
};

TEST_F(RestoreHost, EncryptedBackupRoundTrip) {
  Valmora app(xdg_.path());
  setup(app);
  const fs::path target = file("backup.vmcrypt");

  EXPECT_EQ(app.api_error("save_encrypted_backup", {{"path", target.string()}, {"password", "1234567"}}),
            error_text("INVALID_INPUT", "a senha precisa ter pelo menos 8 caracteres"));
  EXPECT_EQ(app.api("save_encrypted_backup", {{"path", target.string()}, {"password", "ãéíóúçâê"}}), target.string());
  // The same data saved plain: the encrypted file is 50 bytes longer.
  const fs::path plain = file("plain.db");
  app.api("save_backup_copy", {{"path", plain.string()}});
  const std::string bytes = read(target);
  EXPECT_EQ(bytes.substr(0, 6), "VMENC1");
  EXPECT_EQ(bytes.size(), fs::file_size(plain) + 50);
  EXPECT_TRUE(files_ending(xdg_.path(), ".claro").empty());
  EXPECT_TRUE(files_ending(files_.path(), ".claro").empty());
  EXPECT_TRUE(files_ending(files_.path(), ".parcial").empty());
  EXPECT_EQ(app.api("is_encrypted_backup", {{"path", target.string()}}), true);
  EXPECT_EQ(app.api("is_encrypted_backup", {{"path", plain.string()}}), false);

  app.api("rename_family", {{"name", "Depois"}});
  const auto answer =
      app.call("restore_encrypted_backup", json{{"path", target.string()}, {"password", "ãéíóúçâê"}}.dump());
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(keys_of(answer.body),
            (std::vector<std::string>{"preRestoreBackup", "restoredVersion", "appliedMigrations"}));
  EXPECT_EQ(answer.body["restoredVersion"], 12);
  EXPECT_EQ(answer.body["appliedMigrations"], json::array());
  const fs::path safety = answer.body["preRestoreBackup"].get<std::string>();
  EXPECT_EQ(safety.parent_path(), pre_restore_dir());
  EXPECT_TRUE(fs::exists(safety));
  EXPECT_EQ(family_name(app), "Casa");
  EXPECT_FALSE(fs::exists(app_dir() / "restaurando.tmp.db"));
  app.terminate();
}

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
    damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
    write(file("danificado.vmcrypt"), damaged);
    EXPECT_EQ(
        app.error("restore_encrypted_backup", {{"path", file("danificado.vmcrypt").string()}, {"password", kPassword}}),
        damaged_text)
        << at;
  }
  EXPECT_EQ(app.error("restore_encrypted_backup", {{"path", target.string()}, {"password", "outra-senha"}}),
            damaged_text);
  struct Short {
    std::size_t length;
    std::string expected;
  };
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
  EXPECT_EQ(family_name(app), "Atual");
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  app.terminate();
}

TEST_F(RestoreHost, PlainRestoresRefuseTheLiveDatabaseNewerSchemasAndChangedMigrations) {
  Valmora app(xdg_.path());
  setup(app);
  const std::string own = error_text("INVALID_INPUT", "esse é o próprio banco em uso; escolha um arquivo de backup");
  EXPECT_EQ(app.error("restore_backup", {{"path", (app_dir() / "valmora.db").string()}}), own);
  fs::create_symlink(app_dir() / "valmora.db", file("atalho.db"));
  EXPECT_EQ(app.error("restore_backup", {{"path", file("atalho.db").string()}}), own);

  const fs::path newer = database_at(12, "v13.db");
  {
    auto database = db::Db::open(newer);
    database.exec("INSERT INTO _migrations (version, name, checksum) VALUES (13, 'futura', 'x')");
  }
  const auto refused = app.call("restore_backup", json{{"path", newer.string()}}.dump());
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body["code"], "DB_NEWER_THAN_APP");
  EXPECT_FALSE(fs::exists(pre_restore_dir()));

  app.api("rename_family", {{"name", "Antes"}});
  const fs::path tampered = file("adulterado.db");
  app.api("save_backup_copy", {{"path", tampered.string()}});
  {
    auto database = db::Db::open(tampered);
    database.exec("UPDATE _migrations SET checksum = 'adulterado' WHERE version = 5");
    database.exec_script("PRAGMA journal_mode = DELETE;");
  }
  app.api("rename_family", {{"name", "Atual"}});
  const auto checksum = app.call("restore_backup", json{{"path", tampered.string()}}.dump());
  EXPECT_EQ(checksum.status, 400);
  EXPECT_EQ(checksum.body["code"], "MIGRATION_CHECKSUM");
  EXPECT_EQ(family_name(app), "Atual");
  app.terminate();
}

TEST_F(RestoreHost, AVersionEightBackupIsMigratedAfterTheRestore) {
  Valmora app(xdg_.path());
  setup(app);
  const fs::path old = database_at(8, "v8.db");
  const auto answer = app.ok("restore_backup", {{"path", old.string()}});
  EXPECT_EQ(answer["restoredVersion"], 8);
  EXPECT_EQ(answer["appliedMigrations"], json({9, 10, 11, 12}));
  // The restored file held no family.
  EXPECT_TRUE(app.api("get_family").is_null());
  app.terminate();
}

TEST_F(RestoreHost, RestoresAndMovesAreForTheOwner) {
  Valmora app(xdg_.path());
  app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  const auto members = app.api("add_family_member", {{"name", "Bia"}})["members"];
  const auto ana = members[0]["userId"].get<std::string>();
  const auto bia = members[1]["userId"].get<std::string>();
  const fs::path plain = file("copia.db");
  app.api("save_backup_copy", {{"path", plain.string()}});
  const fs::path encrypted = file("copia.vmcrypt");
  app.api("save_encrypted_backup", {{"path", encrypted.string()}, {"password", kPassword}});
  app.api("reset_member_password", {{"userId", bia}, {"temporary", "temporaria"}});
  app.api("set_own_password", {{"newPassword", "senha-da-ana"}});
  write(app_dir() / "pasta-dos-dados.txt", app_dir().string());
  app.api("logout");
  app.api("login", {{"userId", bia}, {"password", "temporaria"}});

  const std::string owner_only = error_text("INVALID_INPUT", "só o dono da família pode fazer isso");
  EXPECT_EQ(app.error("restore_backup", {{"path", plain.string()}}), owner_only);
  EXPECT_EQ(app.error("restore_encrypted_backup", {{"path", encrypted.string()}, {"password", kPassword}}), owner_only);
  EXPECT_EQ(app.error("change_data_location", {{"path", files_.path().string()}, {"mode", "copy"}}), owner_only);
  EXPECT_EQ(app.error("reset_data_location"), owner_only);
  EXPECT_EQ(app.api_error("save_encrypted_backup", {{"path", file("outro.vmcrypt").string()}, {"password", kPassword}}),
            owner_only);
  EXPECT_FALSE(fs::exists(pre_restore_dir()));
  EXPECT_FALSE(fs::exists(files_.path() / "valmora.db"));
  EXPECT_FALSE(fs::exists(file("outro.vmcrypt")));
  EXPECT_TRUE(fs::exists(app_dir() / "pasta-dos-dados.txt"));

  // Nobody signed in while the owner has a password.
  app.api("logout");
  EXPECT_EQ(app.error("reset_data_location"), error_text("INVALID_INPUT", "entre com o seu usuário antes"));

  app.api("login", {{"userId", ana}, {"password", "senha-da-ana"}});
  EXPECT_TRUE(app.ok("reset_data_location").is_null());
  EXPECT_FALSE(fs::exists(app_dir() / "pasta-dos-dados.txt"));
  EXPECT_EQ(app.ok("restore_backup", {{"path", plain.string()}})["restoredVersion"], 12);
  app.terminate();
}

TEST_F(RestoreHost, ChangeDataLocationTakesEffectAtTheNextStart) {
  const fs::path pointer = app_dir() / "pasta-dos-dados.txt";
  const fs::path taken = files_.path() / "ocupada";
  const fs::path foreign = files_.path() / "alheia";
  const fs::path chosen = files_.path() / "nuvem";
  fs::create_directories(taken);
  fs::create_directories(foreign);
  fs::create_directories(chosen);
  write(taken / "valmora.db", "um banco qualquer");
  {
    auto other = db::Db::open(foreign / "valmora.db");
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
    EXPECT_FALSE(fs::exists(pointer));
    // A mode the channel does not know is its own refusal, a plain text.
    EXPECT_TRUE(
        app.call("change_data_location", json{{"path", chosen.string()}, {"mode", "mover"}}.dump()).body.is_string());

    EXPECT_TRUE(app.ok("change_data_location", {{"path", chosen.string()}, {"mode", "copy"}}).is_null());
    EXPECT_EQ(read(pointer), chosen.string());  // no line end
    EXPECT_TRUE(fs::exists(chosen / "valmora.db"));
    EXPECT_FALSE(fs::exists(chosen / "valmora.lock"));
    // This process keeps the folder it started with.
    EXPECT_EQ(app.ok("get_system_status")["dataDir"], app_dir().string());
    app.api("rename_family", {{"name", "Só na pasta antiga"}});
    EXPECT_EQ(app.terminate(), 0);
  }
  {
    Valmora app(xdg_.path());
    const auto status = app.ok("get_system_status");
    EXPECT_EQ(status["dataDir"], chosen.string());
    EXPECT_EQ(status["customLocation"], true);
    EXPECT_EQ(family_name(app), "Casa");
    EXPECT_TRUE(fs::exists(chosen / "valmora.lock"));

    // Back to the default folder, which still holds the old database.
    EXPECT_TRUE(app.ok("reset_data_location").is_null());
    EXPECT_FALSE(fs::exists(pointer));
    EXPECT_EQ(app.terminate(), 0);
  }
  {
    Valmora app(xdg_.path());
    EXPECT_EQ(app.ok("get_system_status")["dataDir"], app_dir().string());
    EXPECT_EQ(family_name(app), "Só na pasta antiga");
    app.terminate();
  }
}

TEST_F(RestoreHost, ResetNeedsNoOwnerWhenTheDatabaseNeverOpened) {
  const fs::path chosen = files_.path() / "nuvem";
  fs::create_directories(chosen);
  fs::create_directories(app_dir());
  write(app_dir() / "pasta-dos-dados.txt", chosen.string());
  write(chosen / "valmora.lock", R"({"machine":"OUTRO-PC","since":"2024-03-05T14:07:09Z"})");
  Valmora app(xdg_.path());
  EXPECT_EQ(app.ok("get_system_status")["error"]["code"], "DB_LOCKED");
  EXPECT_TRUE(app.ok("reset_data_location").is_null());
  EXPECT_FALSE(fs::exists(app_dir() / "pasta-dos-dados.txt"));
  EXPECT_EQ(app.error("restore_backup", {{"path", file("x.db").string()}}),
            error_text("DB_UNAVAILABLE", "o banco de dados não foi inicializado"));
  app.terminate();
}

}  // namespace
}  // namespace valmora::host
