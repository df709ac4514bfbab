// The real program on a drive that misbehaves for one path, played by a library preloaded into it
// (test_shims/path_shim.c): a file whose first touch stalls, a save killed half-way, a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api/src/commands/export/test_zip.h"
#include "core/src/db/test_support.h"
#include "core/src/testing/test_helpers.h"
#include "src/host/serve_fixture.h"

namespace valmora::host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testing::read;
using testing::Valmora;
using testing::write;

constexpr const char* kPassword = "senha-do-backup";

// A path the preloaded library holds: the program stops at its first touch of it until the test
// lets it go. The two named pipes are opened here for reading and writing, so that neither side
// ever waits for the other to open them, and never reach the program (close-on-exec).
class HeldPath {
 public:
  explicit HeldPath(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_);
    EXPECT_EQ(::mkfifo((folder_ / "held").c_str(), 0600), 0);
    EXPECT_EQ(::mkfifo((folder_ / "gate").c_str(), 0600), 0);
    held_ = ::open((folder_ / "held").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    gate_ = ::open((folder_ / "gate").c_str(), O_RDWR | O_CLOEXEC);
  }
  ~HeldPath() {
    release();
    ::close(held_);
  }
  HeldPath(const HeldPath&) = delete;
  HeldPath& operator=(const HeldPath&) = delete;

