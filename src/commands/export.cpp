// Commands that write files for the user: the export of entries and the annual statement
// workbook. The files are built by api/src/commands/export.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "api/src/commands/export/annual_workbook.h"
#include "api/src/commands/export/transaction_export.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"
#include "src/commands/transaction_records.h"

namespace valmora::commands {

// Any other text, for example `pdf`, is refused while the arguments are read, with a message
// naming both of these values.
template <>
struct EnumText<api::exports::ExportFormat> {
  using E = api::exports::ExportFormat;
  static constexpr EnumName<E> kNames[] = {{E::csv, "csv"}, {E::xlsx, "xlsx"}};
};

namespace {

struct ExportArgs {
  tx::TransactionFilter filter;
  api::exports::ExportFormat format = api::exports::ExportFormat::csv;
  std::string path;
  static constexpr auto describe() {
    return record("Args", field("filter", &ExportArgs::filter), field("format", &ExportArgs::format),
                  field("path", &ExportArgs::path));
  }
};

// The key responsibleUserId may be left out. An id that names no member is answered NOT_FOUND by
// the export service.
struct AnnualStatementExportArgs {
  std::int32_t year = 0;
  std::string path;
  TodayText today;
  std::optional<std::string> responsible_user_id;
  static constexpr auto describe() {
    using A = AnnualStatementExportArgs;
    return record("Args", field("year", &A::year), field("path", &A::path), field("today", &A::today),
                  field("responsibleUserId", &A::responsible_user_id));
  }
};

std::int64_t export_transactions(Ctx& ctx, ExportArgs args) {
  // The number of exported entries is the command's JSON answer. In the tests, two March entries
  // give 2, and a cancelled entry counts only when the filter includes cancelled ones.
  return static_cast<std::int64_t>(api::exports::export_transactions(ctx.db, args.filter, args.format, args.path));
}

void export_annual_statement(Ctx& ctx, AnnualStatementExportArgs args) {
  // Returns nothing, so the command answers JSON null after the workbook is written.
  api::exports::export_annual_statement(ctx.db, args.year, args.today, args.responsible_user_id, args.path);
}

// Neither entry is given OwnerOnly::yes, so any signed-in member may export.
constexpr Command kExportCommands[] = {
    command<export_transactions>("export_transactions"),
    command<export_annual_statement>("export_annual_statement"),
};

}  // namespace

std::span<const Command> export_commands() { return kExportCommands; }

}  // namespace valmora::commands
