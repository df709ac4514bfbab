// Statement files that are not clean statements, through the commands: purchases whose names
// look like a balance line, an OFX cut short, a debit/credit column, title lines above the
// header, an OFX of two kinds of statement, files that hold no statement and a file of one
// endless line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/services/importer/test_statements.h"
#include "src/app/db_lock.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace si = services::importer;
using namespace std::string_literals;

class StatementFiles : public ::testing::Test {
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

  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = dir_.file(name);
    si::testing::write_file(path, bytes);
    return path.string();
  }
  json target() const {
    return {{"accountId", account_}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}};
  }
  static json layout(const std::string& delimiter, int date, int description, int amount, bool header = true) {
    return {{"delimiter", delimiter}, {"hasHeader", header}, {"dateColumn", date}, {"descriptionColumn", description},
            {"amountColumn", amount}};
  }
  // The preview's rows as "line|amount|status".
  static std::vector<std::string> rows(const json& preview) {
    std::vector<std::string> out;
    for (const auto& r : preview["rows"]) {
      out.push_back(std::to_string(r["line"].get<int>()) + "|" + std::to_string(r["amount"].get<std::int64_t>()) +
                    "|" + r["status"].get<std::string>());
    }
    return out;
  }
  std::int64_t booked() {
    return app_.db().query_int("SELECT IFNULL(SUM(CASE type WHEN 'income' THEN amount ELSE -amount END), 0) "
                               "FROM transactions WHERE account_id = ?1",
                               account_)
        .value_or(-1);
  }

  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
  std::string account_;
  std::string income_;
  std::string expense_;
};

const std::string kOfxHead =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
    "<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>\r\n";
const std::string kOfxTail = "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";

std::string ofx_line(const std::string& date, const std::string& amount, const std::string& memo) {
  return "<STMTTRN>\r\n<TRNTYPE>OTHER\r\n<DTPOSTED>" + date + "\r\n<TRNAMT>" + amount + "\r\n<FITID>" + date + amount +
         "\r\n<MEMO>" + memo + "\r\n</STMTTRN>\r\n";
}

// Purchases whose names begin like "saldo" are booked; only whole balance phrases are left out,
// and an OFX transaction never is one.
TEST_F(StatementFiles, OnlyRealBalanceLinesAreLeftOut) {
  const std::string purchases[] = {"SAL DOCE CONFEITARIA", "SAL DO MAR RESTAURANTE", "SALDOS E RETALHOS LTDA",
                                   "Sal Doce Padaria e Confeitaria"};
  const std::string amounts[] = {"35,90", "120,00", "60,00", "27,50"};
  std::string bank = "Data;Lançamento;Valor\n01/03/2025;SALDO ANTERIOR;1.000,00\n";
  std::string card;
  std::string ofx = kOfxHead + ofx_line("20250301", "1000.00", "SALDO ANTERIOR");
  for (int i = 0; i < 4; ++i) {
    bank += "0" + std::to_string(i + 2) + "/03/2025;" + purchases[i] + ";-" + amounts[i] + "\n";
    card += "0" + std::to_string(i + 2) + "/03/2025;" + purchases[i] + ";" + amounts[i] + "\n";
    std::string dotted = amounts[i];
    dotted[dotted.size() - 3] = '.';
    ofx += ofx_line("2025030" + std::to_string(i + 2), "-" + dotted, purchases[i]);
  }
  bank += "06/03/2025;SALDO EM 06/03;756,60\n07/03/2025;Saldo do dia;756,60\n08/03/2025;S A L D O;756,60\n";
  ofx += kOfxTail;

  // The bank's CSV: the four purchases booked, its three balance lines and its opening one left out.
  const json csv_args = {{"path", file("banco.csv", bank)}, {"layout", layout(";", 0, 1, 2)}, {"target", target()}};
  const json csv_result = app_.invoke("run_import", csv_args);
  EXPECT_EQ(csv_result["imported"], 4);
  EXPECT_EQ(csv_result["ignored"], 4);
  EXPECT_EQ(booked(), -24340);  // R$ 243,40 of purchases

  // The OFX of another account: every transaction is booked, the one called "SALDO ANTERIOR" too.
  const json accounts = app_.invoke("create_account", {{"input",
                                                        {{"name", "Outro banco"},
                                                         {"type", "checking"},
                                                         {"initialBalance", 0},
                                                         {"initialBalanceDate", "2024-01-01"}}}});
  std::string other;
  for (const auto& a : accounts["accounts"]) {
    if (a["name"] == "Outro banco") other = a["id"];
  }
  json ofx_target = target();
  ofx_target["accountId"] = other;
  const json ofx_result = app_.invoke("run_import", {{"path", file("banco.ofx", ofx)}, {"target", ofx_target}});
  EXPECT_EQ(ofx_result["imported"], 5);
  EXPECT_EQ(ofx_result["ignored"], 0);

  // A card's CSV: the four purchases.
  const std::string card_id = app_.invoke("create_card", {{"input",
                                                           {{"name", "Visa"},
                                                            {"creditLimit", 1000000},
                                                            {"closingDay", 25},
                                                            {"dueDay", 10},
                                                            {"paymentAccountId", account_}}}})["cards"][0]["id"];
  const json card_result = app_.invoke(
      "run_import", {{"path", file("cartao.csv", card)},
                     {"layout", layout(";", 0, 1, 2, false)},
                     {"target",
                      {{"creditCardId", card_id}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}}}});
  EXPECT_EQ(card_result["imported"], 4);
  EXPECT_EQ(card_result["ignored"], 0);
  EXPECT_EQ(app_.db().query_int(
                "SELECT SUM(amount) FROM transactions WHERE credit_card_id = ?1 AND type = 'expense'", card_id),
            24340);
}