  // The program's environment: the library, the path (a prefix) and the calls that stop on it.
  std::vector<std::string> env(const fs::path& prefix, const std::string& calls) const {
    return {std::string("LD_PRELOAD=") + VALMORA_PATH_SHIM, "VALMORA_TEST_HOLD_PATH=" + prefix.string(),
            "VALMORA_TEST_HOLD_ON=" + calls, "VALMORA_TEST_HOLD_FIFOS=" + folder_.string(),
            "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  }
  // Whether the program reached the path within `seconds`.
  bool wait_held(int seconds) {
    pollfd p{held_, POLLIN, 0};
    if (::poll(&p, 1, seconds * 1000) != 1) return false;
    char byte = 0;
    return ::read(held_, &byte, 1) == 1;
  }
  // Lets the program go on.
  void release() {
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
  }

 private:
  fs::path folder_;
  int held_ = -1;
  int gate_ = -1;
};

// A small disk of the test's own that the test fills: a real tmpfs of 1 MiB when `tmpfs` asks for
// one and the test may mount it, else a folder that the preloaded library plays full while the
// filler file is there. The program's system temporary folder ($TMPDIR) is on it too, as on most
// computers. Unmounted when it goes away, whatever happened in between.
class SmallDisk {
 public:
  SmallDisk(const fs::path& folder, bool tmpfs) : folder_(folder) {
    fs::create_directories(folder_);
    mounted_ = tmpfs &&
               ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,nr_inodes=64,mode=0700") == 0;
    fs::create_directories(temp());
    if (mounted_) fs::create_directories(names());
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool real() const { return mounted_; }
  const fs::path& path() const { return folder_; }
  fs::path temp() const { return folder_ / "tmp"; }
  fs::path filler() const { return folder_ / "enche"; }
  // Where the tmpfs's last free names go (see fill_names).
  fs::path names() const { return folder_ / "nomes"; }

  // The program's environment.
  std::vector<std::string> env() const {
    std::vector<std::string> env{"TMPDIR=" + temp().string()};
    if (!mounted_) {
      env.insert(env.end(), {std::string("LD_PRELOAD=") + VALMORA_PATH_SHIM,
                             "VALMORA_TEST_FULL_PATH=" + folder_.string() + "/",
                             "VALMORA_TEST_FULL_WHILE=" + filler().string(),
                             "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
    }
    return env;
  }
  // Leaves no room for one more byte; a new file or folder can still be made.
  void fill() const {
    if (!mounted_) {
      write(filler(), "");
      return;
    }
    const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
    struct statvfs room {};
    ASSERT_EQ(::statvfs(folder_.c_str(), &room), 0);
    EXPECT_EQ(room.f_bavail, 0u);
  }
  // On the tmpfs, also takes its last free names, so that not even a new folder can be made there,
  // as on a full disk whose folders need a block of their own.
  void fill_names() const {
    for (int n = 0;; ++n) {
      const int fd = ::open((names() / std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        EXPECT_EQ(errno, ENOSPC);
        return;
      }
      ::close(fd);
    }
  }
  void free_room() const {
    fs::remove(filler());
    if (mounted_) {
      fs::remove_all(names());
      fs::create_directories(names());
    }
  }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// The files on `folder` that the process `pid` holds open (removed ones included).
std::vector<std::string> open_files_under(pid_t pid, const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind(folder.string() + "/", 0) == 0) found.push_back(target);
  }
  return found;
}

std::string error_text(std::string_view code, std::string_view message) {
  return ordered_json{{"code", code}, {"message", message}}.dump();
}

class DriveFaults : public ::testing::Test {
 protected:
  fs::path app_dir(const db::TempDir& xdg) const { return xdg.path() / testing::kIdentifier; }
  fs::path file(const std::string& name) const { return files_.path() / name; }

  // The family "Casa" of Ana with the account "Banco" of R$ 5.000,00 and one entry in it;
  // answers the entry's id.
  static std::string setup(Valmora& app) {
    app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
    const auto accounts = app.api("create_account", {{"input",
                                                      {{"name", "Banco"},
                                                       {"type", "checking"},
                                                       {"initialBalance", 500000},
                                                       {"initialBalanceDate", "2025-01-01"}}}});
    const auto categories = app.api("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}});
    const auto entry = app.api("create_transaction", {{"input",
                                                       {{"type", "expense"},
                                                        {"description", "Feira"},
                                                        {"amount", 1234},
                                                        {"date", "2025-03-10"},
                                                        {"accountId", accounts["accounts"][0]["id"]},
                                                        {"categoryId", categories[0]["id"]},
                                                        {"status", "confirmed"}}}});
    return entry["id"].get<std::string>();
  }

  // Where a statement of the family's account goes: the account, the category "Mercado" for money
  // out and a new one, "Salário", for money in.
  static json place_imports(Valmora& app) {
    std::string income;
    for (const auto& category : app.api("create_category", {{"input", {{"name", "Salário"}, {"kind", "income"}}}})) {
      if (category["name"] == "Salário") income = category["id"];
    }
    std::string expense;
    for (const auto& category : app.api("list_categories")) {
      if (category["name"] == "Mercado") expense = category["id"];
    }
    return {{"accountId", app.api("list_accounts")["accounts"][0]["id"]},
            {"incomeCategoryId", income},
            {"expenseCategoryId", expense}};
  }
  // The arguments of a preview of the CSV statement at `path` ("data;descricao;valor", a header).
  static json preview_args(const json& target, const fs::path& path) {
    return {{"path", path.string()},
            {"layout",
             {{"delimiter", ";"},
              {"hasHeader", true},
              {"dateColumn", 0},
              {"descriptionColumn", 1},
              {"amountColumn", 2}}},
            {"target", target}};
  }

  db::TempDir files_;
};

// Every command that opens a file the user named reads it before it takes the database lock: while
// the drive holds that file, the other commands answer at once, and the command itself answers
// once the drive does.
TEST_F(DriveFaults, ASlowDriveHoldsOnlyTheCommandThatReadsFromIt) {
  struct Case {
    const char* name;
    const char* calls;  // what stalls: the file's first open, or already its first look-up
    // Makes the slow file (or folder) with the program running, and answers the call on it.
    std::function<std::pair<std::string, json>(Valmora&, const std::string& entry, const fs::path& slow)> make;
    std::function<void(const testing::Answer&)> check;
    // Another call made while the drive holds the file (the account list when none), and its check.
    std::function<std::string(const fs::path& folder)> other = nullptr;
    std::function<void(const testing::Answer&)> check_other = nullptr;
  };
  const auto api = [](const char* command, json args) {
    return std::make_pair(std::string("api"), json{{"command", command}, {"args", std::move(args)}});
  };
  json import_target;  // made with the program of the preview's case
  const Case cases[] = {
      {"add_attachment on open", "open",
       [&](Valmora&, const std::string& entry, const fs::path& slow) {
         write(slow, "recibo da feira");
         return api("add_attachment", {{"transactionId", entry}, {"path", slow.string()}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body[0]["size"], 15) << a.body.dump(); }},
      {"add_attachment on stat", "stat",
       [&](Valmora&, const std::string& entry, const fs::path& slow) {
         write(slow, "recibo da feira");
         return api("add_attachment", {{"transactionId", entry}, {"path", slow.string()}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body[0]["size"], 15) << a.body.dump(); }},
      {"is_encrypted_backup", "open",
       [&](Valmora&, const std::string&, const fs::path& slow) {
         write(slow, "VMENC1 e o resto");
         return api("is_encrypted_backup", {{"path", slow.string()}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body, true); }},
      {"restore_backup on open", "open",
       [&](Valmora& app, const std::string&, const fs::path& slow) {
         app.api("save_backup_copy", {{"path", (slow.parent_path() / "origem.db").string()}});
         fs::rename(slow.parent_path() / "origem.db", slow);
         return std::make_pair(std::string("restore_backup"), json{{"path", slow.string()}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["restoredVersion"], 14) << a.body.dump(); }},
      {"restore_backup on stat", "stat",
       [&](Valmora& app, const std::string&, const fs::path& slow) {
         app.api("save_backup_copy", {{"path", (slow.parent_path() / "origem.db").string()}});
         fs::rename(slow.parent_path() / "origem.db", slow);
         return std::make_pair(std::string("restore_backup"), json{{"path", slow.string()}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["restoredVersion"], 14) << a.body.dump(); }},
      {"restore_encrypted_backup", "open",
       [&](Valmora& app, const std::string&, const fs::path& slow) {
         const fs::path made = slow.parent_path() / "origem.vmcrypt";
         app.api("save_encrypted_backup", {{"path", made.string()}, {"password", kPassword}});
         fs::rename(made, slow);
         return std::make_pair(std::string("restore_encrypted_backup"),
                               json{{"path", slow.string()}, {"password", kPassword}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["restoredVersion"], 14) << a.body.dump(); }},
      {"change_data_location to a database there", "open",
       [&](Valmora& app, const std::string&, const fs::path& slow) {
         fs::create_directories(slow);
         app.api("save_backup_copy", {{"path", (slow.parent_path() / "origem.db").string()}});
         fs::rename(slow.parent_path() / "origem.db", slow / "valmora.db");
         return std::make_pair(std::string("change_data_location"),
                               json{{"path", slow.string()}, {"mode", "use_existing"}});
       },
       [](const testing::Answer& a) { EXPECT_TRUE(a.body.is_null()) << a.body.dump(); }},
      // A statement held on a slow drive holds neither the other commands nor the next statement.
      {"inspect_import_file", "open",
       [&](Valmora&, const std::string&, const fs::path& slow) {
         write(slow, "data;descricao;valor\n10/03/2025;Feira;-12,34\n");
         return api("inspect_import_file", {{"path", slow.string()}});
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["format"], "csv") << a.body.dump(); },
       [](const fs::path& folder) {
         write(folder / "rapido.csv", "data;descricao;valor\n11/03/2025;Padaria;-5,00\n");
         return json{{"command", "inspect_import_file"}, {"args", {{"path", (folder / "rapido.csv").string()}}}}.dump();
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["sample"].size(), 1u) << a.body.dump(); }},
      // A statement's preview held on a slow drive holds neither the other commands nor the next
      // statement.
      {"preview_import", "open",
       [&](Valmora& app, const std::string&, const fs::path& slow) {
         import_target = place_imports(app);
         write(slow, "data;descricao;valor\n10/03/2025;Feira;-12,34\n");
         return api("preview_import", preview_args(import_target, slow));
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["rows"].size(), 1u) << a.body.dump(); },
       [&](const fs::path& folder) {
         write(folder / "rapido.csv", "data;descricao;valor\n11/03/2025;Padaria;-5,00\n12/03/2025;Feira;-1,00\n");
         const json args = preview_args(import_target, folder / "rapido.csv");
         return json{{"command", "preview_import"}, {"args", args}}.dump();
       },
       [](const testing::Answer& a) { EXPECT_EQ(a.body["rows"].size(), 2u) << a.body.dump(); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db::TempDir xdg;
    const fs::path folder = files_.path() / std::to_string(++n);
    fs::create_directories(folder);
    const fs::path slow = folder / "lento";
    HeldPath held(folder / "pipes");
    Valmora app(xdg.path(), held.env(slow, c.calls));
    const std::string entry = setup(app);
    const auto [name, args] = c.make(app, entry, slow);

    testing::Answer answer;
    std::thread command([&, name = name, args = args] { answer = app.call(name, args.dump()); });
    const bool held_there = held.wait_held(60);
    EXPECT_TRUE(held_there);
    const std::string other = c.other ? c.other(folder) : R"({"command":"list_accounts"})";
    const auto others = app.call_within("api", other, held_there ? 10 : 1);
    held.release();
    command.join();
    EXPECT_EQ(others.status, 200) << others.body.dump();
    if (others.status == 200 && c.check_other) {
      c.check_other(others);
    } else if (others.status == 200) {
      EXPECT_EQ(others.body["activeTotal"], 500000 - 1234);
    }
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    if (answer.status == 200) {
      c.check(answer);
    }
    EXPECT_EQ(app.terminate(), 0);
  }
}

// Five receipts on a drive that stalls: a receipt on the local disk sent meanwhile is attached at
// once, and the five are attached once the drive answers.
TEST_F(DriveFaults, AFileOnAHealthyDriveNeverWaitsBehindStalledOnes) {
  constexpr int kStalled = 5;
  db::TempDir xdg;
  const fs::path folder = files_.path() / "lenta";
  fs::create_directories(folder);
  HeldPath held(folder / "pipes");
  auto env = held.env(folder / "lento", "stat");
  env.push_back("VALMORA_TEST_HOLD_COUNT=" + std::to_string(kStalled));
  Valmora app(xdg.path(), env);
  const std::string entry = setup(app);
  const auto attach = [&](const fs::path& path) {
    return json{{"command", "add_attachment"}, {"args", {{"transactionId", entry}, {"path", path.string()}}}}.dump();
  };

  std::vector<testing::Answer> answers(kStalled);
  std::vector<std::thread> stalled;
  for (int i = 0; i < kStalled; ++i) {
    const fs::path slow = folder / ("lento-" + std::to_string(i) + ".txt");
    write(slow, "recibo lento " + std::to_string(i));
    stalled.emplace_back([&, i, body = attach(slow)] { answers[i] = app.call("api", body); });
  }
  int held_there = 0;
  while (held_there < kStalled && held.wait_held(30)) ++held_there;
  EXPECT_EQ(held_there, kStalled) << "only " << held_there << " reads reached the drive";

  write(folder / "rapido.txt", "recibo do disco local");
  const auto fast = app.call_within("api", attach(folder / "rapido.txt"), held_there == kStalled ? 10 : 1);
  EXPECT_EQ(fast.status, 200) << fast.body.dump();
  if (fast.status == 200) {
    EXPECT_EQ(fast.body[0]["size"], 21) << fast.body.dump();
  }

  held.release();
  for (auto& thread : stalled) thread.join();
  for (int i = 0; i < kStalled; ++i) EXPECT_EQ(answers[i].status, 200) << i << " " << answers[i].body.dump();
  EXPECT_EQ(app.api("list_attachments", {{"transactionId", entry}}).size(), static_cast<std::size_t>(kStalled + 1));
  EXPECT_EQ(app.terminate(), 0);
}

// SIGTERM or SIGINT while a receipt's file and a statement stall: the stalled calls are answered
// with an error, the exit backup is made, the lock file is given back and the program ends, all
// within 2 s, though the drive never answers.
TEST_F(DriveFaults, AStalledReadNeverHoldsTheExit) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    db::TempDir xdg;
    const fs::path folder = files_.path() / std::to_string(signal);
    fs::create_directories(folder);
    const fs::path slow = folder / "lento.txt";
    const fs::path slow_statement = folder / "lento.csv";
    HeldPath held(folder / "pipes");
    auto env = held.env(folder / "lento", "stat,open");
    env.push_back("VALMORA_TEST_HOLD_COUNT=2");
    Valmora app(xdg.path(), env);
    const std::string entry = setup(app);
    const json target = place_imports(app);
    write(slow, "recibo da feira");
    write(slow_statement, "data;descricao;valor\n10/03/2025;Feira;-12,34\n");

    // A receipt and a statement, each stalled on the drive.
    testing::Answer answer;
    testing::Answer statement;
    std::thread command([&] {
      answer = app.call("api", json{{"command", "add_attachment"},
                                    {"args", {{"transactionId", entry}, {"path", slow.string()}}}}.dump());
    });
    EXPECT_TRUE(held.wait_held(60));
    std::thread importing([&] {
      const json args = preview_args(target, slow_statement);
      statement = app.call("api", json{{"command", "preview_import"}, {"args", args}}.dump());
    });
    EXPECT_TRUE(held.wait_held(60));
    const auto started = std::chrono::steady_clock::now();
    const int code = app.end_within(signal, std::chrono::seconds(2));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(code, 0) << "after " << took.count() << " ms";
    if (code == -2) ::kill(app.pid(), SIGKILL);  // the call's connection ends with the program
    command.join();
    importing.join();
    const std::string let_go =
        error_text("IO_ERROR", "erro de arquivo: o arquivo não respondeu antes de o Valmora fechar");
    EXPECT_EQ(answer.status, 400) << answer.body.dump();
    EXPECT_EQ(answer.body.dump(), let_go);
    EXPECT_EQ(statement.status, 400) << statement.body.dump();
    EXPECT_EQ(statement.body.dump(), let_go);
    EXPECT_EQ(testing::names_in(app_dir(xdg) / "backups" / "auto").size(), 1u);
    EXPECT_FALSE(fs::exists(app_dir(xdg) / "valmora.lock"));
    std::cout << (signal == SIGTERM ? "SIGTERM" : "SIGINT") << ": ended in " << took.count() << " ms\n";

    // Nothing of the call let go was written.
    Valmora again(xdg.path());
    EXPECT_TRUE(again.api("list_attachments", {{"transactionId", entry}}).empty());
    EXPECT_EQ(again.terminate(), 0);
  }
}

// kill -9 while a copy is being saved (held just before it takes its name): the next save to the
// same folder and name, and for the data folder the next start, remove what it left, which holds
// the family's data in the clear; a user's file named like one stays.
TEST_F(DriveFaults, AnInterruptedSaveLeavesNoCopyBehind) {
  db::TempDir xdg;
  const fs::path data = app_dir(xdg);
  const fs::path plain = file("copia-da-familia.db");
  const fs::path encrypted = file("copia-da-familia.vmcrypt");
  struct Save {
    fs::path target;
    const char* command;
  };
  const Save saves[] = {{plain, "save_backup_copy"}, {encrypted, "save_encrypted_backup"}, {data / "minha-copia.db", "save_backup_copy"}};
  int n = 0;
  for (const auto& save : saves) {
    SCOPED_TRACE(save.target.string());
    HeldPath held(files_.path() / ("pipes-" + std::to_string(++n)));
    Valmora app(xdg.path(), held.env(save.target.string() + ".", "rename"));
    if (n == 1) setup(app);
    json args{{"path", save.target.string()}};
    if (std::string_view(save.command) == "save_encrypted_backup") args["password"] = kPassword;
    std::thread saving([&] { app.call("api", json{{"command", save.command}, {"args", args}}.dump()); });
    EXPECT_TRUE(held.wait_held(60));
    ::kill(app.pid(), SIGKILL);
    saving.join();
    EXPECT_FALSE(fs::exists(save.target));
  }
  const auto leftovers = [](const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(name + ".", 0) == 0 && file.find(".parcial") != std::string::npos &&
          file != name + ".0123456789abcdef.parcial") {
        found.push_back(entry.path());
      }
    }
    return found;
  };
  const auto left = leftovers(files_.path(), "copia-da-familia.db");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(read(left[0]).find("Feira"), std::string::npos);  // the family's entries, in the clear
  ASSERT_EQ(leftovers(files_.path(), "copia-da-familia.vmcrypt").size(), 1u);
  ASSERT_EQ(leftovers(data, "minha-copia.db").size(), 1u);
  for (const fs::path& folder : {files_.path(), data}) {
    for (const char* name : {"copia-da-familia.db.0123456789abcdef.parcial", "minha-copia.db.0123456789abcdef.parcial"}) {
      write(folder / name, "do usuário");
    }
  }

  Valmora app(xdg.path());
  // The data folder is the program's own: cleaned at start.
  EXPECT_TRUE(leftovers(data, "minha-copia.db").empty());
  EXPECT_EQ(leftovers(files_.path(), "copia-da-familia.db").size(), 1u);
  app.api("save_backup_copy", {{"path", plain.string()}});
  app.api("save_encrypted_backup", {{"path", encrypted.string()}, {"password", kPassword}});
  EXPECT_TRUE(leftovers(files_.path(), "copia-da-familia.db").empty());
  EXPECT_TRUE(leftovers(files_.path(), "copia-da-familia.vmcrypt").empty());
  EXPECT_FALSE(fs::exists(data / "criptografando.tmp"));
  for (const fs::path& folder : {files_.path(), data}) {
    for (const char* name : {"copia-da-familia.db.0123456789abcdef.parcial", "minha-copia.db.0123456789abcdef.parcial"}) {
      EXPECT_EQ(read(folder / name), "do usuário") << folder / name;
    }
  }
  EXPECT_EQ(app.api("is_encrypted_backup", {{"path", encrypted.string()}}), true);
  EXPECT_EQ(app.terminate(), 0);
}

// A full disk is told in one Portuguese sentence, whatever writes there: the database library (a
// backup, a copy, a moved data folder) or the program itself (an encrypted copy, the exports); the
// library's own words go to the log, and nothing half-written stays behind.
TEST_F(DriveFaults, AFullDiskIsToldInPortuguese) {
  db::TempDir xdg;
  const fs::path full = files_.path() / "cheio";
  // The session's own folder, where a receipt is copied to be opened, is on the full disk too.
  const fs::path session = full / "sessao";
  fs::create_directories(session);
  const std::vector<std::string> only_session = {"sessao"};
  const std::string disk_full = error_text("DB_ERROR", "o disco está cheio: libere espaço e tente de novo");
  {
    Valmora app(xdg.path(), {std::string("LD_PRELOAD=") + VALMORA_PATH_SHIM, "VALMORA_TEST_FULL_PATH=" + full.string() + "/",
                             "XDG_RUNTIME_DIR=" + session.string(), "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
    const std::string entry = setup(app);
    write(files_.path() / "recibo.pdf", "%PDF");
    const std::string receipt =
        app.api("add_attachment", {{"transactionId", entry}, {"path", (files_.path() / "recibo.pdf").string()}})[0]["id"];
    const json period = {{"from", "2025-01-01"}, {"to", "2025-12-31"}};
    struct Case {
      bool system;  // a command of the channel itself, else one of the envelope
      std::string command;
      json args;
    };
    const Case cases[] = {
        {false, "save_backup_copy", {{"path", (full / "copia.db").string()}}},
        {false, "save_encrypted_backup", {{"path", (full / "copia.vmcrypt").string()}, {"password", kPassword}}},
        {false, "export_transactions", {{"filter", period}, {"format", "csv"}, {"path", (full / "lancamentos.csv").string()}}},
        {false, "export_transactions", {{"filter", period}, {"format", "xlsx"}, {"path", (full / "lancamentos.xlsx").string()}}},
        {false, "export_annual_statement", {{"year", 2025}, {"path", (full / "extrato.xlsx").string()}, {"today", "2025-06-30"}}},
        {true, "change_data_location", {{"path", full.string()}, {"mode", "copy"}}},
    };
    for (const auto& c : cases) {
      const std::string answer = c.system ? app.error(c.command, c.args) : app.api_error(c.command, c.args);
      EXPECT_EQ(json::parse(answer)["message"], "o disco está cheio: libere espaço e tente de novo")
          << c.command << " " << c.args.dump() << ": " << answer;
      EXPECT_EQ(testing::names_in(full), only_session) << c.command;
    }
    EXPECT_EQ(json::parse(app.api_error("open_attachment", {{"id", receipt}}))["message"],
              "o disco está cheio: libere espaço e tente de novo");
    EXPECT_TRUE(testing::names_in(session / "valmora-comprovantes").empty());
    EXPECT_EQ(app.api_error("save_backup_copy", {{"path", (full / "copia.db").string()}}), disk_full);
    EXPECT_EQ(app.terminate(), 0);
    EXPECT_NE(app.stderr_text().find("database or disk is full"), std::string::npos) << app.stderr_text();
  }
  Valmora app(xdg.path(), {std::string("LD_PRELOAD=") + VALMORA_PATH_SHIM,
                           "VALMORA_TEST_FULL_PATH=" + (app_dir(xdg) / "backups").string() + "/",
                           "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
  EXPECT_EQ(app.error("create_backup_now"), disk_full);
  for (const auto& entry : app.ok("list_backups")) EXPECT_NE(entry["kind"], "manual") << entry.dump();
  EXPECT_EQ(app.terminate(), 0);
}

// A workbook written to a full disk whose system temporary folder is full too: the exports answer
// the one sentence of every full disk, as the CSV export does, whether the disk still takes a new
// folder or not, and leave nothing on the disk (no target, no partial file, none of the writer's
// own files, nothing held open) and the workbook already there untouched; with room again the
// workbooks are written whole.
// Tried on a real tmpfs where the test may mount one, and on the library that plays a full disk.
class WorkbookOnAFullDisk : public DriveFaults {
 protected:
  void run(const SmallDisk& disk);
};

TEST_F(WorkbookOnAFullDisk, OfATmpfsIsToldInPortuguese) {
  SmallDisk disk(files_.path() / "disco", true);
  if (!disk.real()) GTEST_SKIP() << "no tmpfs may be mounted here; the path shim plays the full disk instead";
  run(disk);
}

TEST_F(WorkbookOnAFullDisk, PlayedByThePathShimIsToldInPortuguese) {
  ASSERT_TRUE(fs::exists(VALMORA_PATH_SHIM)) << VALMORA_PATH_SHIM;
  SmallDisk disk(files_.path() / "disco", false);
  run(disk);
}

void WorkbookOnAFullDisk::run(const SmallDisk& disk) {
  db::TempDir xdg;
  Valmora app(xdg.path(), disk.env());
  setup(app);
  const fs::path earlier = disk.path() / "extrato.xlsx";
  write(earlier, "o extrato do ano passado");
  const json period = {{"from", "2025-01-01"}, {"to", "2025-12-31"}};
  struct Case {
    std::string command;
    json args;
    fs::path target;
    json answer;        // with room
    const char* sheet;  // the workbook's one sheet, none for a CSV file
    const char* text;   // a text of the family's that the file holds
  };
  const json csv = {{"filter", period}, {"format", "csv"}};
  const json xlsx = {{"filter", period}, {"format", "xlsx"}};
  const json year = {{"year", 2025}, {"today", "2025-06-30"}};
  const Case cases[] = {
      {"export_transactions", csv, disk.path() / "lancamentos.csv", 1, nullptr, "Feira"},
      {"export_transactions", xlsx, disk.path() / "lancamentos.xlsx", 1, "Lançamentos", "Feira"},
      {"export_annual_statement", year, earlier, nullptr, "DRE 2025", "Mercado"},
  };
  const auto with_path = [](const Case& c) {
    json args = c.args;
    args["path"] = c.target.string();
    return args;
  };
  const std::vector<std::string> kept = disk.real() ? std::vector<std::string>{"enche", "extrato.xlsx", "nomes", "tmp"}
                                                    : std::vector<std::string>{"enche", "extrato.xlsx", "tmp"};

  for (const bool no_new_folder : {false, true}) {
    SCOPED_TRACE(no_new_folder ? "not even a folder" : "no byte");
    if (no_new_folder && !disk.real()) continue;  // the shim plays full files, not a full folder
    no_new_folder ? disk.fill_names() : disk.fill();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.target.filename().string());
      EXPECT_EQ(app.api_error(c.command, with_path(c)),
                error_text("IO_ERROR", "o disco está cheio: libere espaço e tente de novo"));
    }
    EXPECT_EQ(testing::names_in(disk.path()), kept);
    EXPECT_EQ(testing::names_in(disk.temp()), std::vector<std::string>{});
    EXPECT_EQ(open_files_under(app.pid(), disk.path()), std::vector<std::string>{});
    EXPECT_EQ(read(earlier), "o extrato do ano passado");
  }

  disk.free_room();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.filename().string());
    EXPECT_EQ(app.api(c.command, with_path(c)), c.answer);
    const std::string bytes = read(c.target);
    if (c.sheet == nullptr) {
      EXPECT_NE(bytes.find(c.text), std::string::npos) << bytes;
      continue;
    }
    const auto workbook = api::exports::testing::zip_member(bytes, "xl/workbook.xml");
    ASSERT_TRUE(workbook.has_value()) << "not a whole workbook: " << bytes.size() << " bytes";
    EXPECT_NE(workbook->find(std::string("<sheet name=\"") + c.sheet + "\""), std::string::npos) << *workbook;
    const std::string texts = api::exports::testing::zip_member(bytes, "xl/sharedStrings.xml").value_or("");
    EXPECT_NE(texts.find(c.text), std::string::npos) << texts;
    // The family's one entry, R$ 12,34 of Mercado in March, as a number in reais.
    const std::string sheet = api::exports::testing::zip_member(bytes, "xl/worksheets/sheet1.xml").value_or("");
    EXPECT_NE(sheet.find("<v>12.34</v>"), std::string::npos) << sheet;
  }
  std::vector<std::string> written{"extrato.xlsx", "lancamentos.csv", "lancamentos.xlsx", "tmp"};
  if (disk.real()) written.insert(written.begin() + 3, "nomes");
  EXPECT_EQ(testing::names_in(disk.path()), written);
  EXPECT_EQ(testing::names_in(disk.temp()), std::vector<std::string>{});
  EXPECT_EQ(open_files_under(app.pid(), disk.path()), std::vector<std::string>{});
  EXPECT_EQ(app.terminate(), 0);
}

}  // namespace
}  // namespace valmora::host
