#include "src/shell/gtk/main_window.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/shell/base/channel_reply.h"
#include "src/shell/base/embedded_scheme.h"
#include "src/shell/base/file_dialog_request.h"
#include "src/shell/gtk/app_icon.h"
#include "src/shell/gtk/desktop_notifications.h"
#include "src/shell/gtk/file_dialogs.h"

namespace valmora::shell {

namespace {

constexpr const char* kHandlerName = "valmora";

// The interface is written for Brazil: its date fields, numbers and texts follow this locale
// whatever the language of the system.
constexpr const char* kPageLanguage = "pt-BR";

// Marks the window's page as running inside the desktop window.
constexpr const char* kDesktopMarkerScript =
    "Object.defineProperty(window, '__VALMORA_DESKTOP__', {value: true, enumerable: false});";

// A click on a date field opens WebKit's calendar, which takes the keys typed next (the date typed
// is lost) and speaks the process's language, not the page's. In this window a click only puts
// the caret in the field, where the date is typed day first, as in a browser.
constexpr const char* kDateFieldScript =
    "document.addEventListener('click', (event) => {"
    "  const field = event.target;"
    "  if (field instanceof HTMLInputElement &&"
    "      ['date', 'datetime-local', 'month', 'week', 'time'].includes(field.type)) event.preventDefault();"
    "}, true);";

// WebKit reads every reply value through the one script context it keeps for the messages of its
// pages, and gives each message's value in that same context. A value made in any other context
// (one of our own, or one of WebKit's that it has since let go) is then read by the wrong script
// engine, and the process dies in the engine's allocator a few dozen replies later. So a reply is
// made in the context of the message that asked, on the main thread, and only while that context
// is surely still WebKit's: WebKit lets it go after 10 s without use, so a reply given later than
// this after the context was last seen in use first asks the page for a fresh one.
constexpr auto kContextSurelyKept = std::chrono::seconds(5);

// A script that asks nothing of the page: its result arrives in WebKit's context of the moment.
constexpr const char* kContextProbe = "0";

}  // namespace

// The replies the page waits for. Everything here runs on the main thread, except post(), which any
// thread may call; a reply that comes from elsewhere is handed over to the main thread first.
class MainWindow::Replies : public std::enable_shared_from_this<MainWindow::Replies> {
 public:
  Replies(WebKitWebView* view, std::thread::id main_thread) : view_(view), main_thread_(main_thread) {}
  ~Replies() { close(); }

  // A message of the page arrived, its value made in `context`: the reply's handle, for the
  // request handler or the dialogs. Answering it twice answers once; dropping it unanswered answers
  // a refusal.
  app::ReplyFn take(WebKitScriptMessageReply* reply, JSCContext* context) {
    seen(context);
    const std::uint64_t id = ++last_id_;
    waiting_.emplace(id, webkit_script_message_reply_ref(reply));
    auto ticket = std::make_shared<Ticket>(shared_from_this(), id);
    return [ticket](app::ChannelReply answer) { ticket->answer(std::move(answer)); };
  }

  // The page went away (a new document, its process ended) or the window is closing: the replies
  // it waits for are released unanswered, and no script value is made for them any more.
  void drop_all() {
    for (auto& [id, reply] : waiting_) release_unanswered(reply);
    waiting_.clear();
    held_.clear();
  }

  void close() {
    closed_ = true;
    drop_all();
    if (probe_ != nullptr) {
      g_cancellable_cancel(probe_);
      g_clear_object(&probe_);
    }
    if (context_ != nullptr) g_clear_object(&context_);
    view_ = nullptr;
  }

 private:
  struct Ticket {
    Ticket(std::shared_ptr<Replies> owner, std::uint64_t id) : owner(std::move(owner)), id(id) {}
    ~Ticket() {
      if (!answered.exchange(true)) owner->post(id, shell_refusal("o pedido foi interrompido sem resposta"));
    }
    void answer(app::ChannelReply reply) {
      if (!answered.exchange(true)) owner->post(id, std::move(reply));
    }
    std::shared_ptr<Replies> owner;
    std::uint64_t id;
    std::atomic<bool> answered{false};
  };

  struct Posted {
    std::shared_ptr<Replies> owner;
    std::uint64_t id;
    app::ChannelReply reply;
  };

  // Any thread.
  void post(std::uint64_t id, app::ChannelReply reply) {
    if (std::this_thread::get_id() == main_thread_) {
      deliver(id, std::move(reply));
      return;
    }
    // At the priority of input events: a page that animates while it waits (a spinner on a
    // loaded machine keeps a frame always due) must not hold its own answer back.
    g_idle_add_full(G_PRIORITY_DEFAULT, &Replies::on_posted, new Posted{shared_from_this(), id, std::move(reply)},
                    nullptr);
  }

