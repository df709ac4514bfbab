// The window with the real interface and command layer on a fresh data folder, its file dialogs
// answered through the X server with the keyboard, as a user does: picks, cancels and page changes
// in every order, the import card's open dialog again and again, the save dialogs of the export
// card, the backup copy and the annual table, and a receipt attached to an entry. The process must
// stay up, no GTK warning may be logged, each chosen file must be the one used and each saved file
// must open. Also: date fields read and accept day/month/year whatever the process's language.
//
// Needs a display, a session bus and xdotool (run it through with_display.sh). A screenshot of the
// whole screen is kept for every dialog step in $VALMORA_TEST_ARTIFACTS/dialogs.
#include "src/shell/tests/window_harness.h"

namespace valmora::shell {
namespace {

using namespace harness;

class FileDialogsTest : public RealWindowTest {};

TEST_F(FileDialogsTest, EveryDialogAnswersTheRequestThatOpenedIt) {
  // A family with an account, categories and one entry, then the pages as the user sees them.
  api("setup_family", {{"familyName", "Família Souza"}, {"ownerName", "Ana Souza"}, {"usageMode", "personal"}});
  const json accounts = api("create_account", {{"input",
                                                {{"name", "Nubank"},
                                                 {"institution", nullptr},
                                                 {"type", "checking"},
                                                 {"ownerUserId", nullptr},
                                                 {"initialBalance", 0},
                                                 {"initialBalanceDate", "2024-01-01"},
                                                 {"benefitKind", nullptr},
                                                 {"benefitProvider", nullptr}}}});
  const std::string account = accounts["accounts"][0]["id"];
  api("create_category", {{"input", {{"name", "Salário"}, {"kind", "income"}, {"parentId", nullptr}}}});
  const json expenses = api("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}, {"parentId", nullptr}}}});
  std::string food;
  for (const auto& c : expenses) {
    if (c["name"] == "Mercado") food = c["id"];
  }
  const json entry = api("create_transaction", {{"input",
                                                  {{"type", "expense"},
                                                   {"description", "Jantar"},
                                                   {"amount", 10001},
                                                   {"date", "2026-12-15"},
                                                   {"accountId", account},
                                                   {"destinationAccountId", nullptr},
                                                   {"categoryId", food},
                                                   {"responsibleUserId", nullptr},
                                                   {"status", "confirmed"},
                                                   {"notes", nullptr},
                                                   {"splits", json::array()},
                                                   {"tags", json::array()}}}});
  const std::string entry_id = entry["id"];
  webkit_web_view_reload(view());
  ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();

  // --- the statement import card: ten openings with picks, cancels and page changes between them
  const fs::path first = file("extrato-janeiro.csv", "10/01/2025;PADARIA DO BAIRRO;-25,00\n");
  const fs::path second = file("extrato-fevereiro.csv", "10/02/2025;FARMACIA CENTRAL;-42,10\n11/02/2025;SALARIO;1500,00\n");
  const std::string card = "Importar extrato";
  go("/configuracoes/dados", card);
  click(card, "Escolher arquivo");
  cancel("importar-1-cancelar");
  click(card, "Escolher arquivo");
  pick(first, "importar-2-janeiro");
  ASSERT_TRUE(text_shown("extrato-janeiro.csv")) << page_text();
  click(card, "Ver prévia");
  ASSERT_TRUE(text_shown("1 novos")) << page_text();
  click(card, "Escolher arquivo");
  pick(second, "importar-3-fevereiro");
  ASSERT_TRUE(text_shown("extrato-fevereiro.csv")) << page_text();
  click(card, "Escolher arquivo");
  cancel("importar-4-cancelar");
  go("/", "Dashboard");
  go("/configuracoes/dados", card);
  click(card, "Escolher arquivo");
  pick(first, "importar-5-janeiro");
  ASSERT_TRUE(text_shown("extrato-janeiro.csv")) << page_text();
  click(card, "Ver prévia");
  ASSERT_TRUE(text_shown("1 novos")) << page_text();
  click(card, "Voltar");
  click(card, "Escolher arquivo");
  cancel("importar-6-cancelar");
  // The page goes away while its dialog is open: the dialog closes with it and answers nothing.
  click(card, "Escolher arquivo");
  dialog_up("importar-7-recarregar");
  webkit_web_view_reload(view());
  dialog_gone("importar-7-recarregar");
  ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();
  go("/configuracoes/dados", card);
  // Two requests at once: one dialog, the other refused.
  const std::string both =
      "const ask = () => window.webkit.messageHandlers.valmora.postMessage({command: 'open_dialog', args: {}})"
      "  .then((r) => JSON.parse(r));"
      "window.asked = Promise.all([ask(), ask()]); return 1;";
  js(both);
  cancel("importar-8-dois-pedidos");
  const std::string answers = js("return await window.asked;");
  EXPECT_EQ(answers, R"([{"ok":true,"value":null},{"ok":false,"error":"já há uma janela de arquivo aberta"}])");
  click(card, "Escolher arquivo");
  pick(first, "importar-9-janeiro");
  ASSERT_TRUE(text_shown("extrato-janeiro.csv")) << page_text();
  go("/relatorios", "Relatórios");
  go("/configuracoes/dados", card);
  click(card, "Escolher arquivo");
  pick(second, "importar-10-fevereiro");
  ASSERT_TRUE(text_shown("extrato-fevereiro.csv")) << page_text();
  click(card, "Ver prévia");
  ASSERT_TRUE(text_shown("2 novos")) << page_text();
  click(card, "Importar 2");
  ASSERT_TRUE(text_shown("2 lançamentos importados")) << page_text();
  // What went in came from the file chosen last, not from the one picked before it.
  const json listed = api("list_transactions", {{"filter", {{"from", "2025-01-01"}, {"to", "2026-12-31"}}}});
  const std::string booked = listed.dump();
  EXPECT_NE(booked.find("FARMACIA CENTRAL"), std::string::npos) << booked;
  EXPECT_EQ(booked.find("PADARIA DO BAIRRO"), std::string::npos) << booked;

  // --- the export card, twice, each format once, with a cancel between
  const std::string export_card = "Exportar lançamentos";
  js("const select = document.getElementById('exportar-periodo'); select.value = 'thisYear';"
     "select.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
  click(export_card, "Exportar");
  cancel("exportar-1-cancelar");
  click(export_card, "Exportar");
  save_as(files_ / "lancamentos.xlsx", "exportar-2-xlsx");
  ASSERT_TRUE(text_shown((files_ / "lancamentos.xlsx").string())) << page_text();
  EXPECT_TRUE(opens_as_workbook(files_ / "lancamentos.xlsx"));
  js("document.querySelector('input[name=exportar-formato][value=csv]').click(); return 1;");
  click(export_card, "Exportar");
  save_as(files_ / "lancamentos.csv", "exportar-3-csv");
  ASSERT_TRUE(text_shown((files_ / "lancamentos.csv").string())) << page_text();
  EXPECT_NE(read_text(files_ / "lancamentos.csv").find("Jantar"), std::string::npos);

  // --- the backup copy, twice
  go("/configuracoes/backup", "Fazer backup");
  click("Fazer backup", "Salvar cópia em");
  cancel("backup-1-cancelar");
  for (const std::string name : {"copia-1.db", "copia-2.db"}) {
    click("Fazer backup", "Salvar cópia em");
    save_as(files_ / name, "backup-" + name);
    ASSERT_TRUE(text_shown((files_ / name).string())) << page_text();
    EXPECT_TRUE(read_text(files_ / name).starts_with(std::string("SQLite format 3\0", 16))) << name;
    EXPECT_TRUE(run_program({"sqlite3", (files_ / name).string(), "SELECT count(*) FROM transactions;"})) << name;
  }

  // --- the annual table's "Exportar Excel", twice
  go("/relatorios/ano-em-tabela", "Ano em tabela");
  click("", "Exportar Excel");
  cancel("ano-1-cancelar");
  for (const std::string name : {"DRE-1.xlsx", "DRE-2.xlsx"}) {
    click("", "Exportar Excel");
    save_as(files_ / name, "ano-" + name);
    ASSERT_TRUE(text_shown((files_ / name).string())) << page_text();
    EXPECT_TRUE(opens_as_workbook(files_ / name)) << name;
  }

  // --- receipts of an entry, twice
  const fs::path receipt = file("recibo.pdf", "%PDF-1.4\n%%EOF\n");
  const fs::path photo = file("nota fiscal.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
  go("/lancamentos", "Jantar");
  click("", "Projeto, comprovantes e divisão");
  ASSERT_TRUE(text_shown("Comprovantes")) << page_text();
  click("", "Anexar arquivo");
  cancel("comprovante-1-cancelar");
  click("", "Anexar arquivo");
  pick(receipt, "comprovante-2-recibo");
  ASSERT_TRUE(text_shown("recibo.pdf")) << page_text();
  click("", "Anexar arquivo");
  pick(photo, "comprovante-3-foto");
  ASSERT_TRUE(text_shown("nota fiscal.png")) << page_text();
  const std::string attached = api("list_attachments", {{"transactionId", entry_id}}).dump();
  EXPECT_NE(attached.find("recibo.pdf"), std::string::npos) << attached;
  EXPECT_NE(attached.find("nota fiscal.png"), std::string::npos) << attached;

  // The window is still there and nothing was logged on the way.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window_->window())));
  EXPECT_EQ(js("return 1 + 1;"), "2");
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

// The page's own language sets how dates read, not the process's (this test runs with LANG=C).
TEST_F(FileDialogsTest, DateFieldsReadDayFirst) {
  api("setup_family", {{"familyName", "Família Souza"}, {"ownerName", "Ana Souza"}, {"usageMode", "personal"}});
  webkit_web_view_reload(view());
  ASSERT_TRUE(text_shown("Dashboard", 60s)) << page_text();
  go("/configuracoes/dados", "Exportar lançamentos");
  js("const select = document.getElementById('exportar-periodo'); select.value = 'custom';"
     "select.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
  ASSERT_TRUE(spin_until([&] { return js("return !!document.getElementById('exportar-de');") == "true"; }));
  EXPECT_EQ(js("return navigator.language;"), "\"pt-BR\"");
  // A stored date is shown day first (see the screenshot), and typed digits fill day, month, year.
  js("const field = document.getElementById('exportar-ate'); field.value = '2026-12-15';"
     "field.dispatchEvent(new Event('input', {bubbles: true})); return 1;");
  js("const field = document.getElementById('exportar-de'); field.value = ''; field.focus(); return 1;");
  const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window_->window())));
  run_program({"xdotool", "mousemove", "--window", std::to_string(xid), "5", "5"});
  gtk_widget_grab_focus(GTK_WIDGET(view()));
  spin_for(200ms);
  type("15/12/2026");
  std::string typed;
  EXPECT_TRUE(spin_until([&] { return (typed = js("return document.getElementById('exportar-de').value;")) == "\"2026-12-15\""; }, 5s))
      << typed;
  screenshot("data-15-12-2026");
  const auto logged = warnings();
  EXPECT_TRUE(logged.empty()) << logged.size() << " avisos, o primeiro: " << logged.front();
}

}  // namespace
}  // namespace valmora::shell

int main(int argc, char** argv) { return valmora::shell::harness::window_test_main(argc, argv); }
