#pragma once
// Writing command answers. A domain answer is a `json` value (nlohmann::json): its objects are
// maps that keep, and write, their keys in ascending byte order whatever the order they were
// written in ("createdAt" before "id" before "transactionId"). Arrays keep the order of their
// lists; an empty list is [], an empty optional is null, an enumeration its lower-case text.
// Answers with a fixed member order (the system commands, the error value) use `ordered_json`.
//
// A described record (record.h) is written whole with to_json_value(record); a handler may also
// return the record itself and the command layer writes it the same way.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/commands/record.h"

namespace valmora::commands {

// Writes a described record, enum, list, optional, map or plain value.
template <class T>
[[nodiscard]] json to_json_value(const T& value) {
  return JsonType<T>::write(value);
}

// Writes a list through `each(element) -> json`, room reserved first.
template <class T, class F>
[[nodiscard]] json json_list(const std::vector<T>& list, F&& each) {
  json out = json::array();
  out.get_ref<json::array_t&>().reserve(list.size());
  for (const auto& e : list) out.push_back(each(e));
  return out;
}

// An optional whole number: the number (with its sign) or null.
[[nodiscard]] inline json to_json_optional_integer(const std::optional<std::int64_t>& value) {
  return value ? json(*value) : json(nullptr);
}

// The path of a file a command wrote, as a JSON text. A path that is not valid UTF-8 cannot be
// written: AppError{InvalidInput} "argumentos inválidos: path contains invalid UTF-8 characters".
[[nodiscard]] json to_json_path(const std::filesystem::path& path);

// Whether `text` is valid UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// The JSON text of an answer as it goes to the interface. Text that is not valid UTF-8 (which
// only a damaged database could hold) is written with U+FFFD in place of the bad bytes.
[[nodiscard]] std::string answer_text(const json& value);

// The same, the text of a written answer moved out rather than copied.
[[nodiscard]] std::string answer_text(json&& value);

// An answer already written as JSON text, for an answer too large to be built as a value first
// (a statement preview of many thousand lines): answer_text gives the text as it stands. The
// text must be what answer_text would write of the value (keys sorted, U+FFFD for bad bytes).
// The text is kept as it is given, never copied.
[[nodiscard]] json written_answer(std::string text);

// The value of an answer: a written answer read back (for the tests), any other as it is.
[[nodiscard]] json answer_value(json value);

// A string written as answer_text writes it.
void append_json_string(std::string& out, std::string_view text);

}  // namespace valmora::commands
