#pragma once
// The preferences shown on the settings page and read at exit, the two free-form settings the
// interface keeps for itself (money split of the categories, dashboard layout) and the services
// that change them. Every change answers the record read back from the database.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/family/family.h"
#include "core/src/services/settings/settings.h"

namespace valmora::services::settings {

enum class Theme { system, light, dark };
// "system" / "light" / "dark".
[[nodiscard]] const char* theme_name(Theme theme);

struct Preferences {
  std::optional<family::UsageMode> usage_mode;  // nothing while not chosen
  Theme theme = Theme::system;
  bool auto_backup = true;
  std::uint32_t auto_backup_keep = kDefaultAutoBackupKeep;
  bool pin_enabled = false;                      // some owner has a password
  std::optional<std::string> backup_copy_dir;    // nothing when not set
  bool reminders = true;
  std::uint32_t reminder_days = kDefaultReminderDays;
};

// Category id → "needs" / "wants" / "savings", in byte order of the ids.
using MoneySplit = std::map<std::string, std::string>;
// Block names in the interface's order.
using DashboardLayout = std::vector<std::string>;

// Reads theme, auto_backup, auto_backup_keep, reminder_days, the usage mode, whether an owner has
// a password, backup_copy_dir and reminders, in that order; only a database error fails it.
[[nodiscard]] Preferences load_preferences(db::Db& db);

// Stores the theme.
Preferences set_theme(db::Db& db, Theme theme);

// Owner-only. Stores the folder that receives a copy of each backup: `dir` is trimmed; absent or
// blank stores the empty text (no copy folder); otherwise it must name an existing folder, else
// AppError{InvalidInput} "a pasta escolhida não existe" and nothing is written.
Preferences set_backup_copy_dir(db::Db& db, const std::optional<std::string>& dir);

// Stores reminders on/off and their days in one transaction; days above 15 are
// AppError{InvalidInput} "lembre de 0 a 15 dias antes".
Preferences set_reminders(db::Db& db, bool enabled, std::uint32_t days);

// To family: always stored. To personal: refused while the database holds more than one
// membership row ("para usar sozinho, a família precisa ter só você: remova os outros membros
// antes (os lançamentos deles continuam)"). Owner-only as a command; setup_family calls it too.
Preferences change_usage_mode(db::Db& db, family::UsageMode mode);

// The stored split; a missing row or a text that is not a JSON object of text values reads empty.
[[nodiscard]] MoneySplit load_money_split(db::Db& db);
// Stores the split as compact JSON and answers it read back. Refused with "marcação das categorias
// inválida" for more than 500 entries, an id of 0 or more than 64 bytes, or a value other than
// "needs", "wants" or "savings"; nothing is written then.
MoneySplit set_money_split(db::Db& db, const MoneySplit& groups);

// The stored layout, or nothing when none was saved or the text is not a JSON array of texts.
[[nodiscard]] std::optional<DashboardLayout> load_dashboard_layout(db::Db& db);
// Nothing deletes the stored layout and answers nothing. Otherwise refused with "lista de blocos
// do painel inválida" for more than 30 names, a name of 0 or more than 40 bytes, or a repeated
// name; else stored as a compact JSON array and answered as read back.
std::optional<DashboardLayout> set_dashboard_layout(db::Db& db, const std::optional<DashboardLayout>& blocks);

}  // namespace valmora::services::settings
