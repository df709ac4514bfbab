#pragma once
// The key and text-value store of all configuration (`settings`, shared by the whole database),
// and the readers of single settings. A missing key has a default and a stored value that cannot
// be read reads as that default: a damaged settings row never makes anything fail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::services::settings {

// Keys of this module. Other modules keep their own keys (online_*, subscriptions_ignored).
inline constexpr std::string_view kTheme = "theme";
inline constexpr std::string_view kAutoBackup = "auto_backup";
inline constexpr std::string_view kAutoBackupKeep = "auto_backup_keep";
inline constexpr std::string_view kReminders = "reminders";
inline constexpr std::string_view kReminderDays = "reminder_days";
inline constexpr std::string_view kBackupCopyDir = "backup_copy_dir";
inline constexpr std::string_view kUsageMode = "usage_mode";
inline constexpr std::string_view kMoneySplit = "money_split";
inline constexpr std::string_view kDashboardLayout = "dashboard_layout";

inline constexpr std::uint32_t kDefaultAutoBackupKeep = 10;
inline constexpr std::uint32_t kMaxAutoBackupKeep = 100;
inline constexpr std::uint32_t kDefaultReminderDays = 3;
inline constexpr std::uint32_t kMaxReminderDays = 15;

// The stored text of `key`, or nothing when the key has no row.
[[nodiscard]] std::optional<std::string> get_setting(db::Db& db, std::string_view key);
// Inserts the row or replaces its value (and its updated_at) in one statement.
void put_setting(db::Db& db, std::string_view key, std::string_view value);
// Deletes the row of `key` (nothing happens when there is none).
void delete_setting(db::Db& db, std::string_view key);

// An unsigned 32-bit decimal: an optional "+" then digits only (no blanks, no "-", no decimal
// mark). Nothing for a missing row, an empty text, a lone "+" or a value above 4294967295.
[[nodiscard]] std::optional<std::uint32_t> parse_setting_number(const std::optional<std::string>& text);
// Missing → true; exactly "0" → false; any other text → true.
[[nodiscard]] bool parse_setting_flag(const std::optional<std::string>& text);

// Readers of single settings, each by the rules above.
// Automatic backup at exit (`auto_backup`): on unless the stored text is exactly "0".
[[nodiscard]] bool auto_backup_enabled(db::Db& db);
// How many automatic backups to keep (`auto_backup_keep`): 1..100, else 10.
[[nodiscard]] std::uint32_t auto_backup_keep(db::Db& db);
// The folder that receives a copy of each backup (`backup_copy_dir`): nothing when missing or
// empty; any other text is handed back unchanged (the folder is not looked at).
[[nodiscard]] std::optional<std::string> backup_copy_dir(db::Db& db);
// Reminders on (`reminders`): on unless exactly "0".
[[nodiscard]] bool reminders_enabled(db::Db& db);
// Days of advance for reminders (`reminder_days`): 0..15, else 3.
[[nodiscard]] std::uint32_t reminder_days(db::Db& db);

}  // namespace valmora::services::settings
