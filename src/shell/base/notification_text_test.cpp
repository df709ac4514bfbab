/*
 * Checks escape_markup on plain, markup-laden, already escaped, multi-line and empty text. Each of
 * the five characters must be replaced and everything else, accented letters and newlines
 * included, kept as is.
 */
#include "src/shell/base/notification_text.h"

#include <gtest/gtest.h>

namespace valmora::shell {
namespace {

TEST(NotificationText, EscapesEveryMarkupCharacter) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  constexpr Case cases[] = {
      {"Fatura atrasada", "Fatura atrasada"},
      {"A&B", "A&amp;B"},
      {"<b>negrito</b>", "&lt;b&gt;negrito&lt;/b&gt;"},
      {"Cartão \"Ouro\" d'Ávila", "Cartão &quot;Ouro&quot; d&apos;Ávila"},
      {"&amp;", "&amp;amp;"},
      {"Nubank 03/2025: R$ 1.234,56\nItaú 03/2025: R$ 10,00", "Nubank 03/2025: R$ 1.234,56\nItaú 03/2025: R$ 10,00"},
      {"<a href=\"http://x\">clique</a>", "&lt;a href=&quot;http://x&quot;&gt;clique&lt;/a&gt;"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_markup(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace valmora::shell
