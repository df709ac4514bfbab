#pragma once
// What the tests of the real window share: the window with the real interface and command layer on
// a fresh data folder, composed as the program composes it (the interface's calls run on the
// command thread), driven through the page and, for the native dialogs, through the X server with
// the keyboard, as a user does.
//
// Needs a display, a session bus and xdotool (run the tests through with_display.sh). Screenshots
// go to $VALMORA_TEST_ARTIFACTS/<folder>. Each test makes its window in a process of its own, as the
// program does.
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
#include "src/shell/base/command_thread.h"
#include "src/shell/gtk/main_window.h"
// Last: Xlib's macros (None, Status, Bool) clash with names in the headers above.
#include <gdk/gdkx.h>

namespace valmora::shell::harness {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Every warning or critical logged in this process (GTK's own assertions among them).
inline std::mutex g_log_mutex;
inline std::vector<std::string> g_warnings;

inline GLogWriterOutput record_warnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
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

inline std::vector<std::string> warnings() {
  std::lock_guard lock(g_log_mutex);
  return g_warnings;
}

inline bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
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

inline void spin_for(std::chrono::milliseconds time) {
  spin_until([] { return false; }, time);
}

// Runs `body` as an async function in the page and answers JSON.stringify of its result, or
// "timeout" when the page has not answered within `timeout`.
inline std::string run_js(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout = 20s) {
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
  if (!spin_until([&] { return outcome->done; }, timeout)) return "timeout";
  return outcome->text;
}

// Runs a program to its end (xdotool, import); answers whether it succeeded.
inline bool run_program(const std::vector<std::string>& args) {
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

// The file choosers of this process on screen.
inline std::vector<GtkWindow*> file_choosers() {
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

// The dialogs of this process on screen that are neither file choosers nor the main window: the
// questions, the print dialog.
inline std::vector<GtkWindow*> other_dialogs() {
  std::vector<GtkWindow*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_DIALOG(it->data) && !GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)) &&
        gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
      found.push_back(GTK_WINDOW(it->data));
    }
  }
  g_list_free(windows);
  return found;
}

// Every text shown by the labels inside `widget`, one after another.
inline void collect_labels(GtkWidget* widget, std::string& out) {
  if (GTK_IS_LABEL(widget)) {
    out += gtk_label_get_text(GTK_LABEL(widget));
    out += '\n';
  }
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* it = children; it != nullptr; it = it->next) collect_labels(GTK_WIDGET(it->data), out);
    g_list_free(children);
  }
}

inline std::string labels_of(GtkWindow* window) {
  std::string out;
  collect_labels(GTK_WIDGET(window), out);
  return out;
}

