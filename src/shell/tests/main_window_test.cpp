// The window's web view against pages of the test's own: what it loads, what it refuses, how the
// request channel answers and how notifications leave. Needs a display and a session bus (run it
// through with_display.sh).
#include "src/shell/gtk/main_window.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/app/app_state.h"
#include "src/app/startup.h"
#include "src/shell/base/embedded_scheme.h"
#include "src/shell/gtk/app_icon.h"
#include "src/shell/gtk/desktop_appearance.h"

namespace valmora::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The interface files of a test: path (no leading slash) to content.
std::map<std::string, std::string, std::less<>> g_files;
// Holds the records handed back to the scheme. They live in a map so that the pointer
// find_test_file returns stays valid after it returns. std::less<> lets a std::string_view look up
// a std::string key without building a string. SetUp clears it for each test.
std::map<std::string, embedded::EmbeddedFile, std::less<>> g_entries;
std::vector<std::string> g_asked;  // every path the scheme looked up

// Resolves a path from the scheme. It records the path, drops one leading slash and turns an empty
// path into "index.html", then looks it up in g_files. For example "/assets/own.js" becomes
// "assets/own.js", and "/" becomes "" and then "index.html". The lookup is case-sensitive, so
// "/INDEX.HTML" misses and answers nullptr. UnknownPathsAnswerNotFound expects such a miss to load
// with status 404.
const embedded::EmbeddedFile* find_test_file(std::string_view path) {
  g_asked.emplace_back(path);
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  const auto it = g_files.find(path);
  if (it == g_files.end()) return nullptr;
  // The record is rebuilt on every lookup from the key alone. The content is not kept in it;
  // read_test_file answers the content by path.
  auto& entry = g_entries[it->first];
  entry = {it->first, "", nullptr, 0};
  return &entry;
}

// Looks the path up in g_files a second time and answers a copy of the content. It answers nullopt
// if the test removed the file after the lookup.
std::optional<std::string> read_test_file(const embedded::EmbeddedFile& file) {
  const auto it = g_files.find(file.path);
  if (it == g_files.end()) return std::nullopt;
  return it->second;
}

// Runs the main loop until `done` holds or `timeout` passes.
bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
  // Checks `done` before each pass, so a condition that already holds returns true without running
  // the loop. Each pass drains every pending main-context event without blocking, then sleeps 2 ms
  // so the wait does not burn a core. The deadline is checked only after `done` fails, so a
  // condition that becomes true on the last pass still counts as success.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The condition never holds, so this runs the main loop for the whole time; the false it returns
// is ignored.
void spin_for(std::chrono::milliseconds time) {
  spin_until([] { return false; }, time);
}

