#pragma once
// The texts of a desktop notification as the notification server receives them. Servers read
// markup in what they show, so every character that markup gives a meaning is escaped: a card
// named "A&B <b>" shows as typed.
#include <string>
#include <string_view>

namespace valmora::shell {

// `text` with &, <, >, " and ' replaced by their XML entities; everything else unchanged.
[[nodiscard]] std::string escape_markup(std::string_view text);

}  // namespace valmora::shell
