#pragma once
// The one way the program builds a workbook. The writer (libxlsxwriter) can only write to a
// file, so the workbook is built in a private folder of its own under the system's temporary
// folder, read back as bytes and removed on every path; the caller then hands the bytes to
// write_export_file. The writer is never pointed at the user's target.
//
// Every failure of the writer becomes AppError{IoError} "erro de arquivo: erro ao montar a
// planilha: {writer's text}", except a full disk, which is told as every full disk is: "o disco
// está cheio: libere espaço e tente de novo".
#include <xlsxwriter.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/src/error/app_error.h"

namespace valmora::api::exports {

inline constexpr std::string_view kSpreadsheetError = "erro ao montar a planilha: ";

// The file error of the spreadsheet convention with `detail` inside.
[[nodiscard]] AppError spreadsheet_error(std::string_view detail);

// Passes LXW_NO_ERROR through; any other result throws spreadsheet_error(lxw_strerror(result)).
lxw_error check_sheet_step(lxw_error result);

// The bytes of the workbook file that `close_result` (of workbook_close, with `close_errno` the
// errno it left) produced at `file`; spreadsheet_error when closing failed or the file cannot be
// read, AppError{IoError} of a full disk when closing failed for lack of room (ENOSPC).
[[nodiscard]] std::string check_workbook_bytes(lxw_error close_result, int close_errno,
                                               const std::filesystem::path& file);

// One workbook under construction. The writer prints numbers through the C library, so the
// builder holds the "C" numeric conventions on its thread for its whole life (a decimal comma
// would corrupt the workbook whatever locale the process runs in).
class WorkbookBuilder {
 public:
  WorkbookBuilder();
  ~WorkbookBuilder();
  WorkbookBuilder(const WorkbookBuilder&) = delete;
  WorkbookBuilder& operator=(const WorkbookBuilder&) = delete;

  [[nodiscard]] lxw_workbook* workbook() { return workbook_; }
  // A new worksheet named `name`, the name checked by the writer first.
  [[nodiscard]] lxw_worksheet* add_worksheet(const std::string& name);
  // Closes the workbook and answers its bytes.
  [[nodiscard]] std::string finish();

 private:
  locale_t c_locale_ = nullptr;
  locale_t previous_locale_ = nullptr;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  lxw_workbook* workbook_ = nullptr;
};

}  // namespace valmora::api::exports
