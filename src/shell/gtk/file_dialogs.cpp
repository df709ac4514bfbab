#include "src/shell/gtk/file_dialogs.h"

#include <string_view>
#include <utility>
#include <vector>

namespace valmora::shell {

struct FileDialogs::Active {
  FileDialogs* owner = nullptr;
  GtkFileChooserNative* dialog = nullptr;
  std::vector<NameFilter> filters;
  std::vector<GtkFileFilter*> gtk_filters;  // owned by the dialog, same order as `filters`
  bool save = false;
  DialogDone done;
  gulong response_handler = 0;
  guint hand_over_source = 0;  // set once the user answered
  std::optional<std::string> path;
};

namespace {

void add_filters(GtkFileChooser* chooser, const std::vector<NameFilter>& filters,
                 std::vector<GtkFileFilter*>& gtk_filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension_glob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
    gtk_filters.push_back(gtk_filter);
  }
  if (!gtk_filters.empty()) gtk_file_chooser_set_filter(chooser, gtk_filters.front());
}

}  // namespace

// The first extension of the filter chosen in the dialog (the first filter when the dialog does
// not say which).
static std::string_view chosen_extension(GtkFileChooser* chooser, const std::vector<NameFilter>& filters,
                                         const std::vector<GtkFileFilter*>& gtk_filters) {
  if (filters.empty()) return {};
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
  for (std::size_t i = 0; i < gtk_filters.size(); ++i) {
    if (gtk_filters[i] == chosen) return filters[i].extensions.front();
  }
  return filters.front().extensions.front();
}

// The user answered. The dialog is still inside its own event handling here (the key press or
// click that answered it goes on to its parents after this returns), so it is only hidden now; it
// is destroyed and its answer handed over from the main loop.
void FileDialogs::on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* active = static_cast<Active*>(data);
  if (active->hand_over_source != 0) return;
  g_signal_handler_disconnect(dialog, std::exchange(active->response_handler, 0));
  if (response == GTK_RESPONSE_ACCEPT) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      std::string path = name;
      g_free(name);
      if (active->save) path = with_default_extension(path, chosen_extension(chooser, active->filters, active->gtk_filters));
      active->path = std::move(path);
    }
  }
  gtk_native_dialog_hide(dialog);
  // At the priority of input events, so that a page busy redrawing cannot hold the answer back.
  active->hand_over_source = g_idle_add_full(G_PRIORITY_DEFAULT, &FileDialogs::hand_over, active, nullptr);
}

gboolean FileDialogs::hand_over(gpointer data) {
  auto* active = static_cast<Active*>(data);
  active->hand_over_source = 0;
  DialogDone done = std::move(active->done);
  std::optional<std::string> path = std::move(active->path);
  if (active->owner != nullptr) active->owner->active_ = nullptr;
  release(active);
  // The next dialog may be asked for from here on: this one is gone.
  if (done) done(std::move(path));
  return G_SOURCE_REMOVE;
}

void FileDialogs::release(Active* active) {
  if (active->hand_over_source != 0) g_source_remove(active->hand_over_source);
  if (active->response_handler != 0) g_signal_handler_disconnect(active->dialog, active->response_handler);
  if (active->dialog != nullptr) {
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(active->dialog));
    g_object_unref(active->dialog);
  }
  delete active;
}

void FileDialogs::close() {
  Active* active = std::exchange(active_, nullptr);
  if (active == nullptr) return;
  DialogDone dropped = std::move(active->done);
  release(active);
}

bool FileDialogs::show(Active* active) {
  active->owner = this;
  active_ = active;
  auto* native = GTK_NATIVE_DIALOG(active->dialog);
  gtk_native_dialog_set_modal(native, TRUE);
  active->response_handler =
      g_signal_connect(active->dialog, "response", G_CALLBACK(&FileDialogs::on_response), active);
  gtk_native_dialog_show(native);
  return true;
}

bool FileDialogs::show_open(const OpenDialogRequest& request, DialogDone done) {
  if (busy()) return false;
  auto* active = new Active;
  active->done = std::move(done);
  if (request.directory) {
    active->dialog = gtk_file_chooser_native_new("Escolher pasta", parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                 "_Escolher", "_Cancelar");
  } else {
    active->dialog =
        gtk_file_chooser_native_new("Abrir arquivo", parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", "_Cancelar");
    active->filters = request.filters;
    add_filters(GTK_FILE_CHOOSER(active->dialog), active->filters, active->gtk_filters);
  }
  auto* chooser = GTK_FILE_CHOOSER(active->dialog);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  return show(active);
}

bool FileDialogs::show_save(const SaveDialogRequest& request, DialogDone done) {
  if (busy()) return false;
  auto* active = new Active;
  active->done = std::move(done);
  active->save = true;
  active->dialog =
      gtk_file_chooser_native_new("Salvar como", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
  active->filters = request.filters;
  add_filters(GTK_FILE_CHOOSER(active->dialog), active->filters, active->gtk_filters);
  auto* chooser = GTK_FILE_CHOOSER(active->dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  return show(active);
}

}  // namespace valmora::shell
