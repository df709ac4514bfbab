/*
 * Escapes in one pass without looking for existing entities, so "&amp;" becomes "&amp;amp;". Bytes
 * of non-ASCII UTF-8 characters never match and pass through unchanged.
 */
#include "src/shell/base/notification_text.h"

namespace valmora::shell {

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace valmora::shell
