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

// The parts of an amount cell: its sign, its whole digits and its decimals, separators dropped.
struct DecimalParts {
  bool negative = false;
  std::string whole;
  std::string fraction;
};

// Splits an amount cell. In a CSV cell a lone "." followed by three or more digits separates
// thousands and more than two decimals are refused; an OFX value always carries a decimal mark
// ("." or, in some exports, ","), and keeps all its decimals.
std::optional<DecimalParts> read_decimal(std::string_view cell, bool ofx) {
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

  DecimalParts out;
  out.negative = negative;
  if (mark != 0) {
    const std::size_t at = s.find(mark);
    if (at != s.rfind(mark)) return std::nullopt;
    const std::string_view fraction = s.substr(at + 1);
    if (fraction.find_first_of(",.") != std::string_view::npos) return std::nullopt;
    if (fraction.size() > 2 && !ofx) return std::nullopt;
    for (const char c : s.substr(0, at)) {
      if (is_digit(c)) out.whole.push_back(c);
    }
    if (out.whole.empty() && fraction.empty()) return std::nullopt;
    out.fraction = std::string(fraction);
  } else {
    for (const char c : s) {
      if (is_digit(c)) out.whole.push_back(c);
    }
    if (out.whole.empty()) return std::nullopt;
  }
  return out;
}

constexpr auto kMaxCentavos = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());

// Reads an amount cell in centavos; an OFX value's decimals beyond the second round the
// magnitude half away from zero.
std::optional<std::int64_t> read_amount(std::string_view cell, bool ofx) {
  const auto parts = read_decimal(cell, ofx);
  if (!parts) return std::nullopt;
  const std::string& fraction = parts->fraction;
  // "5" is 50 centavos; a third decimal of 5 or more rounds the magnitude up.
  const unsigned centavos = (fraction.empty() ? 0U : static_cast<unsigned>(fraction[0] - '0') * 10) +
                            (fraction.size() < 2 ? 0U : static_cast<unsigned>(fraction[1] - '0'));
  const bool round_up = fraction.size() > 2 && fraction[2] >= '5';

  unsigned __int128 magnitude = 0;
  for (const char c : parts->whole) {
    magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
    if (magnitude > kMaxCentavos) return std::nullopt;
  }
  magnitude = magnitude * 100 + centavos + (round_up ? 1 : 0);
  if (magnitude > kMaxCentavos) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return parts->negative ? -value : value;
}

// A decimal as a whole number of units of 10^-scale, at most 19 significant digits so that the
// product of two fits 128 bits. Leading zeros of the whole part and trailing zeros of the
// decimals do not count.
struct ScaledDecimal {
  unsigned __int128 units = 0;
  std::size_t scale = 0;
};

std::optional<ScaledDecimal> scaled(const DecimalParts& parts) {
  std::string_view whole(parts.whole);
  std::string_view fraction(parts.fraction);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (whole.size() + fraction.size() > 19) return std::nullopt;
  ScaledDecimal out;
  for (const char c : whole) out.units = out.units * 10 + static_cast<unsigned>(c - '0');
  for (const char c : fraction) out.units = out.units * 10 + static_cast<unsigned>(c - '0');
  out.scale = fraction.size();
  return out;
}

unsigned __int128 power_of_ten(std::size_t n) {
  unsigned __int128 p = 1;
  for (std::size_t k = 0; k < n; ++k) p *= 10;
  return p;
}

}  // namespace

std::optional<std::int64_t> parse_import_amount(std::string_view cell) { return read_amount(cell, false); }

std::optional<std::int64_t> parse_ofx_amount(std::string_view value) { return read_amount(value, true); }

std::optional<std::int64_t> convert_ofx_amount(std::string_view value, std::string_view rate) {
  const auto amount_parts = read_decimal(value, true);
  const auto rate_parts = read_decimal(rate, true);
  if (!amount_parts || !rate_parts || rate_parts->negative) return std::nullopt;
  const auto amount = scaled(*amount_parts);
  const auto factor = scaled(*rate_parts);
  if (!amount || !factor || factor->units == 0) return std::nullopt;
  // The exact product in units of 10^-(both scales), brought to centavos (10^-2).
  const unsigned __int128 product = amount->units * factor->units;
  const std::size_t scale = amount->scale + factor->scale;
  unsigned __int128 magnitude = 0;
  if (scale >= 2) {
    const unsigned __int128 divisor = power_of_ten(scale - 2);
    magnitude = product / divisor;
    if ((product % divisor) * 2 >= divisor && divisor > 1) ++magnitude;
  } else {
    if (product > kMaxCentavos) return std::nullopt;
    magnitude = product * power_of_ten(2 - scale);
  }
  if (magnitude > kMaxCentavos) return std::nullopt;
  const auto centavos = static_cast<std::int64_t>(magnitude);
  return amount_parts->negative ? -centavos : centavos;
}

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

namespace {

// The first accepted installment marker of a normalised text, and where it stands: from the first
// digit of N to the last digit of M.
struct MarkerAt {
  InstallmentMarker marker;
  std::size_t from = 0;
  std::size_t to = 0;
};

std::optional<MarkerAt> find_installment_marker(std::string_view v) {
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
        if (count >= 2 && count <= 48 && number >= 1 && number <= count) {
          return MarkerAt{InstallmentMarker{number, count}, i, count_end};
        }
      }
    }
    i = end;
  }
  return std::nullopt;
}

}  // namespace

std::optional<InstallmentMarker> parse_installment_marker(std::string_view description) {
  const auto found = find_installment_marker(text::normalize_text(description));
  if (!found) return std::nullopt;
  return found->marker;
}

std::string purchase_name(std::string_view description) {
  std::string t = text::collapse_whitespace(text::to_lower(description));
  // The range an import adds to a purchase it books from a later installment.
  constexpr std::string_view kRange = "(parcelas ";
  if (const auto open = t.find(kRange); open != std::string::npos) {
    const auto close = t.find(')', open + kRange.size());
    t.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
  }
  if (const auto marker = find_installment_marker(t)) t.erase(marker->from, marker->to - marker->from);
  return text::remove_whitespace(t);
}

}  // namespace valmora::services::importer
