#include "core/src/services/importer/fields.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/services/importer/statement_text.h"
#include "core/src/text/text.h"

namespace valmora::services::importer {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A value large enough to be out of every range checked here, so long runs of digits saturate
// instead of overflowing.
constexpr std::int64_t kSaturated = 1'000'000'000;

std::int64_t saturating_digits(std::string_view digits) {
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// A whole decimal number with an optional leading "+"; absent for anything else.
std::optional<std::int64_t> read_whole(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  for (const char c : part) {
    if (!is_digit(c)) return std::nullopt;
  }
  return saturating_digits(part);
}

std::optional<std::string> format_ymd(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year > 9999 || month > 12 || day > 31) return std::nullopt;
  const auto date = dates::Date::from_ymd(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
  if (!date) return std::nullopt;
  return date->to_string();
}

std::optional<std::string> read_day_month_year(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '-' || text[i] == '.') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 3) return std::nullopt;
  const auto day = read_whole(parts[0]);
  const auto month = read_whole(parts[1]);
  // Lengths count characters; any non-ASCII character fails to read as a number anyway.
  const auto year_len = text::count_chars(parts[2]);
  if (year_len != 2 && year_len != 4) return std::nullopt;
  auto year = read_whole(parts[2]);
  if (!day || !month || !year) return std::nullopt;
  if (year_len == 2) *year += 2000;
  return format_ymd(*year, *month, *day);
}

