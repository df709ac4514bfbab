/*
 * Builds the program's fixed AppConfig and answers permission and service lookups on it; all its
 * strings view constexpr literals, so copies of the config stay valid for the program's life.
 * run_on_own_thread runs a function on a fresh pthread with a chosen stack size, joins it and
 * rethrows on the caller's thread whatever the function threw. build_app_config_on_own_thread uses
 * it to build the config there.
 */
#include "src/shell/base/app_config.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace valmora::shell {

// The window and the permission must be listed in the same capability, and matching is exact and
// case-sensitive: allows("main", "dialog:default") is true, allows("other", "dialog:default")
// false.
bool AppConfig::allows(std::string_view window_label, std::string_view permission) const {
  return std::any_of(capabilities.begin(), capabilities.end(), [&](const Capability& c) {
    return std::find(c.windows.begin(), c.windows.end(), window_label) != c.windows.end() &&
           std::find(c.permissions.begin(), c.permissions.end(), permission) != c.permissions.end();
  });
}

// Returns the first service that lists the name; the pointer aims into services and lives as long
// as this config. The notification service lists no names, so it is never returned.
const ServiceConfig* AppConfig::service_for_call(std::string_view name) const {
  for (const auto& service : services) {
    if (std::find(service.channel_names.begin(), service.channel_names.end(), name) != service.channel_names.end()) {
      return &service;
    }
  }
  return nullptr;
}

AppConfig build_app_config() {
  AppConfig config;
  config.product = {kProductName, kExecutableName, kVersion, kIdentifier, kDescription};
  config.window = {
      .label = "main",
      .page = "index.html",
      .title = kProductName,
      .width = 1366.0,
      .height = 860.0,
      .min_width = 1024.0,
      .min_height = 640.0,
  };
  config.content_security_policy = kContentSecurityPolicy;
  config.capabilities = {
      {"default", {"main"}, {kCorePermission, kDialogPermission, kNotificationPermission}},
  };
  config.services = {
      {ServiceKind::FileDialog, "dialog", kDialogPermission, {kOpenDialogCall, kSaveDialogCall}},
      {ServiceKind::Notification, "notification", kNotificationPermission, {}},
  };
  config.files = {&embedded::find_file, &embedded::decompress, &embedded::file_count};
  return config;
}

namespace {

struct ThreadJob {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

// An exception must not leave the start routine, so it is kept in the job for the joining thread
// to rethrow.
void* run_job(void* arg) {
  auto* job = static_cast<ThreadJob*>(arg);
  try {
    (*job->work)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

std::string thread_error(const char* step, int code) {
  return std::string("não foi possível ") + step + " a thread da configuração: " + std::strerror(code);
}

}  // namespace

void run_on_own_thread(std::size_t stack_bytes, const std::function<void()>& work) {
  // job lives on this stack; the join below keeps it alive until the thread is done with it.
  ThreadJob job{&work, nullptr};
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) throw std::runtime_error(thread_error("preparar", rc));
  // A failed setstacksize skips pthread_create and is reported as a failure to start.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error(thread_error("iniciar", rc));
  if (rc = pthread_join(thread, nullptr); rc != 0) throw std::runtime_error(thread_error("aguardar", rc));
  if (job.failure) std::rethrow_exception(job.failure);
}

AppConfig build_app_config_on_own_thread() {
  AppConfig config;
  run_on_own_thread(kConfigThreadStackBytes, [&config] { config = build_app_config(); });
  return config;
}

}  // namespace valmora::shell
