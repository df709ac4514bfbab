#include "core/src/services/importer/ofx.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/src/error/app_error.h"
#include "core/src/services/importer/fields.h"
#include "core/src/services/importer/statement_text.h"
#include "core/src/text/text.h"

namespace valmora::services::importer {
namespace {

constexpr std::size_t kOfxSniffChars = 2000;

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `text` at `at` holds `upper` (upper-case ASCII) with ASCII letters in any case.
bool matches_at(std::string_view text, std::size_t at, std::string_view upper) {
  if (text.size() - at < upper.size()) return false;
  for (std::size_t k = 0; k < upper.size(); ++k) {
    if (ascii_upper(text[at + k]) != upper[k]) return false;
  }
  return true;
}

// The text with the character references of XML and SGML OFX replaced: &amp; &lt; &gt; &quot;
// &apos; &nbsp; and numeric ones (&#233; &#xE9;). Anything else after "&" stays as written.
std::string decode_entities(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t semi = text.find(';', i + 1);
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back(text[i++]);
      continue;
    }
    const std::string_view name = text.substr(i + 1, semi - i - 1);
    std::optional<char32_t> c;
    if (name == "amp") c = U'&';
    else if (name == "lt") c = U'<';
    else if (name == "gt") c = U'>';
    else if (name == "quot") c = U'"';
    else if (name == "apos") c = U'\'';
    else if (name == "nbsp") c = U'\u00A0';
    else if (name.size() >= 2 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      std::uint32_t value = 0;
      bool ok = !digits.empty();
      for (const char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0 || value > 0x10FFFF) { ok = false; break; }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
      }
      if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) c = value;
    }
    if (!c) {
      out.push_back(text[i++]);
      continue;
    }
    out += utf8_char(*c);
    i = semi + 1;
  }
  return out;
}

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

// The trimmed value that starts at `from` and runs to the next "<" or to `end`, its character
// references decoded; a CDATA section in it is taken as it stands, "<" included. Absent when
// empty.
std::optional<std::string> value_from(std::string_view text, std::size_t from, std::size_t end) {
  std::string value;
  std::size_t at = from;
  while (at < end) {
    std::size_t stop = text.find('<', at);
    if (stop == std::string_view::npos || stop > end) stop = end;
    value += decode_entities(text.substr(at, stop - at));
    if (stop < end && text.substr(stop, kCdataOpen.size()) == kCdataOpen) {
      const std::size_t inner = stop + kCdataOpen.size();
      std::size_t close = text.find(kCdataClose, inner);
      if (close == std::string_view::npos || close > end) close = end;
      value.append(text.substr(inner, close - inner));
      at = close == end ? end : close + kCdataClose.size();
      continue;
    }
    break;
  }
  value = trim_statement_text(value);
  if (value.empty()) return std::nullopt;
  return value;
}

enum Marker : std::size_t {
  kStart,
  kEnd,
  kDate,
  kAmount,
  kMemo,
  kName,
  kCurrency,
  kCurrencyEnd,
  kRate,
  kSymbol,
  kMarkerCount
};

constexpr std::array<std::string_view, kMarkerCount> kMarkerText = {
    "<STMTTRN>", "</STMTTRN>", "<DTPOSTED>", "<TRNAMT>", "<MEMO>", "<NAME>",
    "<CURRENCY>", "</CURRENCY>", "<CURRATE>", "<CURSYM>",
};

// The positions of one tag, read in increasing order by blocks whose starts increase.
struct TagCursor {
  const std::vector<std::size_t>* positions = nullptr;
  std::size_t next = 0;

  // The first position at or after `from` and before `end` where the whole tag fits.
  std::optional<std::size_t> first_in(std::size_t from, std::size_t end, std::size_t tag_size) {
    while (next < positions->size() && (*positions)[next] < from) ++next;
    if (next == positions->size()) return std::nullopt;
    const std::size_t at = (*positions)[next];
    if (at + tag_size > end) return std::nullopt;
    return at;
  }
};

// The first "<TAG>" (upper-case ASCII `tag` with its brackets, matched in any case) at or after
// `from` and before `end`.
std::size_t find_tag(std::string_view text, std::string_view tag, std::size_t from, std::size_t end) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos && at < end; at = text.find('<', at + 1)) {
    if (matches_at(text, at, tag)) return at;
  }
  return std::string_view::npos;
}

