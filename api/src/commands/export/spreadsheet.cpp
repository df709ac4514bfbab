#include "api/src/commands/export/spreadsheet.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace valmora::api::exports {

namespace fs = std::filesystem;

AppError spreadsheet_error(std::string_view detail) {
  return io_error(std::string(kSpreadsheetError) + std::string(detail));
}

lxw_error check_sheet_step(lxw_error result) {
  if (result != LXW_NO_ERROR) throw spreadsheet_error(lxw_strerror(result));
  return result;
}

std::string check_workbook_bytes(lxw_error close_result, const fs::path& file) {
  check_sheet_step(close_result);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw spreadsheet_error(std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw spreadsheet_error("não foi possível ler a planilha montada");
  return bytes;
}

WorkbookBuilder::WorkbookBuilder() {
  c_locale_ = ::newlocale(LC_ALL_MASK, "C", nullptr);
  if (c_locale_ == nullptr) throw spreadsheet_error(std::strerror(errno));
  previous_locale_ = ::uselocale(c_locale_);

  std::error_code ec;
  std::string pattern = (fs::temp_directory_path(ec) / "valmora-planilha-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) {
    const int err = ec ? ec.value() : errno;
    ::uselocale(previous_locale_);
    ::freelocale(c_locale_);
    throw spreadsheet_error(std::strerror(err));
  }
  folder_ = pattern;  // mode 0700: only this user can reach the file inside
  file_ = folder_ / "planilha.xlsx";
  workbook_ = ::workbook_new(file_.c_str());
  if (workbook_ == nullptr) {
    fs::remove_all(folder_, ec);
    ::uselocale(previous_locale_);
    ::freelocale(c_locale_);
    throw spreadsheet_error("não foi possível criar a planilha");
  }
}

WorkbookBuilder::~WorkbookBuilder() {
  if (workbook_ != nullptr) (void)::workbook_close(workbook_);  // frees it; the file goes below
  std::error_code ec;
  fs::remove_all(folder_, ec);
  ::uselocale(previous_locale_);
  ::freelocale(c_locale_);
}

lxw_worksheet* WorkbookBuilder::add_worksheet(const std::string& name) {
  check_sheet_step(::workbook_validate_sheet_name(workbook_, name.c_str()));
  lxw_worksheet* sheet = ::workbook_add_worksheet(workbook_, name.c_str());
  if (sheet == nullptr) throw spreadsheet_error("não foi possível criar a aba");
  return sheet;
}

std::string WorkbookBuilder::finish() {
  const lxw_error closed = ::workbook_close(workbook_);
  workbook_ = nullptr;
  return check_workbook_bytes(closed, file_);
}

}  // namespace valmora::api::exports
