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

namespace {

// The failure of a step of the writer that met the system error `system_error`: a full disk is told
// in the one sentence every full disk gets, so the user knows what to do; anything else in the
// writer's own words.
AppError writer_failure(std::string_view writer_text, int system_error) {
  if (system_error == ENOSPC) return io_error(std::strerror(ENOSPC));
  return spreadsheet_error(writer_text);
}

}  // namespace

lxw_error check_sheet_step(lxw_error result) {
  if (result != LXW_NO_ERROR) throw spreadsheet_error(lxw_strerror(result));
  return result;
}

std::string check_workbook_bytes(lxw_error close_result, int close_errno, const fs::path& file) {
  if (close_result != LXW_NO_ERROR) throw writer_failure(lxw_strerror(close_result), close_errno);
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
    throw writer_failure(std::strerror(err), err);
  }
  folder_ = pattern;  // mode 0700: only this user can reach the files inside
  file_ = folder_ / "planilha.xlsx";
  // The writer's own temporary files (one per part of the package) go into the same folder, so
  // that they stay out of other users' reach and go with it.
  std::string parts = folder_.string();
  lxw_workbook_options options{};
  options.tmpdir = parts.data();  // copied by the writer
  workbook_ = ::workbook_new_opt(file_.c_str(), &options);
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
  // The writer leaves the system's error of a failed file operation in errno.
  errno = 0;
  const lxw_error closed = ::workbook_close(workbook_);
  const int close_errno = errno;
  workbook_ = nullptr;
  return check_workbook_bytes(closed, close_errno, file_);
}

}  // namespace valmora::api::exports
