// System commands answered in process, where the host's tests cannot reach: a lock put out of use.
#include "src/app/request_channel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/src/db/test_support.h"
#include "core/src/location/data_folder.h"
#include "src/app/app_state.h"

namespace valmora::app {
namespace {

namespace fs = std::filesystem;

// The reply, also when it comes later from another thread.
ChannelReply call(AppState& state, std::string_view name, std::string_view args = "{}") {
  auto promise = std::make_shared<std::promise<ChannelReply>>();
  auto answered = promise->get_future();
  handle_request(state, name, args, [promise](ChannelReply reply) { promise->set_value(std::move(reply)); });
  return answered.get();
}

// After an abnormal failure no owner can be checked; the data location can still be reset and the
// backups still listed, as when no database ever opened.
TEST(RequestChannel, LockFreeCommandsAnswerAfterTheLockWasAbandoned) {
  db::TempDir dir;
  AppState state;
  state.default_data_dir = dir.path() / "app";
  state.data_dir = dir.path() / "dados";
  fs::create_directories(state.default_data_dir);
  fs::create_directories(state.data_dir / "backups");
  { std::ofstream(state.data_dir / "backups" / "valmora-backup-2025-01-01.db") << "x"; }
  { std::ofstream(state.default_data_dir / location::kPointerFileName) << state.data_dir.string(); }
  state.db.install(db::open_migrated_temp_db());
  state.db.mark_abandoned();

  const auto listed = call(state, "list_backups");
  ASSERT_TRUE(listed.ok) << listed.json;
  EXPECT_EQ(nlohmann::json::parse(listed.json).size(), 1u);

  const auto reset = call(state, "reset_data_location");
  ASSERT_TRUE(reset.ok) << reset.json;
  EXPECT_EQ(reset.json, "null");
  EXPECT_FALSE(fs::exists(state.default_data_dir / location::kPointerFileName));

  // Commands that need the database still say why they cannot run.
  EXPECT_EQ(call(state, "create_backup_now").json,
            R"({"code":"DB_UNAVAILABLE","message":"o acesso ao banco foi interrompido por um erro anterior"})");
}

// A path holding NUL never reaches the file system, where it would name another file.
TEST(RequestChannel, PathsWithNulAreRefusedByTheChannel) {
  db::TempDir dir;
  AppState state;
  state.default_data_dir = dir.path();
  state.data_dir = dir.path();
  state.db.install(db::open_migrated_temp_db());
  const auto reply = call(state, "restore_backup", R"({"path":"/tmp/x\u0000.db"})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"("argumento path inválido para o comando restore_backup: o texto contém o caractere U+0000")");
}

}  // namespace
}  // namespace valmora::app
