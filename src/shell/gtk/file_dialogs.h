#pragma once
// The file-dialog service: the system's open and save dialogs (GtkFileChooserNative, so a desktop
// portal is used where there is one), modal to the window and answered asynchronously: the event
// loop keeps running while the dialog is open.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "src/shell/base/file_dialog_request.h"

namespace valmora::shell {

// Receives the chosen path, or nothing when the user cancelled. Called once, on the main thread.
using DialogDone = std::function<void(std::optional<std::string> path)>;

// One file (or, with `directory`, one folder), with the request's name filters.
void show_open_dialog(GtkWindow* parent, const OpenDialogRequest& request, DialogDone done);

// A path to save to, proposing the request's name; the overwrite of an existing file is confirmed
// in the dialog. A typed name without an extension gets the chosen filter's first extension.
void show_save_dialog(GtkWindow* parent, const SaveDialogRequest& request, DialogDone done);

}  // namespace valmora::shell
