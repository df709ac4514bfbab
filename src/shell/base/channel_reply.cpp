/*
 * Builds the page's reply envelope by pasting the command layer's JSON text in unparsed, and turns
 * the shell's own refusals into JSON strings.
 */
#include "src/shell/base/channel_reply.h"

#include <nlohmann/json.hpp>

namespace valmora::shell {

std::string reply_envelope(const app::ChannelReply& reply) {
  std::string text = reply.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
  text += reply.json.empty() ? std::string_view("null") : std::string_view(reply.json);
  text += '}';
  return text;
}

app::ChannelReply shell_refusal(std::string_view text) {
  // replace swaps invalid UTF-8 for replacement characters instead of throwing.
  return {false, nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace valmora::shell
