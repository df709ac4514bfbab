// Statements that meet, through the commands: at the turn of an account's month and at a card's
// closing day, the lines of two statements often repeat an amount within three days. A line never
// takes the entry (or the installment) that another statement's line already stands for, two
// purchases of the same amount and installment marker keep their own installments, a line in
// another currency books in reais, and every statement imported again books nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/src/db/test_support.h"
#include "core/src/services/importer/test_statements.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace si = services::importer;

// One line of a statement: its date ("YYYY-MM-DD"), its text and its amount in centavos as the
// bank prints it.
struct Line {
  std::string date;
  std::string text;
  std::int64_t centavos = 0;
};

std::string decimal(std::int64_t centavos) {
  const std::int64_t magnitude = centavos < 0 ? -centavos : centavos;
  return fmt::format("{}{}.{:02}", centavos < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

// A bank's OFX statement in reais of `lines`.
std::string ofx(const std::vector<Line>& lines) {
  std::string blocks;
  int id = 0;
  for (const auto& l : lines) {
    std::string day = l.date;
    day.erase(std::remove(day.begin(), day.end(), '-'), day.end());
    blocks += fmt::format("<STMTTRN><TRNTYPE>{}<DTPOSTED>{}<TRNAMT>{}<FITID>{}<MEMO>{}</STMTTRN>\n",
                          l.centavos < 0 ? "DEBIT" : "CREDIT", day, decimal(l.centavos), ++id, l.text);
  }
  return "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>BRL"
         "<BANKACCTFROM><BANKID>341<ACCTID>12345-6</BANKACCTFROM><BANKTRANLIST>\n" +
         blocks + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// A card's CSV statement "date,title,amount" of `lines`, the purchases positive.
std::string card_csv(const std::vector<Line>& lines) {
  std::string out = "date,title,amount\n";
  for (const auto& l : lines) out += l.date + "," + l.text + "," + decimal(l.centavos) + "\n";
  return out;
}

// A family with a checking account and the fallback categories; cards close on the 3rd and are
// due on the 10th (a purchase on the closing day goes to the next invoice).
class StatementsThatMeet : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = family_with_bank(app_, "2024-01-01");
    for (const auto& [name, kind, id] : {std::tuple{"Outras despesas", "expense", &expense_},
                                         std::tuple{"Outras receitas", "income", &income_}}) {
      for (const auto& c : app_.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
        if (c["name"] == name) *id = c["id"];
      }
    }
  }

  std::string new_account(const std::string& name) {
    const json list = app_.invoke("create_account", {{"input",
                                                      {{"name", name},
                                                       {"type", "checking"},
                                                       {"initialBalance", 0},
                                                       {"initialBalanceDate", "2024-01-01"}}}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == name) return a["id"];
    }
    throw std::runtime_error("account not in the list");
  }

  std::string new_card(const std::string& name) {
    const auto list = app_.invoke("create_card", {{"input",
                                                   {{"name", name},
                                                    {"creditLimit", 100000000},
                                                    {"closingDay", 3},
                                                    {"dueDay", 10},
                                                    {"paymentAccountId", account_}}}});
    for (const auto& c : list["cards"]) {
      if (c["name"] == name) return c["id"];
    }
    throw std::runtime_error("card not in the list");
  }

  std::string file(const std::string& name, const std::string& content) {
    const auto path = dir_.file(name);
    si::testing::write_file(path, content);
    return path.string();
  }

  json bank_args(const std::string& path, const std::string& account) const {
    return {{"path", path},
            {"target", {{"accountId", account}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}}}};
  }
  // The same lines exported by the bank as CSV "dd/mm/yyyy;text;amount".
  json bank_csv_args(const std::string& path, const std::string& account) const {
    json a = bank_args(path, account);
    a["layout"] = {{"delimiter", ";"}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1},
                   {"amountColumn", 2}};
    return a;
  }
  std::string bank_csv(const std::vector<Line>& lines) {
    std::string out = "Data;Histórico;Valor\n";
    for (const auto& l : lines) {
      out += fmt::format("{}/{}/{};{};{}\n", l.date.substr(8, 2), l.date.substr(5, 2), l.date.substr(0, 4), l.text,
                         decimal(l.centavos));
    }
    return out;
  }
  json card_args(const std::string& path, const std::string& card) const {
    return {{"path", path},
            {"layout", {{"delimiter", ","}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1},
                        {"amountColumn", 2}}},
            {"target", {{"creditCardId", card}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}}}};
  }

  // The account's balance as the accounts page shows it.
  std::int64_t balance(const std::string& account) {
    const json list = app_.invoke("list_accounts");
    for (const auto& a : list["accounts"]) {
      if (a["id"] == account) return a["currentBalance"];
    }
    throw std::runtime_error("no balance for the account");
  }
  // The card's installments on the invoice of the month ("YYYY-MM", the month it is due), in
  // centavos.
  std::int64_t invoice_total(const std::string& card, const std::string& month) {
    return app_.db()
        .query_int("SELECT IFNULL(SUM(i.amount), 0) FROM installments i JOIN invoices v ON v.id = i.invoice_id "
                   "JOIN transactions t ON t.id = i.transaction_id "
                   "WHERE v.credit_card_id = ?1 AND v.reference_month = ?2 AND i.status <> 'cancelled' "
                   "AND t.status <> 'cancelled'",
                   card, month)
        .value_or(-1);
  }
  std::int64_t all_installments(const std::string& card) {
    return app_.db()
        .query_int("SELECT IFNULL(SUM(i.amount), 0) FROM installments i JOIN transactions t ON t.id = i.transaction_id "
                   "WHERE t.credit_card_id = ?1 AND i.status <> 'cancelled' AND t.status <> 'cancelled'",
                   card)
        .value_or(-1);
  }
  // Every purchase of the card as "description | amount | date | installments".
  std::vector<std::string> purchases(const std::string& card) {
    std::vector<std::string> out;
    app_.db().query(
        "SELECT t.description || ' | ' || t.amount || ' | ' || t.date || ' | ' || "
        "  (SELECT COUNT(*) FROM installments i WHERE i.transaction_id = t.id AND i.status <> 'cancelled') "
        "FROM transactions t WHERE t.credit_card_id = ?1 AND t.type = 'expense' AND t.status <> 'cancelled' "
        "ORDER BY 1",
        [&](const db::Row& r) { out.push_back(r.text(0)); }, card);
    return out;
  }
  std::int64_t entries(const std::string& account) {
    return app_.db()
        .query_int("SELECT COUNT(*) FROM transactions WHERE account_id = ?1 AND status <> 'cancelled'", account)
        .value_or(-1);
  }

  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
  std::string account_;
  std::string income_;
  std::string expense_;
};

