/*
 * Turns the entries a filter loads into CSV text or an XLSX workbook and writes them to the user's
 * file. Both formats take their nine text cells from export_row_texts, so labels, split categories
 * and card texts agree between them. The CSV side adds csv_date and the csv_field guards against
 * formulas and delimiters. The workbook side writes a date as a date value only when sheet_date
 * accepts it, and writes the amount as a number. export_transactions loads, then checks the
 * target, then builds, then writes, so a refused filter or target leaves nothing written.
 */
#include "api/src/commands/export/transaction_export.h"

#include <fmt/format.h>

#include <optional>

#include "api/src/commands/export/export_file.h"
#include "api/src/commands/export/spreadsheet.h"
#include "core/src/dates/dates.h"
#include "core/src/money/money.h"
#include "core/src/services/transactions/queries.h"

namespace valmora::api::exports {
namespace {

// Widths of columns A to K in the order of kExportHeaders; the test sees the 40 of column C stored
// by the writer as 40.7109375.
constexpr std::array<double, 11> kColumnWidths = {12, 20, 40, 22, 22, 22, 18, 16, 12, 14, 30};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view type_label(tx::TransactionType type) {
  switch (type) {
    case tx::TransactionType::Income: return "Receita";
    case tx::TransactionType::Expense: return "Despesa";
    case tx::TransactionType::Transfer: return "Transferência";
    case tx::TransactionType::CardPayment: return "Pagamento de fatura";
    case tx::TransactionType::Investment: return "Aplicação";
    case tx::TransactionType::Redemption: return "Resgate";
  }
  // Reached only by a value outside the listed cases, which then gets an empty label.
  return "";
}

std::string_view status_label(tx::TransactionStatus status) {
  switch (status) {
    case tx::TransactionStatus::Pending: return "Previsto";
    case tx::TransactionStatus::Confirmed: return "Confirmado";
    case tx::TransactionStatus::Cancelled: return "Cancelado";
  }
  // As in type_label, an unlisted status gives an empty label.
  return "";
}

std::string text_or_empty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

// A "-" that starts a plain number ("-5", "-1.234,56") is a sign; anything else after it could
// make a spreadsheet read the cell as a formula ("-1+1").
bool is_plain_negative_number(std::string_view text) {
  // "-" alone and "-abc" fail here; "-1+1" passes here but fails in the loop at its "+", so
  // csv_field guards it.
  if (text.size() < 2 || text[0] != '-' || !is_digit(text[1])) return false;
  for (const char c : text.substr(1)) {
    if (!is_digit(c) && c != '.' && c != ',') return false;
  }
  return true;
}

// "2025-03-07" → "07/03/2025"; empty stays empty, and a text shorter than ten characters (or not
// plain ASCII there) is kept as it is.
std::string csv_date(std::string_view date) {
  // No digit check: "2025-02-30" becomes "30/02/2025", and "2025-3-7" (eight characters) is kept.
  // Anything past the tenth character is dropped. The ASCII check keeps substr from cutting a
  // multibyte character.
  if (date.size() < 10) return std::string(date);
  for (std::size_t i = 0; i < 10; ++i) {
    if (static_cast<unsigned char>(date[i]) >= 0x80) return std::string(date);
  }
  return fmt::format("{}/{}/{}", date.substr(8, 2), date.substr(5, 2), date.substr(0, 4));
}

// The date of a text "YYYY-MM-DD..." when its fields are whole numbers forming a real date from
// 1900 on (the spreadsheet's dates start there).
std::optional<dates::Date> sheet_date(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  // Reads `len` digits from `at`; the separators at positions 4 and 7 are never looked at.
  auto number = [&](std::size_t at, std::size_t len) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (!is_digit(text[i])) return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const auto y = number(0, 4);
  const auto m = number(5, 2);
  const auto d = number(8, 2);
  if (!y || !m || !d || *y < 1900) return std::nullopt;
  // The test shows "2025-02-30" written as text, so no date comes back for a day the month lacks.
  return dates::Date::from_ymd(*y, *m, *d);
}

lxw_format* add_format(lxw_workbook* wb) {
  // A null format becomes the spreadsheet error rather than reaching the format_set_* calls.
  lxw_format* f = ::workbook_add_format(wb);
  if (f == nullptr) throw spreadsheet_error("não foi possível criar um formato");
  return f;
}

}  // namespace

std::array<std::string, 9> export_row_texts(const tx::TransactionView& entry) {
  std::string category;
  // With splits, the entry's own category_name is ignored; two splits of 6000 and 4000 cents give
  // "Mercado 60,00 + Farmácia 40,00".
  if (!entry.splits.empty()) {
    for (std::size_t i = 0; i < entry.splits.size(); ++i) {
      if (i > 0) category += " + ";
      category += entry.splits[i].category_name + " " + money::format_cents_plain(entry.splits[i].amount);
    }
  } else {
    category = text_or_empty(entry.category_name);
  }
  // An investment name wins over the destination account.
  std::string destination =
      entry.investment_name ? *entry.investment_name : text_or_empty(entry.destination_account_name);
  std::string card;
  if (entry.credit_card_name) {
    // Only two or more installments add "(nx)"; a count of 1 or none leaves the card name alone.
    card = entry.installment_count && *entry.installment_count >= 2
               ? fmt::format("{} ({}x)", *entry.credit_card_name, *entry.installment_count)
               : *entry.credit_card_name;
  }
  // Index 8 (notes) goes to the eleventh column; indexes 0 to 7 go to columns 2 to 9.
  return {std::string(type_label(entry.type)),
          entry.description,
          std::move(category),
          text_or_empty(entry.account_name),
          std::move(destination),
          std::move(card),
          text_or_empty(entry.responsible_name),
          std::string(status_label(entry.status)),
          text_or_empty(entry.notes)};
}

std::string csv_field(std::string_view text) {
  std::string out;
  if (!text.empty()) {
    const char first = text.front();
    // The guard is chosen before quoting, so the apostrophe ends up inside the quotes: "=a;b"
    // gives "\"'=a;b\"".
    const bool guarded = first == '=' || first == '+' || first == '@' || first == '\t' || first == '\r' ||
                         (first == '-' && !is_plain_negative_number(text));
    if (guarded) out.push_back('\'');
  }
  out.append(text);
  if (out.find_first_of(";\"\n\r") == std::string::npos) return out;
  std::string quoted = "\"";
  for (const char c : out) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string transactions_csv(const std::vector<tx::TransactionView>& entries) {
  // The UTF-8 byte-order mark comes first; the header texts are appended as they are, without
  // csv_field.
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < kExportHeaders.size(); ++i) {
    if (i > 0) out.push_back(';');
    out.append(kExportHeaders[i]);
  }
  out += "\r\n";
  for (const auto& entry : entries) {
    const auto texts = export_row_texts(entry);
    out += csv_date(entry.date);
    for (std::size_t i = 0; i < 8; ++i) {
      out.push_back(';');
      out += csv_field(texts[i]);
    }
    out.push_back(';');
    out += money::format_cents_plain(entry.amount);
    out.push_back(';');
    out += csv_field(texts[8]);
    out += "\r\n";
  }
  return out;
}

std::string transactions_xlsx(const std::vector<tx::TransactionView>& entries) {
  // The builder holds the "C" locale and its private folder until this function returns or throws.
  WorkbookBuilder builder;
  lxw_workbook* wb = builder.workbook();
  lxw_worksheet* sheet = builder.add_worksheet("Lançamentos");

  // Formats are made before any cell uses them; the test finds the date and amount formats as
  // styles 2 and 3.
  lxw_format* header = add_format(wb);
  ::format_set_bold(header);
  lxw_format* date_format = add_format(wb);
  ::format_set_num_format(date_format, "dd/mm/yyyy");
  lxw_format* amount_format = add_format(wb);
  ::format_set_num_format(amount_format, "#,##0.00");

  for (std::size_t c = 0; c < kExportHeaders.size(); ++c) {
    const std::string text(kExportHeaders[c]);
    check_sheet_step(::worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), text.c_str(), header));
  }
  // Rows beyond the sheet's last one make the writer fail, as they must; the row number never
  // wraps before that.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    const auto row = static_cast<lxw_row_t>(std::min<std::size_t>(i + 1, LXW_ROW_MAX));
    if (const auto date = sheet_date(entry.date)) {
      // Midnight of that day; the test expects 2025-03-07 to come out as the whole number 45723.
      lxw_datetime value{date->year, date->month, date->day, 0, 0, 0.0};
      check_sheet_step(::worksheet_write_datetime(sheet, row, 0, &value, date_format));
    } else {
      check_sheet_step(::worksheet_write_string(sheet, row, 0, entry.date.c_str(), nullptr));
    }
    const auto texts = export_row_texts(entry);
    // Maps text index to sheet column, skipping 0 (date) and 9 (amount), so notes land in K.
    constexpr lxw_col_t kTextColumns[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    for (std::size_t k = 0; k < texts.size(); ++k) {
      check_sheet_step(::worksheet_write_string(sheet, row, kTextColumns[k], texts[k].c_str(), nullptr));
    }
    // Cents over 100: 1234567 gives 12345.67, printed with a dot under the builder's "C" locale.
    check_sheet_step(
        ::worksheet_write_number(sheet, row, 9, static_cast<double>(entry.amount) / 100.0, amount_format));
  }
  for (std::size_t c = 0; c < kColumnWidths.size(); ++c) {
    const auto col = static_cast<lxw_col_t>(c);
    check_sheet_step(::worksheet_set_column(sheet, col, col, kColumnWidths[c], nullptr));
  }
  ::worksheet_freeze_panes(sheet, 1, 0);
  if (!entries.empty()) {
    // The filter spans the header and every entry row: two entries give last = 2, seen as "A1:K3".
    const auto last = static_cast<lxw_row_t>(std::min<std::size_t>(entries.size(), LXW_ROW_MAX));
    check_sheet_step(::worksheet_autofilter(sheet, 0, 0, last, 10));
  }
  // Closing, reading back and removing the folder happen here and in the builder's destructor.
  return builder.finish();
}

std::size_t export_transactions(db::Db& db, const tx::TransactionFilter& filter, ExportFormat format,
                                const std::filesystem::path& path) {
  // Loading comes first, so a filter the service refuses throws before the target is checked or
  // any file is written.
  const auto entries = tx::load_transactions(db, filter);
  check_export_target(path, db.path());
  const std::string bytes = format == ExportFormat::csv ? transactions_csv(entries) : transactions_xlsx(entries);
  write_export_file(path, bytes);
  return entries.size();
}

}  // namespace valmora::api::exports
