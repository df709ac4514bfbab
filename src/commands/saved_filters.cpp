// Commands of the saved filters of the entry list. Each answers the family's whole list.
#include <span>
#include <string>
#include <vector>

#include "core/src/services/saved_filters/saved_filters.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace saved_filters = services::saved_filters;

// Exposes the saved filters of the entry list as commands, each answering the family's whole list
// as the service returns it. The two Describe specialisations map the service's input and stored
// filter types to JSON records, so the command layer reads and writes them by field name. Before
// create and update pass an input on, without_marks strips the marker keys the request reader adds
// for repeated keys, walking the filter recursively through objects and arrays.
// kSavedFilterCommands binds each handler to its name, and saved_filter_commands hands that table
// out as a span.
template <>
struct Describe<saved_filters::SavedFilterInput> {
  using T = saved_filters::SavedFilterInput;
  static constexpr auto describe() {
    return record("SavedFilterInput", field("name", &T::name), field("period", &T::period),
                  field("filter", &T::filter));
  }
};

// id and position come from storage, so only this output record carries them; the input record has
// name, period and filter alone.
template <>
struct Describe<saved_filters::SavedFilter> {
  using T = saved_filters::SavedFilter;
  static constexpr auto describe() {
    return record("SavedFilter", field("id", &T::id), field("name", &T::name), field("period", &T::period),
                  field("filter", &T::filter), field("position", &T::position));
  }
};

namespace {

using FilterList = std::vector<saved_filters::SavedFilter>;

// The request reader notes keys given twice under a marker key of the object that held them;
// the filter is stored as given, so the marks must not travel into the database.
void drop_duplicate_marks(json& value) {
  if (value.is_object()) {
    // erase returns the next position, so the walk neither skips a key nor uses an invalidated
    // iterator; ++it runs only when nothing was erased.
    for (auto it = value.begin(); it != value.end();) {
      if (detail::is_marker(it.key())) {
        it = value.erase(it);
      } else {
        // Recursing into each kept value removes marks at any depth, inside arrays as well; the
        // tests show {"x":{"k":1,"k":2}} stored as {"x":{"k":2}}.
        drop_duplicate_marks(it.value());
        ++it;
      }
    }
  } else if (value.is_array()) {
    for (auto& element : value) drop_duplicate_marks(element);
  }
}

// Only the filter is cleaned; name and period are left as given for the service's own checks.
saved_filters::SavedFilterInput without_marks(saved_filters::SavedFilterInput in) {
  drop_duplicate_marks(in.filter);
  return in;
}

struct CreateArgs {
  saved_filters::SavedFilterInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

struct UpdateArgs {
  std::string id;
  saved_filters::SavedFilterInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

// Per the tests, each listed id takes its index in this array, a repeated id its last index, and
// ids unknown to the family are skipped.
struct ReorderArgs {
  std::vector<std::string> ids;
  static constexpr auto describe() { return record("Args", field("ids", &ReorderArgs::ids)); }
};

FilterList list_saved_filters(Ctx& ctx) { return saved_filters::load_saved_filters(ctx.db); }

FilterList create_saved_filter(Ctx& ctx, CreateArgs args) {
  return saved_filters::create_saved_filter(ctx.db, without_marks(std::move(args.input)));
}

FilterList update_saved_filter(Ctx& ctx, UpdateArgs args) {
  return saved_filters::update_saved_filter(ctx.db, args.id, without_marks(std::move(args.input)));
}

// No marks to drop here, since ids holds only strings.
FilterList reorder_saved_filters(Ctx& ctx, ReorderArgs args) {
  return saved_filters::reorder_saved_filters(ctx.db, args.ids);
}

FilterList delete_saved_filter(Ctx& ctx, IdArgs args) { return saved_filters::delete_saved_filter(ctx.db, args.id); }

constexpr Command kSavedFilterCommands[] = {
    command<list_saved_filters>("list_saved_filters"),
    command<create_saved_filter>("create_saved_filter"),
    command<update_saved_filter>("update_saved_filter"),
    command<reorder_saved_filters>("reorder_saved_filters"),
    command<delete_saved_filter>("delete_saved_filter"),
};

}  // namespace

// The array lives in static storage, so the span stays valid for the whole program.
std::span<const Command> saved_filter_commands() { return kSavedFilterCommands; }

}  // namespace valmora::commands