// `text` without every non-overlapping occurrence of `what`, left to right.
std::string remove_all(std::string_view text, std::string_view what) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, what.size()) == what) {
      i += what.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> parse_import_date(std::string_view cell) {
  const std::string t = trim_statement_text(cell);
  if (t.size() >= 8 && std::all_of(t.begin(), t.begin() + 8, is_digit)) {
    const std::string_view s(t);
    return format_ymd(saturating_digits(s.substr(0, 4)), saturating_digits(s.substr(4, 2)),
                      saturating_digits(s.substr(6, 2)));
  }
  // Ten characters with "-" fifth: only an all-ASCII text has it at byte 4, and any other text of
  // that shape fails both this reading and the next one.
  if (t.size() == 10 && t[4] == '-') {
    const auto date = dates::Date::parse(t);
    if (!date) return std::nullopt;
    return date->to_string();
  }
  return read_day_month_year(t);
}

namespace {

// Reads an amount cell. In a CSV cell a lone "." followed by three or more digits separates
// thousands and more than two decimals are refused; an OFX value always carries a decimal mark
// ("." or, in some exports, ","), and its extra decimals are rounded half away from zero.
std::optional<std::int64_t> read_amount(std::string_view cell, bool ofx) {
  std::string t = remove_all(trim_statement_text(cell), "R$");
  t = remove_all(remove_all(t, " "), "\xC2\xA0");
  if (t.empty()) return std::nullopt;

  bool negative = false;
  std::string_view s(t);
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    s = s.substr(1, s.size() - 2);
    negative = true;
  }
  if (!s.empty()) {
    const char last = s.back();
    if (last == 'D' || last == 'd') {
      s.remove_suffix(1);
      negative = true;
    } else if (last == 'C' || last == 'c') {
      s.remove_suffix(1);
    }
  }
  if (!s.empty() && s.back() == '-') {
    s.remove_suffix(1);
    negative = true;
  }
  if (!s.empty() && s.front() == '-') {
    s.remove_prefix(1);
    negative = !negative;
  } else if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (const char c : s) {
    if (!is_digit(c) && c != ',' && c != '.') return std::nullopt;
  }

  const std::size_t last_comma = s.rfind(',');
  const std::size_t last_dot = s.rfind('.');
  const bool has_comma = last_comma != std::string_view::npos;
  const bool has_dot = last_dot != std::string_view::npos;
  char mark = 0;
  if (has_comma && has_dot) {
    mark = last_comma > last_dot ? ',' : '.';
  } else if (has_comma) {
    mark = ',';
    if (ofx && s.find(',') != last_comma) mark = 0;  // "1,234,567": thousands only
  } else if (has_dot) {
    const std::size_t after = s.size() - last_dot - 1;
    const bool once = s.find('.') == last_dot;
    if (once && (ofx || after == 1 || after == 2)) mark = '.';
  }

  std::string whole;
  std::string_view fraction;
  if (mark != 0) {
    const std::size_t at = s.find(mark);
    if (at != s.rfind(mark)) return std::nullopt;
    fraction = s.substr(at + 1);
    if (fraction.find_first_of(",.") != std::string_view::npos) return std::nullopt;
    if (fraction.size() > 2 && !ofx) return std::nullopt;
    for (const char c : s.substr(0, at)) {
      if (is_digit(c)) whole.push_back(c);
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
  } else {
    for (const char c : s) {
      if (is_digit(c)) whole.push_back(c);
    }
    if (whole.empty()) return std::nullopt;
  }
  // "5" is 50 centavos; a third decimal of 5 or more rounds the magnitude up.
  const unsigned centavos = (fraction.empty() ? 0U : static_cast<unsigned>(fraction[0] - '0') * 10) +
                            (fraction.size() < 2 ? 0U : static_cast<unsigned>(fraction[1] - '0'));
  const bool round_up = fraction.size() > 2 && fraction[2] >= '5';

  constexpr auto kMax = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
  unsigned __int128 magnitude = 0;
  for (const char c : whole) {
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    if (magnitude > kMax) return std::nullopt;
  }
  magnitude = magnitude * 100 + centavos + (round_up ? 1 : 0);
  if (magnitude > kMax) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return negative ? -value : value;
}

}  // namespace

std::optional<std::int64_t> parse_import_amount(std::string_view cell) { return read_amount(cell, false); }

std::optional<std::int64_t> parse_ofx_amount(std::string_view value) { return read_amount(value, true); }

namespace {

// The text without its control characters (C0, DEL and C1) other than the white space among them
// (tab, line feed, vertical tab, form feed, carriage return, U+0085), which collapse to blanks.
std::string without_control_characters(std::string_view text) {
  const auto is_control = [](std::string_view t, std::size_t i) -> std::size_t {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x20) return (b >= '\t' && b <= '\r') ? 0 : 1;
    if (b == 0x7F) return 1;
    if (b == 0xC2 && i + 1 < t.size()) {
      const auto next = static_cast<unsigned char>(t[i + 1]);
      if (next >= 0x80 && next <= 0x9F && next != 0x85) return 2;
    }
    return 0;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t skip = is_control(text, i)) {
      i += skip;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace

std::string clean_import_description(std::string_view cell) {
  bool cut = false;
  return clean_import_description(cell, cut);
}

std::string clean_import_description(std::string_view cell, bool& cut) {
  std::string out = text::collapse_whitespace(without_control_characters(cell));
  std::size_t chars = 0;
  cut = false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars == kMaxDescriptionChars) {
      out.resize(i);
      cut = true;
      break;
    }
    ++chars;
  }
  return out;
}

std::optional<InstallmentMarker> parse_installment_marker(std::string_view description) {
  const std::string s = text::normalize_text(description);
  const std::string_view v(s);
  std::size_t i = 0;
  while (i < v.size()) {
    if (!is_digit(v[i]) || (i > 0 && is_digit(v[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < v.size() && is_digit(v[end])) ++end;
    const std::int64_t number = saturating_digits(v.substr(i, end - i));
    std::size_t count_at = std::string_view::npos;
    if (v.substr(end).starts_with('/')) {
      count_at = end + 1;
    } else if (v.substr(end).starts_with(" de ")) {
      count_at = end + 4;
    }
    if (count_at != std::string_view::npos) {
      std::size_t count_end = count_at;
      while (count_end < v.size() && is_digit(v[count_end])) ++count_end;
      if (count_end > count_at) {
        const std::int64_t count = saturating_digits(v.substr(count_at, count_end - count_at));
        if (count >= 2 && count <= 48 && number >= 1 && number <= count) return InstallmentMarker{number, count};
      }
    }
    i = end;
  }
  return std::nullopt;
}

}  // namespace valmora::services::importer
