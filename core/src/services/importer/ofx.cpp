#include "core/src/services/importer/ofx.h"

#include <array>
#include <cstddef>
#include <vector>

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

// The trimmed value that starts at `from` and runs to the next "<" or to `end`; absent when
// empty.
std::optional<std::string> value_from(std::string_view text, std::size_t from, std::size_t end) {
  std::size_t stop = text.find('<', from);
  if (stop == std::string_view::npos || stop > end) stop = end;
  std::string value = trim_statement_text(text.substr(from, stop - from));
  if (value.empty()) return std::nullopt;
  return value;
}

enum Marker : std::size_t { kStart, kEnd, kDate, kAmount, kMemo, kName, kMarkerCount };

constexpr std::array<std::string_view, kMarkerCount> kMarkerText = {
    "<STMTTRN>", "</STMTTRN>", "<DTPOSTED>", "<TRNAMT>", "<MEMO>", "<NAME>",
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

}  // namespace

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

    const auto posted = tag_value(kDate, start, end);
    const auto date = posted ? parse_import_date(*posted) : std::nullopt;
    if (!date) {
      out.unreadable.push_back({number, std::string(kDateNotRecognised)});
      continue;
    }
    const auto amount_text = tag_value(kAmount, start, end);
    const auto amount = amount_text ? parse_import_amount(*amount_text) : std::nullopt;
    if (!amount) {
      out.unreadable.push_back({number, std::string(kAmountNotRecognised)});
      continue;
    }
    auto description = tag_value(kMemo, start, end);
    if (!description) description = tag_value(kName, start, end);
    out.rows.push_back({*date, clean_import_description(description.value_or("")), *amount, number});
  }
  return out;
}

}  // namespace valmora::services::importer
