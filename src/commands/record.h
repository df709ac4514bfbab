#pragma once
// Records of the command interface: how a C++ struct maps to a JSON object with camelCase keys,
// described once and used both to read arguments (args.h) and to write answers (json_out.h).
//
// A struct of the command layer describes itself:
//
//   struct Args {
//     std::string id;
//     std::optional<std::string> note;          // std::optional: absent or null reads as empty
//     std::int64_t keep = 5;                    // field_or_default: absent keeps 5, null refused
//     static constexpr auto describe() {
//       return record("Args", field("id", &Args::id), field("note", &Args::note),
//                     field_or_default("keep", &Args::keep));
//     }
//   };
//
// A struct of the core (which knows nothing of JSON) is described from the command layer:
//
//   template <> struct commands::Describe<services::accounts::AccountInput> {
//     using T = services::accounts::AccountInput;
//     static constexpr auto describe() {
//       return record("AccountInput", field("name", &T::name), field("type", &T::type), ...);
//     }
//   };
//
// Fields are listed in declaration order: the order of the array form of the record and the
// order in which missing fields are reported. The record's name appears in the reader's
// messages ("struct AccountInput"); argument records are always called "Args".
//
// An enumeration is written and read as its lower-case text:
//
//   template <> struct commands::EnumText<services::accounts::AccountType> {
//     using E = services::accounts::AccountType;
//     static constexpr EnumName<E> kNames[] = {{E::checking, "checking"}, {E::wallet, "wallet"}};
//   };
//
// Supported member types: std::string, bool, every integer type, double, nlohmann::json (any
// value, kept as given), described enums and records, std::optional<T>, std::vector<T>,
// std::array<T, N> and std::map<std::string, T> of those. Other types get a JsonType<T>
// specialization with
// `static T read(const json&)`, `static json write(const T&)` and `static std::string expected()`.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/src/text/json_depth.h"
#include "core/src/text/text.h"

namespace valmora::commands {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Descriptions

enum class FieldMode {
  required,  // absent: "missing field `{}`"
  optional,  // std::optional member: absent or null leaves it empty
  defaulted  // absent keeps the member's initial value; null is a wrong type
};

template <class S, class M>
struct Field {
  std::string_view key;
  M S::*member;
  FieldMode mode;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class S, class M>
constexpr Field<S, M> field(std::string_view key, M S::*member) {
  return {key, member, IsOptional<M>::value ? FieldMode::optional : FieldMode::required};
}

template <class S, class M>
constexpr Field<S, M> field_or_default(std::string_view key, M S::*member) {
  return {key, member, FieldMode::defaulted};
}

template <class... F>
struct RecordDesc {
  std::string_view name;
  std::tuple<F...> fields;
  static constexpr std::size_t kCount = sizeof...(F);
};

template <class... F>
constexpr RecordDesc<F...> record(std::string_view name, F... fields) {
  return {name, std::tuple<F...>{fields...}};
}

// The description of T: T::describe() unless specialized (`template <> struct Describe<X>`).
template <class T, class = void>
struct Describe {};
template <class T>
struct Describe<T, std::void_t<decltype(T::describe())>> {
  static constexpr auto describe() { return T::describe(); }
};

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(Describe<T>::describe().fields)>> : std::true_type {};

template <class E>
struct EnumName {
  E value;
  std::string_view text;
};

// Specialize with `static constexpr EnumName<E> kNames[] = {...};` in declaration order.
template <class E>
struct EnumText;

template <class E, class = void>
struct IsDescribedEnum : std::false_type {};
template <class E>
struct IsDescribedEnum<E, std::void_t<decltype(EnumText<E>::kNames)>> : std::true_type {};

// The text of an enumeration value ("" for a value missing from the table).
template <class E>
constexpr std::string_view enum_text(E value) {
  for (const auto& n : EnumText<E>::kNames) {
    if (n.value == value) return n.text;
  }
  return {};
}

// Calls fn(index_constant, field) for every field of a description, in order.
template <class Desc, class Fn>
constexpr void for_each_field(const Desc& desc, Fn&& fn) {
  std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        (fn(i++, f), ...);
      },
      desc.fields);
}

// ---------------------------------------------------------------------------------------------
// Reading failures

// The reason why a JSON value cannot be read, in the JSON reader's words ("missing field `id`").
// read_args turns it into INVALID_INPUT "argumentos inválidos: {reason}".
class ArgError : public std::runtime_error {
 public:
  explicit ArgError(const std::string& reason) : std::runtime_error(reason) {}
  std::string reason() const { return what(); }
};

