/*
 * A thin SQL layer over the `settings` key/value table, plus parsers that turn stored text into
 * typed values. Each single-setting reader combines get_setting, a parser and a range check, and
 * falls back to a default for any text it cannot use.
 */
#include "core/src/services/settings/settings.h"

#include <limits>

namespace valmora::services::settings {
namespace {

constexpr auto kGetSetting = R"sql(SELECT value FROM settings WHERE key = ?1)sql";
// An upsert: a new key inserts a row; an existing key replaces its value and stamps updated_at as
// UTC with milliseconds, where %f gives seconds as SS.SSS.
constexpr auto kPutSetting = R"sql(INSERT INTO settings (key, value) VALUES (?1, ?2)
ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))sql";
constexpr auto kDeleteSetting = R"sql(DELETE FROM settings WHERE key = ?1)sql";

}  // namespace

std::optional<std::string> get_setting(db::Db& db, std::string_view key) {
  return db.query_one(kGetSetting, [](const db::Row& row) { return row.text(0); }, key);
}

void put_setting(db::Db& db, std::string_view key, std::string_view value) { db.exec(kPutSetting, key, value); }

void delete_setting(db::Db& db, std::string_view key) { db.exec(kDeleteSetting, key); }

std::optional<std::uint32_t> parse_setting_number(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view digits = *text;
  // Only one leading "+" is removed, so in "++7" the second "+" fails the digit check.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // This catches both the empty text and a lone "+".
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // The accumulator is 64 bits wide and is checked after every digit, so it stays below ten
    // times the 32-bit maximum and cannot wrap. For "4294967296", only the final digit pushes it
    // over.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool parse_setting_flag(const std::optional<std::string>& text) { return !(text && *text == "0"); }

bool auto_backup_enabled(db::Db& db) { return parse_setting_flag(get_setting(db, kAutoBackup)); }

std::uint32_t auto_backup_keep(db::Db& db) {
  const auto keep = parse_setting_number(get_setting(db, kAutoBackupKeep));
  // 0 and anything above 100 read as the default of 10.
  return keep && *keep >= 1 && *keep <= kMaxAutoBackupKeep ? *keep : kDefaultAutoBackupKeep;
}

std::optional<std::string> backup_copy_dir(db::Db& db) {
  auto dir = get_setting(db, kBackupCopyDir);
  // The empty text is what set_backup_copy_dir stores to clear the folder; here it reads as none.
  if (!dir || dir->empty()) return std::nullopt;
  return dir;
}

bool reminders_enabled(db::Db& db) { return parse_setting_flag(get_setting(db, kReminders)); }

std::uint32_t reminder_days(db::Db& db) {
  const auto days = parse_setting_number(get_setting(db, kReminderDays));
  // Zero is a valid number of days; only values above 15, or unreadable text, read as 3.
  return days && *days <= kMaxReminderDays ? *days : kDefaultReminderDays;
}

}  // namespace valmora::services::settings