// Whether an end tag of what holds the transactions (their list, the statement, the file) comes
// after `from`: a last block without its own end tag then ends with them, not with the file.
bool closed_after(std::string_view text, std::size_t from) {
  for (const std::string_view tag : {"</BANKTRANLIST>", "</INVTRANLIST>", "</STMTRS>", "</CCSTMTRS>", "</INVSTMTRS>",
                                     "</OFX>"}) {
    if (find_tag(text, tag, from, text.size()) != std::string_view::npos) return true;
  }
  return false;
}

// The reasons of a transaction in another currency without a rate to reais, by currency code;
// node-based, so every reason handed out stays where it is. Only codes of three ASCII letters
// get a reason of their own, so the set stays small whatever the files hold.
std::string_view no_rate_reason(std::string_view symbol) {
  std::string code;
  for (const char c : symbol) code.push_back(ascii_upper(c));
  const bool iso =
      code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  if (!iso) return kForeignAmountWithoutRate;
  static std::mutex guard;
  static std::set<std::string, std::less<>> reasons;
  const std::string reason = fmt::format("valor em {} sem taxa de conversão para reais", code);
  const std::lock_guard lock(guard);
  return *reasons.insert(reason).first;
}

}  // namespace

void check_ofx_account_and_currency(std::string_view text) {
  for (std::size_t at = find_tag(text, "<CURDEF>", 0, text.size()); at != std::string_view::npos;
       at = find_tag(text, "<CURDEF>", at + 1, text.size())) {
    const auto currency = value_from(text, at + 8, text.size());
    if (!currency) continue;
    std::string upper;
    for (const char c : *currency) upper.push_back(ascii_upper(c));
    if (upper != "BRL") {
      throw invalid_input(fmt::format("o arquivo está em {}; só lançamentos em reais podem ser importados", *currency));
    }
  }

  // The statements of the file, of every kind (a bank account's, a card's, an investment
  // account's): each from its <STMTRS>, <CCSTMTRS> or <INVSTMTRS> to the next one.
  std::vector<std::size_t> starts;
  for (const std::string_view tag :
       {std::string_view("<STMTRS>"), std::string_view("<CCSTMTRS>"), std::string_view("<INVSTMTRS>")}) {
    for (std::size_t at = find_tag(text, tag, 0, text.size()); at != std::string_view::npos;
         at = find_tag(text, tag, at + 1, text.size())) {
      starts.push_back(at);
    }
  }
  std::sort(starts.begin(), starts.end());
  std::vector<std::string> accounts;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    if (find_tag(text, "<STMTTRN>", starts[i], end) == std::string_view::npos &&
        find_tag(text, "<INVTRANLIST>", starts[i], end) == std::string_view::npos) {
      continue;
    }
    std::size_t from = find_tag(text, "<BANKACCTFROM>", starts[i], end);
    if (from == std::string_view::npos) from = find_tag(text, "<CCACCTFROM>", starts[i], end);
    if (from == std::string_view::npos) from = find_tag(text, "<INVACCTFROM>", starts[i], end);
    if (from == std::string_view::npos) continue;
    const std::size_t id_at = find_tag(text, "<ACCTID>", from, end);
    if (id_at == std::string_view::npos) continue;
    const auto id = value_from(text, id_at + 8, end);
    if (id && std::find(accounts.begin(), accounts.end(), *id) == accounts.end()) accounts.push_back(*id);
  }
  if (accounts.size() > 1) {
    throw invalid_input(fmt::format(
        "o arquivo tem lançamentos de mais de uma conta ({}); exporte do banco um arquivo por conta e importe cada um",
        fmt::join(accounts, ", ")));
  }
}

bool looks_like_ofx(std::string_view text) {
  // The byte length of the first 2000 characters.
  std::size_t bytes = 0;
  std::size_t chars = 0;
  while (bytes < text.size()) {
    if ((static_cast<unsigned char>(text[bytes]) & 0xC0) != 0x80) {
      if (chars == kOfxSniffChars) break;
      ++chars;
    }
    ++bytes;
  }
  const std::string upper = text::to_upper(text.substr(0, bytes));
  return upper.find("OFXHEADER") != std::string::npos || upper.find("<OFX>") != std::string::npos;
}

