#pragma once
// Text rules shared by every domain: collapsing blanks, the name checks, the folded forms used
// for matching, case-insensitive comparison and the quote-symbol helpers. Texts are UTF-8.
// Whitespace is the Unicode White_Space property; lower- and upper-casing are the full Unicode
// mappings of ICU's root locale (never the process locale). Invalid UTF-8 bytes are read as
// U+FFFD where a text is case-mapped. Only the name checks throw.
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::text {

// Most characters of a name or a short optional text.
inline constexpr std::size_t kMaxNameChars = 60;
// The longest text without a bound of its own that the program stores (the notes of a settlement,
// a saved filter, a setting's value): what one request of the interface can carry, 16 MiB.
inline constexpr std::size_t kMaxFreeTextBytes = std::size_t{16} * 1024 * 1024;

// True for a code point with the Unicode White_Space property.
[[nodiscard]] bool is_unicode_whitespace(char32_t c);
// The text without whitespace at both ends.
[[nodiscard]] std::string trim(std::string_view text);
// True when the text is empty or only whitespace.
[[nodiscard]] bool is_blank(std::string_view text);
// The non-empty pieces between runs of whitespace joined with one blank (U+0020); also trims.
[[nodiscard]] std::string collapse_whitespace(std::string_view text);
inline std::string collapse_spaces(std::string_view text) { return collapse_whitespace(text); }
// The text with every whitespace character removed, wherever it stands.
[[nodiscard]] std::string remove_whitespace(std::string_view text);
// The number of Unicode code points ("Conceição" counts 9).
[[nodiscard]] std::size_t count_chars(std::string_view text);

// Full Unicode lower/upper case of the whole text.
[[nodiscard]] std::string to_lower(std::string_view text);
[[nodiscard]] std::string to_upper(std::string_view text);

// The collapsed name. Throws AppError{InvalidInput} "informe o nome {label}" when nothing is
// left and "o nome {label} pode ter no máximo 60 caracteres" above 60 code points. Labels:
// "da família", "do membro", "da conta", "do cartão", "da categoria", ...
[[nodiscard]] std::string clean_name(std::string_view text, std::string_view label);

// Absent stays absent; otherwise the collapsed text, absent when empty. Throws
// AppError{InvalidInput} "{label} pode ter no máximo 60 caracteres" above 60 code points, "podem"
// for a plural label (one that begins with "os " or "as "). Labels: "o nome da instituição",
// "a bandeira", "o nome da operadora", "as observações".
[[nodiscard]] std::optional<std::string> clean_optional_text(const std::optional<std::string>& text,
                                                             std::string_view label);

// The matching form: lower-cased, accented Latin letters folded (à á â ã ä → a, ç → c,
// è é ê ë → e, ì í î ï → i, ñ → n, ò ó ô õ ö → o, ù ú û ü → u), collapsed. "AÇÚCAR" → "acucar".
[[nodiscard]] std::string normalize_text(std::string_view text);
// normalize_text, then "#", "*" and ASCII digits replaced by blanks, collapsed again.
// "PIX *Maria 12/03" → "pix maria /".
[[nodiscard]] std::string normalize_description(std::string_view text);

// True when the lower-cased texts are equal byte for byte (no trimming, no accent folding).
[[nodiscard]] bool same_name_ignoring_case(std::string_view a, std::string_view b);
// The byte order of the lower-cased UTF-8 texts, a proper prefix first.
[[nodiscard]] std::strong_ordering compare_ignoring_case(std::string_view a, std::string_view b);
// Two lines of the yearly budget view: by lower-cased name as compare_ignoring_case, ties by
// the category id compared byte by byte.
[[nodiscard]] std::strong_ordering compare_names_ignoring_case(std::string_view name_a, std::string_view id_a,
                                                               std::string_view name_b, std::string_view id_b);

// Absent stays absent; otherwise the trimmed text upper-cased (an empty text stays empty).
[[nodiscard]] std::optional<std::string> trim_upper_optional_text(const std::optional<std::string>& text);
// True when every character is an ASCII letter, an ASCII digit, "-" or "." (empty passes).
[[nodiscard]] bool is_quote_symbol_text(std::string_view text);

}  // namespace valmora::text
