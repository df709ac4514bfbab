/*
 * Builds the Portuguese reasons of argument errors and reads request bodies. The detail helpers
 * throw ArgError with a sentence naming the value that came and what was expected.
 * parse_request_json runs the JSON library's event parser through a builder that caps nesting and
 * value count and, in each object, lists under a marker key the keys seen twice. was_duplicated
 * reads that list, and without_markers removes it again.
 */
#include "src/commands/args.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <system_error>
#include <vector>

namespace valmora::commands {

namespace detail {

namespace {

// A string the way the reasons quote it: in double quotes, with \" \\ \t \r \n \0 escaped and
// other control characters as \u{hex}.
std::string quote_string(const std::string& s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Read as unsigned so that bytes of 0x80 and above compare as such in the checks below.
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
          // C1 control characters (U+0080..U+009F).
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(s[i + 1]));
          // The continuation byte is already written, so it is skipped.
          ++i;
        } else {
          // Everything else, UTF-8 sequences included, is copied byte for byte.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

// Writes a double as the shortest digits that read back to it: plain decimals from 1e-5 up to
// below 1e16 and exponent form outside that range, always with a '.' or an 'e'.
std::string format_float(double value) {
  // NaN is the only value unequal to itself.
  if (value != value) return "NaN";
  if (value == std::numeric_limits<double>::infinity()) return "inf";
  if (value == -std::numeric_limits<double>::infinity()) return "-inf";
  // Zero is handled apart so that negative zero keeps its sign.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Shortest round-trip digits and their exponent.
  char buf[64];
  // to_chars without a precision gives the shortest round-trip form, e.g. 1.5 as "1.5e+00".
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string out;
  if (sci[0] == '-') {
    out = "-";
    sci.erase(0, 1);
  }
  const auto e_pos = sci.find('e');
  std::string digits = sci.substr(0, e_pos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  // atoi accepts the sign, so "+02" reads as 2 and "-03" as -3.
  const int sci_exp = std::atoi(sci.c_str() + e_pos + 1);
  const int length = static_cast<int>(digits.size());
  const int kk = sci_exp + 1;  // 10^(kk-1) <= v < 10^kk
  const int k = kk - length;   // value = digits * 10^k
  // 100.0 gives digits "1", kk 3 and k 2: the digits plus two zeros, then ".0", so "100.0".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else if (length == 1) {
    out += digits;
    out += 'e';
    out += std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1);
    out += '.';
    out += digits.substr(1);
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

// Names the kind of an unexpected value, with its text for scalars; containers are named without
// their contents.
std::string describe_unexpected(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "nulo";
    case json::value_t::boolean:
      return fmt::format("booleano `{}`", value.get<bool>());
    case json::value_t::number_integer:
      return fmt::format("inteiro `{}`", value.get<std::int64_t>());
    case json::value_t::number_unsigned:
      return fmt::format("inteiro `{}`", value.get<std::uint64_t>());
    case json::value_t::number_float:
      // Fractions go through format_float, so 2.0 reads as "2.0", not "2".
      return fmt::format("número com fração `{}`", format_float(value.get<double>()));
    case json::value_t::string:
      return "texto " + quote_string(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "lista";
    case json::value_t::object:
      return "objeto";
    case json::value_t::binary:
      return "bytes";
    case json::value_t::discarded:
      break;
  }
  // Only the library's discarded value reaches here.
  return "valor vazio";
}

// What a field expects, in the words the user reads (the readers name it in short, technical form).
std::string expected_in_words(std::string_view expected) {
  struct Word {
    std::string_view given;
    std::string_view said;
  };
  // Exact phrases are tried first, in order; the patterned ones follow.
  static constexpr Word kWords[] = {
      {"a string", "texto"},
      {"a character", "um caractere"},
      {"a string without the character U+0000", "texto sem o caractere U+0000"},
      {"a boolean", "booleano"},
      {"f64", "número"},
      {"any valid JSON value", "qualquer valor JSON"},
      {"a sequence", "lista"},
      {"a map", "objeto"},
      {"string or map", "texto ou objeto"},
      {"map with a single key", "objeto com uma única chave"},
      {"fewer elements in array", "menos elementos na lista"},
  };
  for (const auto& w : kWords) {
    if (w.given == expected) return std::string(w.said);
  }
  // "struct AccountInput" becomes "registro AccountInput", and "an array of length 3" becomes
  // "lista de 3 elementos".
  if (expected.starts_with("struct ")) return "registro " + std::string(expected.substr(7));
  if (expected.starts_with("an array of length ")) return "lista de " + std::string(expected.substr(19)) + " elementos";
  // A letter i or u followed only by digits, like "i64" or "u8", is a fixed-width integer and
  // reads "número inteiro (i64)"; a lone "i" is too short to match.
  if (expected.size() >= 2 && (expected[0] == 'i' || expected[0] == 'u') &&
      expected.find_first_not_of("0123456789", 1) == std::string_view::npos) {
    return fmt::format("número inteiro ({})", expected);
  }
  // An expectation with no wording here passes through untranslated.
  return std::string(expected);
}


// Every helper below throws, so none returns to its caller; e.g. "tipo inválido: texto \"x\",
// esperado número".
void invalid_type(const json& value, std::string_view expected) {
  throw ArgError(fmt::format("tipo inválido: {}, esperado {}", describe_unexpected(value), expected_in_words(expected)));
}

void invalid_value(const json& value, std::string_view expected) {
  throw ArgError(fmt::format("valor inválido: {}, esperado {}", describe_unexpected(value), expected_in_words(expected)));
}

void invalid_length(std::size_t length, std::string_view expected) {
  throw ArgError(fmt::format("tamanho inválido {}, esperado {}", length, expected_in_words(expected)));
}

void missing_field(std::string_view key) { throw ArgError(fmt::format("falta o campo `{}`", key)); }

void duplicate_field(std::string_view key) { throw ArgError(fmt::format("campo repetido `{}`", key)); }

// Two names join with "ou", three or more become "um de `a`, `b`, `c`", and none gives "nenhum
// valor".
void unknown_variant(std::string_view text, const std::vector<std::string_view>& names) {
  std::string expected;
  if (names.empty()) {
    expected = "nenhum valor";
  } else if (names.size() == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    expected = fmt::format("`{}` ou `{}`", names[0], names[1]);
  } else {
    expected = "um de ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", names[i]);
    }
  }
  throw ArgError(fmt::format("valor desconhecido `{}`, esperado {}", text, expected));
}

std::string struct_with_elements(std::string_view name, std::size_t count) {
  // Plural for every count but one: 1 gives "1 elemento", while 0 and 2 give "elementos".
  return fmt::format("registro {} com {} elemento{}", name, count, count == 1 ? "" : "s");
}

bool is_marker(const std::string& key) { return key == kDuplicateKeysMarker; }

// Rebuilds the value recursively, dropping the marker key at every level of objects and arrays;
// other values are copied as they are.
json without_markers(const json& value) {
  if (value.is_object()) {
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!is_marker(it.key())) out[it.key()] = without_markers(it.value());
    }
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& e : value) out.push_back(without_markers(e));
    return out;
  }
  return value;
}

