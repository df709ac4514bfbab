#pragma once
// What the page asks of the file-dialog service, read from the request channel, and the rules the
// dialogs apply to what the user picks.
//
// `open_dialog` {filters?: [{name, extensions}], directory?: bool, multiple?: false}
//   answers the chosen file's (or, with `directory`, folder's) path, or null when cancelled.
// `save_dialog` {defaultName?: string, filters?: [{name, extensions}]}
//   answers the chosen path, or null when cancelled; a typed name without an extension gets the
//   first extension of the filter chosen in the dialog.
// Unreadable arguments are refused with a plain text naming the call and the argument.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "src/app/request_channel.h"

namespace valmora::shell {

struct NameFilter {
  std::string name;                     // "Planilha do Excel"
  std::vector<std::string> extensions;  // "xlsx" (no dot); "*" matches every file
};

struct OpenDialogRequest {
  std::vector<NameFilter> filters;
  bool directory = false;
};

struct SaveDialogRequest {
  std::vector<NameFilter> filters;
  std::string default_name;  // a file name, without folders
};

// The refusal of unreadable dialog arguments; what() is the text the page receives.
class DialogArgsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `args_json` is the call's arguments as JSON text ("" or "null": none). Throw DialogArgsError.
[[nodiscard]] OpenDialogRequest read_open_dialog_request(std::string_view args_json);
[[nodiscard]] SaveDialogRequest read_save_dialog_request(std::string_view args_json);

// A glob that matches names ending in "." + `extension`, ignoring the case of ASCII letters
// ("csv" -> "*.[cC][sS][vV]"); "*" gives "*".
[[nodiscard]] std::string extension_glob(std::string_view extension);

// `path` with "." + `extension` appended when its last component has no extension of its own
// (no dot after its first character, or only a final dot, which is then reused). An empty
// extension or "*" leaves the path unchanged.
[[nodiscard]] std::string with_default_extension(std::string_view path, std::string_view extension);

// The dialog's answer: the path as a JSON string, or null when cancelled. A path that is not
// valid UTF-8 cannot be written as JSON text: the answer is then the JSON writer's error text.
[[nodiscard]] app::ChannelReply dialog_answer(const std::optional<std::string>& path);

}  // namespace valmora::shell
