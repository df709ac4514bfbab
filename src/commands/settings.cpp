// Commands of the preferences, the money split and the dashboard layout.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/src/backup/backups.h"
#include "core/src/db/db.h"
#include "core/src/error/app_error.h"
#include "core/src/services/settings/preferences.h"
#include "core/src/services/settings/settings.h"
#include "src/commands/json_out.h"
#include "src/commands/command.h"
#include "src/commands/family_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace settings = services::settings;

// Exposes the commands that read and change preferences, the money split, the dashboard layout,
// the usage mode, automatic backups and a one-off backup copy. Each argument struct maps JSON
// field names to its members through describe(), and each handler passes ctx.db and those members
// to the settings or backup service, returning what the service answers. set_auto_backup is the
// one handler that checks input and writes settings itself; save_backup_copy checks the chosen
// target before exporting. The table at the end names every command and marks some of them
// owner-only.
struct ThemeArgs {
  settings::Theme theme = settings::Theme::system;
  static constexpr auto describe() { return record("Args", field("theme", &ThemeArgs::theme)); }
};

struct CopyDirArgs {
  // An absent dir reaches the service as an empty optional; the tests show that this, like
  // whitespace-only text, leaves backupCopyDir null.
  std::optional<std::string> dir;
  static constexpr auto describe() { return record("Args", field("dir", &CopyDirArgs::dir)); }
};

struct RemindersArgs {
  bool enabled = true;
  // There is no range check here: the service refuses values above 15, and negative or fractional
  // JSON is refused when it is read into this unsigned field.
  std::uint32_t days = 0;
  static constexpr auto describe() {
    return record("Args", field("enabled", &RemindersArgs::enabled), field("days", &RemindersArgs::days));
  }
};

struct MoneySplitArgs {
  settings::MoneySplit groups;
  static constexpr auto describe() { return record("Args", field("groups", &MoneySplitArgs::groups)); }
};

struct DashboardArgs {
  // Null or absent blocks remove the stored layout, while an empty array is kept and stored as
  // "[]".
  std::optional<settings::DashboardLayout> blocks;
  static constexpr auto describe() { return record("Args", field("blocks", &DashboardArgs::blocks)); }
};

struct UsageModeArgs {
  // The default does not make mode optional: a call without it fails with a missing-field error.
  services::family::UsageMode mode = services::family::UsageMode::family;
  static constexpr auto describe() { return record("Args", field("mode", &UsageModeArgs::mode)); }
};

struct AutoBackupArgs {
  bool enabled = true;
  std::uint32_t keep = 0;
  static constexpr auto describe() {
    return record("Args", field("enabled", &AutoBackupArgs::enabled), field("keep", &AutoBackupArgs::keep));
  }
};

struct PathArgs {
  std::string path;
  static constexpr auto describe() { return record("Args", field("path", &PathArgs::path)); }
};

settings::Preferences get_preferences(Ctx& ctx) { return settings::load_preferences(ctx.db); }

settings::Preferences set_theme(Ctx& ctx, ThemeArgs args) { return settings::set_theme(ctx.db, args.theme); }

settings::Preferences set_backup_copy_dir(Ctx& ctx, CopyDirArgs args) {
  return settings::set_backup_copy_dir(ctx.db, args.dir);
}

settings::Preferences set_reminders(Ctx& ctx, RemindersArgs args) {
  return settings::set_reminders(ctx.db, args.enabled, args.days);
}

settings::MoneySplit get_money_split(Ctx& ctx) { return settings::load_money_split(ctx.db); }

settings::MoneySplit set_money_split(Ctx& ctx, MoneySplitArgs args) {
  return settings::set_money_split(ctx.db, args.groups);
}

std::optional<settings::DashboardLayout> get_dashboard_layout(Ctx& ctx) {
  return settings::load_dashboard_layout(ctx.db);
}

std::optional<settings::DashboardLayout> set_dashboard_layout(Ctx& ctx, DashboardArgs args) {
  return settings::set_dashboard_layout(ctx.db, args.blocks);
}

settings::Preferences set_usage_mode(Ctx& ctx, UsageModeArgs args) {
  return settings::change_usage_mode(ctx.db, args.mode);
}

// Both settings change together or not at all.
settings::Preferences set_auto_backup(Ctx& ctx, AutoBackupArgs args) {
  // The check runs before the transaction opens, so keep 0 or 101 throws with nothing written; 1
  // and 100 both pass.
  if (args.keep < 1 || args.keep > 100) throw invalid_input("guarde de 1 a 100 backups automáticos");
  db::Transaction tx(ctx.db);
  // The flag is written as "1" or "0" because the reading side takes "0" as off, while other text
  // such as "false" reads back as on.
  settings::put_setting(ctx.db, settings::kAutoBackup, args.enabled ? "1" : "0");
  settings::put_setting(ctx.db, settings::kAutoBackupKeep, std::to_string(args.keep));
  tx.commit();
  // Reloading after the commit answers the stored state, with both new values, in the same shape
  // get_preferences gives.
  return settings::load_preferences(ctx.db);
}

json save_backup_copy(Ctx& ctx, PathArgs args) {
  const std::filesystem::path target(args.path);
  // The live database path is passed along so the target is judged against the database file
  // before any copy is written.
  backup::check_chosen_backup_target(target, ctx.db.path());
  // The path of the written copy is what the caller gets back, as JSON.
  return to_json_path(backup::export_database_copy(ctx.db, target));
}

// Entries given OwnerOnly::yes are the owner-only ones; the rest use the command's default.
constexpr Command kSettingsCommands[] = {
    command<save_backup_copy>("save_backup_copy", OwnerOnly::yes),
    command<set_auto_backup>("set_auto_backup", OwnerOnly::yes),
    command<get_preferences>("get_preferences"),
    command<set_theme>("set_theme"),
    command<set_backup_copy_dir>("set_backup_copy_dir", OwnerOnly::yes),
    command<set_reminders>("set_reminders"),
    command<get_money_split>("get_money_split"),
    command<set_money_split>("set_money_split"),
    command<get_dashboard_layout>("get_dashboard_layout"),
    command<set_dashboard_layout>("set_dashboard_layout"),
    command<set_usage_mode>("set_usage_mode", OwnerOnly::yes),
};

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const Command> settings_commands() { return kSettingsCommands; }

}  // namespace valmora::commands