// Runs `body` as an async function in the page and answers JSON.stringify of its result.
std::string run_js(WebKitWebView* view, const std::string& body, std::chrono::milliseconds timeout = 20s) {
  // The callback writes into this struct. The callback runs on the main loop, which is why the
  // wait below has to spin that loop.
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  // Wraps `body` so its result is awaited and then stringified. A body of "return 'x';" therefore
  // answers "\"x\"" with the quotes, and "return 1 + 1;" answers "2". This is why the expectations
  // compare against quoted text.
  const std::string function = "return JSON.stringify(await (async () => {" + body + "})());";
  // Passes no arguments, no world name, no source URI and no cancellable, so the function runs in
  // the page's default script world. The length -1 means the text is null-terminated.
  webkit_web_view_call_async_javascript_function(
      view, function.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A script that throws, or a call that fails, comes back as "JS error: …" text. An EXPECT
        // then shows the message instead of the test stopping.
        if (value == nullptr) {
          out->text = std::string("JS error: ") + (error ? error->message : "?");
          g_clear_error(&error);
        } else {
          // Both the converted string and the returned value belong to this callback, so both are
          // released here.
          gchar* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
  // On timeout the text "timeout" is answered, and it fails any comparison.
  if (!spin_until([&] { return outcome.done; }, timeout)) return "timeout";
  return outcome.text;
}

// An HTTP server of another origin that counts what reaches it.
class ForeignServer {
 public:
  // A catch-all GET handler records every path, so the refusal tests can show that nothing reached
  // this origin. Its stylesheet would force #t to rgb(9, 9, 9) with !important, and its script
  // would set window.foreignRan. Either one taking effect shows up in the page.
  ForeignServer() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      // The handler runs on the server's threads while the test reads hits() on the main thread,
      // so both sides take the mutex.
      std::lock_guard lock(mutex_);
      hits_.push_back(request.path);
      if (request.path.ends_with(".js")) {
        response.set_content("window.foreignRan = true;", "text/javascript");
      } else if (request.path.ends_with(".css")) {
        response.set_content("#t { color: rgb(9, 9, 9) !important; }", "text/css");
      } else {
        response.set_content("<p>fora</p>", "text/html");
      }
    });
    // Binds a free loopback port before the listening thread starts, so origin() is correct as
    // soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // Stops the server first, because listen_after_bind returns only after stop(). Joining first
  // would wait forever.
  ~ForeignServer() {
    server_.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Answers a copy taken under the lock, so the caller can read it without holding the mutex.
  std::vector<std::string> hits() {
    std::lock_guard lock(mutex_);
    return hits_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> hits_;
};

// One call the command handler received: the command name and its argument text as given.
struct Call {
  std::string name;
  std::string args;
};

class MainWindowTest : public ::testing::Test {
 protected:
  // The globals outlive each test, so they are cleared here. root_ carries the process id and the
  // test's name, so each test gets web storage of its own. remove_all clears leftovers from an
  // earlier run.
  void SetUp() override {
    g_files.clear();
    g_entries.clear();
    g_asked.clear();
    root_ = fs::temp_directory_path() / ("valmora-shell-test-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    config_ = build_app_config();
    // Points the configuration's file lookup, read and count at g_files, so each test serves
    // exactly the pages it puts there.
    config_.files = {&find_test_file, &read_test_file, [] { return g_files.size(); }};
  }

  // The window goes first, and the loop is then spun for 100 ms so callbacks queued by its
  // destruction run. Worker threads are joined only after that, so a late answer from one of them
  // can arrive once the window is gone.
  void TearDown() override {
    window_.reset();
    spin_for(100ms);
    for (auto& t : workers_) t.join();
    fs::remove_all(root_);
  }

  // Both folders sit under root_, so TearDown removes them. LocalStorageSurvivesARestart opens two
  // windows on these same paths.
  WebStorage storage() const { return {root_ / "webview", root_ / "cache"}; }

  // Opens the window on `page` and waits until the page has loaded.
  void open(const std::string& page = "index.html", std::chrono::milliseconds timeout = 20s) {
    // Every call the page makes reaches handle() through this lambda.
    window_ = std::make_unique<MainWindow>(config_, [this](auto name, auto args, auto reply) { handle(name, args, reply); },
                                           storage());
    window_->show_and_load();
    // show_and_load already loads the configured page. Asking for a different page issues a second
    // load that replaces it before the wait.
    if (page != config_.window.page) webkit_web_view_load_uri(view(), own_page_uri(page).c_str());
    wait_loaded(timeout);
  }

  // Waits until the view stops loading, then spins 50 ms more so events queued at the end of the
  // load run before the test goes on.
  void wait_loaded(std::chrono::milliseconds timeout = 20s) {
    ASSERT_TRUE(spin_until([this] { return !webkit_web_view_is_loading(view()); }, timeout)) << "page did not load";
    spin_for(50ms);
  }

  WebKitWebView* view() const { return window_->view(); }
  std::string js(const std::string& body) { return run_js(view(), body); }
  // Answers an empty string while the view has no URI yet.
  std::string page_uri() const {
    const char* uri = webkit_web_view_get_uri(view());
    return uri ? uri : "";
  }

  // The stand-in for the command layer.
  void handle(std::string_view name, std::string_view args, const app::ReplyFn& reply) {
    // Each command is recorded before it is answered. Tests count these calls to see which
    // messages reached the command layer.
    calls_.push_back({std::string(name), std::string(args)});
    // "eco" answers its argument text unchanged. A message without arguments reaches this point as
    // empty text and gets the JSON string "sem argumentos" instead.
    if (name == "eco") {
      reply({true, args.empty() ? "\"sem argumentos\"" : std::string(args)});
    } else if (name == "erro") {
      reply({false, R"({"code":"NOT_FOUND","message":"conta não encontrada"})"});
    } else if (name == "tarde") {
      // Answers 50 ms later from a thread of its own, testing replies from outside the window's
      // thread. The thread is kept in workers_ so TearDown can join it.
      workers_.emplace_back([reply] {
        std::this_thread::sleep_for(50ms);
        reply({true, R"({"b":1,"a":2})"});
      });
    } else if (name == "guardada") {
      held_.push_back(reply);  // answered by the test
    } else if (name == "sem_resposta") {
      // dropped without an answer
    } else {
      reply({false, "\"comando desconhecido\""});
    }
  }

  // Per-test temporary folder that holds the web storage.
  fs::path root_;
  AppConfig config_;
  std::unique_ptr<MainWindow> window_;
  std::vector<Call> calls_;
  // Threads started by "tarde" and by the late-answer test, joined in TearDown after the window is
  // destroyed.
  std::vector<std::thread> workers_;
  // Replies to "guardada" calls, kept so the test decides when, and from which thread, each one is
  // answered.
  std::vector<app::ReplyFn> held_;
};

// Checks the title, the 1366×860 default size, the 1024×640 minimum, the icon count and the
// desktop flag the page sees.
TEST_F(MainWindowTest, WindowFollowsTheConfiguration) {
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  EXPECT_STREQ(gtk_window_get_title(window_->window()), "Valmora");
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window_->window(), &width, &height);
  EXPECT_EQ(width, 1366);
  EXPECT_EQ(height, 860);
  // The window cannot be made smaller than the minimum.
  gtk_window_resize(window_->window(), 600, 400);
  // Gives the window manager time to apply the resize before the size is read back.
  spin_for(300ms);
  gtk_window_get_size(window_->window(), &width, &height);
  EXPECT_GE(width, 1024);
  EXPECT_GE(height, 640);
  GList* icons = gtk_window_get_icon_list(window_->window());
  // The window carries one icon image for each of the kIconImageCount images.
  EXPECT_EQ(g_list_length(icons), kIconImageCount);
  g_list_free(icons);
  EXPECT_EQ(js("return window.__VALMORA_DESKTOP__ === true;"), "true");
}

// Mixes own and foreign resources in one page. The computed colour of #t shows which stylesheet
// applied, and the two window flags show which scripts ran.
TEST_F(MainWindowTest, LoadsOwnFilesAndRefusesEveryOtherOrigin) {
  ForeignServer foreign;
  const std::string other = foreign.origin();
  g_files["index.html"] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>teste</title>"
                          "<link rel=\"stylesheet\" href=\"/own.css\">"
                          "<link rel=\"stylesheet\" href=\"" + other + "/foreign.css\">"
                          "<script type=\"module\" src=\"/assets/own.js\"></script>"
                          "<script src=\"" + other + "/foreign.js\"></script>"
                          "</head><body><p id=\"t\">Olá, poupança</p>"
                          "<img src=\"" + other + "/foreign.png\">"
                          "<iframe src=\"" + other + "/frame.html\"></iframe></body></html>";
  g_files["own.css"] = "#t { color: rgb(1, 2, 3); }";
  g_files["assets/own.js"] = "window.ownModule = 'sim';";
  open();
  // A module script runs after parsing, so the test waits for its flag before checking anything
  // else.
  ASSERT_TRUE(spin_until([this] { return js("return window.ownModule === 'sim';") == "true"; }));
  EXPECT_EQ(js("return getComputedStyle(document.getElementById('t')).color;"), "\"rgb(1, 2, 3)\"");
  EXPECT_EQ(js("return document.getElementById('t').textContent;"), "\"Olá, poupança\"");
  EXPECT_EQ(js("return window.foreignRan === undefined;"), "true");
  EXPECT_EQ(js("try { await fetch('" + other + "/fetch'); return 'fetched'; } catch (e) { return 'refused'; }"),
            "\"refused\"");
  // Even the page's own files are refused through fetch.
  EXPECT_EQ(js("try { await fetch('/own.css'); return 'fetched'; } catch (e) { return 'refused'; }"), "\"refused\"");
  EXPECT_EQ(js("return await new Promise((resolve) => {"
               "  try { const ws = new WebSocket('ws://" + other.substr(7) + "/socket'); ws.onerror = () => resolve('refused');"
               "        ws.onopen = () => resolve('open'); } catch (e) { resolve('refused'); } });"),
            "\"refused\"");
  // Leaves time for any stray request to reach the server before its hits are checked. front() in
  // the message is evaluated only when the expectation fails, that is, when the list is not empty.
  spin_for(300ms);
  EXPECT_TRUE(foreign.hits().empty()) << foreign.hits().front();
}

// Three misses are loaded: an unknown file, a folder path and a path that differs only in case.
// The status of each main resource must be 404.
TEST_F(MainWindowTest, UnknownPathsAnswerNotFound) {
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  struct Load {
    bool finished = false;
  } load;
  // The unary + turns the capture-less lambda into a plain function pointer for G_CALLBACK. The
  // flag lives on this stack frame, so the handler is disconnected before the test returns.
  const auto watch = g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                        if (event == WEBKIT_LOAD_FINISHED) static_cast<Load*>(data)->finished = true;
                                      }),
                                      &load);
  for (const char* uri : {"valmora://app/nada.html", "valmora://app/assets/", "valmora://app/INDEX.HTML"}) {
    // Reset before each load so the wait sees this load's end and not the previous one's.
    load = {};
    webkit_web_view_load_uri(view(), uri);
    ASSERT_TRUE(spin_until([&] { return load.finished; })) << uri;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view());
    ASSERT_NE(resource, nullptr) << uri;
    WebKitURIResponse* response = webkit_web_resource_get_response(resource);
    ASSERT_NE(response, nullptr) << uri;
    EXPECT_EQ(webkit_uri_response_get_status_code(response), 404u) << uri;
  }
  g_signal_handler_disconnect(view(), watch);
}

