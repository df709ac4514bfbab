#pragma once
// How the records of statement files read and write as JSON: the CSV column layout, the import's
// target, the rows read from a statement and the answer of the file inspection.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A constant text of the program, written only (an unreadable line's reason).
template <>
struct JsonType<std::string_view> {
  static std::string expected() { return "a string"; }
  static json write(std::string_view s) { return std::string(s); }
};

template <>
struct Describe<services::importer::CsvLayout> {
  using T = services::importer::CsvLayout;
  static constexpr auto describe() {
    return record("CsvLayout", field("delimiter", &T::delimiter), field("hasHeader", &T::has_header),
                  field("dateColumn", &T::date_column), field("descriptionColumn", &T::description_column),
                  field("amountColumn", &T::amount_column), field("creditColumn", &T::credit_column),
                  field("debitColumn", &T::debit_column), field_or_default("invertSign", &T::invert_sign),
                  field("signColumn", &T::sign_column), field("headerLine", &T::header_line));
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

namespace detail {

// One planned row as answer_text writes it (keys sorted).
inline void append_preview_row(std::string& out, std::size_t line, std::string_view date, std::string_view description,
                               std::int64_t amount, services::importer::ImportRowStatus status,
                               const std::string* reason,
                               const std::string* category_name, bool by_rule, bool by_history,
                               const std::string* matched_with) {
  const auto optional_text = [&](const std::string* text) {
    if (text != nullptr) {
      append_json_string(out, *text);
    } else {
      out += "null";
    }
  };
  out += "{\"amount\":";
  out += std::to_string(amount);
  out += by_history ? ",\"byHistory\":true" : ",\"byHistory\":false";
  out += by_rule ? ",\"byRule\":true" : ",\"byRule\":false";
  out += ",\"categoryName\":";
  optional_text(category_name);
  out += ",\"date\":";
  append_json_string(out, date);
  out += ",\"description\":";
  append_json_string(out, description);
  out += ",\"line\":";
  out += std::to_string(line);
  out += ",\"matchedWith\":";
  optional_text(matched_with);
  out += ",\"reason\":";
  optional_text(reason);
  out += ",\"status\":";
  append_json_string(out, services::importer::to_text(status));
  out += '}';
}

// The counts, then "rows":[ (the rows follow).
inline void append_preview_head(std::string& out, std::size_t duplicates, std::size_t ignored, std::size_t invalid,
                                std::size_t matched, std::size_t new_rows) {
  out += "{\"duplicateCount\":" + std::to_string(duplicates);
  out += ",\"ignoredCount\":" + std::to_string(ignored);
  out += ",\"invalidCount\":" + std::to_string(invalid);
  out += ",\"matchedCount\":" + std::to_string(matched);
  out += ",\"newCount\":" + std::to_string(new_rows);
}

inline void open_preview_rows(std::string& out) { out += ",\"rows\":["; }

// ],"unreadable":[…] (the rows' end and the unreadable lines from `first` to before `end`).
inline void append_preview_unreadable(std::string& out, const std::vector<services::importer::UnreadableLine>& unreadable,
                                      std::size_t first, std::size_t end) {
  out += "],\"unreadable\":[";
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) out += ',';
    out += "{\"line\":";
    out += std::to_string(unreadable[i].line);
    out += ",\"reason\":";
    append_json_string(out, unreadable[i].reason);
    out += '}';
  }
  out += ']';
}

// ],"unreadable":[…]} (the rows' end and every unreadable line).
inline void append_preview_tail(std::string& out, const std::vector<services::importer::UnreadableLine>& unreadable) {
  append_preview_unreadable(out, unreadable, 0, unreadable.size());
  out += '}';
}

inline const std::string* text_or_null(const std::optional<std::string>& text) { return text ? &*text : nullptr; }

}  // namespace detail

