// Commands of the projects (cost centres) and the assignment of entries to them.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/src/services/projects/projects.h"
#include "core/src/services/transactions/view_json.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

// Keys are camelCase over the core's snake_case members. A member that is a std::optional may be
// absent or null; any other member is required. The tests refuse an input without `name` but
// accept one without `color` or `budget`.
template <>
struct Describe<services::projects::ProjectInput> {
  using T = services::projects::ProjectInput;
  static constexpr auto describe() {
    return record("ProjectInput", field("name", &T::name), field("color", &T::color), field("budget", &T::budget),
                  field("startDate", &T::start_date), field("endDate", &T::end_date), field("notes", &T::notes));
  }
};

// The listing order here does not reach the answer. write() fills a json::object(), which keeps
// keys in ascending byte order, so the reply reads active, budget, color, count and so on, as the
// sorted-keys test expects.
template <>
struct Describe<services::projects::ProjectSummary> {
  using T = services::projects::ProjectSummary;
  static constexpr auto describe() {
    return record("ProjectSummary", field("id", &T::id), field("name", &T::name), field("color", &T::color),
                  field("budget", &T::budget), field("startDate", &T::start_date), field("endDate", &T::end_date),
                  field("notes", &T::notes), field("active", &T::active), field("spent", &T::spent),
                  field("received", &T::received), field("planned", &T::planned), field("remaining", &T::remaining),
                  field("usedBp", &T::used_bp), field("count", &T::count));
  }
};

// Each row of the detail's byCategory and byMonth lists. The label is a category name or a month
// such as "2024-03", as the detail test shows.
template <>
struct Describe<services::projects::LabelAmount> {
  using T = services::projects::LabelAmount;
  static constexpr auto describe() {
    return record("LabelAmount", field("label", &T::label), field("amount", &T::amount));
  }
};

namespace {

namespace projects = services::projects;
using ProjectList = std::vector<projects::ProjectSummary>;

// The request carries the project under "input": {"input": {"name": ...}}. A missing "input" is
// refused as a missing field.
struct InputArgs {
  projects::ProjectInput input;
  static constexpr auto describe() { return record("Args", field("input", &InputArgs::input)); }
};

// Both keys are required, so an update names the project and gives its whole new input.
struct IdInputArgs {
  std::string id;
  projects::ProjectInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &IdInputArgs::id), field("input", &IdInputArgs::input));
  }
};

// Because it is read with field() rather than field_or_default(), `active` is required. Its
// initial true is overwritten when the key is given, and an absent key is refused.
struct ActiveArgs {
  std::string id;
  bool active = true;
  static constexpr auto describe() {
    return record("Args", field("id", &ActiveArgs::id), field("active", &ActiveArgs::active));
  }
};

// transactionIds is required. projectId is optional, and null or absent sends an empty project_id;
// the tests use a null projectId to take entries out of their project.
struct AssignArgs {
  std::vector<std::string> transaction_ids;
  std::optional<std::string> project_id;
  static constexpr auto describe() {
    return record("Args", field("transactionIds", &AssignArgs::transaction_ids),
                  field("projectId", &AssignArgs::project_id));
  }
};

ProjectList list_projects(Ctx& ctx) { return projects::load_project_summaries(ctx.db); }

// Builds the reply by hand because the transactions go through the transactions' own serializer,
// which adds fields such as projectName. The summary and the two breakdowns go through their
// described records.
json get_project(Ctx& ctx, IdArgs args) {
  const projects::ProjectDetail detail = projects::get_project(ctx.db, args.id);
  json out = json::object();
  out["project"] = to_json_value(detail.project);
  out["byCategory"] = to_json_value(detail.by_category);
  out["byMonth"] = to_json_value(detail.by_month);
  out["transactions"] = services::transactions::serialize_transactions(detail.transactions);
  return out;
}

// Like update, archive and delete, creating answers with the refreshed list of every project
// rather than the one changed. The test helper finds the new id in that list by name.
ProjectList create_project(Ctx& ctx, InputArgs args) { return projects::create_project(ctx.db, args.input); }

ProjectList update_project(Ctx& ctx, IdInputArgs args) {
  return projects::update_project(ctx.db, args.id, args.input);
}

ProjectList set_project_active(Ctx& ctx, ActiveArgs args) {
  return projects::set_project_active(ctx.db, args.id, args.active);
}

ProjectList delete_project(Ctx& ctx, IdArgs args) { return projects::delete_project(ctx.db, args.id); }

// Answers with the count of entries assigned. An id listed twice counts twice: {entry, entry}
// answers 2.
std::int64_t assign_project(Ctx& ctx, AssignArgs args) {
  return projects::assign_project(ctx.db, args.transaction_ids, args.project_id);
}

// Only delete_project carries OwnerOnly::yes. A non-owner is refused before the id is looked at,
// so even an unknown id answers the owner error.
constexpr Command kProjectCommands[] = {
    command<list_projects>("list_projects"),
    command<get_project>("get_project"),
    command<create_project>("create_project"),
    command<update_project>("update_project"),
    command<set_project_active>("set_project_active"),
    command<delete_project>("delete_project", OwnerOnly::yes),
    command<assign_project>("assign_project"),
};

}  // namespace

std::span<const Command> project_commands() { return kProjectCommands; }

}  // namespace valmora::commands
