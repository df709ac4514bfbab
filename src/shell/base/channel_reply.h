#pragma once
// How an answer of the request channel reaches the page: the message handler resolves the page's
// promise with the JSON text of {"ok": true, "value": <answer>} or {"ok": false, "error": <error
// value>}, the error value being {code, message} or a plain JSON string of the shell's own
// refusals. Text, not an object, so the members keep the order the command layer wrote them in.
#include <string>
#include <string_view>

#include "src/app/request_channel.h"

namespace valmora::shell {

// The JSON text of the reply object for `reply` (an empty answer counts as null).
[[nodiscard]] std::string reply_envelope(const app::ChannelReply& reply);

// A refusal of the shell itself as a ChannelReply carrying `text` as a JSON string.
[[nodiscard]] app::ChannelReply shell_refusal(std::string_view text);

}  // namespace valmora::shell
