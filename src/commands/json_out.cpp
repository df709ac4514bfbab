#include "src/commands/json_out.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/src/error/app_error.h"
#include "core/src/text/json_text.h"
#include "src/commands/args.h"

namespace valmora::commands {

bool is_valid_utf8(std::string_view text) { return text::is_valid_utf8(text); }

json to_json_path(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (!is_valid_utf8(text)) {
    throw invalid_input(std::string(kInvalidArgsPrefix) + "path contains invalid UTF-8 characters");
  }
  return json(text);
}

namespace {

// A written answer is the pair [marker, text]: the marker a binary value of this subtype, which
// no answer of the domain holds, and the text a JSON string, so that it moves without a copy.
constexpr std::uint64_t kWrittenAnswer = 0x4A534F4E;  // "JSON"

bool is_written_answer(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[1].is_string()) return false;
  const auto& marker = value[0];
  return marker.is_binary() && marker.get_binary().has_subtype() && marker.get_binary().subtype() == kWrittenAnswer;
}

}  // namespace

std::string answer_text(const json& value) {
  if (is_written_answer(value)) return value[1].get<std::string>();
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string answer_text(json&& value) {
  if (is_written_answer(value)) return std::move(value[1].get_ref<std::string&>());
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json written_answer(std::string text) {
  json out = json::array();
  out.push_back(json::binary({}, kWrittenAnswer));
  out.push_back(json(std::move(text)));
  return out;
}

json answer_value(json value) {
  if (is_written_answer(value)) return json::parse(answer_text(std::move(value)));
  return value;
}

void append_json_string(std::string& out, std::string_view text) { text::append_json_string(out, text); }

}  // namespace valmora::commands
