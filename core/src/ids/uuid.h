#pragma once
// Record identifiers: UUIDs of version 7 (time-ordered).
#include <string>

namespace valmora::ids {

// A new identifier: the lower-case hyphenated text of a version 7 UUID (48-bit Unix time in
// milliseconds, a 12-bit counter, 62 random bits from OpenSSL). Within this process every new
// value is greater, as text and as bytes, than the one before, also within one millisecond and
// when the system clock steps back. Thread-safe.
[[nodiscard]] std::string new_uuid_v7();
// The same generator under the name some callers use.
[[nodiscard]] inline std::string new_id() { return new_uuid_v7(); }

}  // namespace valmora::ids
