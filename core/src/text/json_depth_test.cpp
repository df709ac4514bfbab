/*
 * Checks json_deeper_than at known depths: a scalar at level 0, an empty object at level 1, arrays
 * nested exactly kMaxKeptJsonDepth deep and one level deeper, and one deep branch among shallow
 * keys.
 */
#include "core/src/text/json_depth.h"

#include <gtest/gtest.h>

namespace valmora::text {
namespace {

nlohmann::json nested_arrays(std::size_t levels) {
  nlohmann::json value = 1;
  // Each pass wraps the value in a one-element array, so levels = 2 gives [[1]], which is depth 2.
  for (std::size_t i = 0; i < levels; ++i) value = nlohmann::json::array({std::move(value)});
  return value;
}

TEST(JsonDepth, CountsLevelsOfObjectsAndArrays) {
  EXPECT_FALSE(json_deeper_than(nlohmann::json(5), 0));
  EXPECT_FALSE(json_deeper_than(nlohmann::json::object(), 1));
  EXPECT_TRUE(json_deeper_than(nlohmann::json::object(), 0));
  EXPECT_FALSE(json_deeper_than(nested_arrays(64), kMaxKeptJsonDepth));
  EXPECT_TRUE(json_deeper_than(nested_arrays(65), kMaxKeptJsonDepth));
  // The deep branch is found beside shallow ones.
  nlohmann::json mixed = {{"a", 1}, {"b", {{"c", nested_arrays(70)}}}};
  EXPECT_TRUE(json_deeper_than(mixed, kMaxKeptJsonDepth));
}

}  // namespace
}  // namespace valmora::text
