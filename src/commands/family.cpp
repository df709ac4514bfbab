// Commands of the family, its members, passwords and the session.
#include <optional>
#include <span>
#include <string>

#include "core/src/services/family/family.h"
#include "core/src/services/family/session.h"
#include "src/commands/command.h"
#include "src/commands/family_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace family = services::family;

// The field names are written in camelCase so they match the JSON keys. usageMode may be missing
// or JSON null.
struct SetupArgs {
  std::string familyName;
  std::string ownerName;
  std::optional<family::UsageMode> usageMode;
  static constexpr auto describe() {
    return record("Args", field("familyName", &SetupArgs::familyName), field("ownerName", &SetupArgs::ownerName),
                  field("usageMode", &SetupArgs::usageMode));
  }
};

// Shared by rename_family and add_family_member, which both read only a name.
struct NameArgs {
  std::string name;
  static constexpr auto describe() { return record("Args", field("name", &NameArgs::name)); }
};

struct RenameMemberArgs {
  std::string userId;
  std::string name;
  static constexpr auto describe() {
    return record("Args", field("userId", &RenameMemberArgs::userId), field("name", &RenameMemberArgs::name));
  }
};

struct UserArgs {
  std::string userId;
  static constexpr auto describe() { return record("Args", field("userId", &UserArgs::userId)); }
};

struct LoginArgs {
  std::string userId;
  std::string password;
  static constexpr auto describe() {
    return record("Args", field("userId", &LoginArgs::userId), field("password", &LoginArgs::password));
  }
};

// current may be left out, as when the owner sets a first password. A member who signed in with a
// temporary password passes that password here.
struct SetOwnPasswordArgs {
  std::optional<std::string> current;
  std::string newPassword;
  static constexpr auto describe() {
    return record("Args", field("current", &SetOwnPasswordArgs::current),
                  field("newPassword", &SetOwnPasswordArgs::newPassword));
  }
};

// Unlike the set command, removing a password always needs the current one.
struct RemoveOwnPasswordArgs {
  std::string current;
  static constexpr auto describe() { return record("Args", field("current", &RemoveOwnPasswordArgs::current)); }
};

// The member signs in with temporary and then has mustChangePassword set until they choose their
// own password.
struct ResetPasswordArgs {
  std::string userId;
  std::string temporary;
  static constexpr auto describe() {
    return record("Args", field("userId", &ResetPasswordArgs::userId),
                  field("temporary", &ResetPasswordArgs::temporary));
  }
};

// An empty optional, before any family is set up, is answered as JSON null.
std::optional<family::Family> get_family(Ctx& ctx) { return family::read_family(ctx.db); }

// A missing or null usageMode is forwarded as empty, and the usageMode preference then reads as
// null.
family::Family setup_family(Ctx& ctx, SetupArgs args) {
  return family::setup_family(ctx.db, args.familyName, args.ownerName, args.usageMode);
}

family::Family rename_family(Ctx& ctx, NameArgs args) { return family::rename_family(ctx.db, args.name); }

family::Family add_family_member(Ctx& ctx, NameArgs args) { return family::add_family_member(ctx.db, args.name); }

family::Family rename_family_member(Ctx& ctx, RenameMemberArgs args) {
  return family::rename_family_member(ctx.db, args.userId, args.name);
}

family::Family remove_family_member(Ctx& ctx, UserArgs args) {
  return family::remove_family_member(ctx.db, args.userId);
}

family::AuthStatus auth_status(Ctx& ctx) { return family::load_auth_status(ctx.db); }

// On success, the answer's current field holds the signed-in member, and that member's lastLoginAt
// is filled.
family::AuthStatus login(Ctx& ctx, LoginArgs args) { return family::login(ctx.db, args.userId, args.password); }

family::AuthStatus logout(Ctx& ctx) { return family::logout(ctx.db); }

family::AuthStatus set_own_password(Ctx& ctx, SetOwnPasswordArgs args) {
  return family::set_own_password(ctx.db, args.current, args.newPassword);
}

family::AuthStatus remove_own_password(Ctx& ctx, RemoveOwnPasswordArgs args) {
  return family::remove_own_password(ctx.db, args.current);
}

family::AuthStatus reset_member_password(Ctx& ctx, ResetPasswordArgs args) {
  return family::reset_member_password(ctx.db, args.userId, args.temporary);
}

// Commands marked OwnerOnly::yes are refused for a signed-in member after their arguments are read
// but before their own rules. set_own_password is open to everyone, so members change their own
// password. remove_own_password is marked owner-only.
constexpr Command kFamilyCommands[] = {
    command<get_family>("get_family"),
    command<setup_family>("setup_family"),
    command<rename_family>("rename_family", OwnerOnly::yes),
    command<add_family_member>("add_family_member", OwnerOnly::yes),
    command<rename_family_member>("rename_family_member", OwnerOnly::yes),
    command<remove_family_member>("remove_family_member", OwnerOnly::yes),
    command<auth_status>("auth_status"),
    command<login>("login"),
    command<logout>("logout"),
    command<set_own_password>("set_own_password"),
    command<remove_own_password>("remove_own_password", OwnerOnly::yes),
    command<reset_member_password>("reset_member_password", OwnerOnly::yes),
};

}  // namespace

// The table is a static constexpr array, so the returned span stays valid for the whole program.
std::span<const Command> family_commands() { return kFamilyCommands; }

}  // namespace valmora::commands