// import_preview_json as answer_text writes it (keys sorted), written straight to text, so that
// a preview of many thousand lines never holds its answer as a JSON value.
[[nodiscard]] inline std::string import_preview_text(const services::importer::ImportPreview& preview) {
  std::string out;
  out.reserve(64 + preview.rows.size() * 200 + preview.unreadable.size() * 48);
  detail::append_preview_head(out, preview.duplicate_count, preview.ignored_count, preview.invalid_count,
                              preview.matched_count, preview.new_count);
  detail::open_preview_rows(out);
  for (std::size_t i = 0; i < preview.rows.size(); ++i) {
    const auto& row = preview.rows[i];
    if (i > 0) out += ',';
    detail::append_preview_row(out, row.line, row.date, row.description, row.amount, row.status,
                               detail::text_or_null(row.reason),
                               detail::text_or_null(row.category_name), row.by_rule, row.by_history,
                               detail::text_or_null(row.matched_with));
  }
  detail::append_preview_tail(out, preview.unreadable);
  return out;
}

// A part of a preview: the lines from `offset` (counted from 0), at most `limit` of them, of the
// planned rows followed by the unreadable lines.
struct PreviewWindow {
  std::size_t offset = 0;
  std::size_t limit = 0;
};

// The preview of `statement` planned as `plan`: the same text as import_preview_text of
// plan_import's answer, written from the plan's compact rows. Its room is reserved at once (the
// pages never written are never taken from the system), so the text is never copied as it grows.
// With a window, the counts are still the whole file's and only the window's lines are written,
// with "offset", "rowCount" and "unreadableCount" (how many lines there are of each) besides, so
// that the interface shows a statement of any size a part at a time.
[[nodiscard]] inline std::string import_plan_text(const services::importer::StatementContents& statement,
                                                  const services::importer::ImportPlan& plan,
                                                  const std::optional<PreviewWindow>& window = std::nullopt) {
  const std::size_t row_count = plan.rows.size();
  const std::size_t unreadable_count = statement.unreadable.size();
  const std::size_t total = row_count + unreadable_count;
  const std::size_t first = window ? std::min(window->offset, total) : 0;
  const std::size_t end = window ? first + std::min(window->limit, total - first) : total;
  const std::size_t rows_end = std::min(end, row_count);
  const std::size_t unreadable_first = std::max(first, row_count) - row_count;
  const std::size_t unreadable_end = std::max(end, row_count) - row_count;
  // Every row's keys and numbers take at most 260 bytes besides its texts; a text's quotes and
  // escapes (rare: control characters are gone from descriptions) fit in the eighth added.
  std::size_t room = 256;
  for (std::size_t r = first; r < rows_end; ++r) {
    const auto& planned = plan.rows[r];
    room += 260 + statement.rows[r].date.size() + statement.rows[r].description.size();
    for (const auto n : {planned.reason, planned.category_name, planned.matched_with}) room += plan.texts[n].size();
  }
  for (std::size_t u = unreadable_first; u < unreadable_end; ++u) room += 48 + statement.unreadable[u].reason.size();
  std::string out;
  out.reserve(room + room / 8);
  detail::append_preview_head(out, plan.duplicate_count, plan.ignored_count, plan.invalid_count, plan.matched_count,
                              plan.new_count);
  if (window) {
    out += ",\"offset\":" + std::to_string(first);
    out += ",\"rowCount\":" + std::to_string(row_count);
  }
  detail::open_preview_rows(out);
  for (std::size_t r = first; r < rows_end; ++r) {
    const auto& planned = plan.rows[r];
    if (r > first) out += ',';
    const auto& row = statement.rows[r];
    detail::append_preview_row(out, row.line, row.date, row.description, plan.amount_of(row), planned.status,
                               plan.text(planned.reason), plan.text(planned.category_name), planned.by_rule,
                               planned.by_history, plan.text(planned.matched_with));
  }
  detail::append_preview_unreadable(out, statement.unreadable, unreadable_first, unreadable_end);
  if (window) out += ",\"unreadableCount\":" + std::to_string(unreadable_count);
  out += '}';
  return out;
}

}  // namespace valmora::commands