// Tries every way out: window.open, a link with target _blank, location changes, a data URL, a
// direct load, and the same scheme under another host. None may change the page or reach the
// server.
TEST_F(MainWindowTest, NeverLeavesItsOwnOrigin) {
  ForeignServer foreign;
  g_files["index.html"] = "<!doctype html><title>x</title><a id=\"a\" href=\"" + foreign.origin() +
                          "/link\" target=\"_blank\">fora</a>";
  open();
  const std::string start = page_uri();
  EXPECT_EQ(start, "valmora://app/index.html");
  EXPECT_EQ(js("return window.open('" + foreign.origin() + "/popup') === null;"), "true");
  js("document.getElementById('a').click(); return 1;");
  js("location.href = '" + foreign.origin() + "/away'; return 1;");
  // Lets each refused navigation settle before the next is tried.
  spin_for(500ms);
  js("location.href = 'data:text/html,<p>fora</p>'; return 1;");
  spin_for(500ms);
  webkit_web_view_load_uri(view(), (foreign.origin() + "/direct").c_str());
  spin_for(500ms);
  webkit_web_view_load_uri(view(), "valmora://outro/index.html");  // our scheme, another origin
  spin_for(500ms);
  EXPECT_EQ(page_uri(), start);
  EXPECT_TRUE(foreign.hits().empty()) << foreign.hits().front();
}

