#include "api/src/commands/export/spreadsheet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace valmora::api::exports {
namespace {

// A workbook that could not be closed: a full disk is told in the one sentence of every full disk,
// whichever step of the writer met it; any other failure in the writer's own words.
TEST(CheckWorkbookBytes, AFullDiskIsToldAsEveryFullDisk) {
  const std::string full = "o disco está cheio: libere espaço e tente de novo";
  const auto writer_said = [](lxw_error e) {
    return std::string("erro de arquivo: erro ao montar a planilha: ") + lxw_strerror(e);
  };
  struct Case {
    lxw_error result;
    int system_error;
    std::string message;
  };
  const Case cases[] = {
      {LXW_ERROR_ZIP_FILE_OPERATION, ENOSPC, full},
      {LXW_ERROR_CREATING_TMPFILE, ENOSPC, full},
      {LXW_ERROR_ZIP_CLOSE, ENOSPC, full},
      {LXW_ERROR_ZIP_FILE_OPERATION, EACCES, writer_said(LXW_ERROR_ZIP_FILE_OPERATION)},
      {LXW_ERROR_ZIP_FILE_OPERATION, EDQUOT, writer_said(LXW_ERROR_ZIP_FILE_OPERATION)},
      {LXW_ERROR_MEMORY_MALLOC_FAILED, 0, writer_said(LXW_ERROR_MEMORY_MALLOC_FAILED)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(lxw_strerror(c.result)) + " / errno " + std::to_string(c.system_error));
    try {
      (void)check_workbook_bytes(c.result, c.system_error, "/nao/existe/planilha.xlsx");
      ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::IoError);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace valmora::api::exports
