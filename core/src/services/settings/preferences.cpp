/*
 * Builds the Preferences record from single settings and from the family module, and writes each
 * preference after checking it. Every setter answers a fresh read (load_preferences or the
 * matching loader), so callers see what was actually stored. The money split and the dashboard
 * layout are kept as JSON text in the settings store. Their setters check counts, byte lengths and
 * values, then dump the JSON and put it. Their loaders parse the text and give up on the whole
 * value when any member has the wrong type, answering empty or nothing.
 */
#include "core/src/services/settings/preferences.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

#include "core/src/error/app_error.h"
#include "core/src/services/family/session.h"
#include "core/src/text/text.h"
#include "core/src/text/json_depth.h"

namespace valmora::services::settings {
namespace {

// Counts every row of family_members in the database, not just the rows of one family.
constexpr auto kCountMemberships = R"sql(SELECT COUNT(*) FROM family_members)sql";

// These limits bound the free-form JSON settings. Ids and block names are measured in bytes, not
// characters.
constexpr std::size_t kMaxSplitEntries = 500;
constexpr std::size_t kMaxCategoryIdBytes = 64;
constexpr std::size_t kMaxDashboardBlocks = 30;
constexpr std::size_t kMaxBlockNameBytes = 40;

// Matching is exact and case-sensitive. An absent value and any other text, such as "Dark", read
// as system.
Theme read_theme(const std::optional<std::string>& text) {
  if (text == "light") return Theme::light;
  if (text == "dark") return Theme::dark;
  return Theme::system;
}

bool is_split_group(const std::string& value) {
  return value == "needs" || value == "wants" || value == "savings";
}

// The text as JSON; nothing when it is not valid JSON with only blanks around it.
std::optional<nlohmann::json> parse_json(const std::string& text) {
  auto value = text::parse_stored_json(text);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

// The switch has no default: system breaks out, and a value outside the enum also falls through to
// "system".
const char* theme_name(Theme theme) {
  switch (theme) {
    case Theme::light:
      return "light";
    case Theme::dark:
      return "dark";
    case Theme::system:
      break;
  }
  return "system";
}

Preferences load_preferences(db::Db& db) {
  Preferences p;
  p.theme = read_theme(get_setting(db, kTheme));
  p.auto_backup = parse_setting_flag(get_setting(db, kAutoBackup));
  p.auto_backup_keep = auto_backup_keep(db);
  p.reminder_days = reminder_days(db);
  p.usage_mode = family::load_usage_mode(db);
  // pin_enabled is not a stored setting; it follows whether any owner has a password.
  p.pin_enabled = family::owner_password_set(db);
  p.backup_copy_dir = backup_copy_dir(db);
  p.reminders = parse_setting_flag(get_setting(db, kReminders));
  return p;
}

Preferences set_theme(db::Db& db, Theme theme) {
  put_setting(db, kTheme, theme_name(theme));
  return load_preferences(db);
}

Preferences set_backup_copy_dir(db::Db& db, const std::optional<std::string>& dir) {
  // An absent dir becomes the empty text, which backup_copy_dir later reads as no folder.
  const auto trimmed = dir ? text::trim(*dir) : std::string();
  if (!trimmed.empty()) {
    // The error_code overload does not throw. A path that cannot be examined answers false and is
    // refused like a missing folder.
    std::error_code ec;
    // An existing regular file is refused as well, since only a directory passes this check.
    if (!std::filesystem::is_directory(std::filesystem::path(trimmed), ec)) {
      throw invalid_input("a pasta escolhida não existe");
    }
  }
  put_setting(db, kBackupCopyDir, trimmed);
  return load_preferences(db);
}

Preferences set_reminders(db::Db& db, bool enabled, std::uint32_t days) {
  // The range is checked before the transaction opens, so a refusal writes neither key.
  if (days > kMaxReminderDays) throw invalid_input("lembre de 0 a 15 dias antes");
  {
    db::Transaction tx(db);
    put_setting(db, kReminders, enabled ? "1" : "0");
    put_setting(db, kReminderDays, std::to_string(days));
    tx.commit();
  }
  return load_preferences(db);
}

Preferences change_usage_mode(db::Db& db, family::UsageMode mode) {
  // The check applies only to the switch to personal. Zero membership rows (no family set up yet)
  // and exactly one row are both accepted.
  if (mode == family::UsageMode::personal && db.query_int(kCountMemberships).value_or(0) > 1) {
    throw invalid_input(
        "para usar sozinho, a família precisa ter só você: remova os outros membros antes (os lançamentos deles "
        "continuam)");
  }
  put_setting(db, kUsageMode, family::usage_mode_name(mode));
  return load_preferences(db);
}

MoneySplit load_money_split(db::Db& db) {
  const auto stored = get_setting(db, kMoneySplit);
  if (!stored) return {};
  const auto value = parse_json(*stored);
  if (!value || !value->is_object()) return {};
  MoneySplit split;
  // Any value that is not a string discards the whole split rather than only the bad entry.
  for (const auto& [key, group] : value->items()) {
    if (!group.is_string()) return {};
    split[key] = group.get<std::string>();
  }
  return split;
}

MoneySplit set_money_split(db::Db& db, const MoneySplit& groups) {
  constexpr auto kRefusal = "marcação das categorias inválida";
  // The entry count is checked before the loop, so an oversized map is refused without checking
  // its entries.
  if (groups.size() > kMaxSplitEntries) throw invalid_input(kRefusal);
  auto stored = nlohmann::json::object();
  for (const auto& [id, group] : groups) {
    if (id.empty() || id.size() > kMaxCategoryIdBytes || !is_split_group(group)) throw invalid_input(kRefusal);
    stored[id] = group;
  }
  std::string text;
  try {
    // With the default strict handler, dump throws on text that is not valid UTF-8. Turning that
    // into a refusal happens before put_setting, so nothing is stored.
    text = stored.dump();
  } catch (const nlohmann::json::exception&) {
    throw invalid_input(kRefusal);  // an id that is not valid UTF-8
  }
  put_setting(db, kMoneySplit, text);
  return load_money_split(db);
}

std::optional<DashboardLayout> load_dashboard_layout(db::Db& db) {
  const auto stored = get_setting(db, kDashboardLayout);
  if (!stored) return std::nullopt;
  const auto value = parse_json(*stored);
  if (!value || !value->is_array()) return std::nullopt;
  DashboardLayout layout;
  layout.reserve(value->size());
  for (const auto& block : *value) {
    if (!block.is_string()) return std::nullopt;
    layout.push_back(block.get<std::string>());
  }
  return layout;
}

std::optional<DashboardLayout> set_dashboard_layout(db::Db& db, const std::optional<DashboardLayout>& blocks) {
  // A null layout removes the row, so a later load answers nothing rather than an empty list.
  if (!blocks) {
    delete_setting(db, kDashboardLayout);
    return std::nullopt;
  }
  constexpr auto kRefusal = "lista de blocos do painel inválida";
  if (blocks->size() > kMaxDashboardBlocks) throw invalid_input(kRefusal);
  // The views point into the strings of `blocks`, which outlive the loop. A failed insert marks a
  // repeated name.
  std::set<std::string_view> seen;
  auto stored = nlohmann::json::array();
  for (const auto& name : *blocks) {
    if (name.empty() || name.size() > kMaxBlockNameBytes || !seen.insert(name).second) {
      throw invalid_input(kRefusal);
    }
    stored.push_back(name);
  }
  std::string text;
  try {
    text = stored.dump();
  } catch (const nlohmann::json::exception&) {
    throw invalid_input(kRefusal);
  }
  put_setting(db, kDashboardLayout, text);
  return load_dashboard_layout(db);
}

}  // namespace valmora::services::settings