// The helper parses string replies. A reply that is not a string shows up as notText, and a
// rejection shows up as rejected, so every outcome is comparable text.
TEST_F(MainWindowTest, ChannelAnswersValuesErrorsAndLateReplies) {
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  // The reply is the reply object's JSON text; parsing it keeps the order of its members.
  const std::string post = "const post = (m) => window.webkit.messageHandlers.valmora.postMessage(m)"
                           ".then((r) => typeof r === 'string' ? JSON.parse(r) : {notText: r},"
                           "      (e) => ({rejected: String(e.message || e)}));";
  struct Case {
    std::string message;
    std::string reply;
  };
  const Case cases[] = {
      {"{command: 'eco', args: {conta: 'Poupança', valor: 123456}}",
       R"({"ok":true,"value":{"conta":"Poupança","valor":123456}})"},
      {"{command: 'eco'}", R"({"ok":true,"value":"sem argumentos"})"},
      {"{command: 'eco', args: null}", R"({"ok":true,"value":null})"},
      {"{command: 'erro', args: {}}", R"({"ok":false,"error":{"code":"NOT_FOUND","message":"conta não encontrada"}})"},
      {"{command: 'tarde'}", R"({"ok":true,"value":{"b":1,"a":2}})"},
      {"{command: 'sem_resposta'}", R"({"ok":false,"error":"o pedido foi interrompido sem resposta"})"},
      {"{args: {}}", R"({"ok":false,"error":"mensagem sem o nome do comando"})"},
      {"'texto'", R"({"ok":false,"error":"mensagem sem o nome do comando"})"},
  };
  // Reply for "tarde" keeps "b" before "a", showing the reply text reaches the page as given and
  // not re-serialised.
  for (const auto& c : cases) EXPECT_EQ(js(post + "return await post(" + c.message + ");"), c.reply) << c.message;
  // Guards the indexing below. Entries 1 and 2 show that a missing args arrives as empty text and
  // args: null arrives as the text "null".
  ASSERT_GE(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].args, "");
  EXPECT_EQ(calls_[2].args, "null");

  // The dialog service answers itself; unreadable arguments never open a dialog.
  const auto refused = js(post + "return await post({command: 'open_dialog', args: {multiple: true}});");
  // The dialog call with arguments it cannot read fails inside the channel before any dialog
  // opens.
  EXPECT_NE(refused.find("argumento inválido para open_dialog: multiple"), std::string::npos) << refused;
  // Six calls arrive: the six messages that name a command. The two messages without a command and
  // the dialog call never reach handle().
  EXPECT_EQ(calls_.size(), 6u);  // the dialog call never reached the command layer
}

