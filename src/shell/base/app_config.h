#pragma once
// The fixed description of the desktop application that the window reads once at start: the
// product, its one window, the content security policy of the web view, what the page may ask of
// the shell, the shell services it loads and the interface files it shows. Nothing in it changes
// while the program runs.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/embedded/embedded_files.h"

namespace valmora::shell {

inline constexpr std::string_view kProductName = "Valmora";
inline constexpr std::string_view kExecutableName = "valmora";
inline constexpr std::string_view kVersion = "1.11.1";
// Reverse-domain application identifier; its last label is the product name in lower case. The
// per-user application-data folder is named after it.
inline constexpr std::string_view kIdentifier = "br.com.valmora";
inline constexpr std::string_view kDescription = "Valmora — gestão financeira familiar";

// The web view's policy. The page talks to the native side through a script message handler,
// which the policy does not govern, so nothing follows the channel's scheme.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; connect-src ipc:";

struct ProductInfo {
  std::string_view product_name;
  std::string_view executable_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
};

struct WindowConfig {
  std::string_view label;  // "main"
  std::string_view page;   // the embedded page the window opens
  std::string_view title;
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
};

// One capability: a named group of permissions granted to some windows.
struct Capability {
  std::string_view identifier;
  std::vector<std::string_view> windows;
  std::vector<std::string_view> permissions;
};

// The permission that opens each shell service to the page.
inline constexpr std::string_view kCorePermission = "core:default";
inline constexpr std::string_view kDialogPermission = "dialog:default";
inline constexpr std::string_view kNotificationPermission = "notification:default";

// The request-channel names of the file-dialog service.
inline constexpr std::string_view kOpenDialogCall = "open_dialog";
inline constexpr std::string_view kSaveDialogCall = "save_dialog";

enum class ServiceKind { FileDialog, Notification };

// A shell service loaded at start: the permission that opens it and the request-channel names it
// answers itself (the notification service is reached through the page's Notification object).
struct ServiceConfig {
  ServiceKind kind;
  std::string_view name;
  std::string_view permission;
  std::vector<std::string_view> channel_names;
};

// The interface files compiled into the executable.
struct FileTable {
  const embedded::EmbeddedFile* (*find)(std::string_view path) = nullptr;
  std::optional<std::string> (*decompress)(const embedded::EmbeddedFile& file) = nullptr;
  std::size_t (*count)() = nullptr;
};

struct AppConfig {
  ProductInfo product;
  WindowConfig window;
  std::string_view content_security_policy;
  std::vector<Capability> capabilities;
  std::vector<ServiceConfig> services;
  FileTable files;

  // True when a capability grants `permission` to the window labelled `window_label`.
  [[nodiscard]] bool allows(std::string_view window_label, std::string_view permission) const;
  // The service that answers the request-channel call `name` itself, or null.
  [[nodiscard]] const ServiceConfig* service_for_call(std::string_view name) const;
};

// The configuration of this program.
[[nodiscard]] AppConfig build_app_config();

// Builds the configuration on a thread of its own with an 8 MiB stack and waits for it. Throws
// std::runtime_error (Portuguese text) when the thread cannot be started, or rethrows what the
// build threw.
[[nodiscard]] AppConfig build_app_config_on_own_thread();

inline constexpr std::size_t kConfigThreadStackBytes = std::size_t{8} * 1024 * 1024;

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it; rethrows what
// `work` threw. Throws std::runtime_error when the thread cannot be started.
void run_on_own_thread(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace valmora::shell
