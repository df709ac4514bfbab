// Commands of statement files. The inspection only reads the chosen file, so it needs no family
// and no owner; the reading itself lives in core/src/services/importer and
// api/src/commands/importer. All three read the file before the database lock is taken; the run
// then plans it under the lock (core/src/services/importer/planning.h), and so does a card's
// preview; an account's preview plans it after the lock is released.
#include <malloc.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "api/src/commands/importer/inspection.h"
#include "core/src/services/importer/planning.h"
#include "src/commands/command.h"
#include "src/commands/import_records.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

struct PathArgs {
  std::string path;
  static constexpr auto describe() { return record("Args", field("path", &PathArgs::path)); }
};

// Read before the database lock is taken, so the other commands are answered meanwhile.
api::importer::ImportFileInfo inspect_file(const PathArgs& args) {
  return api::importer::inspect_import_file(args.path);
}

json inspect_import_file(Ctx&, PathArgs, const api::importer::ImportFileInfo& info) {
  return import_file_info_json(info);
}

// Needs no database: only the file is read, so it answers without one too.
json inspect_without_database(PathArgs args) { return import_file_info_json(inspect_file(args)); }

struct ImportArgs {
  std::string path;
  std::optional<services::importer::CsvLayout> layout;
  services::importer::ImportTarget target;
  // A preview's part: its lines from `offset` (from 0), at most `limit` of them; the whole preview
  // when `limit` is absent. A run ignores both: it always books the whole file.
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> limit;
  static constexpr auto describe() {
    return record("Args", field("path", &ImportArgs::path), field("layout", &ImportArgs::layout),
                  field("target", &ImportArgs::target), field("offset", &ImportArgs::offset),
                  field("limit", &ImportArgs::limit));
  }
  [[nodiscard]] std::optional<PreviewWindow> window() const {
    if (!limit) return std::nullopt;
    return PreviewWindow{offset.value_or(0), *limit};
  }
};

// Read and parsed before the database lock is taken, so the app answers meanwhile.
services::importer::StatementContents read_file(const ImportArgs& args) {
  return services::importer::read_statement(args.path, args.layout);
}

// The plan is kept as compact rows; the answer, the largest part, is written once the plan's
// working memory (the account's entries, the pages of the rolled-back transaction) has been
// handed back to the system, and it is carried to the reply without a copy.
json preview_text(db::Db& db, const services::importer::ImportTarget& target,
                  const services::importer::StatementContents& contents, const std::optional<PreviewWindow>& window) {
  const auto plan = services::importer::plan_statement(db, contents, target, false);
  ::malloc_trim(0);
  return written_answer(import_plan_text(contents, plan, window));
}

// An account's preview only reads, for a long while on a big file: it is planned after the lock
// is released, so the other commands are answered meanwhile. A card's preview books its lines
// and rolls them back, under the lock.
json preview_import(Ctx& ctx, ImportArgs args, const services::importer::StatementContents& contents) {
  const auto window = args.window();
  if (services::importer::statement_plan_writes(args.target, false)) {
    return preview_text(ctx.db, args.target, contents, window);
  }
  return defer(ctx, [target = std::move(args.target), &contents, window](db::Db& db) {
    return preview_text(db, target, contents, window);
  });
}

json run_import(Ctx& ctx, ImportArgs args, const services::importer::StatementContents& contents) {
  const auto plan = services::importer::plan_statement(ctx.db, contents, args.target, true);
  return json{{"imported", plan.new_count},
              {"skippedDuplicates", plan.duplicate_count},
              {"reconciled", plan.matched_count},
              {"skippedInvalid", plan.invalid_count + contents.unreadable.size()},
              {"ignored", plan.ignored_count}};
}

constexpr Command kImportCommands[] = {
    // Reads only a bounded beginning of its file: on the file threads, so that a file on a slow
    // drive holds neither the statement imports nor the next inspection.
    Command{"inspect_import_file", &run_prepared_handler<inspect_file, inspect_import_file>, OwnerOnly::no,
            &run_handler_without_database<inspect_without_database>, &run_preparation<inspect_file>,
            PreparedOn::file_threads},
    command_with_preparation<read_file, preview_import>("preview_import"),
    command_with_preparation<read_file, run_import>("run_import"),
};

}  // namespace

std::span<const Command> import_commands() { return kImportCommands; }

}  // namespace valmora::commands
