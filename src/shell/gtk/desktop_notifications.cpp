/*
 * Sends one notification per call. The texts are made valid UTF-8 and escaped, copied into a heap
 * Outgoing, and carried through the asynchronous session-bus lookup into a Notify call whose reply
 * is discarded. on_bus owns the Outgoing and deletes it whether or not a bus was found.
 */
#include "src/shell/gtk/desktop_notifications.h"

#include <gio/gio.h>

#include <string>

#include "src/shell/base/notification_text.h"

namespace valmora::shell {

namespace {

struct Outgoing {
  std::string app_name;
  std::string summary;
  std::string body;
};

// D-Bus strings must be valid UTF-8.
std::string valid_utf8(std::string_view text) {
  // Invalid sequences are replaced, not dropped, and the result is copied up to its terminating
  // NUL.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

void on_sent(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error)) {
    g_variant_unref(reply);
  }
  g_clear_error(&error);  // no server, or it refused: the notification is simply not shown
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* outgoing = static_cast<Outgoing*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus != nullptr) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Replaces-id 0 asks for a new notification. The icon is empty, no actions or hints are sent,
    // and expiry -1 leaves the timeout to the server.
    GVariant* params = g_variant_new("(susssasa{sv}i)", outgoing->app_name.c_str(), 0u, "",
                                     outgoing->summary.c_str(), outgoing->body.c_str(), &actions, &hints, -1);
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", params, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &on_sent, nullptr);
    g_object_unref(bus);
  }
  g_clear_error(&error);
  delete outgoing;
}

}  // namespace

void show_desktop_notification(std::string_view app_name, std::string_view title, std::string_view body) {
  // Copies are made now because the views may not outlive this call, while the bus arrives later.
  // The app name is only made valid, not escaped.
  auto* outgoing = new Outgoing{valid_utf8(app_name), escape_markup(valid_utf8(title)), escape_markup(valid_utf8(body))};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &on_bus, outgoing);
}

}  // namespace valmora::shell
