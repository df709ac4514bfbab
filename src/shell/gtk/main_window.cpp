#include "src/shell/gtk/main_window.h"

#include <libsoup/soup.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>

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

// One reply handed to the page, with the references it needs; released on the main thread.
struct Delivery {
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::string text;  // the reply object as JSON text (see channel_reply.h)

  ~Delivery() {
    if (reply != nullptr) webkit_script_message_reply_unref(reply);
    if (context != nullptr) g_object_unref(context);
  }
};

// The reply goes to the page as JSON text, which keeps the members of every object in the order
// the command layer wrote them.
void deliver_now(Delivery& delivery) {
  JSCValue* value = jsc_value_new_string(delivery.context, delivery.text.c_str());
  webkit_script_message_reply_return_value(delivery.reply, value);
  g_object_unref(value);
}

gboolean deliver_on_main(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  deliver_now(*delivery);
  delete delivery;
  return G_SOURCE_REMOVE;
}

// Answers are built in a script context of the process's own, never in the one a message came in:
// the engine may drop and replace that one while an answer is still pending (a file dialog stays
// open for as long as the user likes). It lives as long as the process: the script engine does
// not take well to a context torn down and another made in the same process.
JSCContext* reply_context() {
  static JSCContext* const context = jsc_context_new();
  return context;
}

// The reply of one message. The request handler may answer on any thread; the answer is handed to
// the page on the main thread. A call whose last handle is dropped without an answer is answered
// with a refusal, so the page's promise always settles.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, std::thread::id main_thread)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        main_thread_(main_thread) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!answered_.load()) answer(shell_refusal("o pedido foi interrompido sem resposta"));
  }

  void answer(const app::ChannelReply& reply) {
    if (answered_.exchange(true)) return;
    auto* delivery = new Delivery{std::exchange(reply_, nullptr), std::exchange(context_, nullptr), reply_envelope(reply)};
    if (std::this_thread::get_id() == main_thread_) {
      deliver_now(*delivery);
      delete delivery;
    } else {
      // At the priority of input events: a page that animates while it waits (a spinner on a
      // loaded machine keeps a frame always due) must not hold its own answer back.
      g_idle_add_full(G_PRIORITY_DEFAULT, &deliver_on_main, delivery, nullptr);
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::thread::id main_thread_;
  std::atomic<bool> answered_{false};
};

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
    auto pending = std::make_shared<PendingReply>(reply, reply_context(), self->main_thread_);
    const auto name = jsc_value_is_object(message) ? string_property(message, "command") : std::nullopt;
    if (!name) {
      pending->answer(shell_refusal("mensagem sem o nome do comando"));
      return TRUE;
    }
    const auto args = args_property(message);
    if (!args) {
      pending->answer(shell_refusal("argumentos ilegíveis para " + *name));
      return TRUE;
    }
    if (const ServiceConfig* service = self->config_.service_for_call(*name)) {
      if (!self->config_.allows(self->config_.window.label, service->permission)) {
        pending->answer(shell_refusal("serviço não permitido: " + *name));
      } else if (service->kind == ServiceKind::FileDialog) {
        open_dialog(self, *name, *args, pending);
      }
      return TRUE;
    }
    try {
      self->handler_(*name, *args, [pending](app::ChannelReply answer) { pending->answer(answer); });
    } catch (const std::exception& e) {
      pending->answer(shell_refusal(e.what()));
    }
    return TRUE;
  }

  static void open_dialog(MainWindow* self, std::string_view name, std::string_view args,
                          const std::shared_ptr<PendingReply>& pending) {
    auto done = [pending](std::optional<std::string> path) { pending->answer(dialog_answer(path)); };
    try {
      bool shown = false;
      if (self->dialogs_ == nullptr) {
        shown = false;
      } else if (name == kSaveDialogCall) {
        shown = self->dialogs_->show_save(read_save_dialog_request(args), std::move(done));
      } else {
        shown = self->dialogs_->show_open(read_open_dialog_request(args), std::move(done));
      }
      if (!shown) pending->answer(shell_refusal("já há uma janela de arquivo aberta"));
    } catch (const DialogArgsError& e) {
      pending->answer(shell_refusal(e.what()));
    }
  }

  // A new document replaced the page (or its process ended): a dialog it asked for is closed, and
  // its answer is never handed to the page that follows.
  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event == WEBKIT_LOAD_COMMITTED && self->dialogs_ != nullptr) self->dialogs_->close();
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
    // A crashed page would leave an empty window: start the interface again.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) webkit_web_view_reload(view);
  }

  static void window_destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->dialogs_.reset();  // a dialog still open goes with its window, unanswered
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
}

MainWindow::~MainWindow() {
  dialogs_.reset();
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

}  // namespace valmora::shell
