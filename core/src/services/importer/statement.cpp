#include "core/src/services/importer/statement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/src/error/app_error.h"
#include "core/src/services/importer/fields.h"
#include "core/src/services/importer/ofx.h"
#include "core/src/services/importer/statement_text.h"

namespace valmora::services::importer {
namespace {

class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() { ::close(fd_); }

 private:
  int fd_;
};

void check_amount_columns(const CsvLayout& layout) {
  const bool amount = layout.amount_column.has_value();
  const bool split = layout.credit_column.has_value() || layout.debit_column.has_value();
  if (amount == split) throw invalid_input(kChooseAmountColumns);
}

const std::string& cell_at(const std::vector<std::string>& cells, std::size_t index) {
  static const std::string kEmpty;
  return index < cells.size() ? cells[index] : kEmpty;
}

// The magnitude of a credit or debit cell: 0 when empty, absent when unreadable.
std::optional<std::int64_t> split_amount(const std::vector<std::string>& cells, std::optional<std::size_t> column) {
  if (!column) return 0;
  const std::string& cell = cell_at(cells, *column);
  if (cell.empty()) return 0;
  const auto amount = parse_import_amount(cell);
  if (!amount) return std::nullopt;
  return *amount < 0 ? -*amount : *amount;  // parse_import_amount never gives the 64-bit minimum
}

void read_csv_line(const NumberedLine& line, const CsvLayout& layout, StatementContents& out) {
  const auto cells = split_csv_line(line.text, layout.delimiter);
  auto date = parse_import_date(cell_at(cells, layout.date_column));
  if (!date) {
    out.unreadable.push_back({line.number, kDateNotRecognised});
    return;
  }
  std::string description = clean_import_description(cell_at(cells, layout.description_column));
  std::optional<std::int64_t> amount;
  if (layout.amount_column) {
    const std::string& cell = cell_at(cells, *layout.amount_column);
    if (!cell.empty()) amount = parse_import_amount(cell);
  } else {
    const auto credit = split_amount(cells, layout.credit_column);
    const auto debit = split_amount(cells, layout.debit_column);
    // Both are magnitudes within the 64-bit range, so their difference is too.
    if (credit && debit) amount = *credit - *debit;
  }
  if (!amount) {
    out.unreadable.push_back({line.number, kAmountNotRecognised});
    return;
  }
  if (layout.invert_sign) amount = -*amount;
  out.rows.push_back({std::move(*date), std::move(description), *amount, line.number});
}

}  // namespace

void read_statement_chunks(const std::filesystem::path& path, const std::function<bool(std::string_view)>& chunk) {
  // Opened without waiting, so a named pipe cannot block the reading; its type is checked
  // before any byte is read, so a device cannot fill the memory.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw io_error(std::strerror(errno));
  const FileCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw io_error(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw io_error(kNotRegularFile);

  std::vector<char> buffer(kStatementChunkBytes);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw io_error(std::strerror(errno));
    }
    if (n == 0) break;
    if (!chunk(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) break;
  }
}

std::string read_statement_bytes(const std::filesystem::path& path) {
  std::string bytes;
  std::error_code ignored;
  const auto size = std::filesystem::file_size(path, ignored);
  if (!ignored) bytes.reserve(static_cast<std::size_t>(size));
  read_statement_chunks(path, [&](std::string_view chunk) {
    bytes.append(chunk);
    return true;
  });
  return bytes;
}

std::string read_statement_text(const std::filesystem::path& path) {
  return decode_statement_bytes(read_statement_bytes(path));  // UTF-8 moves through, never copied
}

StatementContents read_statement_text_contents(std::string_view text, const std::optional<CsvLayout>& layout) {
  if (looks_like_ofx(text)) {
    check_ofx_account_and_currency(text);
    return parse_ofx(text);
  }
  if (!layout) throw invalid_input(kChooseCsvColumns);
  check_amount_columns(*layout);

  StatementContents out;
  bool header = layout->has_header;
  for_each_statement_line(text, [&](const NumberedLine& line) {
    if (header) {
      header = false;
    } else {
      read_csv_line(line, *layout, out);
    }
  });
  return out;
}

StatementContents read_statement(const std::filesystem::path& path, const std::optional<CsvLayout>& layout) {
  return read_statement_text_contents(read_statement_text(path), layout);
}

}  // namespace valmora::services::importer
