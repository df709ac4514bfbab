// `valmora` with a display: the configuration, the window, the setup step, the event loop and,
// when the window is closed (or the process is asked to end), the exit step.
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "src/app/request_channel.h"
#include "src/app/run.h"
#include "src/app/startup.h"
#include "src/shell/base/app_config.h"
#include "src/shell/base/command_thread.h"
#include "src/shell/gtk/desktop_appearance.h"
#include "src/shell/gtk/main_window.h"

namespace valmora::app {

static_assert(shell::kIdentifier == kAppIdentifier, "one application identifier");
static_assert(shell::kVersion == kAppVersion, "one application version");

namespace {

std::filesystem::path cache_folder(std::string_view identifier) {
  return std::filesystem::path(g_get_user_cache_dir()) / std::string(identifier) / "webview";
}

}  // namespace

int run(int argc, char** argv) {
  shell::AppConfig config;
  try {
    config = shell::build_app_config_on_own_thread();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[valmora] erro ao montar a configuração do Valmora: %s\n", e.what());
    return 1;
  }

  const std::string program(config.product.executable_name);
  const std::string product(config.product.product_name);
  g_set_prgname(program.c_str());
  g_set_application_name(product.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("[valmora] erro ao iniciar o Valmora: não foi possível abrir a janela (nenhuma tela disponível)\n",
               stderr);
    return 1;
  }
  // GTK switched the process to the user's locale; numbers printed through the C library (the
  // workbook writer's among them) must keep the decimal point.
  std::setlocale(LC_NUMERIC, "C");

  std::filesystem::path app_data;
  try {
    app_data = application_data_folder();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "[valmora] %s\n", e.what());
    return 1;
  }

  std::unique_ptr<AppState> state;
  // The interface's calls run on a thread of their own, so that the window keeps drawing and
  // answering while a command waits for the database.
  shell::CommandThread commands([&state](std::string_view name, std::string_view args, ReplyFn reply) {
    handle_request(*state, name, args, std::move(reply));
  });
  shell::MainWindow window(config, commands.handler(),
                           shell::WebStorage{app_data / "webview", cache_folder(config.product.identifier)});
  // The setup step runs once, before the page is loaded, so no call of the interface comes first.
  state = setup_app(app_data);

  shell::follow_desktop_color_scheme();
  window.on_closed([] { gtk_main_quit(); });
  // A logout or a shutdown ends the program in order whatever the window shows. Should a dialog
  // keep the window from going, the exit step runs from here all the same.
  window.end_on_signals([&commands, &state] {
    commands.stop();
    exit_step(*state);
    std::fflush(nullptr);
    std::_Exit(0);
  });
  window.show_and_load();
  gtk_main();

  // The call running goes on to its end; the exit step then finds the database free.
  commands.stop();
  exit_step(*state);
  return 0;
}

}  // namespace valmora::app
