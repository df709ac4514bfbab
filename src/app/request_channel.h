#pragma once
// The request channel: one entry point for every call of the interface, whether it comes
// from the window's message handler or from the loopback host. A call is a command name and
// its JSON arguments; the answer is a JSON value or an error value, possibly given later from
// a background task.
#include <functional>
#include <string>
#include <string_view>

namespace valmora::app {

struct AppState;

struct ChannelReply {
  bool ok = false;        // true: `json` is the answer; false: `json` is the error value
  std::string json;       // serialized JSON text: the value, {"code","message"}, or a JSON string
};

using ReplyFn = std::function<void(ChannelReply)>;

// Runs `name` (a system command or "api") with `args_json` (JSON text; empty means no arguments)
// and calls `reply` exactly once, on this thread or later from a worker.
void handle_request(AppState& state, std::string_view name, std::string_view args_json, ReplyFn reply);

}  // namespace valmora::app