// An answer given long after its message (a file dialog left open, a command that waits for the
// database) reaches the page, from the window's thread or another, also after WebKit has let go of
// the script context it gave the message (it does after 10 s without messages) and made another.
// Run under libfaketime at ten times the speed (ctest: shell_web_view_late_replies), so that the
// minutes below pass in seconds.
TEST_F(MainWindowTest, LateAnswersReachThePageAfterTheScriptContextChanged) {
  // Bounds in the fast clock's seconds: loading the page and running a script take ten times as
  // many of them as of real ones.
  constexpr auto kBound = std::chrono::milliseconds(600s);
  // The page load and every script get the long bound, since under the fast clock they take ten
  // times as many seconds.
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open("index.html", kBound);
  // Shadows the fixture's js() so every script in this test waits up to kBound.
  auto js = [&](const std::string& body) { return run_js(view(), body, kBound); };
  const std::string post = "window.replies = window.replies || [];"
                           "window.webkit.messageHandlers.valmora.postMessage({command: 'guardada', args: {n: %N%}})"
                           "  .then((r) => window.replies.push(JSON.parse(r)), (e) => window.replies.push(String(e)));"
                           "return 1;";
  auto ask = [&](int n) {
    std::string script = post;
    // Replaces the three-character marker with the number, so ask(2) posts {n: 2}.
    script.replace(script.find("%N%"), 3, std::to_string(n));
    js(script);
  };
  auto replies = [&] { return js("return window.replies;"); };
  // Three rounds show the behaviour holds after the script context has already changed once.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    held_.clear();
    js("window.replies = []; return 1;");
    // One answered after 12 s of silence, from the window's thread; one asked after that silence
    // (in WebKit's new context) and answered 12 s later from another thread, while a third, asked
    // meanwhile, is answered at once.
    ask(1);
    ASSERT_TRUE(spin_until([&] { return held_.size() == 1; }, kBound));
    // Twelve seconds of silence is longer than the ten after which, as the comment above says,
    // WebKit gives up the script context.
    spin_for(12s);
    held_[0]({true, R"({"n":1,"texto":"Poupança"})"});
    ASSERT_TRUE(spin_until([&] { return replies() != "[]"; }, kBound));
    ask(2);
    ASSERT_TRUE(spin_until([&] { return held_.size() == 2; }, kBound));
    spin_for(12s);
    ask(3);
    ASSERT_TRUE(spin_until([&] { return held_.size() == 3; }, kBound));
    held_[2]({true, R"({"n":3})"});
    // held_[2] is answered before this worker starts answering held_[1], so the page is expected
    // to list n=3 before n=2.
    workers_.emplace_back([reply = held_[1]] { reply({true, R"({"n":2,"texto":"Conta corrente"})"}); });
    EXPECT_TRUE(spin_until([&] { return js("return window.replies.length;") == "3"; }, kBound)) << replies();
    EXPECT_EQ(replies(), R"([{"ok":true,"value":{"n":1,"texto":"Poupança"}},{"ok":true,"value":{"n":3}},)"
                         R"({"ok":true,"value":{"n":2,"texto":"Conta corrente"}}])");
  }
}

// The open file dialog of this process (the portal-less GTK dialog behind GtkFileChooserNative).
GtkFileChooserDialog* open_file_dialog() {
  // Scans every toplevel and keeps the last visible file-chooser dialog. The list is freed but not
  // the windows in it, which this call does not own.
  GtkFileChooserDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
      found = GTK_FILE_CHOOSER_DIALOG(it->data);
    }
  }
  g_list_free(windows);
  return found;
}

