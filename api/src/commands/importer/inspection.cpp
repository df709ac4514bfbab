#include "api/src/commands/importer/inspection.h"

#include <algorithm>
#include <utility>

#include "core/src/error/app_error.h"
#include "core/src/services/importer/fields.h"
#include "core/src/services/importer/ofx.h"
#include "core/src/text/text.h"

namespace valmora::api::importer {
namespace {

namespace si = services::importer;

constexpr char32_t kDelimiterCandidates[] = {U';', U'\t', U','};

const std::vector<std::string_view> kDateKeywords = {"data"};
const std::vector<std::string_view> kDescriptionKeywords = {"descricao", "historico", "lancamento",
                                                            "estabelecimento", "memo"};
const std::vector<std::string_view> kAmountKeywords = {"valor", "quantia", "montante"};
const std::vector<std::string_view> kCreditKeywords = {"credito", "entrada"};
const std::vector<std::string_view> kDebitKeywords = {"debito", "saida"};

// The plain letter of the second byte of a two-byte character C3 xx that the column folding
// changes (à á â ã ç é ê í ó ô õ ú ü); 0 for the others.
char fold_c3(unsigned char second) {
  switch (second) {
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return 'a';
    case 0xA7: return 'c';
    case 0xA9: case 0xAA: return 'e';
    case 0xAD: return 'i';
    case 0xB3: case 0xB4: case 0xB5: return 'o';
    case 0xBA: case 0xBC: return 'u';
    default: return 0;
  }
}

// The column after the amount's when every data line holds a debit/credit mark there ("D" or
// "C", "DEB" or "CRED", any case), so that the amounts take their sign from it.
std::optional<std::size_t> sign_column_after(std::size_t amount, const std::vector<std::vector<std::string>>& data) {
  if (data.empty()) return std::nullopt;
  for (const auto& cells : data) {
    if (amount + 1 >= cells.size()) return std::nullopt;
    std::string mark;
    for (const char c : cells[amount + 1]) mark.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    if (mark != "D" && mark != "C" && mark != "DEB" && mark != "CRED") return std::nullopt;
  }
  return amount + 1;
}

std::optional<CsvLayout> suggest_layout(const std::vector<std::string>& columns, char32_t delimiter,
                                        const std::vector<std::vector<std::string>>& data) {
  const auto date = find_column_by_keywords(columns, kDateKeywords);
  const auto description = find_column_by_keywords(columns, kDescriptionKeywords);
  if (!date || !description) return std::nullopt;
  CsvLayout layout;
  layout.delimiter = delimiter;
  layout.has_header = true;
  layout.date_column = *date;
  layout.description_column = *description;
  const auto credit = find_column_by_keywords(columns, kCreditKeywords);
  const auto debit = find_column_by_keywords(columns, kDebitKeywords);
  if (credit && debit) {
    layout.credit_column = credit;
    layout.debit_column = debit;
  } else if (const auto amount = find_column_by_keywords(columns, kAmountKeywords)) {
    layout.amount_column = amount;
    layout.sign_column = sign_column_after(*amount, data);
  } else {
    return std::nullopt;
  }
  return layout;
}

// The index of the header among the lines split with `delimiter`: the line just above the first
// data line (one with a date and an amount) that another data line follows or that ends the
// lines, when it holds no date itself; else the first line. Title and account lines above it
// ("Extrato Conta Corrente", "Conta ;12345") are then passed over.
std::size_t header_index(const std::vector<std::vector<std::string>>& cells) {
  const auto has_date = [](const std::vector<std::string>& line) {
    return std::any_of(line.begin(), line.end(),
                       [](const std::string& c) { return si::parse_import_date(c).has_value(); });
  };
  std::optional<std::size_t> first_data;
  for (std::size_t i = 1; i < cells.size(); ++i) {
    if (!si::cells_hold_date_and_amount(cells[i])) continue;
    if (!first_data) first_data = i;
    if (i + 1 < cells.size() && !si::cells_hold_date_and_amount(cells[i + 1])) continue;
    return has_date(cells[i - 1]) ? 0 : i - 1;
  }
  // A single data line among others (a total, a note below it) still marks its header.
  if (first_data) return has_date(cells[*first_data - 1]) ? 0 : *first_data - 1;
  return 0;
}

// The column name as the answer carries it: its first kMaxColumnNameChars characters.
std::string column_name(std::string cell) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if ((static_cast<unsigned char>(cell[i]) & 0xC0) == 0x80) continue;
    if (chars == kMaxColumnNameChars) {
      cell.resize(i);
      break;
    }
    ++chars;
  }
  return cell;
}

