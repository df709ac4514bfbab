// The window with the real interface and command layer on a fresh data folder, its file dialogs
// answered through the X server with the keyboard, as a user does: picks, cancels and page changes
// in every order, the import card's open dialog again and again, the save dialogs of the export
// card, the backup copy and the annual table, and a receipt attached to an entry. The process must
// stay up, no GTK warning may be logged, each chosen file must be the one used and each saved file
// must open. Also: date fields read and accept day/month/year whatever the process's language.
//
// Needs a display, a session bus and xdotool (run it through with_display.sh). A screenshot of the
// whole screen is kept for every dialog step in $VALMORA_TEST_ARTIFACTS/dialogs.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/app/app_state.h"
#include "src/app/request_channel.h"
#include "src/app/startup.h"
#include "src/shell/base/app_config.h"
#include "src/shell/gtk/main_window.h"
// Last: Xlib's macros (None, Status, Bool) clash with names in the headers above.
#include <gdk/gdkx.h>

namespace valmora::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Every warning or critical logged in this process (GTK's own assertions among them).
std::mutex g_log_mutex;
std::vector<std::string> g_warnings;

GLogWriterOutput record_warnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
    std::string text;
    for (gsize i = 0; i < count; ++i) {
      if (std::string_view(fields[i].key) == "GLIB_DOMAIN" && fields[i].value != nullptr) {
        text += static_cast<const char*>(fields[i].value);
        text += ": ";
      }
    }
    for (gsize i = 0; i < count; ++i) {
      if (std::string_view(fields[i].key) == "MESSAGE" && fields[i].value != nullptr) {
        text += static_cast<const char*>(fields[i].value);
      }
    }
    std::lock_guard lock(g_log_mutex);
    g_warnings.push_back(text);
  }
  return g_log_writer_default(level, fields, count, data);
}

std::vector<std::string> warnings() {
  std::lock_guard lock(g_log_mutex);
  return g_warnings;
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // A bounded run of the loop: a page that animates on a loaded machine keeps a frame always
    // due, and an unbounded one would never come back to check.
    for (int i = 0; i < 64 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

void spin_for(std::chrono::milliseconds time) {
  spin_until([] { return false; }, time);
}

// Runs `body` as an async function in the page and answers JSON.stringify of its result.
std::string run_js(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string text;
  };
  auto outcome = std::make_shared<Outcome>();
  const std::string function = "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view, function.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<std::shared_ptr<Outcome>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          (*out)->text = std::string("JS error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        } else {
          gchar* text = jsc_value_to_string(value);
          (*out)->text = text != nullptr ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        (*out)->done = true;
        delete out;
      },
      new std::shared_ptr<Outcome>(outcome));
  if (!spin_until([&] { return outcome->done; })) return "timeout";
  return outcome->text;
}

// Runs a program to its end (xdotool, import); answers whether it succeeded.
bool run_program(const std::vector<std::string>& args) {
  std::vector<gchar*> argv;
  for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                    nullptr, &status, &error);
  if (!ran) {
    ADD_FAILURE() << args.front() << ": " << (error ? error->message : "?");
    g_clear_error(&error);
    return false;
  }
  return g_spawn_check_wait_status(status, nullptr);
}

// The file chooser of this process on screen, if any, and how many there are.
std::vector<GtkWindow*> file_choosers() {
  std::vector<GtkWindow*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)) &&
        gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
      found.push_back(GTK_WINDOW(it->data));
    }
  }
  g_list_free(windows);
  return found;
}

// Whether the name completion's list of a file chooser is on screen (a plain popup window; the
// tooltips are popups of their own type).
bool completion_shown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP && G_OBJECT_TYPE(window) == GTK_TYPE_WINDOW &&
        gtk_widget_get_mapped(GTK_WIDGET(window))) {
      shown = true;
    }
  }
  g_list_free(windows);
  return shown;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const std::string& text) { return json(text).dump(); }

class FileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = build_app_config();
    if (config_.files.find("index.html") == nullptr) GTEST_SKIP() << "no interface embedded (dist/ empty)";
    root_ = fs::temp_directory_path() / ("valmora-dialogs-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    files_ = root_ / "arquivos";
    fs::create_directories(files_);
    if (const char* artifacts = std::getenv("VALMORA_TEST_ARTIFACTS")) {
      shots_ = fs::path(artifacts) / "dialogs";
      fs::create_directories(shots_);
    }
    const fs::path app_data = root_ / "data" / std::string(kIdentifier);
    window_ = std::make_unique<MainWindow>(
        config_,
        [this](std::string_view name, std::string_view args, app::ReplyFn reply) {
          app::handle_request(*state_, name, args, std::move(reply));
        },
        WebStorage{app_data / "webview", root_ / "cache"});
    state_ = app::setup_app(app_data);
    ASSERT_FALSE(state_->startup_error.has_value());
    window_->show_and_load();
    ASSERT_TRUE(text_shown("Boas-vindas", 60s)) << page_text();
  }

  void TearDown() override {
    if (window_) window_.reset();
    spin_for(100ms);
    if (state_) app::exit_step(*state_);
    state_.reset();
    fs::remove_all(root_);
  }

  WebKitWebView* view() const { return window_->view(); }
  std::string js(const std::string& body) { return run_js(view(), body); }
  std::string page_text() { return js("return document.body.innerText;"); }
  bool text_shown(const std::string& text, std::chrono::milliseconds timeout = 20s) {
    const std::string check = "return document.body.innerText.includes(" + quoted(text) + ");";
    return spin_until([&] { return js(check) == "true"; }, timeout);
  }

  // One domain command through the command layer, as the page sends it.
  json api(const std::string& command, const json& args) {
    struct Outcome {
      std::mutex mutex;
      bool done = false;
      app::ChannelReply reply;
    };
    auto outcome = std::make_shared<Outcome>();
    app::handle_request(*state_, "api", json{{"command", command}, {"args", args}}.dump(), [outcome](app::ChannelReply r) {
      std::lock_guard lock(outcome->mutex);
      outcome->reply = std::move(r);
      outcome->done = true;
    });
    const bool done = spin_until([&] {
      std::lock_guard lock(outcome->mutex);
      return outcome->done;
    });
    EXPECT_TRUE(done) << command;
    EXPECT_TRUE(outcome->reply.ok) << command << ": " << outcome->reply.json;
    return outcome->reply.ok ? json::parse(outcome->reply.json) : json();
  }

  // Goes to a page of the interface (its address lives in the fragment).
  void go(const std::string& route, const std::string& shown) {
    js("location.hash = " + quoted("#" + route) + "; return 1;");
    ASSERT_TRUE(text_shown(shown)) << route << ": " << page_text();
  }

  // Clicks the enabled button whose text contains `label`, inside the card or section whose
  // heading is `heading` (the whole page when empty). The click's work goes on in the page.
  void click(const std::string& heading, const std::string& label) {
    const std::string script =
        "const scope = " + quoted(heading) +
        " === '' ? document : [...document.querySelectorAll('.vm-card, section')].reverse()"
        "  .find((c) => [...c.querySelectorAll('h1, h2, h3')].some((h) => h.textContent.trim() === " +
        quoted(heading) +
        "));"
        "if (!scope) return 'sem ' + " +
        quoted(heading) +
        ";"
        "const button = [...scope.querySelectorAll('button')].find((b) =>"
        "  (b.textContent + ' ' + (b.getAttribute('aria-label') || '')).includes(" +
        quoted(label) +
        ") && !b.disabled);"
        "if (!button) return 'sem botão';"
        "button.click(); return 'ok';";
    std::string result;
    ASSERT_TRUE(spin_until([&] { return (result = js(script)) == "\"ok\""; }, 10s)) << label << ": " << result;
  }

  void screenshot(const std::string& step) {
    if (shots_.empty()) return;
    char name[16];
    std::snprintf(name, sizeof name, "%02d-", ++shot_count_);
    run_program({"import", "-window", "root", (shots_ / (name + step + ".png")).string()});
  }

  // Waits for the one file dialog of the window and puts the pointer on it, so that the keyboard
  // goes to it (the X server's focus follows the pointer when no window manager runs).
  GtkWindow* dialog_up(const std::string& step) {
    std::vector<GtkWindow*> up;
    EXPECT_TRUE(spin_until([&] { return !(up = file_choosers()).empty(); })) << "nenhum diálogo em " << step;
    if (up.empty()) return nullptr;
    spin_for(300ms);  // the chooser fills its list
    up = file_choosers();
    EXPECT_EQ(up.size(), 1u) << step;
    if (up.empty()) return nullptr;
    GtkWindow* dialog = up.front();
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(dialog)));
    run_program({"xdotool", "mousemove", "--window", std::to_string(xid), "40", "40"});
    spin_for(100ms);
    screenshot(step);
    return dialog;
  }

  void dialog_gone(const std::string& step) {
    EXPECT_TRUE(spin_until([] { return file_choosers().empty(); })) << "o diálogo ficou aberto em " << step;
  }

  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"xdotool", "key", "--clearmodifiers", "--delay", "30"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_TRUE(run_program(args));
  }
  void type(const std::string& text) { ASSERT_TRUE(run_program({"xdotool", "type", "--delay", "8", text})); }

  // Enter, once more when the first one only closed the name completion's list: pressed again
  // only once that list is seen gone with the dialog still there, never on a guess (a key the
  // dialog no longer takes goes to the page).
  void enter(const std::string& step) {
    bool list_seen = completion_shown();
    keys({"Return"});
    int presses = 1;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!file_choosers().empty()) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "o diálogo ficou aberto em " << step;
        return;
      }
      spin_for(50ms);
      if (completion_shown()) {
        list_seen = true;
      } else if (list_seen && presses < 3 && !file_choosers().empty()) {
        spin_for(300ms);
        if (file_choosers().empty() || completion_shown()) continue;
        keys({"Return"});
        ++presses;
        list_seen = false;
      }
    }
  }

  // The open dialog: the file is selected in the dialog, then Enter answers it.
  void pick(const fs::path& path, const std::string& step) {
    GtkWindow* dialog = dialog_up(step);
    if (dialog == nullptr) return;
    gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), path.c_str());
    spin_for(300ms);
    enter(step);
  }

  // The save dialog: the folder and the name are put in the dialog, then Enter answers it.
  void save_as(const fs::path& path, const std::string& step) {
    GtkWindow* dialog = dialog_up(step);
    if (dialog == nullptr) return;
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), path.parent_path().c_str());
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), path.filename().c_str());
    spin_for(300ms);
    enter(step);
  }

  void cancel(const std::string& step) {
    if (dialog_up(step) == nullptr) return;
    keys({"Escape"});
    dialog_gone(step);
  }

  fs::path file(const std::string& name, const std::string& text) {
    const fs::path path = files_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  AppConfig config_;
  fs::path root_;
  fs::path files_;
  fs::path shots_;
  int shot_count_ = 0;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<app::AppState> state_;
};

