// The window in steady use, with the real interface and command layer: page changes by the menu
// with native dialogs between them, a command waiting for the database, a saved name that gains
// an extension, a shutdown asked for with a dialog open, dates typed into clicked fields, and the
// print dialog of the report pages.
//
// Needs a display, a session bus and xdotool (run it through with_display.sh). Screenshots of the
// dialogs touched go to $VALMORA_TEST_ARTIFACTS/steady. VALMORA_STEADY_SECONDS, when set, turns the
// page changes into a soak of that many seconds (see soak.sh).
#include "src/shell/tests/window_harness.h"

#include <gtk/gtkunixprint.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <optional>

namespace valmora::shell {
namespace {

using namespace harness;

class SteadyUseTest : public RealWindowTest {
 protected:
  SteadyUseTest() : RealWindowTest("steady") {}

  // The warnings logged, but the print dialog's that this machine has no system bus (on which it
  // looks for printers).
  static std::vector<std::string> warnings_but_the_print_system() {
    std::vector<std::string> kept;
    for (auto& w : warnings()) {
      if (w.find("D-Bus system bus") == std::string::npos) kept.push_back(w);
    }
    return kept;
  }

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

// Page changes by the menu, as a user clicks them, each with a burst of the calls a busy page
// sends at once, and the import card's file dialog opened and cancelled between them: every page
// shows, every call and dialog answers and the process stays up. The answers reach the page in the
// script context WebKit gave its messages; answers built in a context of another script engine
// made the process die after a few dozen of them.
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
        // In the soak every third dialog stays open for 12 s, longer than WebKit keeps a script
        // context without messages: its answer then goes to the page in a new one.
        spin_for(length.count() > 0 && dialogs % 3 == 2 ? std::chrono::milliseconds(12s) : 200ms);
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

// A command that waits for the database (an import's booking holds it for a long while, a hung
// drive stalls it) leaves the window drawing and answering, and the page says that it waits; the
// answer arrives once the database is free.
TEST_F(SteadyUseTest, ACommandWaitingForTheDatabaseLeavesTheWindowAnswering) {
  first_day();
  go("/contas", "Contas");
  // Another holder keeps the database lock until told to let go (at most 30 s).
  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  bool let_go = false;
  std::thread holder([&] {
    auto locked = app::lock_database(state_->db);
    std::unique_lock hold(mutex);
    held = true;
    changed.notify_all();
    changed.wait_for(hold, 30s, [&] { return let_go; });
  });
  {
    std::unique_lock hold(mutex);
    ASSERT_TRUE(changed.wait_for(hold, 10s, [&] { return held; }));
  }
  // The user changes page: the page's reads wait for the database. Meanwhile the window still
  // answers the page at once (timed alone: a loaded machine stretches the click and the wait).
  js("[...document.querySelectorAll('nav[aria-label=\"Menu principal\"] a')]"
     "  .find((a) => a.textContent.includes('Lançamentos')).click(); return 1;", 5s);
  spin_for(1500ms);
  const auto asked = std::chrono::steady_clock::now();
  const std::string answer = js("return 1 + 1;", 5s);
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(answer, "2");
  EXPECT_LT(took, 4s) << std::chrono::duration<double>(took).count() << " s para a janela responder";
  EXPECT_TRUE(spin_until([&] { return js("return !!document.querySelector('.vm-waiting');") == "true"; }, 5s))
      << page_text();
  spin_for(1000ms);
  screenshot("aguardando-o-banco");
  {
    std::lock_guard hold(mutex);
    let_go = true;
  }
  changed.notify_all();
  holder.join();
  // Once the database is free the page gets its answers and stops waiting.
  EXPECT_TRUE(text_shown("cadastre primeiro uma conta")) << page_text();
  EXPECT_TRUE(spin_until([&] { return js("return !document.querySelector('.vm-waiting');") == "true"; }, 10s));
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

// A saved name typed without its extension gains it after the dialog checked the name as typed: a
// file of the final name is replaced only once the user said so. Cancelling the question goes back
// to the dialog with the final name; "Substituir" replaces.
TEST_F(SteadyUseTest, ANameThatGainsAnExtensionReplacesAFileOnlyAfterAsking) {
  first_day();
  struct Case {
    std::string route;
    std::string card;
    std::string button;
    std::string typed;
    std::string existing;
  };
  const Case cases[] = {
      {"/configuracoes/dados", "Exportar lançamentos", "Exportar", "relatorio", "relatorio.xlsx"},
      {"/configuracoes/backup", "Fazer backup", "Salvar cópia em", "backup-antigo", "backup-antigo.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.existing);
    const fs::path existing = file(c.existing, "o arquivo de antes");
    go(c.route, c.card);
    // Kept: the question is asked, and "Cancelar" goes back to the dialog with the final name.
    click(c.card, c.button);
    save_as(files_ / c.typed, "salvar-" + c.typed, true);
    std::vector<GtkWindow*> questions;
    ASSERT_TRUE(spin_until([&] { return !(questions = other_dialogs()).empty(); }, 10s))
        << "nenhuma pergunta antes de substituir " << c.existing;
    EXPECT_NE(labels_of(questions.front()).find("“" + c.existing + "”"), std::string::npos) << labels_of(questions.front());
    point_at(questions.front());
    screenshot("pergunta-" + c.typed);
    keys({"Escape"});
    std::vector<GtkWindow*> back;
    ASSERT_TRUE(spin_until([&] { return !(back = file_choosers()).empty(); }, 10s)) << "o diálogo não voltou";
    // Where the user was, with the final name.
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(back.front()));
    EXPECT_STREQ(name, c.existing.c_str());
    g_free(name);
    gchar* folder = nullptr;
    spin_until([&] {
      g_free(folder);
      folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(back.front()));
      return folder != nullptr && files_ == folder;
    }, 5s);
    EXPECT_EQ(folder != nullptr ? std::string(folder) : "", files_.string());
    g_free(folder);
    point_at(back.front());
    screenshot("de-volta-" + c.typed);
    EXPECT_EQ(read_text(existing), "o arquivo de antes");
    keys({"Escape"});
    dialog_gone("cancelar-" + c.typed);
    spin_for(500ms);
    EXPECT_EQ(read_text(existing), "o arquivo de antes");
    EXPECT_TRUE(other_dialogs().empty());

    // Replaced: "Substituir".
    click(c.card, c.button);
    save_as(files_ / c.typed, "salvar-" + c.typed + "-de-novo", true);
    ASSERT_TRUE(spin_until([&] { return !(questions = other_dialogs()).empty(); }, 10s));
    point_at(questions.front());
    keys({"alt+s"});
    ASSERT_TRUE(text_shown(existing.string())) << page_text();
    EXPECT_NE(read_text(existing), "o arquivo de antes");
  }
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

// SIGTERM (or SIGINT) ends the program in order whatever dialog is open: the dialog is closed as
// cancelled, the window goes within 2 s, and the exit step then gives the lock back.
class SignalWithDialogTest : public SteadyUseTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SignalWithDialogTest, EndsTheWindowWithinTwoSeconds) {
  first_day();
  const std::string what = GetParam();
  bool stuck = false;
  bool closed = false;
  window_->end_on_signals([&] { stuck = true; });
  window_->on_closed([&] { closed = true; });
  // The signal comes once the dialog is up, from the main loop: the print dialog and the file
  // chooser's own question run loops of their own, inside which only the main loop's sources run.
  std::optional<std::chrono::steady_clock::time_point> asked;
  auto signal_once_up = [&](std::function<bool()> up) {
    meanwhile([&, up] {
      if (!up()) return false;
      spin_for(0ms);
      screenshot("sinal-" + what);
      asked = std::chrono::steady_clock::now();
      EXPECT_EQ(::raise(what == "imprimir" ? SIGINT : SIGTERM), 0);
      return true;
    });
  };
  if (what == "escolher-arquivo") {
    go("/configuracoes/dados", "Importar extrato");
    click("Importar extrato", "Escolher arquivo");
    ASSERT_NE(dialog_up("sinal-dialogo-aberto"), nullptr);
    signal_once_up([] { return true; });
  } else if (what == "pergunta-substituir" || what == "pergunta-do-dialogo") {
    // The question of the program (a name that gains its extension) or the dialog's own (the
    // whole name of an existing file), asked over the save dialog.
    file("relatorio.xlsx", "o arquivo de antes");
    go("/configuracoes/dados", "Exportar lançamentos");
    click("Exportar lançamentos", "Exportar");
    signal_once_up([] { return !other_dialogs().empty(); });
    save_as(files_ / (what == "pergunta-substituir" ? "relatorio" : "relatorio.xlsx"), "sinal-salvar", true);
  } else if (what == "imprimir") {
    go("/relatorios/ano-em-tabela", "Ano em tabela");
    signal_once_up([] { return !other_dialogs().empty(); });
    click("", "Exportar PDF");
  }
  ASSERT_TRUE(spin_until([&] { return closed; }, 30s)) << "a janela continuou aberta";
  ASSERT_TRUE(asked.has_value()) << "o diálogo não apareceu";
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - *asked).count();
  std::printf("%s: janela fechada %.2f s depois do sinal\n", what.c_str(), took);
  EXPECT_LT(took, 2.0);
  EXPECT_FALSE(stuck);
  EXPECT_TRUE(file_choosers().empty());
  EXPECT_TRUE(other_dialogs().empty());
  // The program's exit step then runs as after a close, and gives the lock back, all within 2 s
  // of the signal.
  window_.reset();
  commands_->stop();
  ASSERT_TRUE(fs::exists(app_data_ / "valmora.lock"));
  app::exit_step(*state_);
  EXPECT_FALSE(fs::exists(app_data_ / "valmora.lock"));
  const double ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - *asked).count();
  std::printf("%s: passo de saída concluído %.2f s depois do sinal\n", what.c_str(), ended);
  EXPECT_LT(ended, 2.0);
  if (fs::exists(files_ / "relatorio.xlsx")) {
    EXPECT_EQ(read_text(files_ / "relatorio.xlsx"), "o arquivo de antes");
  }
  const auto logged = warnings_but_the_print_system();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SignalWithDialogTest,
                         ::testing::Values("escolher-arquivo", "pergunta-substituir", "pergunta-do-dialogo", "imprimir"));

// Counts the popovers shown (WebKit's calendar of a date field is one), from an emission hook on
// "map", which sees every widget of the process.
int g_popovers_shown = 0;

gboolean count_popovers(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  if (GTK_IS_POPOVER(g_value_get_object(&values[0]))) ++g_popovers_shown;
  return TRUE;
}

// A date typed into a clicked date field is taken, day first, and no calendar takes the keys.
TEST_F(SteadyUseTest, ADateTypedIntoAClickedFieldIsTaken) {
  first_day();
  api("create_account", {{"input",
                          {{"name", "Nubank"},
                           {"institution", nullptr},
                           {"type", "checking"},
                           {"ownerUserId", nullptr},
                           {"initialBalance", 0},
                           {"initialBalanceDate", "2024-01-01"},
                           {"benefitKind", nullptr},
                           {"benefitProvider", nullptr}}}});
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &count_popovers, nullptr, nullptr);
  struct Case {
    std::string route;
    std::string shown;
    std::string opener;
    std::string label;
    std::string typed;
    std::string value;
  };
  const Case cases[] = {
      {"/contas", "Contas", "Nova conta", "Data do saldo inicial", "20/06/2025", "2025-06-20"},
      {"/lancamentos", "Lançamentos", "Novo lançamento", "Data", "03/02/2026", "2026-02-03"},
  };
  const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window_->window())));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    go(c.route, c.shown);
    click("", c.opener);
    const std::string field = "[...document.querySelectorAll('label')].find((l) => l.textContent.trim() === " +
                              quoted(c.label) + ")?.control";
    ASSERT_TRUE(spin_until([&] { return js("return !!" + field + ";") == "true"; })) << page_text();
    // The field on screen, clicked on its left part, where the day is, as a user clicks it.
    const json box = json::parse(js("const f = " + field + "; f.scrollIntoView({block: 'center'});"
                                    "const r = f.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];"));
    const int x = static_cast<int>(box[0].get<double>() + 12);
    const int y = static_cast<int>(box[1].get<double>() + box[3].get<double>() / 2);
    const int popovers_before = g_popovers_shown;
    run_program({"xdotool", "mousemove", "--window", std::to_string(xid), std::to_string(x), std::to_string(y)});
    run_program({"xdotool", "click", "1"});
    spin_for(1000ms);
    screenshot("data-clicada-" + c.value);
    EXPECT_EQ(g_popovers_shown, popovers_before) << "um calendário abriu com o clique";
    type(c.typed);
    std::string value;
    EXPECT_TRUE(spin_until([&] { return (value = js("return " + field + ".value;")) == quoted(c.value); }, 5s))
        << value;
    spin_for(1000ms);
    screenshot("data-digitada-" + c.value);
    // A click elsewhere in the page ends the typing; the field keeps the date.
    run_program({"xdotool", "mousemove", "--window", std::to_string(xid), "700", "20"});
    run_program({"xdotool", "click", "1"});
    spin_for(300ms);
    EXPECT_EQ(js("return " + field + ".value;"), quoted(c.value));
    js("const b = [...document.querySelectorAll('form button')].find((b) => b.textContent.trim() === 'Cancelar');"
       "b?.click(); return 1;");
  }
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

