#include "api/src/commands/importer/inspection.h"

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

std::optional<CsvLayout> suggest_layout(const std::vector<std::string>& columns, char32_t delimiter) {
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
  } else {
    return std::nullopt;
  }
  return layout;
}

ImportFileInfo inspect_csv(std::string_view text) {
  const auto lines = si::statement_lines(text);
  if (lines.empty()) throw invalid_input(kEmptyFile);

  ImportFileInfo info;
  info.format = FileFormat::csv;
  info.delimiter = kDelimiterCandidates[0];
  std::size_t best = count_csv_fields(lines, info.delimiter, kDelimiterLines);
  for (std::size_t k = 1; k < std::size(kDelimiterCandidates); ++k) {
    const std::size_t total = count_csv_fields(lines, kDelimiterCandidates[k], kDelimiterLines);
    if (total >= best) {
      best = total;
      info.delimiter = kDelimiterCandidates[k];
    }
  }

  auto first = si::split_csv_line(lines.front().text, info.delimiter);
  bool has_header = true;
  for (const auto& cell : first) {
    if (si::parse_import_date(cell)) {
      has_header = false;
      break;
    }
  }
  std::size_t sample_from = 0;
  if (has_header) {
    info.columns = std::move(first);
    sample_from = 1;
  } else {
    for (std::size_t i = 1; i <= first.size(); ++i) info.columns.push_back("Coluna " + std::to_string(i));
  }
  for (std::size_t i = sample_from; i < lines.size() && info.sample.size() < kSampleLines; ++i) {
    info.sample.push_back(si::split_csv_line(lines[i].text, info.delimiter));
  }
  if (has_header) info.suggested = suggest_layout(info.columns, info.delimiter);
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
  if (!si::looks_like_ofx(text)) return inspect_csv(text);
  const auto contents = si::parse_ofx(text);
  ImportFileInfo info;
  info.format = FileFormat::ofx;
  info.count = contents.rows.size() + contents.unreadable.size();
  if (info.count == 0) throw invalid_input(kNoOfxTransactions);
  return info;
}

ImportFileInfo inspect_import_file(const std::filesystem::path& path) {
  return inspect_statement_text(si::read_statement_text(path));
}

}  // namespace valmora::api::importer
