// Commands of the tags and the report by tag.
#include <span>
#include <string>
#include <vector>

#include "core/src/services/tags/tags.h"
#include "src/commands/category_records.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

namespace tags = services::tags;
using TagList = std::vector<tags::TagUsage>;

// Argument record for create_tag; describe() maps the single JSON key "name" onto the field, so a
// call without it is refused by the argument reader before the handler runs, as the tests show.
struct NameArgs {
  std::string name;
  static constexpr auto describe() { return record("Args", field("name", &NameArgs::name)); }
};

struct RenameArgs {
  std::string id;
  std::string name;
  static constexpr auto describe() {
    return record("Args", field("id", &RenameArgs::id), field("name", &RenameArgs::name));
  }
};

// The period arrives as a nested object; the tests show both "from" and "to" are required, a key
// given twice is refused, and the dates are trimmed and checked before any row is read.
struct ReportArgs {
  tags::TagPeriod period;
  static constexpr auto describe() { return record("Args", field("period", &ReportArgs::period)); }
};

TagList list_tags(Ctx& ctx) { return tags::list_tags_with_usage(ctx.db); }

// Create, rename and delete each answer the family's whole tag list after the change, not just the
// tag touched.
TagList create_tag(Ctx& ctx, NameArgs args) { return tags::create_tag(ctx.db, args.name); }

TagList rename_tag(Ctx& ctx, RenameArgs args) { return tags::rename_tag(ctx.db, args.id, args.name); }

TagList delete_tag(Ctx& ctx, IdArgs args) { return tags::delete_tag(ctx.db, args.id); }

std::vector<tags::TagReportRow> report_by_tag(Ctx& ctx, ReportArgs args) {
  return tags::report_by_tag(ctx.db, args.period);
}

// Each row binds the name a caller sends to its handler; renaming a string here changes the
// command the interface must send.
constexpr Command kTagCommands[] = {
    command<list_tags>("list_tags"),
    command<create_tag>("create_tag"),
    command<rename_tag>("rename_tag"),
    command<delete_tag>("delete_tag"),
    command<report_by_tag>("report_by_tag"),
};

}  // namespace

// The array converts to a span over static storage, so the span stays valid for the whole program.
std::span<const Command> tag_commands() { return kTagCommands; }

}  // namespace valmora::commands
