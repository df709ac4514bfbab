#include "core/src/services/importer/statement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/services/importer/fields.h"
#include "core/src/services/importer/ofx.h"
#include "core/src/services/importer/statement_text.h"
#include "core/src/text/text.h"

namespace valmora::services::importer {

std::string statement_line_key(std::string_view date, std::int64_t amount, std::string_view description) {
  return fmt::format("{} {} {}", date, amount, text::to_lower(description));
}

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
  if (layout.sign_column && !amount) throw invalid_input(kSignColumnNeedsAmount);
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

// What a cell of a debit/credit column says.
enum class SignMark : char { none, debit, credit, other };

SignMark sign_mark(std::string_view cell) {
  if (cell.empty()) return SignMark::none;
  const auto is = [&](std::string_view upper) {
    if (cell.size() != upper.size()) return false;
    for (std::size_t i = 0; i < cell.size(); ++i) {
      const char c = cell[i];
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != upper[i]) return false;
    }
    return true;
  };
  if (is("D") || is("DEB")) return SignMark::debit;
  if (is("C") || is("CRED")) return SignMark::credit;
  return SignMark::other;
}

// The amount with the sign a debit/credit mark gives it (its own without one).
std::int64_t signed_by(std::int64_t amount, SignMark mark) {
  const std::int64_t magnitude = amount < 0 ? -amount : amount;
  if (mark == SignMark::debit) return -magnitude;
  if (mark == SignMark::credit) return magnitude;
  return amount;
}

// Reads one line into `out`. The amount is kept before `invert_sign` (applied once every line is
// read); `next_mark` gets the mark of the cell after the amount's, for the detection of a
// debit/credit column the layout does not name.
void read_csv_line(const NumberedLine& line, const CsvLayout& layout, StatementContents& out, SignMark& next_mark) {
  const auto cells = split_csv_line(line.text, layout.delimiter);
  auto date = parse_import_date(cell_at(cells, layout.date_column));
  if (!date) {
    out.unreadable.push_back({line.number, kDateNotRecognised});
    return;
  }
  const std::string& printed = cell_at(cells, layout.description_column);
  bool cut = false;
  std::string description = clean_import_description(printed, cut);
  std::optional<std::int64_t> amount;
  if (layout.amount_column) {
    const std::string& cell = cell_at(cells, *layout.amount_column);
    if (!cell.empty()) amount = parse_import_amount(cell);
    if (amount && layout.sign_column) {
      const SignMark mark = sign_mark(cell_at(cells, *layout.sign_column));
      amount = mark == SignMark::other ? std::nullopt : std::optional(signed_by(*amount, mark));
    }
    next_mark = sign_mark(cell_at(cells, *layout.amount_column + 1));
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
  note_printed_marker(out, printed, cut);
  out.rows.push_back({std::move(*date), std::move(description), *amount, line.number});
}

// Whether the line is the header or stands above it.
struct HeaderSkip {
  bool has_header = false;
  std::optional<std::size_t> header_line;
  bool first = true;

  bool skips(const NumberedLine& line) {
    const bool skip = has_header && (first || (header_line && line.number <= *header_line));
    first = false;
    return skip;
  }
};

StatementContents read_csv(std::string_view text, const CsvLayout& layout) {
  StatementContents out;
  HeaderSkip header{layout.has_header, layout.header_line};
  bool data_lines = false;
  // The marks of the cell after the amount's, one per row, while every row has one.
  std::vector<SignMark> next_marks;
  bool marked = layout.amount_column && !layout.sign_column;
  for_each_statement_line(text, [&](const NumberedLine& line) {
    if (header.skips(line)) return;
    data_lines = true;
    SignMark next = SignMark::none;
    const std::size_t rows = out.rows.size();
    read_csv_line(line, layout, out, next);
    if (!marked || out.rows.size() == rows) return;
    if (next == SignMark::debit || next == SignMark::credit) {
      next_marks.push_back(next);
    } else {
      marked = false;
      next_marks = {};
    }
  });
  marked = marked && !out.rows.empty();
  if (marked || layout.invert_sign) {
    for (std::size_t r = 0; r < out.rows.size(); ++r) {
      auto& amount = out.rows[r].amount;
      if (marked) amount = signed_by(amount, next_marks[r]);
      if (layout.invert_sign) amount = -amount;
    }
  }

  if (out.rows.empty() && data_lines) {
    // Not one row: a file whose lines have no date and amount anywhere is no statement at all
    // (a page, prose, a list without dates), while one whose lines do is read with the wrong
    // columns and keeps its unreadable lines.
    bool statement = false;
    HeaderSkip again{layout.has_header, layout.header_line};
    for_each_statement_line(text, [&](const NumberedLine& line) {
      if (statement || again.skips(line)) return;
      statement = cells_hold_date_and_amount(split_csv_line(line.text, layout.delimiter));
    });
    if (!statement) throw invalid_input(kNotAStatementNoLines);
  }
  return out;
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

std::optional<InstallmentMarker> installment_marker_of(const StatementContents& contents, std::size_t index) {
  const auto& printed = contents.printed_markers;
  const auto found = std::lower_bound(printed.begin(), printed.end(), index,
                                      [](const PrintedMarker& p, std::size_t row) { return p.row < row; });
  if (found != printed.end() && found->row == index) {
    if (found->marker.count < 2) return std::nullopt;
    return found->marker;
  }
  return parse_installment_marker(contents.rows[index].description);
}

bool cells_hold_date_and_amount(const std::vector<std::string>& cells) {
  std::optional<std::size_t> date;
  std::size_t dates = 0;
  std::optional<std::size_t> amount;
  std::size_t amounts = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].empty()) continue;
    if (parse_import_date(cells[i])) {
      date = i;
      ++dates;
    }
    if (parse_import_amount(cells[i])) {
      amount = i;
      ++amounts;
    }
  }
  // One cell that reads both ways (20240115) is not both.
  return dates > 0 && amounts > 0 && !(dates == 1 && amounts == 1 && date == amount);
}

void note_printed_marker(StatementContents& contents, std::string_view printed, bool cut) {
  if (!cut) return;
  const auto marker = parse_installment_marker(printed);
  contents.printed_markers.push_back({contents.rows.size(), marker.value_or(InstallmentMarker{1, 1})});
}

StatementContents read_statement_text_contents(std::string_view text, const std::optional<CsvLayout>& layout) {
  if (looks_binary(text)) throw invalid_input(kNotAStatementBinary);
  if (looks_like_ofx(text)) {
    check_ofx_account_and_currency(text);
    return parse_ofx(text);
  }
  if (!layout) throw invalid_input(kChooseCsvColumns);
  check_amount_columns(*layout);
  return read_csv(text, *layout);
}

StatementContents read_statement(const std::filesystem::path& path, const std::optional<CsvLayout>& layout) {
  return read_statement_text_contents(read_statement_text(path), layout);
}

}  // namespace valmora::services::importer
