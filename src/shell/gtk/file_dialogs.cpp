#include "src/shell/gtk/file_dialogs.h"

#include <string_view>
#include <utility>
#include <vector>

namespace valmora::shell {

namespace {

struct PendingDialog {
  GtkFileChooserNative* dialog = nullptr;
  std::vector<NameFilter> filters;
  std::vector<GtkFileFilter*> gtk_filters;  // owned by the dialog, same order as `filters`
  bool save = false;
  DialogDone done;
};

void add_filters(PendingDialog& pending) {
  auto* chooser = GTK_FILE_CHOOSER(pending.dialog);
  for (const auto& filter : pending.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_glob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    pending.gtk_filters.push_back(gtk_filter);
  }
  if (!pending.gtk_filters.empty()) gtk_file_chooser_set_filter(chooser, pending.gtk_filters.front());
}

// The first extension of the filter chosen in the dialog (the first filter when the dialog does
// not say which).
std::string_view chosen_extension(const PendingDialog& pending) {
  if (pending.filters.empty()) return {};
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(pending.dialog));
  for (std::size_t i = 0; i < pending.gtk_filters.size(); ++i) {
    if (pending.gtk_filters[i] == chosen) return pending.filters[i].extensions.front();
  }
  return pending.filters.front().extensions.front();
}

void on_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(pending->dialog))) {
      path = name;
      g_free(name);
      if (pending->save) path = with_default_extension(*path, chosen_extension(*pending));
    }
  }
  DialogDone done = std::move(pending->done);
  g_object_unref(pending->dialog);
  delete pending;
  done(std::move(path));
}

void show(PendingDialog* pending) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(pending->dialog), TRUE);
  g_signal_connect(pending->dialog, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(pending->dialog));
}

}  // namespace

void show_open_dialog(GtkWindow* parent, const OpenDialogRequest& request, DialogDone done) {
  auto* pending = new PendingDialog;
  pending->done = std::move(done);
  if (request.directory) {
    pending->dialog = gtk_file_chooser_native_new("Escolher pasta", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                  "_Escolher", "_Cancelar");
  } else {
    pending->dialog =
        gtk_file_chooser_native_new("Abrir arquivo", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", "_Cancelar");
    pending->filters = request.filters;
    add_filters(*pending);
  }
  auto* chooser = GTK_FILE_CHOOSER(pending->dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  show(pending);
}

void show_save_dialog(GtkWindow* parent, const SaveDialogRequest& request, DialogDone done) {
  auto* pending = new PendingDialog;
  pending->done = std::move(done);
  pending->save = true;
  pending->dialog =
      gtk_file_chooser_native_new("Salvar como", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
  pending->filters = request.filters;
  add_filters(*pending);
  auto* chooser = GTK_FILE_CHOOSER(pending->dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  show(pending);
}

}  // namespace valmora::shell
