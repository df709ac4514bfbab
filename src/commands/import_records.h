#pragma once
// How the records of statement files read and write as JSON: the CSV column layout, the import's
// target, the rows read from a statement and the answer of the file inspection.
#include <string>

#include "api/src/commands/importer/inspection.h"
#include "core/src/services/importer/planning.h"
#include "core/src/services/importer/statement.h"
#include "core/src/services/importer/statement_text.h"
#include "src/commands/json_out.h"
#include "src/commands/record.h"

namespace valmora::commands {

// A delimiter: a text of exactly one Unicode character.
template <>
struct JsonType<char32_t> {
  static std::string expected() { return "a character"; }
  static char32_t read(const json& v) {
    if (!v.is_string()) detail::invalid_type(v, expected());
    const auto& s = v.get_ref<const std::string&>();
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    // The request's JSON text is valid UTF-8, so the lead byte tells the character's length.
    const std::size_t len = s.empty() ? 0 : p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (s.empty() || s.size() != len) detail::invalid_value(v, expected());
    char32_t c = len == 1 ? p[0] : len == 2 ? (p[0] & 0x1F) : len == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
    for (std::size_t i = 1; i < len; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
  }
  static json write(char32_t c) { return services::importer::utf8_char(c); }
};

template <>
struct Describe<services::importer::CsvLayout> {
  using T = services::importer::CsvLayout;
  static constexpr auto describe() {
    return record("CsvLayout", field("delimiter", &T::delimiter), field("hasHeader", &T::has_header),
                  field("dateColumn", &T::date_column), field("descriptionColumn", &T::description_column),
                  field("amountColumn", &T::amount_column), field("creditColumn", &T::credit_column),
                  field("debitColumn", &T::debit_column), field_or_default("invertSign", &T::invert_sign));
  }
};

template <>
struct Describe<services::importer::ImportTarget> {
  using T = services::importer::ImportTarget;
  static constexpr auto describe() {
    return record("ImportTarget", field_or_default("accountId", &T::account_id),
                  field("creditCardId", &T::credit_card_id), field("incomeCategoryId", &T::income_category_id),
                  field("expenseCategoryId", &T::expense_category_id));
  }
};

template <>
struct Describe<services::importer::StatementRow> {
  using T = services::importer::StatementRow;
  static constexpr auto describe() {
    return record("StatementRow", field("date", &T::date), field("description", &T::description),
                  field("amount", &T::amount), field("line", &T::line));
  }
};

template <>
struct Describe<services::importer::UnreadableLine> {
  using T = services::importer::UnreadableLine;
  static constexpr auto describe() {
    return record("UnreadableLine", field("line", &T::line), field("reason", &T::reason));
  }
};

template <>
struct Describe<services::importer::StatementContents> {
  using T = services::importer::StatementContents;
  static constexpr auto describe() {
    return record("StatementContents", field("rows", &T::rows), field("unreadable", &T::unreadable));
  }
};

// {format "ofx", count} or {format "csv", delimiter, columns, sample, suggested}.
[[nodiscard]] inline json import_file_info_json(const api::importer::ImportFileInfo& info) {
  if (info.format == api::importer::FileFormat::ofx) return json{{"format", "ofx"}, {"count", info.count}};
  return json{{"format", "csv"},
              {"delimiter", to_json_value(info.delimiter)},
              {"columns", to_json_value(info.columns)},
              {"sample", to_json_value(info.sample)},
              {"suggested", to_json_value(info.suggested)}};
}

// A planned row: {line, date, description, amount, status, reason, categoryName, byRule,
// byHistory, matchedWith}.
[[nodiscard]] inline json import_preview_row_json(const services::importer::ImportPreviewRow& row) {
  return json{{"line", row.line},
              {"date", row.date},
              {"description", row.description},
              {"amount", row.amount},
              {"status", services::importer::to_text(row.status)},
              {"reason", to_json_value(row.reason)},
              {"categoryName", to_json_value(row.category_name)},
              {"byRule", row.by_rule},
              {"byHistory", row.by_history},
              {"matchedWith", to_json_value(row.matched_with)}};
}

// {rows, unreadable, newCount, duplicateCount, matchedCount, invalidCount, ignoredCount}.
[[nodiscard]] inline json import_preview_json(const services::importer::ImportPreview& preview) {
  json rows = json::array();
  for (const auto& row : preview.rows) rows.push_back(import_preview_row_json(row));
  return json{{"rows", std::move(rows)},
              {"unreadable", to_json_value(preview.unreadable)},
              {"newCount", preview.new_count},
              {"duplicateCount", preview.duplicate_count},
              {"matchedCount", preview.matched_count},
              {"invalidCount", preview.invalid_count},
              {"ignoredCount", preview.ignored_count}};
}

// import_preview_json as answer_text writes it (keys sorted), written straight to text, so that
// a preview of many thousand lines never holds its answer as a JSON value.
[[nodiscard]] inline std::string import_preview_text(const services::importer::ImportPreview& preview) {
  std::string out;
  out.reserve(64 + preview.rows.size() * 200 + preview.unreadable.size() * 48);
  const auto optional_text = [&](const std::optional<std::string>& text) {
    if (text) {
      append_json_string(out, *text);
    } else {
      out += "null";
    }
  };
  out += "{\"duplicateCount\":" + std::to_string(preview.duplicate_count);
  out += ",\"ignoredCount\":" + std::to_string(preview.ignored_count);
  out += ",\"invalidCount\":" + std::to_string(preview.invalid_count);
  out += ",\"matchedCount\":" + std::to_string(preview.matched_count);
  out += ",\"newCount\":" + std::to_string(preview.new_count);
  out += ",\"rows\":[";
  for (std::size_t i = 0; i < preview.rows.size(); ++i) {
    const auto& row = preview.rows[i];
    if (i > 0) out += ',';
    out += "{\"amount\":" + std::to_string(row.amount);
    out += row.by_history ? ",\"byHistory\":true" : ",\"byHistory\":false";
    out += row.by_rule ? ",\"byRule\":true" : ",\"byRule\":false";
    out += ",\"categoryName\":";
    optional_text(row.category_name);
    out += ",\"date\":";
    append_json_string(out, row.date);
    out += ",\"description\":";
    append_json_string(out, row.description);
    out += ",\"line\":" + std::to_string(row.line);
    out += ",\"matchedWith\":";
    optional_text(row.matched_with);
    out += ",\"reason\":";
    optional_text(row.reason);
    out += ",\"status\":";
    append_json_string(out, services::importer::to_text(row.status));
    out += '}';
  }
  out += "],\"unreadable\":[";
  for (std::size_t i = 0; i < preview.unreadable.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"line\":" + std::to_string(preview.unreadable[i].line) + ",\"reason\":";
    append_json_string(out, preview.unreadable[i].reason);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace valmora::commands
