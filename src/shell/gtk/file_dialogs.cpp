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
  GtkWidget* question = nullptr;  // "replace the file?", while it is asked
  std::string asked_path;         // the path the question is about
  guint hand_over_source = 0;     // set once the user answered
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
  if (active->hand_over_source != 0 || active->question != nullptr) return;
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      const std::string typed = name;
      g_free(name);
      path = typed;
      if (active->save) {
        path = with_default_extension(typed, chosen_extension(chooser, active->filters, active->gtk_filters));
        // The dialog confirmed only the name as typed: a file of the final name is not replaced
        // without asking.
        if (*path != typed && g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) {
          gtk_native_dialog_hide(dialog);
          ask_before_replacing(active, *path);
          return;
        }
      }
    }
  }
  gtk_native_dialog_hide(dialog);
  answer(active, std::move(path));
}

void FileDialogs::answer(Active* active, std::optional<std::string> path) {
  g_signal_handler_disconnect(active->dialog, std::exchange(active->response_handler, 0));
  active->path = std::move(path);
  // At the priority of input events, so that a page busy redrawing cannot hold the answer back.
  active->hand_over_source = g_idle_add_full(G_PRIORITY_DEFAULT, &FileDialogs::hand_over, active, nullptr);
}

void FileDialogs::ask_before_replacing(Active* active, const std::string& path) {
  gchar* name = g_path_get_basename(path.c_str());
  gchar* folder_path = g_path_get_dirname(path.c_str());
  gchar* folder = g_path_get_basename(folder_path);
  GtkWidget* question = gtk_message_dialog_new(active->owner->parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "Já existe um arquivo chamado “%s”. Deseja substituí-lo?",
                                               name);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                           "O arquivo já existe em “%s”. Substituí-lo apaga o que ele tem hoje.", folder);
  g_free(folder);
  g_free(folder_path);
  g_free(name);
  gtk_dialog_add_button(GTK_DIALOG(question), "_Cancelar", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(question), "_Substituir", GTK_RESPONSE_ACCEPT);
  // Enter keeps the file: replacing it takes a deliberate choice.
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(question), "Substituir arquivo");
  active->question = question;
  active->asked_path = path;
  g_signal_connect(question, "response", G_CALLBACK(&FileDialogs::on_question), active);
  gtk_widget_show(question);
}

// The answer to the question: replace, or go back to the dialog with the final name, where the
// user may keep it (the dialog then asks its own question) or change it.
void FileDialogs::on_question(GtkDialog* question, gint response, gpointer data) {
  auto* active = static_cast<Active*>(data);
  if (active->question != GTK_WIDGET(question)) return;
  active->question = nullptr;
  g_signal_handlers_disconnect_by_data(question, active);
  gtk_widget_destroy(GTK_WIDGET(question));
  if (response == GTK_RESPONSE_ACCEPT) {
    answer(active, std::move(active->asked_path));
    return;
  }
  // Shown again where the user was, with the name that would have been written.
  auto* chooser = GTK_FILE_CHOOSER(active->dialog);
  gchar* folder = g_path_get_dirname(active->asked_path.c_str());
  gchar* name = g_path_get_basename(active->asked_path.c_str());
  gtk_file_chooser_set_current_folder(chooser, folder);
  gtk_file_chooser_set_current_name(chooser, name);
  g_free(name);
  g_free(folder);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(active->dialog));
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
  if (active->question != nullptr) {
    g_signal_handlers_disconnect_by_data(active->question, active);
    gtk_widget_destroy(std::exchange(active->question, nullptr));
  }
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

void FileDialogs::cancel() {
  Active* active = std::exchange(active_, nullptr);
  if (active == nullptr) return;
  DialogDone done = std::move(active->done);
  release(active);
  if (done) done(std::nullopt);
}

GtkWindow* FileDialogs::question() const {
  return active_ != nullptr && active_->question != nullptr ? GTK_WINDOW(active_->question) : nullptr;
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
