// The window in steady use, with the real interface and command layer: page changes by the menu
// with native dialogs between them, a command waiting for the database, a saved name that gains
// an extension, a shutdown asked for with a dialog open, dates typed into clicked fields, and the
// print dialog of the report pages.
//
// Needs a display, a session bus and xdotool (run it through with_display.sh). Screenshots of the
// dialogs touched go to $VALMORA_TEST_ARTIFACTS/steady. VALMORA_STEADY_SECONDS, when set, turns the
// page changes into a soak of that many seconds (see soak.sh).
#include "src/shell/tests/window_harness.h"

namespace valmora::shell {
namespace {

using namespace harness;

class SteadyUseTest : public RealWindowTest {
 protected:
  SteadyUseTest() : RealWindowTest("steady") {}

  // Clicks the menu entry `label` and waits for its page to show its title.
  void menu(const std::string& label, const std::string& title) {
    const std::string script =
        "const link = [...document.querySelectorAll('nav[aria-label=\"Menu principal\"] a')]"
        "  .find((a) => (a.textContent + ' ' + (a.getAttribute('aria-label') || '')).includes(" + quoted(label) + "));"
        "if (!link) return 'sem ' + " + quoted(label) + ";"
        "link.click(); return 'ok';";
    ASSERT_EQ(js(script), "\"ok\"") << label;
    const std::string shown = "return [...document.querySelectorAll('main h1')].some((h) => h.textContent.includes(" +
                              quoted(title) + "));";
    ASSERT_TRUE(spin_until([&] { return js(shown) == "true"; }, 30s)) << label << ": " << page_text();
  }
};

struct MenuPage {
  const char* label;
  const char* title;
};
constexpr MenuPage kMenuPages[] = {
    {"Relatórios", "Relatórios"}, {"Lançamentos", "Lançamentos"}, {"Dashboard", "Ana Souza"},
    {"Contas", "Contas"},         {"Configurações", "Configurações"}, {"Calendário", "Calendário"},
    {"Orçamento", "Orçamento"},
};

// Page changes by the menu, as a user clicks them, with the import card's file dialog opened and
// cancelled between them: every page shows, every dialog answers and the process stays up. The
// answers of each page reach it in the script context WebKit gave its messages; an answer built in
// a context of another script engine made the process die after a few dozen of them.
TEST_F(SteadyUseTest, PageChangesAndDialogsNeverEndTheProcess) {
  first_day();
  const char* soak = std::getenv("VALMORA_STEADY_SECONDS");
  const auto length = std::chrono::seconds(soak != nullptr ? std::atoi(soak) : 0);
  // The soak: a page every 2 s and a dialog every 20 s; otherwise 50 changes at once, a dialog
  // every tenth.
  const auto page_every = length.count() > 0 ? 2000ms : 0ms;
  const auto dialog_every = length.count() > 0 ? std::chrono::milliseconds(20s) : 0ms;
  const auto start = std::chrono::steady_clock::now();
  auto last_dialog = start;
  int changes = 0;
  int dialogs = 0;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (length.count() > 0 ? now - start >= length : changes >= 50) break;
    const bool dialog_due = length.count() > 0 ? now - last_dialog >= dialog_every : changes % 10 == 9;
    if (dialog_due) {
      last_dialog = now;
      go("/configuracoes/dados", "Importar extrato");
      click("Importar extrato", "Escolher arquivo");
      if (dialogs == 0) {
        cancel("importar-cancelar");
      } else {
        // Cancelled by the keyboard without a screenshot each time.
        std::vector<GtkWindow*> up;
        ASSERT_TRUE(spin_until([&] { return !(up = file_choosers()).empty(); })) << "nenhum diálogo";
        spin_for(200ms);
        point_at(up.front());
        keys({"Escape"});
        dialog_gone("importar-cancelar");
      }
      ++dialogs;
    }
    const MenuPage& page = kMenuPages[changes % std::size(kMenuPages)];
    // Besides the page's own calls, a burst of the calls a busy page sends at once.
    const std::string burst = js(
        "const post = (m) => window.webkit.messageHandlers.valmora.postMessage(m);"
        "const all = [];"
        "for (let i = 0; i < 8; i++) {"
        "  all.push(post({command: 'get_system_status'}));"
        "  all.push(post({command: 'api', args: {command: 'list_categories', args: {}}}));"
        "}"
        "const replies = await Promise.all(all);"
        "return replies.filter((r) => JSON.parse(r).ok).length;");
    ASSERT_EQ(burst, "16") << "rajada " << changes;
    const auto before = std::chrono::steady_clock::now();
    menu(page.label, page.title);
    if (HasFatalFailure()) return;
    ++changes;
    const auto took = std::chrono::steady_clock::now() - before;
    if (took < page_every) spin_for(std::chrono::duration_cast<std::chrono::milliseconds>(page_every - took));
  }
  std::printf("%d mudanças de página e %d diálogos em %.0f s\n", changes, dialogs,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  EXPECT_EQ(js("return 1 + 1;"), "2");
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

}  // namespace
}  // namespace valmora::shell

int main(int argc, char** argv) { return valmora::shell::harness::window_test_main(argc, argv); }
