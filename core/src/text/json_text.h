#pragma once
// Writing JSON text without building JSON values first: a string exactly as nlohmann's dump
// writes it for an answer (no ASCII escaping, U+FFFD in place of bytes that are not UTF-8).
#include <string>
#include <string_view>

namespace valmora::text {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Appends `text` as a JSON string, quotes included, byte for byte as the answer's writer would.
void append_json_string(std::string& out, std::string_view text);

}  // namespace valmora::text