bool opens_as_workbook(const fs::path& path) {
  // An XLSX file is a zip archive whose parts all read back.
  return read_text(path).starts_with("PK") && run_program({"python3", "-c",
                                                          "import sys, zipfile\n"
                                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                                          "assert z.testzip() is None\n"
                                                          "assert 'xl/workbook.xml' in z.namelist()\n",
                                                          path.string()});
}

TEST_F(FileDialogsTest, EveryDialogAnswersTheRequestThatOpenedIt) {
  // A family with an account, categories and one entry, then the pages as the user sees them.
  api("setup_family", {{"familyName", "Família Souza"}, {"ownerName", "Ana Souza"}, {"usageMode", "personal"}});
  const json accounts = api("create_account", {{"input",
                                                {{"name", "Nubank"},
                                                 {"institution", nullptr},
                                                 {"type", "checking"},
                                                 {"ownerUserId", nullptr},
                                                 {"initialBalance", 0},
                                                 {"initialBalanceDate", "2024-01-01"},
                                                 {"benefitKind", nullptr},
                                                 {"benefitProvider", nullptr}}}});
  const std::string account = accounts["accounts"][0]["id"];
  api("create_category", {{"input", {{"name", "Salário"}, {"kind", "income"}, {"parentId", nullptr}}}});
  const json expenses = api("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}, {"parentId", nullptr}}}});
  std::string food;
  for (const auto& c : expenses) {
    if (c["name"] == "Mercado") food = c["id"];
  }
  const json entry = api("create_transaction", {{"input",
                                                  {{"type", "expense"},
                                                   {"description", "Jantar"},
                                                   {"amount", 10001},
                                                   {"date", "2026-12-15"},
                                                   {"accountId", account},
                                                   {"destinationAccountId", nullptr},
                                                   {"categoryId", food},
                                                   {"responsibleUserId", nullptr},
                                                   {"status", "confirmed"},
                                                   {"notes", nullptr},
                                                   {"splits", json::array()},
                                                   {"tags", json::array()}}}});
  const std::string entry_id = entry["id"];
  webkit_web_view_reload(view());
  ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();

  // --- the statement import card: ten openings with picks, cancels and page changes between them
  const fs::path first = file("extrato-janeiro.csv", "10/01/2025;PADARIA DO BAIRRO;-25,00\n");
  const fs::path second = file("extrato-fevereiro.csv", "10/02/2025;FARMACIA CENTRAL;-42,10\n11/02/2025;SALARIO;1500,00\n");
  const std::string card = "Importar extrato";
  go("/configuracoes/dados", card);
  click(card, "Escolher arquivo");
  cancel("importar-1-cancelar");
  click(card, "Escolher arquivo");
  pick(first, "importar-2-janeiro");
  ASSERT_TRUE(text_shown("extrato-janeiro.csv")) << page_text();
  click(card, "Ver prévia");
  ASSERT_TRUE(text_shown("1 novos")) << page_text();
  click(card, "Escolher arquivo");
  pick(second, "importar-3-fevereiro");
  ASSERT_TRUE(text_shown("extrato-fevereiro.csv")) << page_text();
  click(card, "Escolher arquivo");
  cancel("importar-4-cancelar");
  go("/", "Dashboard");
  go("/configuracoes/dados", card);
  click(card, "Escolher arquivo");
  pick(first, "importar-5-janeiro");
  ASSERT_TRUE(text_shown("extrato-janeiro.csv")) << page_text();
  click(card, "Ver prévia");
  ASSERT_TRUE(text_shown("1 novos")) << page_text();
  click(card, "Voltar");
  click(card, "Escolher arquivo");
  cancel("importar-6-cancelar");
  // The page goes away while its dialog is open: the dialog closes with it and answers nothing.
  click(card, "Escolher arquivo");
  dialog_up("importar-7-recarregar");
  webkit_web_view_reload(view());
  dialog_gone("importar-7-recarregar");
  ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();
  go("/configuracoes/dados", card);
  // Two requests at once: one dialog, the other refused.
  const std::string both =
      "const ask = () => window.webkit.messageHandlers.valmora.postMessage({command: 'open_dialog', args: {}})"
      "  .then((r) => JSON.parse(r));"
      "window.asked = Promise.all([ask(), ask()]); return 1;";
  js(both);
  cancel("importar-8-dois-pedidos");
  const std::string answers = js("return await window.asked;");
  EXPECT_EQ(answers, R"([{"ok":true,"value":null},{"ok":false,"error":"já há uma janela de arquivo aberta"}])");
  click(card, "Escolher arquivo");
  pick(first, "importar-9-janeiro");
  ASSERT_TRUE(text_shown("extrato-janeiro.csv")) << page_text();
  go("/relatorios", "Relatórios");
  go("/configuracoes/dados", card);
  click(card, "Escolher arquivo");
  pick(second, "importar-10-fevereiro");
  ASSERT_TRUE(text_shown("extrato-fevereiro.csv")) << page_text();
  click(card, "Ver prévia");
  ASSERT_TRUE(text_shown("2 novos")) << page_text();
  click(card, "Importar 2");
  ASSERT_TRUE(text_shown("2 lançamentos importados")) << page_text();
  // What went in came from the file chosen last, not from the one picked before it.
  const json listed = api("list_transactions", {{"filter", {{"from", "2025-01-01"}, {"to", "2026-12-31"}}}});
  const std::string booked = listed.dump();
  EXPECT_NE(booked.find("FARMACIA CENTRAL"), std::string::npos) << booked;
  EXPECT_EQ(booked.find("PADARIA DO BAIRRO"), std::string::npos) << booked;

  // --- the export card, twice, each format once, with a cancel between
  const std::string export_card = "Exportar lançamentos";
  js("const select = document.getElementById('exportar-periodo'); select.value = 'thisYear';"
     "select.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
  click(export_card, "Exportar");
  cancel("exportar-1-cancelar");
  click(export_card, "Exportar");
  save_as(files_ / "lancamentos.xlsx", "exportar-2-xlsx");
  ASSERT_TRUE(text_shown((files_ / "lancamentos.xlsx").string())) << page_text();
  EXPECT_TRUE(opens_as_workbook(files_ / "lancamentos.xlsx"));
  js("document.querySelector('input[name=exportar-formato][value=csv]').click(); return 1;");
  click(export_card, "Exportar");
  save_as(files_ / "lancamentos.csv", "exportar-3-csv");
  ASSERT_TRUE(text_shown((files_ / "lancamentos.csv").string())) << page_text();
  EXPECT_NE(read_text(files_ / "lancamentos.csv").find("Jantar"), std::string::npos);

  // --- the backup copy, twice
  go("/configuracoes/backup", "Fazer backup");
  click("Fazer backup", "Salvar cópia em");
  cancel("backup-1-cancelar");
  for (const std::string name : {"copia-1.db", "copia-2.db"}) {
    click("Fazer backup", "Salvar cópia em");
    save_as(files_ / name, "backup-" + name);
    ASSERT_TRUE(text_shown((files_ / name).string())) << page_text();
    EXPECT_TRUE(read_text(files_ / name).starts_with(std::string("SQLite format 3\0", 16))) << name;
    EXPECT_TRUE(run_program({"sqlite3", (files_ / name).string(), "SELECT count(*) FROM transactions;"})) << name;
  }

  // --- the annual table's "Exportar Excel", twice
  go("/relatorios/ano-em-tabela", "Ano em tabela");
  click("", "Exportar Excel");
  cancel("ano-1-cancelar");
  for (const std::string name : {"DRE-1.xlsx", "DRE-2.xlsx"}) {
    click("", "Exportar Excel");
    save_as(files_ / name, "ano-" + name);
    ASSERT_TRUE(text_shown((files_ / name).string())) << page_text();
    EXPECT_TRUE(opens_as_workbook(files_ / name)) << name;
  }

  // --- receipts of an entry, twice
  const fs::path receipt = file("recibo.pdf", "%PDF-1.4\n%%EOF\n");
  const fs::path photo = file("nota fiscal.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
  go("/lancamentos", "Jantar");
  click("", "Projeto, comprovantes e divisão");
  ASSERT_TRUE(text_shown("Comprovantes")) << page_text();
  click("", "Anexar arquivo");
  cancel("comprovante-1-cancelar");
  click("", "Anexar arquivo");
  pick(receipt, "comprovante-2-recibo");
  ASSERT_TRUE(text_shown("recibo.pdf")) << page_text();
  click("", "Anexar arquivo");
  pick(photo, "comprovante-3-foto");
  ASSERT_TRUE(text_shown("nota fiscal.png")) << page_text();
  const std::string attached = api("list_attachments", {{"transactionId", entry_id}}).dump();
  EXPECT_NE(attached.find("recibo.pdf"), std::string::npos) << attached;
  EXPECT_NE(attached.find("nota fiscal.png"), std::string::npos) << attached;

  // The window is still there and nothing was logged on the way.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window_->window())));
  EXPECT_EQ(js("return 1 + 1;"), "2");
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

// The page's own language sets how dates read, not the process's (this test runs with LANG=C).
TEST_F(FileDialogsTest, DateFieldsReadDayFirst) {
  api("setup_family", {{"familyName", "Família Souza"}, {"ownerName", "Ana Souza"}, {"usageMode", "personal"}});
  webkit_web_view_reload(view());
  ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();
  go("/configuracoes/dados", "Exportar lançamentos");
  js("const select = document.getElementById('exportar-periodo'); select.value = 'custom';"
     "select.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
  ASSERT_TRUE(spin_until([&] { return js("return !!document.getElementById('exportar-de');") == "true"; }));
  EXPECT_EQ(js("return navigator.language;"), "\"pt-BR\"");
  // A stored date is shown day first (see the screenshot), and typed digits fill day, month, year.
  js("const field = document.getElementById('exportar-ate'); field.value = '2026-12-15';"
     "field.dispatchEvent(new Event('input', {bubbles: true})); return 1;");
  js("const field = document.getElementById('exportar-de'); field.value = ''; field.focus(); return 1;");
  const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window_->window())));
  run_program({"xdotool", "mousemove", "--window", std::to_string(xid), "5", "5"});
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  spin_for(200ms);
  type("15/12/2026");
  std::string typed;
  EXPECT_TRUE(spin_until([&] { return (typed = js("return document.getElementById('exportar-de').value;")) == "\"2026-12-15\""; }, 5s))
      << typed;
  screenshot("data-15-12-2026");
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

}  // namespace
}  // namespace valmora::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The dialogs keep their recent files and settings under the user's folders: give them ours.
  char home_template[] = "/tmp/valmora-dialogs-home-XXXXXX";
  const char* home = mkdtemp(home_template);
  if (home == nullptr) return 1;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    setenv(name, home, 1);
  }
  g_log_set_writer_func(&valmora::shell::record_warnings, nullptr, nullptr);
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("sem tela: rode pelo with_display.sh\n", stderr);
    return 1;
  }
  const int failed = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return failed;
}