ImportFileInfo inspect_csv(std::string_view text) {
  auto lines = si::statement_lines(text);
  if (lines.empty()) throw invalid_input(kEmptyFile);
  // The file's beginning is all the answer is made of, whatever the file's length.
  if (lines.size() > kHeadLines) lines.resize(kHeadLines);

  // Each candidate delimiter counts its cells over the ten lines from the header it finds.
  ImportFileInfo info;
  info.format = FileFormat::csv;
  std::vector<std::vector<std::string>> cells;
  std::size_t header = 0;
  std::size_t best = 0;
  for (std::size_t k = 0; k < std::size(kDelimiterCandidates); ++k) {
    std::vector<std::vector<std::string>> split;
    split.reserve(lines.size());
    for (const auto& line : lines) split.push_back(si::split_csv_line(line.text, kDelimiterCandidates[k]));
    const std::size_t from = header_index(split);
    std::size_t total = 0;
    for (std::size_t i = from; i < split.size() && i < from + kDelimiterLines; ++i) total += split[i].size();
    if (k == 0 || total >= best) {
      best = total;
      info.delimiter = kDelimiterCandidates[k];
      header = from;
      cells = std::move(split);
    }
  }

  bool has_header = true;
  for (const auto& cell : cells[header]) {
    if (si::parse_import_date(cell)) {
      has_header = false;
      break;
    }
  }
  std::size_t sample_from = header;
  if (has_header) {
    for (auto& cell : cells[header]) info.columns.push_back(column_name(std::move(cell)));
    sample_from = header + 1;
  } else {
    for (std::size_t i = 1; i <= cells[header].size(); ++i) info.columns.push_back("Coluna " + std::to_string(i));
  }
  for (std::size_t i = sample_from; i < cells.size() && info.sample.size() < kSampleLines; ++i) {
    info.sample.push_back(cells[i]);
  }
  if (has_header) {
    std::vector<std::vector<std::string>> data;
    for (std::size_t i = sample_from; i < cells.size(); ++i) {
      if (si::cells_hold_date_and_amount(cells[i])) data.push_back(std::move(cells[i]));
    }
    info.suggested = suggest_layout(info.columns, info.delimiter, data);
    if (info.suggested && header > 0) info.suggested->header_line = lines[header].number;
  }
  return info;
}

}  // namespace

std::size_t count_csv_fields(const std::vector<NumberedLine>& lines, char32_t delimiter, std::size_t n) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < lines.size() && i < n; ++i) {
    total += services::importer::split_csv_line(lines[i].text, delimiter).size();
  }
  return total;
}

std::string fold_column_name(std::string_view name) {
  const std::string lower = text::to_lower(name);
  std::string out;
  out.reserve(lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (static_cast<unsigned char>(lower[i]) == 0xC3 && i + 1 < lower.size()) {
      if (const char plain = fold_c3(static_cast<unsigned char>(lower[i + 1]))) {
        out.push_back(plain);
        ++i;
        continue;
      }
    }
    out.push_back(lower[i]);
  }
  return out;
}

std::optional<std::size_t> find_column_by_keywords(const std::vector<std::string>& columns,
                                                   const std::vector<std::string_view>& keywords) {
  std::vector<std::string> folded;
  folded.reserve(columns.size());
  for (const auto& c : columns) folded.push_back(fold_column_name(c));
  for (const auto keyword : keywords) {
    for (std::size_t i = 0; i < folded.size(); ++i) {
      if (folded[i].starts_with(keyword)) return i;
    }
  }
  return std::nullopt;
}

ImportFileInfo inspect_statement_text(std::string_view text) {
  if (si::looks_binary(text)) throw invalid_input(si::kNotAStatementBinary);
  if (!si::looks_like_ofx(text)) return inspect_csv(text);
  const auto contents = si::parse_ofx(text);
  ImportFileInfo info;
  info.format = FileFormat::ofx;
  info.count = contents.rows.size() + contents.unreadable.size();
  if (info.count == 0) throw invalid_input(kNoOfxTransactions);
  return info;
}

namespace {

// Bytes of the file's beginning kept at least (2000 characters of the OFX test take at most 8000),
// and at most: a file of one endless line keeps only this much of it.
constexpr std::size_t kHeadBytes = 8192;
constexpr std::size_t kHeadMaxBytes = 256 * 1024;
constexpr std::string_view kBlockMarker = "<STMTTRN>";

// Whether `text` at `at` holds the upper-case ASCII `upper`, letters in any case.
bool matches_upper(std::string_view text, std::size_t at, std::string_view upper) {
  for (std::size_t k = 0; k < upper.size(); ++k) {
    char c = text[at + k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[k]) return false;
  }
  return true;
}

// The byte length of the character that `lead` starts (1 for anything that is no lead byte).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// What the inspection needs of a file read piece by piece: its first lines, whether the whole is
// UTF-8, and how many transaction blocks it holds. Keeps the beginning only.
class FileScan {
 public:
  // Always true: the blocks and the UTF-8 check need every byte.
  bool add(std::string_view chunk) {
    if (!head_full_) {
      head_.append(chunk.substr(0, kHeadMaxBytes - head_.size()));
      head_full_ = head_.size() >= kHeadMaxBytes || (head_.size() >= kHeadBytes && enough_lines());
    }
    count_blocks(chunk);
    if (utf8_) check_utf8(chunk);
    return true;
  }