// The reports' "Exportar PDF" hint names the option that the system's print dialog offers for a
// file (the dialog in the system's language; Portuguese here).
TEST_F(SteadyUseTest, ThePdfHintNamesThePrintDialogsOption) {
  first_day();
  go("/relatorios/ano-em-tabela", "Ano em tabela");
  const std::string hint = js(
      "const b = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('Exportar PDF'));"
      "return b ? b.title : 'sem botão';");
  // The print dialog runs a loop of its own: it is read, pictured and cancelled from inside it.
  std::string to_file;
  bool seen = false;
  const auto since = std::chrono::steady_clock::now();
  meanwhile([&] {
    const auto up = other_dialogs();
    if (up.empty() || !GTK_IS_PRINT_UNIX_DIALOG(up.front())) return false;
    seen = true;
    GtkWindow* dialog = up.front();
    // The printers the dialog lists, by name; the one that prints to a file among them.
    std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
      if (GTK_IS_TREE_VIEW(widget)) {
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
        GtkTreeIter iter;
        for (gboolean ok = model != nullptr && gtk_tree_model_get_iter_first(model, &iter); ok;
             ok = gtk_tree_model_iter_next(model, &iter)) {
          for (gint column = 0; column < gtk_tree_model_get_n_columns(model); ++column) {
            if (gtk_tree_model_get_column_type(model, column) != G_TYPE_STRING) continue;
            gchar* text = nullptr;
            gtk_tree_model_get(model, &iter, column, &text, -1);
            const std::string name = text != nullptr ? text : "";
            g_free(text);
            if (name.find("rquivo") != std::string::npos || name.find("File") != std::string::npos) to_file = name;
          }
        }
      }
      if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* it = children; it != nullptr; it = it->next) find(GTK_WIDGET(it->data));
        g_list_free(children);
      }
    };
    find(GTK_WIDGET(dialog));
    if (to_file.empty() && std::chrono::steady_clock::now() - since < 20s) return false;
    point_at(dialog);
    spin_for(0ms);
    screenshot("impressao");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return true;
  });
  click("", "Exportar PDF");
  ASSERT_TRUE(spin_until([&] { return seen && other_dialogs().empty(); }, 60s)) << "nenhum diálogo de impressão";
  std::printf("o diálogo oferece \"%s\"; a dica diz \"%s\"\n", to_file.c_str(), hint.c_str());
  ASSERT_FALSE(to_file.empty()) << "nenhuma impressora para arquivo";
  EXPECT_NE(hint.find("escolha " + to_file), std::string::npos) << hint << " / " << to_file;
  const auto logged = warnings_but_the_print_system();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

}  // namespace
}  // namespace valmora::shell

int main(int argc, char** argv) { return valmora::shell::harness::window_test_main(argc, argv); }
