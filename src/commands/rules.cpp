// Commands of the categorisation rules and the category suggestions.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/src/services/rules/rules.h"
#include "core/src/services/rules/suggestions.h"
#include "src/commands/category_records.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace rules = services::rules;
using RuleList = std::vector<rules::CategoryRule>;

// Exposes the categorisation rules and category suggestions as named commands. Each small Args
// struct describes, through record and field, the JSON keys a request must carry, and each handler
// forwards them with the context's database to the matching function of the rules service. The
// rule-editing handlers return the RuleList the service answers, while suggest_category turns its
// optional result into an object or a JSON null. kRuleCommands binds every handler to its command
// name, and rule_commands hands that table out as a span.
struct CreateArgs {
  rules::RuleInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

struct UpdateArgs {
  std::string id;
  rules::RuleInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

// income chooses which kind of rule and history applies; the tests show a text such as "sim" given
// for it is refused as not a boolean.
struct SuggestArgs {
  std::string description;
  bool income = false;
  static constexpr auto describe() {
    return record("Args", field("description", &SuggestArgs::description), field("income", &SuggestArgs::income));
  }
};

struct DescriptionArgs {
  std::string description;
  static constexpr auto describe() { return record("Args", field("description", &DescriptionArgs::description)); }
};

struct RecategorizationArgs {
  std::string description;
  std::string categoryId;
  static constexpr auto describe() {
    return record("Args", field("description", &RecategorizationArgs::description),
                  field("categoryId", &RecategorizationArgs::categoryId));
  }
};

// list_rule_rows is the service's reader; create, update and delete below also answer the whole
// list rather than the touched row.
RuleList list_rules(Ctx& ctx) { return rules::list_rule_rows(ctx.db); }

RuleList create_rule(Ctx& ctx, CreateArgs args) { return rules::create_rule(ctx.db, args.input); }

RuleList update_rule(Ctx& ctx, UpdateArgs args) { return rules::update_rule(ctx.db, args.id, args.input); }

RuleList delete_rule(Ctx& ctx, IdArgs args) { return rules::delete_rule(ctx.db, args.id); }

// {categoryId, name, source}, or null when there is no suggestion.
json suggest_category(Ctx& ctx, SuggestArgs args) {
  const auto found = rules::suggest_category(ctx.db, args.description, args.income);
  // No match yields a JSON null rather than an empty object, so a caller tests for absence
  // directly; the tests also get null for a blank description.
  if (!found) return json(nullptr);
  return json{{"categoryId", found->category_id},
              {"name", found->name},
              {"source", std::string(rules::source_text(found->source))}};
}

// Reads nothing from the database, so it answers without one too.
std::string suggest_rule_pattern(DescriptionArgs args) { return rules::suggest_rule_pattern(args.description); }

// Answers a plain integer; the tests show it answers 0 with no family rather than the
// missing-family error the other database commands give.
std::int64_t recategorization_count(Ctx& ctx, RecategorizationArgs args) {
  return rules::recategorization_count(ctx.db, args.description, args.categoryId);
}

// command_without_database is used only for suggest_rule_pattern, whose handler takes no Ctx;
// every other entry goes through command.
constexpr Command kRuleCommands[] = {
    command<list_rules>("list_rules"),
    command<create_rule>("create_rule"),
    command<update_rule>("update_rule"),
    command<delete_rule>("delete_rule"),
    command_without_database<suggest_rule_pattern>("suggest_rule_pattern"),
    command<suggest_category>("suggest_category"),
    command<recategorization_count>("recategorization_count"),
};

}  // namespace

// The array lives in static storage, so the returned span stays valid for the whole program.
std::span<const Command> rule_commands() { return kRuleCommands; }

}  // namespace valmora::commands