// Drives each dialog directly through GTK, then reads the reply the page stored.
TEST_F(MainWindowTest, DialogsAnswerThePathOrNothing) {
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  fs::create_directories(root_ / "pasta");
  const std::string post = "window.reply = undefined; window.webkit.messageHandlers.valmora.postMessage(";
  const std::string reply = "return window.reply === undefined ? 'pending' : JSON.parse(window.reply);";
  // Stores the raw reply text in window.reply. The reply script answers 'pending' until that is
  // set, and answer() spins until it is not.
  auto ask = [&](const std::string& message) { js(post + message + ").then((r) => { window.reply = r; }); return 1;"); };
  auto answer = [&] {
    std::string text;
    spin_until([&] { return (text = js(reply)) != "\"pending\""; });
    return text;
  };
  GtkFileChooserDialog* dialog = nullptr;
  auto wait_dialog = [&] { return spin_until([&] { return (dialog = open_file_dialog()) != nullptr; }); };

  // Saving: a typed name without an extension takes the chosen filter's first extension.
  ask("{command: 'save_dialog', args: {defaultName: 'DRE 2025.xlsx', filters: ["
      "{name: 'Planilha do Excel', extensions: ['xlsx']}, {name: 'Texto CSV', extensions: ['csv', 'txt']}]}}");
  ASSERT_TRUE(wait_dialog());
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gchar* proposed = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(proposed, "DRE 2025.xlsx");
  g_free(proposed);
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 2u);
  // Filter 1 is "Texto CSV", whose first extension is csv. Together with the name "lancamentos"
  // typed without an extension, the answer must be lancamentos.csv.
  gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_nth_data(filters, 1)));
  g_slist_free(filters);
  gtk_file_chooser_set_current_folder(chooser, root_.c_str());
  gtk_file_chooser_set_current_name(chooser, "lancamentos");
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer(), R"({"ok":true,"value":")" + (root_ / "lancamentos.csv").string() + "\"}");

  // Cancelling answers null.
  ask("{command: 'open_dialog', args: {filters: [{name: 'Extrato (CSV ou OFX)', extensions: ['csv', 'ofx']}]}}");
  ASSERT_TRUE(wait_dialog());
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_OPEN);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answer(), R"({"ok":true,"value":null})");

  // A folder.
  ask("{command: 'open_dialog', args: {directory: true, multiple: false}}");
  ASSERT_TRUE(wait_dialog());
  chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  gtk_file_chooser_set_filename(chooser, (root_ / "pasta").c_str());
  // Gives the chooser time to take the folder before the response is given.
  spin_for(300ms);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  EXPECT_EQ(answer(), R"({"ok":true,"value":")" + (root_ / "pasta").string() + "\"}");
  // None of the dialog calls reached the command layer.
  EXPECT_TRUE(calls_.empty());  // the dialogs never reach the command layer
}

// Writes to local storage, destroys the window, and opens a new one on the same storage folders;
// the value must still be there.
TEST_F(MainWindowTest, LocalStorageSurvivesARestart) {
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  EXPECT_EQ(js("localStorage.setItem('valmora:menu-recolhido', '1'); return 1;"), "1");
  window_.reset();
  // One second passes between the two windows, so the first one's teardown finishes before the
  // second opens on the same folders.
  spin_for(1000ms);
  open();
  EXPECT_EQ(js("return localStorage.getItem('valmora:menu-recolhido');"), "\"1\"");
}

// A stand-in notification server on the session bus that records what it is sent.
class FakeNotificationServer {
 public:
  // Describes Notify with the eight inputs of the freedesktop notification interface: app name,
  // replaced id, icon, summary, body, actions, hints and timeout. It answers one id.
  explicit FakeNotificationServer(GDBusConnection* bus) : bus_(bus) {
    static const char* kXml =
        "<node><interface name='org.freedesktop.Notifications'><method name='Notify'>"
        "<arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='i' direction='in'/><arg type='u' direction='out'/>"
        "</method></interface></node>";
    node_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
    // Static, so the table outlives the registration that refers to it. Only method calls are
    // handled.
    static const GDBusInterfaceVTable vtable = {&FakeNotificationServer::on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications", node_->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
    // The tests wait for owned_ before sending, so no notification is sent before the name has an
    // owner.
    owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                          [](GDBusConnection*, const char*, gpointer data) {
                                            static_cast<FakeNotificationServer*>(data)->owned_ = true;
                                          },
                                          nullptr, this, nullptr);
  }
  ~FakeNotificationServer() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_dbus_node_info_unref(node_);
  }

  bool owned_ = false;
  bool failing_ = false;
  std::vector<std::pair<std::string, std::string>> received_;  // summary, body

 private:
  // Children 3 and 4 are the summary and the body. "&s" borrows the strings from params, and
  // emplace_back copies them into received_ before the call returns.
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    const char* summary = nullptr;
    const char* body = nullptr;
    g_variant_get_child(params, 3, "&s", &summary);
    g_variant_get_child(params, 4, "&s", &body);
    self->received_.emplace_back(summary, body);
    // A failing server answers a D-Bus error; otherwise it answers the id 7.
    if (self->failing_) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.Notifications.Error", "quebrado");
    } else {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    }
  }

  GDBusConnection* bus_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
};