  static gboolean on_posted(gpointer data) {
    std::unique_ptr<Posted> posted(static_cast<Posted*>(data));
    posted->owner->deliver(posted->id, std::move(posted->reply));
    return G_SOURCE_REMOVE;
  }

  void seen(JSCContext* context) {
    if (context != context_) {
      if (context_ != nullptr) g_object_unref(context_);
      context_ = JSC_CONTEXT(g_object_ref(context));
    }
    seen_at_ = std::chrono::steady_clock::now();
  }

  void deliver(std::uint64_t id, app::ChannelReply reply) {
    if (closed_ || !waiting_.contains(id)) return;  // its page is gone
    // Replies keep their order: none goes past one held for a fresh context.
    if (held_.empty() && context_ != nullptr && std::chrono::steady_clock::now() - seen_at_ < kContextSurelyKept) {
      send(id, reply);
      return;
    }
    held_.emplace_back(id, std::move(reply));
    probe();
  }

  void send(std::uint64_t id, const app::ChannelReply& reply) {
    const auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    WebKitScriptMessageReply* message = it->second;
    waiting_.erase(it);
    // The reply goes to the page as JSON text, which keeps the members of every object in the
    // order the command layer wrote them.
    JSCValue* value = jsc_value_new_string(context_, reply_envelope(reply).c_str());
    webkit_script_message_reply_return_value(message, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(message);
    // WebKit has just used its context to read the value.
    seen_at_ = std::chrono::steady_clock::now();
  }

  static void release_unanswered(WebKitScriptMessageReply* reply) {
    webkit_script_message_reply_return_error_message(reply, "a página foi trocada");
    webkit_script_message_reply_unref(reply);
  }

  // Asks the page for WebKit's context of the moment; the held replies follow its answer.
  void probe() {
    if (probe_ != nullptr || view_ == nullptr) return;
    probe_ = g_cancellable_new();
    webkit_web_view_evaluate_javascript(view_, kContextProbe, -1, nullptr, nullptr, probe_, &Replies::on_probed,
                                        new std::shared_ptr<Replies>(shared_from_this()));
  }

  static void on_probed(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Replies>> owner(static_cast<std::shared_ptr<Replies>*>(data));
    Replies& self = **owner;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (cancelled) return;  // the window is closing; nothing is left to answer
    g_clear_object(&self.probe_);
    if (value != nullptr) {
      self.seen(jsc_value_get_context(value));
      g_object_unref(value);
    }
    std::vector<std::pair<std::uint64_t, app::ChannelReply>> held;
    held.swap(self.held_);
    if (self.closed_) return;
    for (auto& [id, reply] : held) {
      if (value != nullptr) {
        self.send(id, reply);
      } else if (const auto it = self.waiting_.find(id); it != self.waiting_.end()) {
        // The page could not be asked (it is being replaced): nothing is made in a context that
        // may be gone; the page, if still there, is told the answer was lost.
        WebKitScriptMessageReply* message = it->second;
        self.waiting_.erase(it);
        webkit_script_message_reply_return_error_message(message, "a resposta não pôde ser entregue à página");
        webkit_script_message_reply_unref(message);
      }
    }
  }

  WebKitWebView* view_;
  std::thread::id main_thread_;
  bool closed_ = false;
  std::uint64_t last_id_ = 0;
  std::map<std::uint64_t, WebKitScriptMessageReply*> waiting_;
  std::vector<std::pair<std::uint64_t, app::ChannelReply>> held_;
  JSCContext* context_ = nullptr;  // WebKit's context as last seen in use
  std::chrono::steady_clock::time_point seen_at_;
  GCancellable* probe_ = nullptr;
};

namespace {

// The text of a property of a message object, when it is a string.
std::optional<std::string> string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::string> out;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    out = text;
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  return out;
}

// The arguments of a message as JSON text: "" when absent, nothing when they cannot be written.
std::optional<std::string> args_property(JSCValue* object) {
  JSCValue* value = jsc_value_object_get_property(object, "args");
  std::optional<std::string> out;
  if (value == nullptr || jsc_value_is_undefined(value)) {
    out = std::string();
  } else if (gchar* json = jsc_value_to_json(value, 0)) {
    out = json;
    g_free(json);
  }
  if (value != nullptr) g_object_unref(value);
  return out;
}

bool is_kept_menu_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct MainWindow::Impl {
  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const SchemeResponse answer = answer_for_uri(self->config_, webkit_uri_scheme_request_get_uri(request));
    auto* body = new std::string(answer.body);
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), answer.reason.c_str());
    const std::string mime = answer.content_type.substr(0, answer.content_type.find(';'));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // Only the page of our own origin in the main frame may talk to the native side.
    const char* page_uri = self->view_ != nullptr ? webkit_web_view_get_uri(self->view_) : nullptr;
    if (page_uri == nullptr || !own_path(page_uri)) {
      webkit_script_message_reply_return_error_message(reply, "mensagem recusada");
      return TRUE;
    }
    // The message's value was made in WebKit's context of the moment: its reply is made there.
    const app::ReplyFn answer = self->replies_->take(reply, jsc_value_get_context(message));
    const auto name = jsc_value_is_object(message) ? string_property(message, "command") : std::nullopt;
    if (!name) {
      answer(shell_refusal("mensagem sem o nome do comando"));
      return TRUE;
    }
    const auto args = args_property(message);
    if (!args) {
      answer(shell_refusal("argumentos ilegíveis para " + *name));
      return TRUE;
    }
    if (const ServiceConfig* service = self->config_.service_for_call(*name)) {
      if (!self->config_.allows(self->config_.window.label, service->permission)) {
        answer(shell_refusal("serviço não permitido: " + *name));
      } else if (service->kind == ServiceKind::FileDialog) {
        open_dialog(self, *name, *args, answer);
      }
      return TRUE;
    }
    try {
      self->handler_(*name, *args, answer);
    } catch (const std::exception& e) {
      answer(shell_refusal(e.what()));
    }
    return TRUE;
  }

  static void open_dialog(MainWindow* self, std::string_view name, std::string_view args, const app::ReplyFn& answer) {
    auto done = [answer](std::optional<std::string> path) { answer(dialog_answer(path)); };
    try {
      bool shown = false;
      if (self->dialogs_ == nullptr) {
        shown = false;
      } else if (name == kSaveDialogCall) {
        shown = self->dialogs_->show_save(read_save_dialog_request(args), std::move(done));
      } else {
        shown = self->dialogs_->show_open(read_open_dialog_request(args), std::move(done));
      }
      if (!shown) answer(shell_refusal("já há uma janela de arquivo aberta"));
    } catch (const DialogArgsError& e) {
      answer(shell_refusal(e.what()));
    }
  }

  // A new document replaced the page (or its process ended): a dialog it asked for is closed, and
  // neither its answer nor any other the page waited for is handed to the page that follows.
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    if (self->dialogs_ != nullptr) self->dialogs_->close();
    self->replies_->drop_all();
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri != nullptr && own_path(uri)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        // Our own pages are shown; nothing is ever downloaded.
        if (uri != nullptr && own_path(uri) && webkit_response_policy_decision_is_mime_type_supported(response)) {
          webkit_policy_decision_use(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      default:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
  }

  static GtkWidget* create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) &&
        self->config_.allows(self->config_.window.label, kNotificationPermission)) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }

  static void initialize_notification_permissions(WebKitWebContext* context, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (!self->config_.allows(self->config_.window.label, kNotificationPermission)) return;
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri((std::string(kOrigin) + "/").c_str());
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
  }

  static gboolean show_notification(WebKitWebView*, WebKitNotification* notification, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    show_desktop_notification(self->config_.product.product_name, title != nullptr ? title : "",
                              body != nullptr ? body : "");
    return TRUE;
  }

  // Keeps only the editing entries (copy, paste, spelling and the like): the page has no use for
  // navigation, downloads or opening links elsewhere.
  static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* it = items; it != nullptr; it = it->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(it->data);
      if (!webkit_context_menu_item_is_separator(item) &&
          !is_kept_menu_action(webkit_context_menu_item_get_stock_action(item))) {
        webkit_context_menu_remove(menu, item);
      }
    }
    g_list_free(items);
    // Drop separators that no longer separate anything.
    bool previous_was_separator = true;
    items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* it = items; it != nullptr; it = it->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(it->data);
      const bool separator = webkit_context_menu_item_is_separator(item);
      const bool last = it->next == nullptr;
      if (separator && (previous_was_separator || last)) {
        webkit_context_menu_remove(menu, item);
      } else {
        previous_was_separator = separator;
      }
    }
    g_list_free(items);
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
  }

  static void web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->dialogs_ != nullptr) self->dialogs_->close();
    self->replies_->drop_all();
    // A crashed page would leave an empty window: start the interface again.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
  }

  // The topmost dialog on screen that is not the file-dialog service's own (the print dialog, a
  // question of the file chooser or of the print dialog), if any.
  static GtkDialog* other_dialog(MainWindow* self) {
    std::vector<GtkWindow*> shown;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
      auto* window = GTK_WINDOW(it->data);
      if (GTK_IS_DIALOG(window) && !GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
          (self->dialogs_ == nullptr || window != self->dialogs_->question())) {
        shown.push_back(window);
      }
    }
    g_list_free(windows);
    for (GtkWindow* window : shown) {
      bool covered = false;
      for (GtkWindow* other : shown) covered = covered || gtk_window_get_transient_for(other) == window;
      if (!covered) return GTK_DIALOG(window);
    }
    return nullptr;
  }

  // One step of the end: cancels the topmost dialog of someone else's and waits for its loop to
  // end, or, once there is none, cancels the file dialog and destroys the window. True when done.
  static bool end_step(MainWindow* self) {
    if (self->window_ == nullptr) return true;
    if (GtkDialog* dialog = other_dialog(self)) {
      gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
      return false;
    }
    // Inside a dialog's own loop (the print dialog runs one): the window goes once it has ended.
    if (g_main_depth() > 1) return false;
    if (self->dialogs_ != nullptr) self->dialogs_->cancel();
    gtk_widget_destroy(GTK_WIDGET(self->window_));
    return true;
  }

  static gboolean end_later(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (!end_step(self)) return G_SOURCE_CONTINUE;
    self->ending_source_ = 0;
    return G_SOURCE_REMOVE;
  }

  static gboolean on_signal(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->window_ != nullptr && self->stuck_source_ == 0 && self->on_stuck_) {
      self->stuck_source_ = g_timeout_add(1500, &Impl::still_there, self);
    }
    self->end();
    return G_SOURCE_CONTINUE;
  }

  static gboolean still_there(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->stuck_source_ = 0;
    if (self->window_ != nullptr && self->on_stuck_) self->on_stuck_();
    return G_SOURCE_REMOVE;
  }

  static void window_destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->dialogs_.reset();  // a dialog still open goes with its window, unanswered
    self->replies_->close();
    self->window_ = nullptr;
    self->view_ = nullptr;
    if (self->closed_) return;
    self->closed_ = true;
    if (self->on_closed_) self->on_closed_();
  }
};

