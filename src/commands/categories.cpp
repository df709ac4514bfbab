// Commands of the category tree and its suggested default set.
#include <span>
#include <string>
#include <vector>

#include "core/src/services/categories/categories.h"
#include "core/src/services/categories/default_set.h"
#include "core/src/services/categories/editing.h"
#include "src/commands/category_records.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace categories = services::categories;
using CategoryList = std::vector<categories::Category>;

// describe() maps the JSON key "input" to the member, so the command layer can decode arguments
// into this struct.
struct CreateArgs {
  categories::NewCategory input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

struct UpdateArgs {
  std::string id;
  categories::CategoryChanges changes;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("changes", &UpdateArgs::changes));
  }
};

struct OptionsArgs {
  std::string id;
  categories::CategoryOptions options;
  static constexpr auto describe() {
    return record("Args", field("id", &OptionsArgs::id), field("options", &OptionsArgs::options));
  }
};

// Each command hands ctx.db to the category service and answers the service's category list, so
// callers get the refreshed tree back without another call.
CategoryList list_categories(Ctx& ctx) { return categories::list_category_rows(ctx.db); }

CategoryList create_category(Ctx& ctx, CreateArgs args) { return categories::create_category(ctx.db, args.input); }

CategoryList update_category(Ctx& ctx, UpdateArgs args) {
  return categories::update_category(ctx.db, args.id, args.changes);
}

CategoryList set_category_options(Ctx& ctx, OptionsArgs args) {
  return categories::set_category_options(ctx.db, args.id, args.options);
}

CategoryList archive_category(Ctx& ctx, IdArgs args) { return categories::archive_category(ctx.db, args.id); }

CategoryList reactivate_category(Ctx& ctx, IdArgs args) { return categories::reactivate_category(ctx.db, args.id); }

CategoryList delete_category(Ctx& ctx, IdArgs args) { return categories::delete_category(ctx.db, args.id); }

CategoryList create_default_categories(Ctx& ctx) { return categories::create_default_categories(ctx.db); }

// The command name strings are how invokers address these functions. delete_category is the only
// entry in this table that passes OwnerOnly::yes.
constexpr Command kCategoryCommands[] = {
    command<set_category_options>("set_category_options"),
    command<list_categories>("list_categories"),
    command<create_category>("create_category"),
    command<update_category>("update_category"),
    command<archive_category>("archive_category"),
    command<reactivate_category>("reactivate_category"),
    command<delete_category>("delete_category", OwnerOnly::yes),
    command<create_default_categories>("create_default_categories"),
};

}  // namespace

// Exposes the constant table as a read-only span, so whatever registers these commands can iterate
// them without copying.
std::span<const Command> category_commands() { return kCategoryCommands; }

}  // namespace valmora::commands
