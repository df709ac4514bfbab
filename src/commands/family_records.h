/*
 * Specialises EnumText and Describe so the generic record code can read and write the family,
 * session and preference types as JSON. Each EnumText gives the text of every enum value. Each
 * Describe pairs a camelCase JSON key with a member. Nested records, such as FamilyMember inside
 * Family and SessionUser and MemberLogin inside AuthStatus, are written through their own
 * Describe. The tests show the written JSON comes out in key byte order, whatever order the fields
 * are listed in here.
 */
#pragma once
// How the records of the family, the session and the preferences read and write as JSON.
#include "core/src/services/family/family.h"
#include "core/src/services/family/session.h"
#include "core/src/services/settings/preferences.h"
#include "src/commands/record.h"

namespace valmora::commands {

template <>
struct EnumText<services::family::MemberRole> {
  using E = services::family::MemberRole;
  // These are the texts written in every role field, for example "owner" for the member who set up
  // the family.
  static constexpr EnumName<E> kNames[] = {{E::owner, "owner"}, {E::member, "member"}};
};

template <>
struct EnumText<services::family::UsageMode> {
  using E = services::family::UsageMode;
  // These are the only texts usageMode accepts. Any other, such as "solo", is refused with a
  // message naming both.
  static constexpr EnumName<E> kNames[] = {{E::personal, "personal"}, {E::family, "family"}};
};

template <>
struct EnumText<services::settings::Theme> {
  using E = services::settings::Theme;
  static constexpr EnumName<E> kNames[] = {{E::system, "system"}, {E::light, "light"}, {E::dark, "dark"}};
};

template <>
struct Describe<services::family::FamilyMember> {
  using T = services::family::FamilyMember;
  static constexpr auto describe() {
    return record("FamilyMember", field("userId", &T::user_id), field("name", &T::name), field("role", &T::role));
  }
};

template <>
struct Describe<services::family::Family> {
  using T = services::family::Family;
  static constexpr auto describe() {
    // After setup, currency is written as "BRL", and members lists the owner first.
    return record("Family", field("id", &T::id), field("name", &T::name), field("currency", &T::currency),
                  field("members", &T::members));
  }
};

template <>
struct Describe<services::family::SessionUser> {
  using T = services::family::SessionUser;
  static constexpr auto describe() {
    // must_change_password becomes true after a sign-in with a temporary password, and false again
    // once the member sets their own.
    return record("SessionUser", field("userId", &T::user_id), field("name", &T::name), field("role", &T::role),
                  field("mustChangePassword", &T::must_change_password), field("hasPassword", &T::has_password));
  }
};

template <>
struct Describe<services::family::MemberLogin> {
  using T = services::family::MemberLogin;
  static constexpr auto describe() {
    // last_login_at is written as null for a member who has never signed in.
    return record("MemberLogin", field("userId", &T::user_id), field("name", &T::name), field("role", &T::role),
                  field("hasPassword", &T::has_password), field("lastLoginAt", &T::last_login_at));
  }
};

template <>
struct Describe<services::family::AuthStatus> {
  using T = services::family::AuthStatus;
  static constexpr auto describe() {
    // current is written as null while nobody is signed in.
    return record("AuthStatus", field("loginRequired", &T::login_required), field("current", &T::current),
                  field("members", &T::members));
  }
};

template <>
struct Describe<services::settings::Preferences> {
  using T = services::settings::Preferences;
  static constexpr auto describe() {
    // usage_mode is null when setup was given no mode. pin_enabled reads true once the owner has
    // set a password.
    return record("Preferences", field("usageMode", &T::usage_mode), field("theme", &T::theme),
                  field("autoBackup", &T::auto_backup), field("autoBackupKeep", &T::auto_backup_keep),
                  field("pinEnabled", &T::pin_enabled), field("backupCopyDir", &T::backup_copy_dir),
                  field("reminders", &T::reminders), field("reminderDays", &T::reminder_days));
  }
};

}  // namespace valmora::commands
