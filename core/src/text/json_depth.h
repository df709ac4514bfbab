#pragma once
// How deeply a JSON value nests. Values kept as the user gave them (saved filters and the like)
// are refused beyond kMaxKeptJsonDepth levels, so that writing, copying or reading them back never
// recurses without bound.
#include <cstddef>

#include <nlohmann/json.hpp>

namespace valmora::text {

// Most levels of objects and arrays in a value kept as given; a scalar is level 0, {} is level 1.
inline constexpr std::size_t kMaxKeptJsonDepth = 64;

// True when `value` holds objects or arrays nested more than `limit` levels. Walks the value
// without recursion, so any depth is safe to ask about.
[[nodiscard]] bool json_deeper_than(const nlohmann::json& value, std::size_t limit);

}  // namespace valmora::text
