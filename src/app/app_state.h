#pragma once
// The application state: built once by the setup step, owned by whoever runs the program (the
// window or the loopback host) for the life of the process, borrowed by every command. Apart from
// the database behind its lock, nothing in it changes after start-up.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/src/online/http.h"
#include "core/src/db/migrations.h"
#include "core/src/location/data_folder.h"
#include "src/app/db_lock.h"
#include "src/commands/api_error.h"

namespace valmora::app {

struct AppState {
  // The open database behind the database lock; without a database when opening failed.
  DbLock db;
  // The data folder in use.
  std::filesystem::path data_dir;
  // The application-data folder (holds the pointer file and the open-anyway marker).
  std::filesystem::path default_data_dir;
  // This computer's name.
  std::string machine;
  // data_dir / "valmora.db".
  std::filesystem::path db_path;
  // Migrations applied at this start, in the order applied; empty when none ran or opening failed.
  std::vector<std::int64_t> applied_migrations;
  // The folder named by the pointer file when it did not exist at start.
  std::optional<std::filesystem::path> missing_location;
  // The backup made before this start's migrations.
  std::optional<std::filesystem::path> pre_migration_backup;
  // Why the database could not be opened.
  std::optional<commands::ApiError> startup_error;
  // The schema version after this start's migrations; 0 when opening failed.
  std::int64_t schema_version = 0;
  // The highest migration version the program knows (12).
  std::int64_t latest_schema_version = db::kSchemaVersion;
  // True when data_dir comes from the pointer file.
  bool custom_location = false;
  // This copy's hold on data_dir, shared with the other running copies of this computer: the last
  // one to leave gives the lock file back.
  location::FolderHold data_folder_hold;
  // Where and how the online refreshes ask (VALMORA_TEST_ONLINE_BASE read at start-up).
  api::online::OnlineContext online{api::online::online_endpoints(), {}};
};

}  // namespace valmora::app