MainWindow::MainWindow(const AppConfig& config, RequestHandler handler, const WebStorage& storage)
    : config_(config), handler_(std::move(handler)), main_thread_(std::this_thread::get_id()) {
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", storage.data_dir.c_str(), "base-cache-directory", storage.cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const gchar* const languages[] = {kPageLanguage, nullptr};
  webkit_web_context_set_preferred_languages(context_, languages);
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &Impl::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(context_, "initialize-notification-permissions",
                   G_CALLBACK(&Impl::initialize_notification_permissions), this);

  content_ = webkit_user_content_manager_new();
  g_signal_connect(content_, (std::string("script-message-with-reply-received::") + kHandlerName).c_str(),
                   G_CALLBACK(&Impl::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName, nullptr);
  WebKitUserScript* marker = webkit_user_script_new(kDesktopMarkerScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, marker);
  webkit_user_script_unref(marker);
  WebKitUserScript* dates = webkit_user_script_new(kDateFieldScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, dates);
  webkit_user_script_unref(dates);

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_default_charset(settings, "utf-8");
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Impl::decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&Impl::create_web_view), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(&Impl::permission_request), this);
  g_signal_connect(view_, "show-notification", G_CALLBACK(&Impl::show_notification), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(&Impl::context_menu), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&Impl::web_process_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Impl::load_changed), this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(config_.window.title).c_str());
  gtk_window_set_default_size(window_, static_cast<int>(config_.window.width), static_cast<int>(config_.window.height));
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(config_.window.min_width);
  hints.min_height = static_cast<int>(config_.window.min_height);
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  set_app_icon(window_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(&Impl::window_destroyed), this);
  dialogs_ = std::make_unique<FileDialogs>(window_);
  replies_ = std::make_shared<Replies>(view_, main_thread_);
}

