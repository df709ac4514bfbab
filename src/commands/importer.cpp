// Commands of statement files. The inspection only reads the chosen file, so it needs no family
// and no owner; the reading itself lives in core/src/services/importer and
// api/src/commands/importer.
#include <span>
#include <string>

#include "api/src/commands/importer/inspection.h"
#include "src/commands/command.h"
#include "src/commands/import_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

struct PathArgs {
  std::string path;
  static constexpr auto describe() { return record("Args", field("path", &PathArgs::path)); }
};

// Needs no database: only the file is read, so it answers without one too.
json inspect_import_file(PathArgs args) {
  return import_file_info_json(api::importer::inspect_import_file(args.path));
}

constexpr Command kImportCommands[] = {
    command_without_database<inspect_import_file>("inspect_import_file"),
};

}  // namespace

std::span<const Command> import_commands() { return kImportCommands; }

}  // namespace valmora::commands