namespace detail {

// The key under which parse_request_json lists the keys that an object held more than once.
// It starts with a NUL byte, so it never names a field and unknown-key skipping ignores it.
inline const std::string kDuplicateKeysMarker = std::string("\0duplicate-keys", 15);

// How the reader names a value it did not expect: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map.
std::string describe_unexpected(const json& value);
// Formats a double the way the reasons show it (1.5, 1.0, 1e20, 1e-7).
std::string format_float(double value);
[[noreturn]] void invalid_type(const json& value, std::string_view expected);
[[noreturn]] void invalid_value(const json& value, std::string_view expected);
[[noreturn]] void invalid_length(std::size_t length, std::string_view expected);
[[noreturn]] void missing_field(std::string_view key);
[[noreturn]] void duplicate_field(std::string_view key);
[[noreturn]] void unknown_variant(std::string_view text, const std::vector<std::string_view>& names);
// "struct Args with 1 element", "struct Args with 3 elements".
std::string struct_with_elements(std::string_view name, std::size_t count);
// Whether `key` was given more than once in `object` (as marked by parse_request_json).
bool was_duplicated(const json& object, std::string_view key);
bool is_marker(const std::string& key);
// `value` with the duplicate-key marks of parse_request_json removed at every depth.
json without_markers(const json& value);

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  constexpr std::size_t bits = sizeof(I) * 8;
  if constexpr (bits == 8)
    return s ? "i8" : "u8";
  else if constexpr (bits == 16)
    return s ? "i16" : "u16";
  else if constexpr (bits == 32)
    return s ? "i32" : "u32";
  else
    return s ? "i64" : "u64";
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// The per-type reader and writer

template <class T, class = void>
struct JsonType;

template <>
struct JsonType<std::string> {
  static std::string expected() { return "a string"; }
  static std::string read(const json& v) {
    if (!v.is_string()) detail::invalid_type(v, expected());
    // A NUL would cut the text short in the database and in the file system.
    if (v.get_ref<const std::string&>().find('\0') != std::string::npos) {
      detail::invalid_value(v, "a string without the character U+0000");
    }
    return v.get<std::string>();
  }
  static json write(const std::string& s) { return s; }
};

// A text read as given, U+0000 included: for a file path whose service refuses such a name in
// its own words.
struct TextAsGiven {
  std::string text;
};

template <>
struct JsonType<TextAsGiven> {
  static std::string expected() { return "a string"; }
  static TextAsGiven read(const json& v) {
    if (!v.is_string()) detail::invalid_type(v, expected());
    return TextAsGiven{v.get<std::string>()};
  }
  static json write(const TextAsGiven& t) { return t.text; }
};

// A `today` argument: the text without the blanks around it, as the date checks read it, so
// that what a service checks is also what it compares with stored dates.
struct TodayText {
  std::string text;
  operator const std::string&() const { return text; }
  operator std::string_view() const { return text; }
};

template <>
struct JsonType<TodayText> {
  static std::string expected() { return JsonType<std::string>::expected(); }
  static TodayText read(const json& v) { return TodayText{text::trim(JsonType<std::string>::read(v))}; }
  static json write(const TodayText& t) { return t.text; }
};

template <>
struct JsonType<bool> {
  static std::string expected() { return "a boolean"; }
  static bool read(const json& v) {
    if (!v.is_boolean()) detail::invalid_type(v, expected());
    return v.get<bool>();
  }
  static json write(bool b) { return b; }
};

template <class I>
struct JsonType<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static std::string expected() { return std::string(detail::integer_name<I>()); }
  static I read(const json& v) {
    using L = std::numeric_limits<I>;
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(L::max())) detail::invalid_value(v, expected());
      return static_cast<I>(u);
    }
    if (v.is_number_integer()) {
      const auto i = v.get<std::int64_t>();
      if constexpr (std::is_signed_v<I>) {
        if (i < static_cast<std::int64_t>(L::min()) || i > static_cast<std::int64_t>(L::max())) {
          detail::invalid_value(v, expected());
        }
      } else {
        if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(L::max())) {
          detail::invalid_value(v, expected());
        }
      }
      return static_cast<I>(i);
    }
    detail::invalid_type(v, expected());
  }
  static json write(I i) { return i; }
};

template <>
struct JsonType<double> {
  static std::string expected() { return "f64"; }
  static double read(const json& v) {
    if (!v.is_number()) detail::invalid_type(v, expected());
    return v.get<double>();
  }
  static json write(double d) { return d; }
};

// Any JSON value, kept as given.
template <>
struct JsonType<json> {
  static std::string expected() { return "any valid JSON value"; }
  // A value nested deeper than text::kMaxKeptJsonDepth reads as a discarded value, which the
  // command's own check refuses with its own words ("filtro inválido").
  static json read(const json& v) {
    if (text::json_deeper_than(v, text::kMaxKeptJsonDepth)) return json(json::value_t::discarded);
    return detail::without_markers(v);
  }
  static json write(const json& v) { return v; }
};

template <class T>
struct JsonType<std::optional<T>> {
  static std::string expected() { return JsonType<T>::expected(); }
  static std::optional<T> read(const json& v) {
    if (v.is_null()) return std::nullopt;
    return JsonType<T>::read(v);
  }
  static json write(const std::optional<T>& o) { return o ? JsonType<T>::write(*o) : json(nullptr); }
};

