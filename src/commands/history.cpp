// The change history command, reserved to the owner.
#include <span>

#include "core/src/services/history/history.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace history = services::history;

// Each Describe names a history type's JSON keys. HistoryFilter's is how list_history's argument
// is read, and the other three describe its answer, down to each change's old and new value.
template <>
struct Describe<history::HistoryFilter> {
  using T = history::HistoryFilter;
  static constexpr auto describe() {
    return record("HistoryFilter", field("userId", &T::user_id), field("entity", &T::entity), field("from", &T::from),
                  field("to", &T::to), field("before", &T::before), field("limit", &T::limit));
  }
};

template <>
struct Describe<history::HistoryChange> {
  using T = history::HistoryChange;
  static constexpr auto describe() {
    return record("HistoryChange", field("field", &T::field), field("label", &T::label), field("old", &T::old_value),
                  field("new", &T::new_value));
  }
};

template <>
struct Describe<history::HistoryEntry> {
  using T = history::HistoryEntry;
  static constexpr auto describe() {
    return record("HistoryEntry", field("id", &T::id), field("at", &T::at), field("userId", &T::user_id),
                  field("userName", &T::user_name), field("entity", &T::entity),
                  field("entityLabel", &T::entity_label), field("entityId", &T::entity_id),
                  field("recordName", &T::record_name), field("action", &T::action), field("summary", &T::summary),
                  field("changes", &T::changes));
  }
};

template <>
struct Describe<history::HistoryPage> {
  using T = history::HistoryPage;
  static constexpr auto describe() {
    return record("HistoryPage", field("entries", &T::entries), field("nextBefore", &T::next_before));
  }
};

namespace {

// The command takes one object, under the key "filter". The test refuses a call without it.
struct ListHistoryArgs {
  history::HistoryFilter filter;
  static constexpr auto describe() { return record("Args", field("filter", &ListHistoryArgs::filter)); }
};

// Hands the filter to load_history on the context's database and answers the page it returns.
history::HistoryPage list_history(Ctx& ctx, ListHistoryArgs args) { return history::load_history(ctx.db, args.filter); }

// OwnerOnly::yes limits list_history to the family's owner; other members get "só o dono da
// família pode fazer isso".
constexpr Command kHistoryCommands[] = {
    command<list_history>("list_history", OwnerOnly::yes),
};

}  // namespace

// Exposes the command table as a span.
std::span<const Command> history_commands() { return kHistoryCommands; }

}  // namespace valmora::commands