// Checks three things: notification text leaves escaped, a server that answers with an error
// leaves the channel working, and having no server at all does too.
TEST_F(MainWindowTest, NotificationsAreEscapedAndAFailingServerDoesNotBreakThePage) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) GTEST_SKIP() << "no session bus (run through with_display.sh)";
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  const std::string post =
      "const post = (m) => window.webkit.messageHandlers.valmora.postMessage(m).then((r) => JSON.parse(r));";
  // Permission reads as granted from the start, and asking again answers granted too.
  EXPECT_EQ(js("return Notification.permission;"), "\"granted\"");
  EXPECT_EQ(js("return await Notification.requestPermission();"), "\"granted\"");
  {
    FakeNotificationServer server(bus);
    ASSERT_TRUE(spin_until([&] { return server.owned_; }));
    // The C++ "\\n" reaches the script as \n, which becomes a newline in the body and is expected
    // unchanged.
    js("new Notification('Fatura & <b>atrasada</b>', {body: 'Cartão \"Ouro\" 03/2025: R$ 10,00\\ne mais 2'}); return 1;");
    ASSERT_TRUE(spin_until([&] { return !server.received_.empty(); }));
    // &, < and > in the summary arrive as &amp;, &lt; and &gt;, and quotes in the body as &quot;.
    EXPECT_EQ(server.received_[0].first, "Fatura &amp; &lt;b&gt;atrasada&lt;/b&gt;");
    EXPECT_EQ(server.received_[0].second, "Cartão &quot;Ouro&quot; 03/2025: R$ 10,00\ne mais 2");

    server.failing_ = true;
    js("new Notification('Gasto acima do normal', {body: 'Mercado'}); return 1;");
    ASSERT_TRUE(spin_until([&] { return server.received_.size() == 2; }));
    // After the failed Notify, the channel still answers.
    EXPECT_EQ(js(post + "return await post({command: 'eco', args: 1});"), R"({"ok":true,"value":1})");
  }
  // No server at all.
  spin_for(200ms);
  EXPECT_EQ(js("new Notification('Lembrete', {body: 'Conta de luz'}); return 'shown';"), "\"shown\"");
  spin_for(300ms);
  EXPECT_EQ(js(post + "return await post({command: 'eco', args: 2});"), R"({"ok":true,"value":2})");
  g_object_unref(bus);
}

// A stand-in settings portal that answers the colour-scheme preference and announces changes.
class FakeSettingsPortal {
 public:
  // Read answers the stored scheme. change() stores a new one and emits SettingChanged for
  // org.freedesktop.appearance / color-scheme, as the portal does.
  explicit FakeSettingsPortal(GDBusConnection* bus, guint32 scheme) : bus_(bus), scheme_(scheme) {
    static const char* kXml =
        "<node><interface name='org.freedesktop.portal.Settings'><method name='Read'>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>";
    node_ = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeSettingsPortal::on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", node_->interfaces[0], &vtable,
                                                this, nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                                          [](GDBusConnection*, const char*, gpointer data) {
                                            static_cast<FakeSettingsPortal*>(data)->owned_ = true;
                                          },
                                          nullptr, this, nullptr);
  }
  ~FakeSettingsPortal() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_dbus_node_info_unref(node_);
  }
  void change(guint32 scheme) {
    scheme_ = scheme;
    g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                  "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(scheme)),
                                  nullptr);
  }
  bool owned_ = false;

 private:
  static void on_call(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeSettingsPortal*>(data);
    // Read answers the value wrapped in one more variant.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(self->scheme_))));
  }
  GDBusConnection* bus_;
  guint32 scheme_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
};