// An OFX that ends inside its last transaction books none of that transaction and says where the
// file ends; the transactions before it are booked.
TEST_F(StatementFiles, OfxCutShortBooksNothingOfItsLastBlock) {
  const std::string whole = kOfxHead + ofx_line("20250303", "-10.00", "PADARIA") +
                            ofx_line("20250304", "-2599.99", "LOJAS AMERICANAS") + kOfxTail;
  const std::string cuts[] = {"<TRNAMT>-2599", "<MEMO>LOJAS", "<DTPOSTED>202503", "<STMTTRN>\r\n<TRNTYPE>OT"};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut);
    const std::string bytes = whole.substr(0, whole.rfind(cut) + cut.size());
    const json args = {{"path", file("cortado.ofx", bytes)}, {"target", target()}};
    const json preview = app_.invoke("preview_import", args);
    EXPECT_EQ(rows(preview), (std::vector<std::string>{"1|-1000|new"}));
    EXPECT_EQ(preview["unreadable"],
              json::parse(R"([{"line":2,"reason":"o arquivo termina antes do fim deste lançamento"}])"));
  }
  const json args = {{"path", file("cortado.ofx", whole.substr(0, whole.rfind("<TRNAMT>-2599") + 13))},
                     {"target", target()}};
  EXPECT_EQ(app_.invoke("run_import", args)["skippedInvalid"], 1);
  EXPECT_EQ(booked(), -1000);
  // The whole file books both.
  EXPECT_EQ(app_.invoke("run_import", {{"path", file("inteiro.ofx", whole)}, {"target", target()}})["imported"], 1);
  EXPECT_EQ(booked(), -1000 - 259999);
}

// A column of "D"/"C" after the amount gives its sign: the suggested layout names it, and a
// layout that does not still reads it.
TEST_F(StatementFiles, DebitCreditColumnGivesTheSign) {
  struct Case {
    std::string debit;
    std::string credit;
  };
  for (const auto& c : {Case{"D", "C"}, Case{"deb", "Cred"}, Case{"DEB", "CRED"}}) {
    SCOPED_TRACE(c.debit);
    const std::string path =
        file("caixa.csv", "\"Conta\";\"Data_Mov\";\"Nr_Doc\";\"Historico\";\"Valor\";\"Deb_Cred\"\n"
                          "\"0001\";\"20250303\";\"000001\";\"DEB TARIFA\";\"124.40\";\"" + c.debit + "\"\n"
                          "\"0001\";\"20250305\";\"000002\";\"CRED PIX\";\"500.00\";\"" + c.credit + "\"\n"
                          "\"0001\";\"20250306\";\"000003\";\"SAQUE\";\"60.00\";\"" + c.debit + "\"\n");
    const json info = app_.invoke("inspect_import_file", {{"path", path}});
    const json suggested = info["suggested"];
    EXPECT_EQ(suggested["signColumn"], 5);
    EXPECT_EQ(suggested["amountColumn"], 4);
    EXPECT_EQ(suggested["dateColumn"], 1);
    EXPECT_EQ(suggested["descriptionColumn"], 3);
    const json preview = app_.invoke("preview_import", {{"path", path}, {"layout", suggested}, {"target", target()}});
    EXPECT_EQ(rows(preview), (std::vector<std::string>{"2|-12440|new", "3|50000|new", "4|-6000|new"}));
    // Without the column named, the amounts still take their sign from it.
    const json plain =
        app_.invoke("preview_import", {{"path", path}, {"layout", layout(";", 1, 3, 4)}, {"target", target()}});
    EXPECT_EQ(rows(plain), rows(preview));
  }
  // A named column with anything else than a mark makes that line's amount unreadable.
  const std::string odd = file("odd.csv", "01/03/2025;A;10,00;D\n02/03/2025;B;10,00;X\n03/03/2025;C;10,00;\n");
  json named = layout(";", 0, 1, 2, false);
  named["signColumn"] = 3;
  const json preview = app_.invoke("preview_import", {{"path", odd}, {"layout", named}, {"target", target()}});
  EXPECT_EQ(rows(preview), (std::vector<std::string>{"1|-1000|new", "3|1000|new"}));
  EXPECT_EQ(preview["unreadable"], json::parse(R"([{"line":2,"reason":"valor não reconhecido"}])"));
}

