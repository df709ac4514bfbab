#pragma once
// The one window of the application: a GTK window hosting a WebKitGTK web view that shows the
// embedded interface under the origin "valmora://app" and talks to the native side through the
// script message handler "valmora" (see channel_reply.h for the reply's shape).
//
// The web view only ever shows our own origin: navigation to any other address, in any frame, is
// refused, new windows are never opened, and messages are taken only while the main frame shows
// our origin. Calls of the file-dialog service are answered here (one dialog at a time; a dialog
// still open when its page goes away or the window closes is closed unanswered); every other call
// goes to the request handler given at construction (the program gives a CommandThread's, so that
// no command runs on the window's thread). Whatever thread answers, the answer is handed to the
// page on the window's thread, made in the script context WebKit gave the message, and never once
// the page that asked is gone.
//
// The page's locale is Brazilian Portuguese whatever the process's: date fields read and show
// day/month/year and the page's language is "pt-BR". A click on a date field puts the caret in it
// for typing; WebKit's own calendar (in the process's language, taking the keys) is not opened.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "src/app/request_channel.h"
#include "src/shell/base/app_config.h"
#include "src/shell/base/command_thread.h"

namespace valmora::shell {

class FileDialogs;

struct WebStorage {
  std::filesystem::path data_dir;   // local storage and the other website data; persists
  std::filesystem::path cache_dir;  // caches
};

class MainWindow {
 public:
  // Creates the window and its web view from `config` (not yet shown, nothing loaded). Needs GTK
  // initialised on this thread, which becomes the thread that answers the page.
  MainWindow(const AppConfig& config, RequestHandler handler, const WebStorage& storage);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window and loads the configuration's page.
  void show_and_load();
  // Closes the window as the user would; the "closed" callback follows.
  void close();
  // Ends the window whatever it shows: the dialogs on it are closed as cancelled first (a file
  // dialog answers the page that nothing was chosen; the print dialog and any question are
  // cancelled), then the window goes and the "closed" callback follows. A dialog that runs a loop
  // of its own is let out of it before the window goes. Calling it again changes nothing.
  void end();
  // From now on SIGTERM and SIGINT end the window. `stuck` is called, once, when the window is
  // still there 1.5 s after such a signal (a dialog that would not close).
  void end_on_signals(std::function<void()> stuck);
  // Called once when the window is gone (closed by the user, the window manager or close()).
  void on_closed(std::function<void()> callback) { on_closed_ = std::move(callback); }

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  const AppConfig& config() const { return config_; }

 private:
  struct Impl;
  class Replies;
  const AppConfig& config_;
  RequestHandler handler_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::thread::id main_thread_;
  std::unique_ptr<FileDialogs> dialogs_;
  std::shared_ptr<Replies> replies_;
  std::function<void()> on_closed_;
  std::function<void()> on_stuck_;
  guint signal_sources_[2] = {0, 0};
  guint ending_source_ = 0;
  guint stuck_source_ = 0;
  bool ending_ = false;
  bool closed_ = false;

  friend struct Impl;
};

}  // namespace valmora::shell
