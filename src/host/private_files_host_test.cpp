// The files of the data folder as the real program leaves them: private modes, no link followed,
// and nothing under a backup name after a crash in the middle of a backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/src/db/db.h"
#include "core/src/db/migrations.h"
#include "core/src/testing/test_helpers.h"
#include "src/host/serve_fixture.h"

namespace valmora::host {
namespace {

namespace fs = std::filesystem;
using testing::files_ending;
using testing::read;
using testing::Valmora;
using testing::write;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class PrivateFiles : public testing::ServeTest {
 protected:
  void setup(Valmora& app) {
    app.api("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "personal"}});
  }
};

TEST_F(PrivateFiles, AFreshDataFolderIsThisUsersAlone) {
  Valmora app(xdg_.path());
  setup(app);
  const auto list = app.ok("create_backup_now");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(mode_of(app_dir()), 0700u);
  EXPECT_EQ(mode_of(app_dir() / "valmora.db"), 0600u);
  EXPECT_EQ(mode_of(app_dir() / "valmora.db-wal"), 0600u);
  EXPECT_EQ(mode_of(app_dir() / "valmora.lock"), 0600u);
  EXPECT_EQ(mode_of(app_dir() / "backups"), 0700u);
  EXPECT_EQ(mode_of(list[0]["path"].get<std::string>()), 0600u);
}

// A link placed under the lock file's or the database's name is never followed: the file it
// points to keeps its content.
TEST_F(PrivateFiles, LinksInTheDataFolderAreNotFollowed) {
  fs::create_directories(app_dir());
  const fs::path victim = xdg_.path() / "alvo.txt";
  write(victim, "conteúdo de outra pessoa");
  fs::create_symlink(victim, app_dir() / "valmora.lock");
  {
    Valmora app(xdg_.path());
    EXPECT_TRUE(app.ok("get_system_status")["error"].is_null());
    EXPECT_EQ(read(victim), "conteúdo de outra pessoa");
    EXPECT_FALSE(fs::is_symlink(app_dir() / "valmora.lock"));
    EXPECT_EQ(mode_of(app_dir() / "valmora.lock"), 0600u);
    EXPECT_EQ(app.terminate(), 0);
  }
  fs::remove(app_dir() / "valmora.db");
  fs::remove(app_dir() / "valmora.db-wal");
  fs::remove(app_dir() / "valmora.db-shm");
  fs::create_symlink(victim, app_dir() / "valmora.db");
  Valmora app(xdg_.path());
  const auto status = app.ok("get_system_status");
  ASSERT_FALSE(status["error"].is_null());
  EXPECT_EQ(status["error"]["code"], "IO_ERROR");
  EXPECT_EQ(read(victim), "conteúdo de outra pessoa");
}

// kill -9 while a manual backup copies a large database: no file under a backup name, and the
// next start removes the unfinished copy.
TEST_F(PrivateFiles, AKilledBackupLeavesNoBackupBehind) {
  fs::create_directories(app_dir());
  {
    auto database = db::Db::open(app_dir() / "valmora.db");
    db::run_migrations(database);
    database.exec_script(R"sql(
      CREATE TABLE enchimento (dados BLOB);
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
      INSERT INTO enchimento SELECT randomblob(1000000) FROM n;
    )sql");
  }
  const fs::path backups = app_dir() / "backups";
  {
    Valmora app(xdg_.path());
    setup(app);
    std::thread caller([&] { app.call("create_backup_now"); });
    // The copy is under way once its temporary file grows; it cannot take this long.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool copying = false;
    while (!copying && std::chrono::steady_clock::now() < give_up) {
      for (const auto& file : files_ending(backups.parent_path(), ".parcial")) {
        std::error_code ec;
        if (fs::file_size(file, ec) > 0) copying = true;
      }
      if (!copying) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(copying);
    ::kill(app.pid(), SIGKILL);
    caller.join();
    EXPECT_TRUE(files_ending(backups, ".db").empty());
    EXPECT_FALSE(files_ending(backups, ".parcial").empty());
  }
  Valmora app(xdg_.path());
  EXPECT_TRUE(app.ok("list_backups").empty());
  EXPECT_TRUE(files_ending(backups, ".parcial").empty());
}

}  // namespace
}  // namespace valmora::host