std::optional<std::string> ofx_tag_value(std::string_view block, std::string_view tag) {
  std::string needle = "<";
  for (const char c : tag) needle.push_back(ascii_upper(c));
  needle.push_back('>');
  for (std::size_t at = block.find('<'); at != std::string_view::npos; at = block.find('<', at + 1)) {
    if (matches_at(block, at, needle)) return value_from(block, at + needle.size(), block.size());
  }
  return std::nullopt;
}

StatementContents parse_ofx(std::string_view text) {
  // One pass over the text finds every marker of interest.
  std::array<std::vector<std::size_t>, kMarkerCount> found;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    for (std::size_t m = 0; m < kMarkerCount; ++m) {
      if (matches_at(text, at, kMarkerText[m])) {
        found[m].push_back(at);
        break;
      }
    }
  }

  const auto& starts = found[kStart];
  const auto& ends = found[kEnd];
  std::array<TagCursor, kMarkerCount> cursors;
  for (std::size_t m = 0; m < kMarkerCount; ++m) cursors[m].positions = &found[m];
  auto tag_value = [&](Marker m, std::size_t from, std::size_t end) -> std::optional<std::string> {
    const auto at = cursors[m].first_in(from, end, kMarkerText[m].size());
    if (!at) return std::nullopt;
    return value_from(text, *at + kMarkerText[m].size(), end);
  };

  StatementContents out;
  out.ofx = true;
  out.rows.reserve(starts.size());
  std::size_t next_end = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t start = starts[i];
    const std::size_t number = i + 1;
    while (next_end < ends.size() && ends[next_end] <= start) ++next_end;
    std::size_t end = text.size();
    if (next_end < ends.size()) {
      end = ends[next_end];
    } else if (i + 1 < starts.size()) {
      end = starts[i + 1];
    }

    if (end == text.size() && i + 1 == starts.size() && !closed_after(text, start)) {
      // The file ends inside the block: what it holds may be cut anywhere (an amount missing its
      // last digits, a memo missing its end), so none of it is read.
      out.unreadable.push_back({number, kFileEndsInBlock});
      continue;
    }
    const auto posted = tag_value(kDate, start, end);
    const auto date = posted ? parse_import_date(*posted) : std::nullopt;
    if (!date) {
      out.unreadable.push_back({number, kDateNotRecognised});
      continue;
    }
    const auto amount_text = tag_value(kAmount, start, end);
    auto amount = amount_text ? parse_ofx_amount(*amount_text) : std::nullopt;
    if (!amount) {
      out.unreadable.push_back({number, kAmountNotRecognised});
      continue;
    }
    // A transaction in another currency than the statement's carries its own <CURRENCY>: its
    // amount is in <CURSYM>, and <CURRATE> reais make one unit of it (an <ORIGCURRENCY> instead
    // tells that the amount was already converted, and changes nothing).
    if (const auto currency = cursors[kCurrency].first_in(start, end, kMarkerText[kCurrency].size())) {
      std::size_t aggregate_end = end;
      if (const auto closed = cursors[kCurrencyEnd].first_in(*currency, end, kMarkerText[kCurrencyEnd].size())) {
        aggregate_end = *closed;
      }
      const auto symbol = tag_value(kSymbol, *currency, aggregate_end);
      const bool reais = symbol && text::to_upper(*symbol) == "BRL";
      if (!reais) {
        const auto rate = tag_value(kRate, *currency, aggregate_end);
        amount = rate ? convert_ofx_amount(*amount_text, *rate) : std::nullopt;
        if (!amount) {
          out.unreadable.push_back({number, rate && parse_ofx_amount(*rate).value_or(0) > 0
                                                ? kAmountNotRecognised
                                                : no_rate_reason(symbol.value_or(""))});
          continue;
        }
      }
    }
    auto description = tag_value(kMemo, start, end);
    if (!description) description = tag_value(kName, start, end);
    bool cut = false;
    std::string cleaned = clean_import_description(description.value_or(""), cut);
    if (cut) note_printed_marker(out, *description, cut);
    out.rows.push_back({*date, std::move(cleaned), *amount, number});
  }
  return out;
}

}  // namespace valmora::services::importer