// A title and the account's lines above the header: the header is the line above the first
// data lines, and the suggested layout skips every line up to it.
TEST_F(StatementFiles, TitleLinesAboveTheHeaderAreNotTheHeader) {
  const std::string path = file("inter.csv",
                                "Extrato Conta Corrente \n"
                                "Conta ;12345678\n"
                                "Período ;01/05/2025 a 31/05/2025\n"
                                "Saldo ;1.234,56\n"
                                "\n"
                                "Data Lançamento;Histórico;Descrição;Valor;Saldo\n"
                                "02/05/2025;Pix enviado ;Fulano;-50,00;1.184,56\n"
                                "05/05/2025;Pix recebido;Ciclano;200,00;1.384,56\n");
  const json info = app_.invoke("inspect_import_file", {{"path", path}});
  EXPECT_EQ(info["columns"], json::parse(R"(["Data Lançamento","Histórico","Descrição","Valor","Saldo"])"));
  EXPECT_EQ(info["sample"][0][2], "Fulano");
  EXPECT_EQ(info["suggested"]["dateColumn"], 0);
  EXPECT_EQ(info["suggested"]["descriptionColumn"], 2);
  EXPECT_EQ(info["suggested"]["amountColumn"], 3);
  EXPECT_EQ(info["suggested"]["headerLine"], 6);
  const json args = {{"path", path}, {"layout", info["suggested"]}, {"target", target()}};
  const json preview = app_.invoke("preview_import", args);
  EXPECT_EQ(rows(preview), (std::vector<std::string>{"7|-5000|new", "8|20000|new"}));
  EXPECT_TRUE(preview["unreadable"].empty());
  EXPECT_EQ(app_.invoke("run_import", args)["imported"], 2);
  EXPECT_EQ(booked(), 15000);
}

// A bank statement and an investment statement in one OFX are refused, naming both accounts.
TEST_F(StatementFiles, OfxWithAnInvestmentStatementBesideTheBankIsRefused) {
  const std::string bytes =
      kOfxHead + ofx_line("20250303", "-10.00", "PADARIA") +
      "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
      "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>2<INVSTMTRS><DTASOF>20250331<CURDEF>BRL"
      "<INVACCTFROM><BROKERID>corretora.com.br<ACCTID>998877</INVACCTFROM><INVTRANLIST>"
      "<INVBANKTRAN>" + ofx_line("20250305", "-5000.00", "APLICACAO CDB") + "<SUBACCTFUND>CASH</INVBANKTRAN>"
      "<INVBANKTRAN>" + ofx_line("20250320", "1200.00", "RESGATE") + "<SUBACCTFUND>CASH</INVBANKTRAN>"
      "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>\r\n";
  const json args = {{"path", file("dois.ofx", bytes)}, {"target", target()}};
  const ApiError refused{"INVALID_INPUT",
                         "o arquivo tem lançamentos de mais de uma conta (12345-6, 998877); exporte do banco um "
                         "arquivo por conta e importe cada um"};
  EXPECT_EQ(app_.invoke_error("preview_import", args), refused);
  EXPECT_EQ(app_.invoke_error("run_import", args), refused);
  EXPECT_EQ(booked(), 0);
}

// `text` (ASCII and Latin-1 letters in UTF-8) as UTF-16 little-endian, without a mark.
std::string utf16le(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    unsigned code = c;
    if (c >= 0xC0) code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
    out.push_back(static_cast<char>(code & 0xFF));
    out.push_back(static_cast<char>(code >> 8));
  }
  return out;
}