// Looks only at this object's own marker; a missing or non-array marker means no key was repeated.
bool was_duplicated(const json& object, std::string_view key) {
  const auto marker = object.find(kDuplicateKeysMarker);
  if (marker == object.end() || !marker->is_array()) return false;
  for (const auto& k : *marker) {
    if (k.is_string() && k.get_ref<const std::string&>() == key) return true;
  }
  return false;
}

}  // namespace detail

namespace {

constexpr std::string_view kNotJson = "o corpo da requisição não é um JSON válido";
constexpr std::string_view kTooDeep = "o corpo da requisição aninha listas ou objetos em níveis demais";
constexpr std::string_view kTooManyValues = "o corpo da requisição tem valores demais";
// The most levels of objects and arrays, and the most values (of every kind, containers included),
// a request may hold: the reading stops there, so that what a request costs in memory stays within
// a few times its size.
constexpr std::size_t kMaxRequestDepth = 128;
constexpr std::size_t kMaxRequestValues = 1'000'000;

// Builds the document like the library's own parser (a later equal key replaces the earlier
// value) and lists, under the marker key of each object, the keys it saw more than once.
class MarkingBuilder {
 public:
  // The builder writes into the caller's root; stack_ holds pointers to the open containers, and
  // slot_ points to the member the next value fills.
  explicit MarkingBuilder(json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(json::number_integer_t v) { return put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return put(v); }
  bool number_float(json::number_float_t v, const json::string_t&) { return put(v); }
  bool string(json::string_t& v) { return put(std::move(v)); }
  bool binary(json::binary_t& v) { return put(json::binary(std::move(v))); }

  // An object counts as one value and one level, both checked before it is opened.
  bool start_object(std::size_t) {
    if (!counted() || !deeper()) return false;
    stack_.push_back(place(json::object()));
    return true;
  }
  bool key(json::string_t& k) {
    json& object = *stack_.back();
    // A key already in this object is recorded once under the marker, however often it repeats;
    // the marker key itself is never recorded.
    if (object.contains(k) && !detail::is_marker(k)) {
      json& marks = object[detail::kDuplicateKeysMarker];
      if (!marks.is_array()) marks = json::array();
      if (std::find(marks.begin(), marks.end(), json(k)) == marks.end()) marks.push_back(k);
    }
    // operator[] keeps an existing member, so the later value overwrites the earlier one, as the
    // library's own parser does.
    slot_ = &object[k];
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    if (!counted() || !deeper()) return false;
    stack_.push_back(place(json::array()));
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  // Any syntax error gives the one generic reason and stops the parse.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    error_ = std::string(kNotJson);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  template <class V>
  bool put(V&& v) {
    if (!counted()) return false;
    place(json(std::forward<V>(v)));
    return true;
  }
  // One value more; false (with the reason) past the most a request may hold.
  bool counted() {
    // Pre-increment: the millionth value is still accepted, and the next one is refused.
    if (++values_ <= kMaxRequestValues) return true;
    error_ = std::string(kTooManyValues);
    return false;
  }
  // One level deeper; false (with the reason) past the deepest a request may nest.
  bool deeper() {
    // The stack holds the open containers, so the 128th nested one opens and the 129th is refused.
    if (stack_.size() < kMaxRequestDepth) return true;
    error_ = std::string(kTooDeep);
    return false;
  }
  // Places a value at the root, at the end of the open array, or in the member named by the last
  // key; a pointer into an array stays valid while that element is open, because its parent array
  // gets no new element until it closes.
  json* place(json v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    *slot_ = std::move(v);
    return slot_;
  }

  json& root_;
  std::vector<json*> stack_;
  json* slot_ = nullptr;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

json parse_request_json(std::string_view text) {
  json root;
  MarkingBuilder builder(root);
  // strict set to true makes any text after the first complete value an error too.
  const bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  // A failure without a reason from the builder falls back to the generic not-JSON sentence.
  if (!ok) throw JsonSyntaxError(builder.error().empty() ? std::string(kNotJson) : builder.error());
  return root;
}

}  // namespace valmora::commands
