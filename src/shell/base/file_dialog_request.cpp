/*
 * Turns a dialog call's JSON arguments into an OpenDialogRequest or SaveDialogRequest, and
 * supplies the glob, default-extension and answer rules the GTK dialogs apply. Every refusal goes
 * through refuse, so the first bad argument met, in the order the readers check them, decides the
 * single DialogArgsError text. Extensions leave here without a leading dot and never empty, the
 * form the later functions expect.
 */
#include "src/shell/base/file_dialog_request.h"

#include <nlohmann/json.hpp>

namespace valmora::shell {

namespace {

using nlohmann::json;

// The message reads "argumento inválido para <call>: <argument> <reason>", the prefix the tests
// match.
[[noreturn]] void refuse(std::string_view call, std::string_view argument, std::string_view reason) {
  throw DialogArgsError("argumento inválido para " + std::string(call) + ": " + std::string(argument) + " " +
                        std::string(reason));
}

// Parses without exceptions, so a syntax error yields a discarded value. Empty text and JSON null
// both count as no arguments; an array or a number is refused.
json parse_args(std::string_view call, std::string_view args_json) {
  if (args_json.empty()) return json::object();
  json args = json::parse(args_json, nullptr, false);
  if (args.is_discarded()) refuse(call, "args", "não é JSON");
  if (args.is_null()) return json::object();
  if (!args.is_object()) refuse(call, "args", "deve ser um objeto");
  return args;
}

// An extension as typed in a filter, without a leading "*." or ".".
std::string clean_extension(std::string_view call, std::string_view text) {
  // Only one prefix is removed: "*.csv" and ".csv" both give "csv", while "*" stays as the
  // match-all. "*." and "a/b" are refused.
  if (text.starts_with("*.")) text.remove_prefix(2);
  else if (text.starts_with(".")) text.remove_prefix(1);
  if (text.empty() || text.find_first_of("/\\") != std::string_view::npos) refuse(call, "filters", "tem extensão inválida");
  return std::string(text);
}

std::vector<NameFilter> read_filters(std::string_view call, const json& args) {
  std::vector<NameFilter> filters;
  const auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return filters;
  if (!it->is_array()) refuse(call, "filters", "deve ser uma lista");
  for (const auto& item : *it) {
    if (!item.is_object()) refuse(call, "filters", "deve ter objetos {name, extensions}");
    const auto name = item.find("name");
    const auto extensions = item.find("extensions");
    if (name == item.end() || !name->is_string()) refuse(call, "filters", "precisa de name em texto");
    // An empty list is refused because the save dialog takes the first extension of the chosen
    // filter.
    if (extensions == item.end() || !extensions->is_array() || extensions->empty()) {
      refuse(call, "filters", "precisa de uma lista extensions");
    }
    NameFilter filter{name->get<std::string>(), {}};
    for (const auto& ext : *extensions) {
      if (!ext.is_string()) refuse(call, "filters", "tem extensão que não é texto");
      filter.extensions.push_back(clean_extension(call, ext.get_ref<const std::string&>()));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Absent and null both read as false; a string such as "sim" is refused.
bool read_flag(std::string_view call, const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return false;
  if (!it->is_boolean()) refuse(call, key, "deve ser true ou false");
  return it->get<bool>();
}

}  // namespace

OpenDialogRequest read_open_dialog_request(std::string_view args_json) {
  constexpr std::string_view call = "open_dialog";
  const json args = parse_args(call, args_json);
  OpenDialogRequest request;
  request.filters = read_filters(call, args);
  request.directory = read_flag(call, args, "directory");
  // "multiple": false is accepted; only true is refused.
  if (read_flag(call, args, "multiple")) refuse(call, "multiple", "não é aceito (um item por vez)");
  return request;
}

SaveDialogRequest read_save_dialog_request(std::string_view args_json) {
  constexpr std::string_view call = "save_dialog";
  const json args = parse_args(call, args_json);
  SaveDialogRequest request;
  request.filters = read_filters(call, args);
  const auto it = args.find("defaultName");
  if (it != args.end() && !it->is_null()) {
    if (!it->is_string()) refuse(call, "defaultName", "deve ser texto");
    std::string_view name = it->get_ref<const std::string&>();
    // Only the name is proposed; any folder part is dropped.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    request.default_name = std::string(name);
  }
  return request;
}

std::string extension_glob(std::string_view extension) {
  if (extension == "*") return "*";
  std::string glob = "*.";
  for (char c : extension) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    // Both cases of an ASCII letter are found by offset: 'x' and 'X' both give "[xX]".
    if (lower || upper) {
      const char l = lower ? c : static_cast<char>(c - 'A' + 'a');
      const char u = upper ? c : static_cast<char>(c - 'a' + 'A');
      glob += '[';
      glob += l;
      glob += u;
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

std::string with_default_extension(std::string_view path, std::string_view extension) {
  std::string out(path);
  if (extension.empty() || extension == "*") return out;
  // Only '/' separates folders, so "/home/ana.d/backup" looks at "backup". A path ending in '/'
  // has an empty name and is returned unchanged.
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return out;
  const auto dot = name.find_last_of('.');
  // A dot at index 0 (".oculto") or at the very end ("copia.") is not an extension.
  const bool has_extension = dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
  if (has_extension) return out;
  // The dot is added only when none ends the name: "copia." with "db" gives "copia.db", and
  // ".oculto" gives ".oculto.db".
  if (dot == std::string_view::npos || dot + 1 < name.size()) out += '.';
  out += extension;
  return out;
}

app::ChannelReply dialog_answer(const std::optional<std::string>& path) {
  if (!path) return {true, "null"};
  try {
    // dump() throws on a string that is not valid UTF-8. The error text is then dumped with
    // invalid bytes replaced, so the reply can still be written, with ok false.
    return {true, json(*path).dump()};
  } catch (const json::exception& e) {
    return {false, json(std::string(e.what())).dump(-1, ' ', false, json::error_handler_t::replace)};
  }
}

}  // namespace valmora::shell