// Under the portal's colour-scheme values, 1 prefers dark and 2 prefers light, so the page's dark
// media query must follow each change within 5 s.
TEST_F(MainWindowTest, FollowsTheDesktopsColourScheme) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) GTEST_SKIP() << "no session bus (run through with_display.sh)";
  g_files["index.html"] = "<!doctype html><title>x</title>";
  open();
  const std::string dark = "return matchMedia('(prefers-color-scheme: dark)').matches;";
  EXPECT_EQ(js(dark), "false");
  {
    FakeSettingsPortal portal(bus, 1);
    ASSERT_TRUE(spin_until([&] { return portal.owned_; }));
    // Called only once the portal owns its name, so the first Read reaches it.
    follow_desktop_color_scheme();
    EXPECT_TRUE(spin_until([&] { return js(dark) == "true"; }, 5s));
    portal.change(2);  // prefer light
    EXPECT_TRUE(spin_until([&] { return js(dark) == "false"; }, 5s));
    portal.change(1);
    EXPECT_TRUE(spin_until([&] { return js(dark) == "true"; }, 5s));
  }
  // Puts the GTK setting back to light so later tests in this process do not start dark.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  g_object_unref(bus);
}

// The real interface with the real command layer on a fresh data folder: the page asks for the
// system status through the channel and shows its first screen. A picture of it is kept.
TEST(DesktopInterface, ReachesItsFirstScreenThroughTheChannel) {
  // Runs the embedded interface with the real command layer, and skips when no index.html is
  // embedded.
  const AppConfig config = build_app_config();
  if (config.files.find("index.html") == nullptr) GTEST_SKIP() << "no interface embedded (dist/ empty)";
  const fs::path root = fs::temp_directory_path() / ("valmora-shell-e2e-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path app_data = root / "data" / std::string(kIdentifier);
  std::vector<std::string> names;
  std::unique_ptr<app::AppState> state;
  // The handler dereferences state, which is set only after the window is built but before
  // show_and_load, so no page call can come before it.
  auto window = std::make_unique<MainWindow>(
      config,
      [&](std::string_view name, std::string_view args, app::ReplyFn reply) {
        names.emplace_back(name);
        app::handle_request(*state, name, args, std::move(reply));
      },
      WebStorage{app_data / "webview", root / "cache"});
  state = app::setup_app(app_data);
  // The setup step must have succeeded, or the first screen would not be the welcome one.
  ASSERT_FALSE(state->startup_error.has_value());
  window->show_and_load();
  const bool first_screen = spin_until(
      [&] { return run_js(window->view(), "return document.body.innerText.includes('Boas-vindas');") == "true"; },
      60s);
  EXPECT_TRUE(first_screen) << run_js(window->view(), "return document.body.innerText;");
  ASSERT_FALSE(names.empty());
  // The first command the page sends is get_system_status.
  EXPECT_EQ(names.front(), "get_system_status");

  // A picture of the first screen is written only when VALMORA_TEST_ARTIFACTS names a folder.
  if (const char* artifacts = std::getenv("VALMORA_TEST_ARTIFACTS")) {
    spin_for(500ms);
    struct Snapshot {
      bool done = false;
      cairo_surface_t* surface = nullptr;
    } snapshot;
    webkit_web_view_get_snapshot(
        window->view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Snapshot*>(data);
          out->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          out->done = true;
        },
        &snapshot);
    ASSERT_TRUE(spin_until([&] { return snapshot.done; }));
    ASSERT_NE(snapshot.surface, nullptr);
    fs::create_directories(artifacts);
    EXPECT_EQ(cairo_surface_write_to_png(snapshot.surface, (fs::path(artifacts) / "primeira-tela.png").c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(snapshot.surface);
  }

  // The window goes before the exit step, and the exit step must remove valmora.lock from the data
  // folder.
  window.reset();
  app::exit_step(*state);
  EXPECT_FALSE(fs::exists(app_data / "valmora.lock"));
  state.reset();
  fs::remove_all(root);
}

}  // namespace
}  // namespace valmora::shell

// gtest takes its own flags out of argv before GTK parses the rest. Without a display,
// gtk_init_check fails and the run ends with 1.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("sem tela: rode pelo with_display.sh\n", stderr);
    return 1;
  }
  return RUN_ALL_TESTS();
}
