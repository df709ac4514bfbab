// The import card's preview of a big statement in the real window (GTK and WebKitGTK, with the real
// interface and command layer, composed as the program composes them): a fresh family with one
// checking account, a generated CSV statement of --lines lines (seed 44, as the big-file import
// benchmark's largest) chosen through the window's own file dialog, then "Ver prévia". Prints the
// program's answer (from the press until the reply reaches the page), the preview shown (from that
// reply until the summary and the table's rows are in the page and a frame has run after them), the
// longest pause of a 16 ms timer in the page from the press until a second after the preview is
// shown (WebKit has no long-task entries: a pause of the timer is a script task, or the drawing,
// holding the page), the rows in the page, the last part's time, the time the menu takes to show
// "Lançamentos" while the first part is asked again, and the web process's peak and current
// resident memory (VmHWM, VmRSS of the WebKitWebProcess under this process).
//
//   cmake --build build/release --target import_preview_window_bench
//   src/shell/tests/with_display.sh build/release/bench/import_preview_window_bench --lines 300000
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <algorithm>

#include "bench/statement_generator.h"
#include "src/shell/tests/window_harness.h"

namespace valmora::shell {
namespace {

using namespace harness;

std::size_t g_lines = 300000;

// Peak, current and private (anonymous) resident memory, in MB, of the web processes started under
// this process.
struct Memory {
  double first = 0;   // peak (VmHWM)
  double second = 0;  // now (VmRSS)
  double own = 0;     // now, without the shared libraries and files mapped (RssAnon)
};

Memory web_process_memory() {
  double peak = 0;
  double current = 0;
  double own = 0;
  const pid_t self = ::getpid();
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    std::string process;
    long parent = 0;
    long hwm = 0;
    long rss = 0;
    long anon = 0;
    while (std::getline(status, line)) {
      std::istringstream in(line);
      std::string key;
      in >> key;
      if (key == "Name:") in >> process;
      if (key == "PPid:") in >> parent;
      if (key == "VmHWM:") in >> hwm;
      if (key == "VmRSS:") in >> rss;
      if (key == "RssAnon:") in >> anon;
    }
    if (parent != self || process.rfind("WebKitWebProc", 0) != 0) continue;
    peak = std::max(peak, hwm / 1024.0);
    current = std::max(current, rss / 1024.0);
    own = std::max(own, anon / 1024.0);
  }
  return {peak, current, own};
}

double number(const std::string& text) { return text.empty() || text == "null" ? -1 : std::stod(text); }

class ImportPreviewWindowBench : public RealWindowTest {
 protected:
  ImportPreviewWindowBench() : RealWindowTest("import-preview") {}
};

TEST_F(ImportPreviewWindowBench, BigStatementPreview) {
  first_day();
  const json accounts = api("create_account", {{"input",
                                                {{"name", "Conta corrente"},
                                                 {"institution", nullptr},
                                                 {"type", "checking"},
                                                 {"ownerUserId", nullptr},
                                                 {"initialBalance", 0},
                                                 {"initialBalanceDate", "2000-01-01"},
                                                 {"benefitKind", nullptr},
                                                 {"benefitProvider", nullptr}}}});
  ASSERT_FALSE(accounts.is_null());
  api("create_category", {{"input", {{"name", "Outros"}, {"kind", "expense"}, {"parentId", nullptr}}}});
  api("create_category", {{"input", {{"name", "Salário"}, {"kind", "income"}, {"parentId", nullptr}}}});
  const fs::path path = file("extrato.csv", bench::generate_csv_statement(g_lines, 44));

  go("/configuracoes/dados", "Importar extrato");
  click("Importar extrato", "Escolher arquivo");
  pick(path, "arquivo");
  ASSERT_TRUE(text_shown("extrato.csv", 120s)) << page_text();
  ASSERT_TRUE(spin_until([&] { return js("return !document.querySelector('.vm-import-reading');") == "true"; }, 120s));

  // The page's watch: the reply's arrival, the preview's appearance, the pauses of a 16 ms timer.
  const std::string watch = js(R"js(
    const w = { answerAt: null, rowsAt: null, frameAfter: null, gaps: [] };
    window.__watch = w;
    const handler = window.webkit.messageHandlers.valmora;
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => {
      const reply = post(message);
      if (message?.args?.command === 'preview_import' && w.answerAt === null)
        Promise.resolve(reply).then(() => (w.answerAt = performance.now()), () => undefined);
      return reply;
    };
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      w.gaps.push([last, now - last]);
      last = now;
    }, 16);
    new MutationObserver(() => {
      if (w.rowsAt === null && document.querySelector('.vm-import-summary') &&
          document.querySelector('.vm-import-preview tbody tr')) {
        w.rowsAt = performance.now();
        requestAnimationFrame(() => setTimeout(() => (w.frameAfter = performance.now()), 0));
      }
    }).observe(document, { childList: true, subtree: true });
    return window.webkit.messageHandlers.valmora === handler;
  )js");
  std::printf("[bench] o mesmo objeto de mensagens a cada leitura: %s\n", watch.c_str());

  const auto before_memory = web_process_memory();
  const double pressed = number(js("return performance.now();"));
  click("Importar extrato", "Ver prévia");
  ASSERT_TRUE(spin_until([&] { return js("return window.__watch.frameAfter !== null;", 600s) == "true"; }, 900s))
      << page_text();
  spin_for(1000ms);
  const auto shown_memory = web_process_memory();
  const double answer_at = number(js("return window.__watch.answerAt;"));
  const double frame_after = number(js("return window.__watch.frameAfter;"));
  const double gap = number(js("const w = window.__watch; return Math.max(0, ...w.gaps.filter(([at]) => at >= " +
                               std::to_string(pressed) + " && at <= w.frameAfter + 1000).map(([, g]) => g));"));
  const std::string rows = js("return document.querySelectorAll('.vm-import-preview tbody tr').length;");

  double last_part = -1;
  double menu = -1;
  const std::string parts = "document.querySelector('nav[aria-label=\"Partes da prévia\"]')";
  if (js("return !!" + parts + ";") == "true") {
    const auto from = std::chrono::steady_clock::now();
    click("Importar extrato", "Últimas");
    const std::string last_shown = "return " + parts + ".textContent.includes(' de ') && !" + parts +
                                   ".textContent.startsWith('Linhas 1 a');";
    EXPECT_TRUE(spin_until([&] { return js(last_shown) == "true"; }, 120s));
    last_part = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
    click("Importar extrato", "Primeiras");
  }
  const auto from = std::chrono::steady_clock::now();
  js("[...document.querySelectorAll('nav[aria-label=\"Menu principal\"] a')].find((a) => a.textContent.includes('Lançamentos')).click(); return 1;");
  EXPECT_TRUE(spin_until([&] {
    return js("return [...document.querySelectorAll('main h1')].some((h) => h.textContent.trim() === 'Lançamentos');") == "true";
  }, 120s));
  menu = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
  const auto end_memory = web_process_memory();

  std::printf(
      "[bench] %zu linhas: resposta %.0f ms, prévia mostrada %.0f ms depois, maior pausa da página %.0f ms, %s linhas "
      "na página, últimas %.0f ms, menu %.0f ms, processo web pico %.0f MB (antes da prévia %.0f MB, %.0f MB próprios, "
      "pico até ali %.0f MB; com a prévia %.0f MB, %.0f MB próprios; no fim %.0f MB)\n",
      g_lines, answer_at - pressed, frame_after - answer_at, gap, rows.c_str(), last_part, menu,
      std::max(shown_memory.first, end_memory.first), before_memory.second, before_memory.own, before_memory.first,
      shown_memory.second, shown_memory.own, end_memory.second);
}

}  // namespace
}  // namespace valmora::shell

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--lines") == 0) valmora::shell::g_lines = std::strtoul(argv[i + 1], nullptr, 10);
  }
  return valmora::shell::harness::window_test_main(argc, argv);
}
