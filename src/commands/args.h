#pragma once
// The generic argument reader. A command's `Args` record (see record.h) is filled from the JSON
// value of its arguments; a value that cannot be read gives INVALID_INPUT "argumentos inválidos: "
// followed by the reason:
//   "falta o campo `id`"
//   "campo repetido `id`"
//   "tipo inválido: texto \"x\", esperado número inteiro (i64)"   (also for fractions: número com fração `1.5`)
//   "valor inválido: inteiro `-1`, esperado número inteiro (u32)"  (a number outside the field's range)
//   "tamanho inválido 2, esperado registro Args com 3 elementos"
//   "tamanho inválido 4, esperado menos elementos na lista"
//   "valor desconhecido `x`, esperado um de `a`, `b`, `c`"
//   "tipo inválido: inteiro `5`, esperado registro Args"           (arguments that are neither object nor array)
// An object's keys are visited in ascending byte order and the first unreadable value stops the
// reading; then the fields are checked in declaration order for the first missing one. Keys that
// name no field are skipped whatever their values; an optional field takes absence and null alike.
// An array holds the fields in declaration order.
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/src/error/app_error.h"
#include "src/commands/record.h"

namespace valmora::commands {

inline constexpr std::string_view kInvalidArgsPrefix = "argumentos inválidos: ";

// The arguments of the commands that name one record by its id: {"id": "..."}.
struct IdArgs {
  std::string id;
  static constexpr auto describe() { return record("Args", field("id", &IdArgs::id)); }
};

// Reads T from `args`. Throws AppError{InvalidInput} "argumentos inválidos: {reason}".
template <class T>
[[nodiscard]] T read_args(const json& args) {
  try {
    return JsonType<T>::read(args);
  } catch (const ArgError& e) {
    throw invalid_input(std::string(kInvalidArgsPrefix) + e.what());
  }
}

// Reads T from `value` and throws the bare ArgError reason (for readers that add their own frame).
template <class T>
[[nodiscard]] T read_json(const json& value) {
  return JsonType<T>::read(value);
}

// The text could not be parsed as JSON.
class JsonSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses JSON text from the request channel. Unlike a plain parse (which keeps the last of two
// equal keys silently), it remembers which keys an object held more than once, so that reading a
// record refuses a field given twice ("duplicate field `id`"); maps still keep the later value.
// Throws JsonSyntaxError with the reason in Portuguese (not JSON, nested or too many values: args.cpp).
[[nodiscard]] json parse_request_json(std::string_view text);

}  // namespace valmora::commands