// Whether the name completion's list of a file chooser is on screen (a plain popup window; the
// tooltips are popups of their own type).
inline bool completion_shown() {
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

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string quoted(const std::string& text) { return json(text).dump(); }

inline bool opens_as_workbook(const fs::path& path) {
  // An XLSX file is a zip archive whose parts all read back.
  return read_text(path).starts_with("PK") && run_program({"python3", "-c",
                                                          "import sys, zipfile\n"
                                                          "z = zipfile.ZipFile(sys.argv[1])\n"
                                                          "assert z.testzip() is None\n"
                                                          "assert 'xl/workbook.xml' in z.namelist()\n",
                                                          path.string()});
}

// The window of the program on a fresh data folder, showing its first screen.
class RealWindowTest : public ::testing::Test {
 protected:
  explicit RealWindowTest(std::string shots_folder = "dialogs") : shots_folder_(std::move(shots_folder)) {}

  void SetUp() override {
    config_ = build_app_config();
    if (config_.files.find("index.html") == nullptr) GTEST_SKIP() << "no interface embedded (dist/ empty)";
    root_ = fs::temp_directory_path() / ("valmora-window-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    files_ = root_ / "arquivos";
    fs::create_directories(files_);
    if (const char* artifacts = std::getenv("VALMORA_TEST_ARTIFACTS")) {
      shots_ = fs::path(artifacts) / shots_folder_;
      fs::create_directories(shots_);
    }
    app_data_ = root_ / "data" / std::string(kIdentifier);
    commands_ = std::make_unique<CommandThread>([this](std::string_view name, std::string_view args, app::ReplyFn reply) {
      app::handle_request(*state_, name, args, std::move(reply));
    });
    window_ = std::make_unique<MainWindow>(config_, commands_->handler(),
                                           WebStorage{app_data_ / "webview", root_ / "cache"});
    state_ = app::setup_app(app_data_);
    ASSERT_FALSE(state_->startup_error.has_value());
    window_->show_and_load();
    ASSERT_TRUE(text_shown("Boas-vindas", 60s)) << page_text();
  }

  void TearDown() override {
    if (window_) window_.reset();
    spin_for(100ms);
    if (commands_) commands_->stop();
    if (state_) app::exit_step(*state_);
    commands_.reset();
    state_.reset();
    fs::remove_all(root_);
  }

  WebKitWebView* view() const { return window_->view(); }
  std::string js(const std::string& body, std::chrono::milliseconds timeout = 20s) {
    return run_js(view(), body, timeout);
  }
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

  // The family of a first day: personal use, then the dashboard.
  void first_day() {
    api("setup_family", {{"familyName", "Família Souza"}, {"ownerName", "Ana Souza"}, {"usageMode", "personal"}});
    webkit_web_view_reload(view());
    ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();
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

  // Puts the pointer on `window`, so that the keyboard goes to it (the X server's focus follows
  // the pointer when no window manager runs).
  void point_at(GtkWindow* window) {
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
    run_program({"xdotool", "mousemove", "--window", std::to_string(xid), "40", "40"});
    spin_for(100ms);
  }

  // Waits for the one file dialog of the window and puts the pointer on it.
  GtkWindow* dialog_up(const std::string& step) {
    std::vector<GtkWindow*> up;
    EXPECT_TRUE(spin_until([&] { return !(up = file_choosers()).empty(); })) << "nenhum diálogo em " << step;
    if (up.empty()) return nullptr;
    spin_for(300ms);  // the chooser fills its list
    up = file_choosers();
    EXPECT_EQ(up.size(), 1u) << step;
    if (up.empty()) return nullptr;
    GtkWindow* dialog = up.front();
    point_at(dialog);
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
  // dialog no longer takes goes to the page). Ends once the chooser is gone or another dialog (a
  // question) came up over it.
  void enter(const std::string& step) {
    bool list_seen = completion_shown();
    keys({"Return"});
    int presses = 1;
    const auto end = std::chrono::steady_clock::now() + 30s;
    auto settled = [] { return file_choosers().empty() || !other_dialogs().empty(); };
    while (!settled()) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "o diálogo ficou aberto em " << step;
        return;
      }
      spin_for(50ms);
      if (completion_shown()) {
        list_seen = true;
      } else if (list_seen && presses < 3 && !settled()) {
        spin_for(300ms);
        if (settled() || completion_shown()) continue;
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

  // The save dialog: the folder and the name are put in the dialog, then Enter answers it. With
  // `as_typed`, the name is kept as typed: the folder is shown first and the name put in once its
  // files are listed, so the name field does not complete it from them (as for a user who types
  // it into a folder already shown).
  void save_as(const fs::path& path, const std::string& step, bool as_typed = false) {
    GtkWindow* dialog = dialog_up(step);
    if (dialog == nullptr) return;
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    if (as_typed) {
      without_completion(GTK_WIDGET(dialog));
      spin_for(800ms);
    }
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    spin_for(300ms);
    if (as_typed) {
      gchar* name = gtk_file_chooser_get_current_name(chooser);
      const std::string shown = name != nullptr ? name : "";
      g_free(name);
      if (shown != path.filename().string()) {
        ADD_FAILURE() << "o nome digitado virou " << shown << " em " << step;
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
        spin_for(300ms);
      }
    }
    enter(step);
  }

  static void without_completion(GtkWidget* widget) {
    if (GTK_IS_ENTRY(widget)) {
      if (GtkEntryCompletion* completion = gtk_entry_get_completion(GTK_ENTRY(widget))) {
        gtk_entry_completion_set_inline_completion(completion, FALSE);
        gtk_entry_completion_set_popup_completion(completion, FALSE);
      }
    }
    if (GTK_IS_CONTAINER(widget)) {
      GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
      for (GList* it = children; it != nullptr; it = it->next) without_completion(GTK_WIDGET(it->data));
      g_list_free(children);
    }
  }

  // Runs `step` from the main loop every 100 ms until it answers true, also from inside the loop
  // of a dialog that runs one of its own (the print dialog, a question of the file chooser), where
  // the test's own code cannot run.
  static void meanwhile(std::function<bool()> step) {
    auto* held = new std::function<bool()>(std::move(step));
    g_timeout_add_full(G_PRIORITY_DEFAULT, 100,
                       [](gpointer data) -> gboolean {
                         return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
                       },
                       held, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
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

  std::string shots_folder_;
  AppConfig config_;
  fs::path root_;
  fs::path files_;
  fs::path shots_;
  fs::path app_data_;
  int shot_count_ = 0;
  std::unique_ptr<CommandThread> commands_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<app::AppState> state_;
};

// The main of a window test binary: a home folder of its own (the dialogs keep their recent files
// and settings under the user's folders), warnings recorded, GTK started.
inline int window_test_main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char home_template[] = "/tmp/valmora-window-home-XXXXXX";
  const char* home = mkdtemp(home_template);
  if (home == nullptr) return 1;
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    setenv(name, home, 1);
  }
  g_log_set_writer_func(&record_warnings, nullptr, nullptr);
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("sem tela: rode pelo with_display.sh\n", stderr);
    return 1;
  }
  const int failed = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return failed;
}

}  // namespace valmora::shell::harness