template <class T>
struct JsonType<std::vector<T>> {
  static std::string expected() { return "a sequence"; }
  static std::vector<T> read(const json& v) {
    if (!v.is_array()) detail::invalid_type(v, expected());
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(JsonType<T>::read(e));
    return out;
  }
  static json write(const std::vector<T>& list) {
    json out = json::array();
    out.get_ref<json::array_t&>().reserve(list.size());
    for (const auto& e : list) out.push_back(JsonType<T>::write(e));
    return out;
  }
};

// A sequence of exactly N values (the twelve months of a year).
template <class T, std::size_t N>
struct JsonType<std::array<T, N>> {
  static std::string expected() { return "an array of length " + std::to_string(N); }
  static std::array<T, N> read(const json& v) {
    if (!v.is_array()) detail::invalid_type(v, expected());
    if (v.size() != N) detail::invalid_length(v.size(), expected());
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = JsonType<T>::read(v[i]);
    return out;
  }
  static json write(const std::array<T, N>& list) {
    json out = json::array();
    for (const auto& e : list) out.push_back(JsonType<T>::write(e));
    return out;
  }
};

// A JSON object read as a map; a key given twice keeps its later value.
template <class T>
struct JsonType<std::map<std::string, T>> {
  static std::string expected() { return "a map"; }
  static std::map<std::string, T> read(const json& v) {
    if (!v.is_object()) detail::invalid_type(v, expected());
    std::map<std::string, T> out;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (detail::is_marker(it.key())) continue;
      out.emplace(it.key(), JsonType<T>::read(it.value()));
    }
    return out;
  }
  static json write(const std::map<std::string, T>& map) {
    json out = json::object();
    for (const auto& [k, e] : map) out[k] = JsonType<T>::write(e);
    return out;
  }
};

template <class E>
struct JsonType<E, std::enable_if_t<std::is_enum_v<E> && IsDescribedEnum<E>::value>> {
  static std::string expected() { return "string or map"; }
  static E read(const json& v) {
    if (v.is_object()) {
      // {"variant": null} also names a variant.
      std::size_t size = 0;
      const std::string* key = nullptr;
      const json* inner = nullptr;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (detail::is_marker(it.key())) continue;
        ++size;
        key = &it.key();
        inner = &it.value();
      }
      if (size != 1) detail::invalid_value(v, "map with a single key");
      const E e = by_text(*key);
      if (!inner->is_null()) detail::invalid_type(*inner, "unit variant");
      return e;
    }
    if (!v.is_string()) detail::invalid_type(v, expected());
    return by_text(v.get_ref<const std::string&>());
  }
  static json write(E e) { return std::string(enum_text(e)); }

 private:
  static E by_text(const std::string& s) {
    for (const auto& n : EnumText<E>::kNames) {
      if (n.text == s) return n.value;
    }
    std::vector<std::string_view> names;
    for (const auto& n : EnumText<E>::kNames) names.push_back(n.text);
    detail::unknown_variant(s, names);
  }
};

template <class T>
struct JsonType<T, std::enable_if_t<IsRecord<T>::value>> {
  static constexpr auto kDesc = Describe<T>::describe();

  static std::string expected() { return "struct " + std::string(kDesc.name); }

  static T read(const json& v) {
    T out{};
    constexpr std::size_t n = decltype(kDesc)::kCount;
    if (v.is_object()) {
      std::array<bool, n + 1> seen{};
      // Keys come in ascending byte order: the first wrong value in that order is reported.
      for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        for_each_field(kDesc, [&](std::size_t i, const auto& f) {
          if (f.key != key) return;
          if (detail::was_duplicated(v, key)) detail::duplicate_field(key);
          read_into(out.*(f.member), it.value());
          seen[i] = true;
        });
      }
      // Then the missing fields, in declaration order.
      for_each_field(kDesc, [&](std::size_t i, const auto& f) {
        if (!seen[i] && f.mode == FieldMode::required) detail::missing_field(f.key);
      });
      return out;
    }
    if (v.is_array()) {
      const std::size_t given = v.size();
      for_each_field(kDesc, [&](std::size_t i, const auto& f) {
        if (i >= given) {
          if (f.mode == FieldMode::defaulted) return;
          detail::invalid_length(i, detail::struct_with_elements(kDesc.name, n));
        }
        read_into(out.*(f.member), v[i]);
      });
      if (given > n) detail::invalid_length(given, "fewer elements in array");
      return out;
    }
    detail::invalid_type(v, expected());
  }

  static json write(const T& value) {
    json out = json::object();
    for_each_field(kDesc, [&](std::size_t, const auto& f) {
      using M = std::remove_cvref_t<decltype(value.*(f.member))>;
      out[std::string(f.key)] = JsonType<M>::write(value.*(f.member));
    });
    return out;
  }

 private:
  template <class M>
  static void read_into(M& member, const json& v) {
    member = JsonType<M>::read(v);
  }
};

// The argument record of a command without arguments.
struct NoArgs {
  static constexpr auto describe() { return record("Args"); }
};

}  // namespace valmora::commands