// Bytes that look like compressed data, as an image or a PDF's streams hold.
std::string noise(std::size_t n) {
  std::string out;
  std::uint32_t x = 2463534242U;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    out.push_back(static_cast<char>(x & 0xFF));
  }
  return out;
}

TEST_F(StatementFiles, FileThatIsNotAStatementIsToldSo) {
  // UTF-16 without its mark is read as UTF-16.
  const std::string utf16 =
      file("sem-marca.csv", utf16le("Data;Histórico;Valor\r\n03/03/2025;PADARIA SÃO JOÃO;-12,50\r\n"));
  const json info = app_.invoke("inspect_import_file", {{"path", utf16}});
  EXPECT_EQ(info["columns"], json::parse(R"(["Data","Histórico","Valor"])"));
  const json preview =
      app_.invoke("preview_import", {{"path", utf16}, {"layout", info["suggested"]}, {"target", target()}});
  EXPECT_EQ(rows(preview), (std::vector<std::string>{"2|-1250|new"}));
  EXPECT_EQ(preview["rows"][0]["description"], "PADARIA SÃO JOÃO");

  const std::string binary = "o arquivo não parece um extrato: o conteúdo não é texto";
  const std::string no_lines = "o arquivo não parece um extrato: nenhuma linha tem data e valor";
  struct Case {
    std::string name;
    std::string bytes;
    std::string inspection;  // the inspection's refusal, "" when it answers
    std::string reading;     // the preview's and the run's refusal
  };
  const Case cases[] = {
      {"imagem.png", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0"s + noise(4000), binary,
       binary},
      {"extrato.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Length 4000 /Filter /FlateDecode >>\nstream\n" +
                          noise(4000) + "\nendstream\nendobj\n",
       binary, binary},
      {"carta.txt", "Querida família,\nneste mês gastamos demais com a padaria.\nAbraços, Ana\n", "", no_lines},
      {"pagina.html", "<html><body><table>\n<tr><td>01/03/2025</td><td>PADARIA</td><td>-10,00</td></tr>\n"
                      "</table></body></html>\n", "", no_lines},
      {"sem-datas.csv", "Descrição;Valor\nPadaria;-10,00\nMercado;-20,00\n", "", no_lines},
      {"nulos.csv", std::string(3000, '\0') + "01/03/2025;PADARIA;-10,00\n", binary, binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file(c.name, c.bytes);
    if (c.inspection.empty()) {
      EXPECT_EQ(app_.invoke("inspect_import_file", {{"path", path}})["format"], "csv");
    } else {
      EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", path}}), (ApiError{"INVALID_INPUT", c.inspection}));
    }
    const json args = {{"path", path}, {"layout", layout(";", 0, 1, 2)}, {"target", target()}};
    EXPECT_EQ(app_.invoke_error("preview_import", args), (ApiError{"INVALID_INPUT", c.reading}));
    EXPECT_EQ(app_.invoke_error("run_import", args), (ApiError{"INVALID_INPUT", c.reading}));
  }
  EXPECT_EQ(booked(), 0);
}

// A file of one endless line: the inspection reads only its beginning and answers a column name
// of a sane length, reading the file before the database lock is taken.
TEST_F(StatementFiles, InspectionReadsOnlyTheBeginningOfTheFile) {
  const std::string path = file("uma-linha.csv", std::string(6 << 20, 'A'));
  const app::ChannelReply reply = app_.invoke_text("inspect_import_file", json{{"path", path}}.dump());
  ASSERT_TRUE(reply.ok);
  ASSERT_LT(reply.json.size(), 200u);  // the whole line would be 6 MiB
  const json info = json::parse(reply.json);
  EXPECT_EQ(info["columns"], json::array({std::string(60, 'A')}));

  // A long header cell is cut too; the others stay whole.
  const json header = app_.invoke("inspect_import_file",
                                  {{"path", file("cabecalho.csv", "Data;" + std::string(300, 'x') + ";Valor\n"
                                                                  "01/03/2025;PADARIA;-10,00\n")}});
  EXPECT_EQ(header["columns"], json::array({"Data", std::string(60, 'x'), "Valor"}));

  // Its reading is done while another command holds the database lock.
  auto held = app::lock_database(app_.lock());
  ASSERT_TRUE(held);
  const auto prepared = prepare_command(app_.table(), "inspect_import_file", {{"path", path}});
  ASSERT_TRUE(prepared.has_value());
  EXPECT_FALSE(prepared->error);
  EXPECT_TRUE(prepared->value);
}

}  // namespace
}  // namespace valmora::commands