MainWindow::~MainWindow() {
  for (guint& source : signal_sources_) {
    if (source != 0) g_source_remove(std::exchange(source, 0));
  }
  if (ending_source_ != 0) g_source_remove(std::exchange(ending_source_, 0));
  if (stuck_source_ != 0) g_source_remove(std::exchange(stuck_source_, 0));
  dialogs_.reset();
  replies_->close();
  if (window_ != nullptr) {
    closed_ = true;  // torn down by its owner: no callback
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(context_, this);
  g_object_unref(content_);
  g_object_unref(context_);
}

void MainWindow::show_and_load() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  webkit_web_view_load_uri(view_, own_page_uri(config_.window.page).c_str());
}

void MainWindow::close() {
  if (window_ != nullptr) gtk_window_close(window_);
}

void MainWindow::end() {
  if (window_ == nullptr || ending_) return;
  ending_ = true;
  if (!Impl::end_step(this) && window_ != nullptr) ending_source_ = g_timeout_add(50, &Impl::end_later, this);
}

void MainWindow::end_on_signals(std::function<void()> stuck) {
  on_stuck_ = std::move(stuck);
  if (signal_sources_[0] != 0) return;
  signal_sources_[0] = g_unix_signal_add(SIGTERM, &Impl::on_signal, this);
  signal_sources_[1] = g_unix_signal_add(SIGINT, &Impl::on_signal, this);
}

}  // namespace valmora::shell