  // The decoded beginning: all of it for the OFX test, and the complete lines of it for CSV.
  std::pair<std::string, std::string> texts() const {
    std::string_view head = head_;
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    const bool utf8 = utf8_ && pending_.empty();
    const auto decode = [&](std::string_view bytes) {
      return utf8 ? std::string(bytes) : si::decode_windows_1252(bytes);
    };
    std::string_view lines = head;
    if (head_full_) {
      // The complete lines; a first line longer than the whole head is kept as far as it goes,
      // without a character that the limit cut.
      const std::size_t last = lines.rfind('\n');
      lines = last == std::string_view::npos ? whole_characters(lines, utf8) : lines.substr(0, last + 1);
    }
    return {decode(head), decode(lines)};
  }
  std::size_t blocks() const { return blocks_; }

 private:
  // The bytes without a UTF-8 character that their end cuts.
  static std::string_view whole_characters(std::string_view bytes, bool utf8) {
    if (!utf8) return bytes;
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((b & 0xC0) == 0x80) continue;
      if (utf8_length(b) > back) bytes.remove_suffix(back);
      break;
    }
    return bytes;
  }

  bool enough_lines() const {
    const std::size_t last = head_.rfind('\n');
    if (last == std::string::npos) return false;
    const std::string_view complete(head_.data(), last + 1);
    // Blank lines depend on the decoding only through the no-break space, which both decodings
    // treat alike; the UTF-8 reading is enough for counting.
    return si::statement_lines(complete).size() > kHeadLines;
  }

  void count_blocks(std::string_view chunk) {
    std::string window = carry_;
    window.append(chunk);
    for (std::size_t at = window.find('<'); at != std::string::npos; at = window.find('<', at + 1)) {
      if (window.size() - at >= kBlockMarker.size() && matches_upper(window, at, kBlockMarker)) ++blocks_;
    }
    // The last bytes may start a marker that the next piece completes.
    const std::size_t keep = std::min(window.size(), kBlockMarker.size() - 1);
    carry_ = window.substr(window.size() - keep);
  }

  void check_utf8(std::string_view chunk) {
    std::string bytes = std::move(pending_);
    bytes.append(chunk);
    pending_.clear();
    // An incomplete character at the end waits for the next piece.
    std::size_t end = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
      const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
      if ((b & 0xC0) == 0x80) continue;
      if (utf8_length(b) > back) end = bytes.size() - back;
      break;
    }
    if (!si::is_strict_utf8(std::string_view(bytes).substr(0, end))) {
      utf8_ = false;
      return;
    }
    pending_ = bytes.substr(end);
  }

  std::string head_;
  bool head_full_ = false;
  std::size_t blocks_ = 0;
  std::string carry_;
  bool utf8_ = true;
  std::string pending_;
};

}  // namespace

ImportFileInfo inspect_import_file(const std::filesystem::path& path) {
  FileScan scan;
  std::optional<si::Utf16PieceDecoder> utf16;  // a UTF-16 file is scanned as its UTF-8 text
  bool first = true;
  si::read_statement_chunks(path, [&](std::string_view chunk) {
    if (first && (chunk.starts_with("\xFF\xFE") || chunk.starts_with("\xFE\xFF"))) {
      utf16.emplace(chunk.substr(0, 2));
      chunk.remove_prefix(2);
    } else if (first) {
      // The first piece holds every byte that tells UTF-16 without its mark.
      if (const auto mark = si::utf16_mark_without_bom(chunk); !mark.empty()) utf16.emplace(mark);
    }
    first = false;
    return utf16 ? scan.add(utf16->add(chunk)) : scan.add(chunk);
  });
  if (utf16) scan.add(utf16->finish());

  const auto [head, lines] = scan.texts();
  if (si::looks_binary(head)) throw invalid_input(si::kNotAStatementBinary);
  if (si::looks_like_ofx(head)) {
    ImportFileInfo info;
    info.format = FileFormat::ofx;
    info.count = scan.blocks();
    if (info.count == 0) throw invalid_input(kNoOfxTransactions);
    return info;
  }
  return inspect_statement_text(lines);
}

}  // namespace valmora::api::importer