// June ends with a top-up of 50,00 on 30/06; July opens with two Pix of 50,00 on 02/07. Each
// line is its own entry, whichever statement comes first, and a Pix typed by hand stands for one
// Pix only. Every statement, and the bank's export of the days around the turn, imported again
// books nothing.
TEST_F(StatementsThatMeet, AccountLineNeverTakesTheEntryOfAnotherStatementsLine) {
  const std::vector<Line> june = {{"2025-06-10", "MERCADO BOM PRECO", -40000},
                                  {"2025-06-30", "RECARGA BILHETE UNICO", -5000}};
  const std::vector<Line> july = {{"2025-07-02", "PIX ENVIADO MARIA DIARISTA", -5000},
                                  {"2025-07-02", "PIX ENVIADO MARIA DIARISTA", -5000}};
  const std::vector<Line> turn = {{"2025-06-30", "RECARGA BILHETE UNICO", -5000},
                                  {"2025-07-02", "PIX ENVIADO MARIA DIARISTA", -5000},
                                  {"2025-07-02", "PIX ENVIADO MARIA DIARISTA", -5000}};
  // -400,00 - 50,00 - 2 x 50,00.
  constexpr std::int64_t kRight = -55000;
  struct Case {
    std::string name;
    bool july_first;
    std::string by_hand;  // an entry typed by hand before the imports: "Diarista" on 04/07, "Recarga" on 02/07
  };
  const Case cases[] = {{"june then july", false, ""},
                        {"july then june", true, ""},
                        {"a Pix typed by hand, june then july", false, "Diarista"},
                        {"a Pix typed by hand, july then june", true, "Diarista"},
                        {"the top-up typed by hand on a day of July", false, "Recarga"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string account = new_account(fmt::format("Conta {}", ++n));
    const std::string june_path = file(fmt::format("junho-{}.ofx", n), ofx(june));
    const std::string july_path = file(fmt::format("julho-{}.ofx", n), ofx(july));
    if (!c.by_hand.empty()) {
      app_.invoke("create_transaction", {{"input",
                                          {{"type", "expense"},
                                           {"description", c.by_hand},
                                           {"amount", 5000},
                                           {"date", c.by_hand == "Diarista" ? "2025-07-04" : "2025-07-02"},
                                           {"accountId", account},
                                           {"categoryId", expense_},
                                           {"status", "confirmed"}}}});
    }
    const auto import = [&](const std::string& path, int lines) {
      const json preview = app_.invoke("preview_import", bank_args(path, account));
      for (const auto& row : preview["rows"]) {
        // No line stands for the other statement's line, only for what was typed by hand.
        if (!row["matchedWith"].is_null()) {
          const std::string& text = row["description"];
          EXPECT_EQ(row["matchedWith"], text.starts_with("PIX") ? "Diarista em 04/07/2025" : "Recarga em 02/07/2025")
              << row.dump();
        }
      }
      const json result = app_.invoke("run_import", bank_args(path, account));
      EXPECT_EQ(result["imported"].get<int>() + result["reconciled"].get<int>() +
                    result["skippedDuplicates"].get<int>(),
                lines);
    };
    if (c.july_first) {
      import(july_path, 2);
      import(june_path, 2);
    } else {
      import(june_path, 2);
      import(july_path, 2);
    }
    EXPECT_EQ(balance(account), kRight);
    EXPECT_EQ(entries(account), 4);

    // Again, from the same files and from the bank's export of 30/06 to 02/07.
    for (const auto& args : {bank_args(june_path, account), bank_args(july_path, account),
                             bank_csv_args(file(fmt::format("virada-{}.csv", n), bank_csv(turn)), account)}) {
      EXPECT_EQ(app_.invoke("run_import", args)["imported"], 0) << args["path"];
    }
    EXPECT_EQ(balance(account), kRight);
    EXPECT_EQ(entries(account), 4);
  }
}

// Entries an earlier build reconciled remember no line: a re-import of their own statements still
// recognises them, and from then on they stand for their line.
TEST_F(StatementsThatMeet, EntriesReconciledByAnEarlierBuildAreStillRecognised) {
  const std::vector<Line> june = {{"2025-06-10", "MERCADO BOM PRECO", -40000},
                                  {"2025-06-30", "RECARGA BILHETE UNICO", -5000}};
  const std::vector<Line> july = {{"2025-07-02", "PIX ENVIADO MARIA DIARISTA", -5000},
                                  {"2025-07-02", "PIX ENVIADO MARIA DIARISTA", -5000}};
  const std::string june_path = file("junho.ofx", ofx(june));
  const std::string july_path = file("julho.ofx", ofx(july));
  for (const auto& path : {june_path, july_path}) app_.invoke("run_import", bank_args(path, account_));
  const std::string card = new_card("Roxinho");
  const std::string card_path =
      file("fatura.csv",
           card_csv({{"2025-07-02", "PADARIA PAO QUENTE", 1200}, {"2025-05-30", "LOJA TV 02/10", 19990}}));
  app_.invoke("run_import", card_args(card_path, card));
  ASSERT_EQ(app_.db().query_int("SELECT COUNT(*) FROM transactions WHERE statement_line IS NOT NULL"), 4);
  // As an earlier build left them.
  app_.db().exec("UPDATE transactions SET statement_line = NULL");
  app_.db().exec("UPDATE installments SET statement_line = NULL");

  for (const auto& path : {june_path, july_path}) {
    EXPECT_EQ(app_.invoke("run_import", bank_args(path, account_))["imported"], 0) << path;
  }
  EXPECT_EQ(app_.invoke("run_import", card_args(card_path, card))["imported"], 0);
  EXPECT_EQ(balance(account_), -55000);
  EXPECT_EQ(invoice_total(card, "2025-07"), 1200 + 19990);
  EXPECT_EQ(app_.db().query_int("SELECT COUNT(*) FROM transactions WHERE statement_line IS NOT NULL"), 4);
}

// A transfer typed by hand stands for one line of each of its two accounts: each statement
// recognises it, again when imported again, and the next day's line of the same amount on
// either account is booked on its own.
TEST_F(StatementsThatMeet, TransferStandsForOneLineOfEachAccount) {
  const std::string savings = new_account("Poupança");
  app_.invoke("create_transaction", {{"input",
                                      {{"type", "transfer"},
                                       {"description", "Guardar"},
                                       {"amount", 100000},
                                       {"date", "2025-06-30"},
                                       {"accountId", account_},
                                       {"destinationAccountId", savings},
                                       {"categoryId", nullptr},
                                       {"status", "confirmed"}}}});
  const std::string out_june = file("conta-junho.ofx", ofx({{"2025-06-30", "TED POUPANCA", -100000}}));
  const std::string out_july = file("conta-julho.ofx", ofx({{"2025-07-01", "PIX ENVIADO JOAO", -100000}}));
  const std::string in_june = file("poupanca-junho.ofx", ofx({{"2025-06-30", "TED RECEBIDA", 100000}}));
  const std::string in_july = file("poupanca-julho.ofx", ofx({{"2025-07-02", "PIX RECEBIDO JOAO", 100000}}));
  for (const auto& [path, account] : {std::pair{out_june, account_}, std::pair{in_june, savings}}) {
    EXPECT_EQ(app_.invoke("run_import", bank_args(path, account))["reconciled"], 1) << path;
  }
  for (const auto& [path, account] : {std::pair{out_july, account_}, std::pair{in_july, savings}}) {
    EXPECT_EQ(app_.invoke("run_import", bank_args(path, account))["imported"], 1) << path;
  }
  for (const auto& [path, account] : {std::pair{out_june, account_}, std::pair{in_june, savings},
                                      std::pair{out_july, account_}, std::pair{in_july, savings}}) {
    EXPECT_EQ(app_.invoke("run_import", bank_args(path, account))["imported"], 0) << path;
  }
  // -1.000,00 - 1.000,00 on the account; +1.000,00 + 1.000,00 on the savings.
  EXPECT_EQ(balance(account_), -200000);
  EXPECT_EQ(balance(savings), 200000);
}

// Card closing on the 3rd: a bakery's 12,00 on 02/07 (invoice due 10/07) and again on 04/07
// (due 10/08); an app ride of 23,50 on 01/07 and a delivery of 23,50 on 03/07. Each line is one
// purchase on its own invoice, whichever statement comes first.
TEST_F(StatementsThatMeet, CardLineNeverTakesTheInstallmentOfAnotherStatementsLine) {
  const std::vector<Line> july = {{"2025-06-20", "MERCADO EXTRA", 15000},
                                  {"2025-07-02", "PADARIA PAO QUENTE", 1200},
                                  {"2025-07-01", "UBER *TRIP", 2350},
                                  {"2025-06-25", "Pagamento recebido", -30000}};
  const std::vector<Line> august = {{"2025-07-20", "MERCADO EXTRA", 18000},
                                    {"2025-07-04", "PADARIA PAO QUENTE", 1200},
                                    {"2025-07-03", "IFOOD *RESTAURANTE", 2350},
                                    {"2025-07-25", "Pagamento recebido", -40000}};
  struct Case {
    std::string name;
    bool august_first;
    bool bakery_by_hand;  // July's bakery typed by hand on its day before the imports
  };
  const Case cases[] = {{"in order", false, false}, {"august first", true, false}, {"typed by hand", false, true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string card = new_card(fmt::format("Cartão {}", ++n));
    if (c.bakery_by_hand) {
      app_.invoke("create_card_purchase", {{"input",
                                            {{"creditCardId", card},
                                             {"description", "Padaria"},
                                             {"amount", 1200},
                                             {"date", "2025-07-02"},
                                             {"installments", 1},
                                             {"categoryId", expense_}}}});
    }
    const std::string july_path = file(fmt::format("julho-{}.csv", n), card_csv(july));
    const std::string august_path = file(fmt::format("agosto-{}.csv", n), card_csv(august));
    std::vector<std::string> order = {july_path, august_path};
    if (c.august_first) std::swap(order[0], order[1]);
    for (const auto& path : order) {
      const json preview = app_.invoke("preview_import", card_args(path, card));
      for (const auto& row : preview["rows"]) {
        if (!row["matchedWith"].is_null()) {
          EXPECT_EQ(row["matchedWith"], "Padaria em 02/07/2025") << row.dump();
        }
      }
      const json result = app_.invoke("run_import", card_args(path, card));
      EXPECT_EQ(result["imported"].get<int>() + result["reconciled"].get<int>(), 3) << path;
    }
    // Due 10/07: 150,00 + 12,00 + 23,50; due 10/08: 180,00 + 12,00 + 23,50.
    EXPECT_EQ(invoice_total(card, "2025-07"), 18550);
    EXPECT_EQ(invoice_total(card, "2025-08"), 21550);
    EXPECT_EQ(all_installments(card), 18550 + 21550);
    EXPECT_EQ(purchases(card).size(), 6u);
    for (const auto& path : {july_path, august_path}) {
      EXPECT_EQ(app_.invoke("run_import", card_args(path, card))["imported"], 0) << path;
    }
    EXPECT_EQ(invoice_total(card, "2025-07"), 18550);
    EXPECT_EQ(invoice_total(card, "2025-08"), 21550);
    EXPECT_EQ(purchases(card).size(), 6u);
  }
}

// A TV bought on 30/05 and a phone bought on 03/06, both 10 x 199,90: July's statement (due
// 10/07) prints the TV's 2nd installment and the phone's 1st, August's the TV's 3rd and the
// phone's 2nd. Whichever comes first, each line's installments go to its own purchase.
TEST_F(StatementsThatMeet, TwoPurchasesOfTheSameAmountAndMarkerKeepTheirOwnInstallments) {
  const std::vector<Line> july = {{"2025-05-30", "LOJA TV 02/10", 19990},
                                  {"2025-06-03", "CELULAR LOJA Y 01/10", 19990},
                                  {"2025-06-20", "MERCADO EXTRA", 15000}};
  const std::vector<Line> august = {{"2025-05-30", "LOJA TV 03/10", 19990},
                                    {"2025-06-03", "CELULAR LOJA Y 02/10", 19990},
                                    {"2025-07-20", "MERCADO EXTRA", 18000}};
  // Worked out apart: the TV's installments 2..10 fall due 10/07/2025..10/03/2026, the phone's
  // 1..10 due 10/07/2025..10/04/2026.
  std::map<std::string, std::int64_t> right = {{"2025-06", 0}, {"2025-07", 54980}, {"2025-08", 57980},
                                               {"2026-04", 19990}, {"2026-05", 0}};
  for (const auto& month : {"2025-09", "2025-10", "2025-11", "2025-12", "2026-01", "2026-02", "2026-03"}) {
    right[month] = 39980;
  }
  const std::vector<std::string> both = {"CELULAR LOJA Y 01/10 | 199900 | 2025-06-03 | 10",
                                         "LOJA TV 02/10 (parcelas 2 a 10 de 10) | 179910 | 2025-06-30 | 9",
                                         "MERCADO EXTRA | 15000 | 2025-06-20 | 1",
                                         "MERCADO EXTRA | 18000 | 2025-07-20 | 1"};
  for (const bool august_first : {false, true}) {
    SCOPED_TRACE(august_first ? "august first" : "in order");
    const std::string card = new_card(august_first ? "Agosto antes" : "Em ordem");
    const std::string july_path = file("julho.csv", card_csv(july));
    const std::string august_path = file("agosto.csv", card_csv(august));
    std::vector<std::string> order = {july_path, august_path};
    if (august_first) std::swap(order[0], order[1]);
    for (const auto& path : order) app_.invoke("run_import", card_args(path, card));
    std::int64_t all = 0;
    for (const auto& [month, total] : right) {
      EXPECT_EQ(invoice_total(card, month), total) << month;
      all += total;
    }
    EXPECT_EQ(all_installments(card), all);
    EXPECT_EQ(purchases(card), both);
    for (const auto& path : {july_path, august_path}) {
      EXPECT_EQ(app_.invoke("run_import", card_args(path, card))["imported"], 0) << path;
    }
    EXPECT_EQ(purchases(card), both);
  }
}

// A transaction of a statement in reais that carries its own currency is converted by its own
// rate; without a rate it is listed as unreadable, naming its currency, and never booked.
TEST_F(StatementsThatMeet, LineInAnotherCurrencyBooksInReais) {
  const std::string path = file(
      "dolar.ofx",
      "OFXHEADER:100\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>BRL<BANKACCTFROM><ACCTID>12345-6</BANKACCTFROM>"
      "<BANKTRANLIST>\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250705<TRNAMT>-50.00<FITID>1"
      "<CURRENCY><CURRATE>5.50<CURSYM>USD</CURRENCY><MEMO>COMPRA EXTERIOR</STMTTRN>\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250706<TRNAMT>-20.00<FITID>2"
      "<CURRENCY><CURSYM>EUR</CURRENCY><MEMO>SEM TAXA</STMTTRN>\n"
      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250707<TRNAMT>-10.00<FITID>3<MEMO>PADARIA</STMTTRN>\n"
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
  const json preview = app_.invoke("preview_import", bank_args(path, account_));
  ASSERT_EQ(preview["rows"].size(), 2u);
  EXPECT_EQ(preview["rows"][0]["amount"], -27500);  // 50,00 x 5,50
  EXPECT_EQ(preview["unreadable"],
            json::parse(R"([{"line":2,"reason":"valor em EUR sem taxa de conversão para reais"}])"));
  EXPECT_EQ(app_.invoke("run_import", bank_args(path, account_)),
            (json{{"imported", 2},
                  {"skippedDuplicates", 0},
                  {"reconciled", 0},
                  {"skippedInvalid", 1},
                  {"ignored", 0}}));
  EXPECT_EQ(balance(account_), -27500 - 1000);
  EXPECT_EQ(app_.invoke("run_import", bank_args(path, account_))["imported"], 0);
  EXPECT_EQ(balance(account_), -27500 - 1000);
}

// A family's year, bank and card, whose lines often repeat an amount within three days across the
// turn of the month and the card's closing: a bakery at both ends of the month, an app ride and a
// delivery of the same price, a top-up and two Pix of the same amount, two phones... Imported in
// order, newest first and shuffled, every line is booked once, every balance and invoice is the
// sum of its own lines, and every statement imported again books nothing.
TEST_F(StatementsThatMeet, AYearOfStatementsThatMeetImportedInAnyOrder) {
  const auto day = [](int year, int month, int d) {
    if (month > 12) {
      month -= 12;
      ++year;
    }
    if (d < 0) {  // counted from the month's end: -1 is its last day
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      d = kDays[month - 1] + 1 + d;
    }
    return fmt::format("{:04}-{:02}-{:02}", year, month, d);
  };
  // The bank's statement of month m of 2025.
  std::vector<std::vector<Line>> bank(13);
  std::int64_t bank_sum = 0;
  std::size_t bank_lines = 0;
  for (int m = 1; m <= 12; ++m) {
    bank[m] = {{day(2025, m, 1), "PADARIA PAO QUENTE", -1200},
               {day(2025, m, 1), "IFOOD *RESTAURANTE", -2350},
               {day(2025, m, 2), "PIX ENVIADO MARIA DIARISTA", -5000},
               {day(2025, m, 2), "PIX ENVIADO MARIA DIARISTA", -5000},
               {day(2025, m, 5), "SALARIO ACME LTDA", 500000},
               {day(2025, m, 15), fmt::format("MERCADO {}", m), -(15000 + m * 317)},
               {day(2025, m, -2), "UBER *TRIP", -2350},
               {day(2025, m, -1), "RECARGA BILHETE UNICO", -5000},
               {day(2025, m, -1), "PADARIA PAO QUENTE", -1200}};
    for (const auto& l : bank[m]) bank_sum += l.centavos;
    bank_lines += bank[m].size();
  }
  // The card's statement k, due 10/(k+1) of 2025 (k = 12: 10/01/2026): the purchases from the
  // closing on 03/k up to the day before the next. A phone and earphones, 3 x 100,00 each, both
  // first due 10/03.
  std::vector<std::vector<Line>> card(13);
  std::map<std::string, std::int64_t> invoices;
  std::int64_t card_sum = 0;
  for (int k = 1; k <= 12; ++k) {
    card[k] = {{day(2025, k, 3), "IFOOD *RESTAURANTE", 2350},
               {day(2025, k, 4), "PADARIA PAO QUENTE", 1200},
               {day(2025, k, 15), fmt::format("MERCADO {}", k), 10000 + k * 731},
               {day(2025, k + 1, 1), "UBER *TRIP", 2350},
               {day(2025, k + 1, 2), "PADARIA PAO QUENTE", 1200},
               {day(2025, k, 20), "Pagamento recebido", -50000}};
    if (k >= 2 && k <= 4) {
      card[k].push_back({"2025-03-02", fmt::format("FONE JBL {:02}/03", k - 1), 10000});
      card[k].push_back({"2025-02-04", fmt::format("FONE JBL {:02}/03", k - 1), 10000});
      card[k].push_back({"2025-02-04", fmt::format("CELULAR {:02}/03", k - 1), 10000});
    }
    std::int64_t total = 0;
    for (const auto& l : card[k]) {
      if (l.centavos > 0) total += l.centavos;
    }
    invoices[day(2025, k + 1, 10).substr(0, 7)] = total;
    card_sum += total;
  }

  const std::vector<int> in_order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<int> newest_first = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  const std::vector<int> shuffled = {7, 3, 12, 1, 9, 5, 11, 2, 8, 4, 10, 6};
  std::vector<std::string> cards;
  int n = 0;
  for (const auto& order : {in_order, newest_first, shuffled}) {
    ++n;
    SCOPED_TRACE(n == 1 ? "in order" : n == 2 ? "newest first" : "shuffled");
    const std::string account = new_account(fmt::format("Conta {}", n));
    const std::string card_id = new_card(fmt::format("Cartão {}", n));
    cards.push_back(card_id);
    std::vector<std::string> bank_paths(13);
    std::vector<std::string> card_paths(13);
    for (int k = 1; k <= 12; ++k) {
      bank_paths[k] = file(fmt::format("conta-{}-{:02}.ofx", n, k), ofx(bank[k]));
      card_paths[k] = file(fmt::format("fatura-{}-{:02}.csv", n, k), card_csv(card[k]));
    }
    for (const int k : order) {
      SCOPED_TRACE(k);
      const json on_bank = app_.invoke("run_import", bank_args(bank_paths[k], account));
      EXPECT_EQ(on_bank["imported"], static_cast<int>(bank[k].size()));
      const json on_card = app_.invoke("run_import", card_args(card_paths[k], card_id));
      EXPECT_EQ(on_card["skippedInvalid"], 0);
      EXPECT_EQ(on_card["ignored"], 1);
    }
    EXPECT_EQ(balance(account), bank_sum);
    EXPECT_EQ(entries(account), static_cast<std::int64_t>(bank_lines));
    for (const auto& [month, total] : invoices) EXPECT_EQ(invoice_total(card_id, month), total) << month;
    EXPECT_EQ(all_installments(card_id), card_sum);
    // Every statement again books nothing.
    for (const int k : order) {
      EXPECT_EQ(app_.invoke("run_import", bank_args(bank_paths[k], account))["imported"], 0) << k;
      EXPECT_EQ(app_.invoke("run_import", card_args(card_paths[k], card_id))["imported"], 0) << k;
    }
    EXPECT_EQ(balance(account), bank_sum);
    EXPECT_EQ(all_installments(card_id), card_sum);
  }
  // The three cards end with the same purchases: the 60 single ones and the three in installments.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(purchases(cards[0]).size(), 63u);
  EXPECT_EQ(purchases(cards[1]), purchases(cards[0]));
  EXPECT_EQ(purchases(cards[2]), purchases(cards[0]));
}

}  // namespace
}  // namespace valmora::commands
