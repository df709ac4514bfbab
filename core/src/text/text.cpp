/*
 * Implements the shared text rules on ICU. A UTF-8 stepper (step_at, for_each_char) drives the
 * whitespace, trimming, counting and folding helpers one code point at a time, and copies the
 * original bytes of each kept step, so ill-formed bytes pass through. Case mapping instead
 * converts the whole text to an ICU UnicodeString under the root locale and back. normalize_text
 * chains lowering, accent folding and collapsing, and normalize_description builds on it.
 */
#include "core/src/text/text.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "core/src/error/app_error.h"

namespace valmora::text {
namespace {

// One step through UTF-8: the code point at `i` (negative for an ill-formed byte, which then
// stands alone) and the index after it.
struct Step {
  std::int32_t begin;
  std::int32_t end;
  UChar32 c;
};

// U8_NEXT moves st.end past the sequence at i, by at least one byte even when the sequence is
// ill-formed, and leaves a negative c for an ill-formed one.
Step step_at(std::string_view s, std::int32_t i) {
  Step st{i, i, 0};
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto len = static_cast<std::int32_t>(s.size());
  U8_NEXT(p, st.end, len, st.c);
  return st;
}

// Ill-formed steps carry a negative c and are never whitespace, so their bytes are always kept as
// text.
bool is_ws(UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); }

template <class F>
void for_each_char(std::string_view s, F&& f) {
  std::int32_t i = 0;
  const auto len = static_cast<std::int32_t>(s.size());
  while (i < len) {
    const Step st = step_at(s, i);
    f(st);
    i = st.end;
  }
}

void append_code_point(std::string& out, UChar32 c) {
  char buf[U8_MAX_LENGTH];
  std::int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), n, U8_MAX_LENGTH, c, error);
  (void)error;  // a valid code point always fits in U8_MAX_LENGTH bytes
  out.append(buf, static_cast<std::size_t>(n));
}

// The base letter of the accented Latin letters that matching folds; 0 for any other.
char fold_letter(UChar32 c) {
  // Only lowercase code points are listed because normalize_text lowers first. å, æ, ø and ÿ are
  // absent and stay unchanged.
  switch (c) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE4: return 'a';
    case 0xE7: return 'c';
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: return 'e';
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return 'i';
    case 0xF1: return 'n';
    case 0xF2: case 0xF3: case 0xF4: case 0xF5: case 0xF6: return 'o';
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: return 'u';
    default: return 0;
  }
}

icu::UnicodeString to_unicode(std::string_view text) {
  // fromUTF8 reads ill-formed sequences as U+FFFD.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

bool is_unicode_whitespace(char32_t c) { return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string trim(std::string_view text) {
  // These are byte offsets of the first kept step and of the end of the last kept step. first
  // stays -1 for empty or blank text.
  std::int32_t first = -1;
  std::int32_t last_end = 0;
  for_each_char(text, [&](const Step& st) {
    if (is_ws(st.c)) return;
    if (first < 0) first = st.begin;
    last_end = st.end;
  });
  if (first < 0) return {};
  return std::string(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last_end - first)));
}

bool is_blank(std::string_view text) {
  bool blank = true;
  for_each_char(text, [&](const Step& st) {
    if (!is_ws(st.c)) blank = false;
  });
  return blank;
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for_each_char(text, [&](const Step& st) {
    if (is_ws(st.c)) {
      // A blank is owed only once something has been written, so leading whitespace vanishes.
      // Trailing whitespace owes a blank that no later step ever writes.
      pending_blank = !out.empty();
      return;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    // The step's own bytes are copied, so an ill-formed byte passes through unchanged.
    out.append(text.substr(static_cast<std::size_t>(st.begin), static_cast<std::size_t>(st.end - st.begin)));
  });
  return out;
}

std::string remove_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](const Step& st) {
    if (!is_ws(st.c)) {
      out.append(text.substr(static_cast<std::size_t>(st.begin), static_cast<std::size_t>(st.end - st.begin)));
    }
  });
  return out;
}

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for_each_char(text, [&](const Step&) { ++n; });
  return n;
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString u = to_unicode(text);
  u.toLower(icu::Locale::getRoot());
  return to_utf8(u);
}

std::string to_upper(std::string_view text) {
  icu::UnicodeString u = to_unicode(text);
  u.toUpper(icu::Locale::getRoot());
  return to_utf8(u);
}

std::string clean_name(std::string_view text, std::string_view label) {
  std::string name = collapse_whitespace(text);
  if (name.empty()) throw invalid_input(fmt::format("informe o nome {}", label));
  // The limit is counted in code points: 60 "ã" are 120 bytes and pass, while a 61st fails.
  if (count_chars(name) > kMaxNameChars) {
    throw invalid_input(fmt::format("o nome {} pode ter no máximo {} caracteres", label, kMaxNameChars));
  }
  return name;
}

std::optional<std::string> clean_optional_text(const std::optional<std::string>& text, std::string_view label) {
  if (!text) return std::nullopt;
  std::string cleaned = collapse_whitespace(*text);
  // An optional text that collapses to nothing becomes absent, not an empty value.
  if (cleaned.empty()) return std::nullopt;
  if (count_chars(cleaned) > kMaxNameChars) {
    // The verb agrees with the label's article: "as observações podem ter".
    const bool plural = label.starts_with("os ") || label.starts_with("as ");
    throw invalid_input(fmt::format("{} {} ter no máximo {} caracteres", label, plural ? "podem" : "pode", kMaxNameChars));
  }
  return cleaned;
}

std::string normalize_text(std::string_view text) {
  const std::string lower = to_lower(text);
  std::string folded;
  folded.reserve(lower.size());
  for_each_char(lower, [&](const Step& st) {
    // Folding swaps a two-byte accented letter for one ASCII byte, so "açúcar" becomes "acucar".
    if (const char base = fold_letter(st.c)) {
      folded.push_back(base);
    } else {
      append_code_point(folded, st.c);  // lower is well-formed: ICU wrote it
    }
  });
  return collapse_whitespace(folded);
}

std::string normalize_description(std::string_view text) {
  std::string s = normalize_text(text);
  // Replacing byte by byte is sound because ASCII bytes never occur inside a multi-byte UTF-8
  // sequence. "pix *maria 12/03" becomes "pix  maria   /  " before the second collapse.
  for (char& c : s) {
    if (c == '#' || c == '*' || (c >= '0' && c <= '9')) c = ' ';
  }
  return collapse_whitespace(s);
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) { return to_lower(a) == to_lower(b); }

// compare returns a negative, zero or positive int, and <=> 0 turns its sign into a
// strong_ordering.
std::strong_ordering compare_ignoring_case(std::string_view a, std::string_view b) {
  // std::string compares as unsigned bytes, which is the code-point order of UTF-8.
  return to_lower(a).compare(to_lower(b)) <=> 0;
}

std::strong_ordering compare_names_ignoring_case(std::string_view name_a, std::string_view id_a,
                                                 std::string_view name_b, std::string_view id_b) {
  const auto by_name = compare_ignoring_case(name_a, name_b);
  if (by_name != 0) return by_name;
  // Ids break ties byte by byte without case mapping, so equal names still get a fixed order.
  return id_a.compare(id_b) <=> 0;
}

std::optional<std::string> trim_upper_optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return to_upper(trim(*text));
}

bool is_quote_symbol_text(std::string_view text) {
  for (char c : text) {
    // Each byte is checked alone, so every byte of a multi-byte character fails: "AÇÃO" is
    // refused.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace valmora::text
