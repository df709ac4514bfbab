#pragma once
// The file-dialog service: the system's open and save dialogs (GtkFileChooserNative, so a desktop
// portal is used where there is one), modal to the window and answered asynchronously: the event
// loop keeps running while the dialog is open.
//
// One window shows at most one file dialog at a time. The answer is handed over from the main
// loop once the dialog's own event handling has finished, never from inside it: the dialog is
// destroyed first, then its request receives the path, exactly once. A dialog closed by its owner
// (the page went away, the window is closing) answers nothing.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "src/shell/base/file_dialog_request.h"

namespace valmora::shell {

// Receives the chosen path, or nothing when the user cancelled. Called at most once, on the main
// thread, from the main loop.
using DialogDone = std::function<void(std::optional<std::string> path)>;

class FileDialogs {
 public:
  explicit FileDialogs(GtkWindow* parent) : parent_(parent) {}
  ~FileDialogs() { close(); }
  FileDialogs(const FileDialogs&) = delete;
  FileDialogs& operator=(const FileDialogs&) = delete;

  // True while a dialog is on screen or its answer has not been handed over yet.
  bool busy() const { return active_ != nullptr; }

  // One file (or, with `directory`, one folder), with the request's name filters. Answers false,
  // showing nothing and never calling `done`, while another dialog is busy.
  bool show_open(const OpenDialogRequest& request, DialogDone done);

  // A path to save to, proposing the request's name; the overwrite of an existing file is
  // confirmed in the dialog. A typed name without an extension gets the chosen filter's first
  // extension; when a file of that final name exists, the user is asked before it is replaced
  // ("Substituir"), and "Cancelar" goes back to the dialog with the final name. Answers false, like
  // show_open, while another dialog is busy.
  bool show_save(const SaveDialogRequest& request, DialogDone done);

  // Closes the dialog on screen, if any; its `done` is dropped without being called.
  void close();

  // Closes the dialog on screen, if any, as the user's cancel would: its `done` receives nothing.
  void cancel();

  // The question of this service on screen (the replacement of a file), if any.
  GtkWindow* question() const;

 private:
  struct Active;
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer data);
  static void on_question(GtkDialog* question, gint response, gpointer data);
  static void ask_before_replacing(Active* active, const std::string& path);
  static void answer(Active* active, std::optional<std::string> path);
  static gboolean hand_over(gpointer data);
  bool show(Active* active);
  static void release(Active* active);

  GtkWindow* parent_;
  Active* active_ = nullptr;
};

}  // namespace valmora::shell
