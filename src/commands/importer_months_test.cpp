// A card's statements imported month after month through the commands: each continuing
// installment is recognised whatever date the bank prints for it, every purchase is booked once
// whatever the order of the statements, and every invoice holds exactly what its statement lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "core/src/db/test_support.h"
#include "core/src/services/importer/test_statements.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace si = services::importer;

// A family with a checking account, the fallback categories and a card closing on the 3rd and
// due on the 10th, whose statements come as the CSV "date,title,amount" with the purchases
// positive and the payments negative.
class CardMonths : public ::testing::Test {
 protected:
  void SetUp() override {
    account_ = family_with_bank(app_, "2024-01-01");
    for (const auto& [name, kind, id] : {std::tuple{"Outras despesas", "expense", &expense_},
                                         std::tuple{"Outras receitas", "income", &income_}}) {
      for (const auto& c : app_.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
        if (c["name"] == name) *id = c["id"];
      }
    }
    card_ = new_card("Roxinho");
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

  std::string file(const std::string& name, const std::string& lines) {
    const auto path = dir_.file(name);
    si::testing::write_file(path, "date,title,amount\n" + lines);
    return path.string();
  }

  json args(const std::string& path, const std::string& card) const {
    return {{"path", path},
            {"layout", {{"delimiter", ","}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1},
                        {"amountColumn", 2}}},
            {"target", {{"creditCardId", card}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}}}};
  }

  // The card's installments on the invoice of the month, in centavos.
  std::int64_t invoice_total(const std::string& card, const std::string& month) {
    return app_.db()
        .query_int("SELECT IFNULL(SUM(i.amount), 0) FROM installments i JOIN invoices v ON v.id = i.invoice_id "
                   "WHERE v.credit_card_id = ?1 AND v.reference_month = ?2 AND i.status <> 'cancelled'",
                   card, month)
        .value_or(-1);
  }
  std::vector<std::string> descriptions(const std::string& card) {
    std::vector<std::string> out;
    app_.db().query(
        "SELECT description FROM transactions WHERE credit_card_id = ?1 AND type = 'expense' ORDER BY description",
        [&](const db::Row& r) { out.push_back(r.text(0)); }, card);
    return out;
  }
  // Every purchase of the card, "description | amount | date | n/t amount due-month ...", each of
  // its installments in order of number.
  std::vector<std::string> purchases(const std::string& card) {
    std::vector<std::string> out;
    app_.db().query(
        "SELECT t.description || ' | ' || t.amount || ' | ' || t.date || ' |' || "
        "  (SELECT group_concat(x, '') FROM (SELECT ' ' || i.installment_number || '/' || i.total_installments || "
        "   ' ' || i.amount || ' ' || v.reference_month AS x "
        "   FROM installments i JOIN invoices v ON v.id = i.invoice_id "
        "   WHERE i.transaction_id = t.id AND i.status <> 'cancelled' ORDER BY i.installment_number)) "
        "FROM transactions t WHERE t.credit_card_id = ?1 AND t.type = 'expense' AND t.status <> 'cancelled' "
        "ORDER BY 1",
        [&](const db::Row& r) { out.push_back(r.text(0)); }, card);
    return out;
  }
  // "n/t amount due-month" of each of `count` installments of `part` centavos, the first numbered
  // `first` of `total` and on the invoice due in `month` ("YYYY-MM").
  static std::string parts(int first, int count, int total, std::int64_t part, int year, int month) {
    std::string out;
    for (int k = 0; k < count; ++k) {
      const int m = year * 12 + month - 1 + k;
      out += fmt::format(" {}/{} {} {:04}-{:02}", first + k, total, part, m / 12, m % 12 + 1);
    }
    return out;
  }
  static json result(int imported, int reconciled, int ignored) {
    return {{"imported", imported}, {"skippedDuplicates", 0}, {"reconciled", reconciled}, {"skippedInvalid", 0},
            {"ignored", ignored}};
  }

  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
  std::string account_;
  std::string income_;
  std::string expense_;
  std::string card_;
};

// The statement of June (due 10/07) and of July (due 10/08) of two purchases in installments,
// a 10x one already at its third installment and a 3x one, beside plain purchases and a payment.
TEST_F(CardMonths, NextStatementRecognisesEveryContinuingInstallment) {
  struct Case {
    std::string name;
    std::string june_loja;    // the dates the bank prints for the installments
    std::string june_studio;
    std::string july_loja;
    std::string july_studio;
    bool by_hand;  // the two purchases were typed by hand, not imported from June's statement
  };
  const Case cases[] = {
      {"a day of each statement's period", "2025-06-04", "2025-06-20", "2025-07-04", "2025-07-04", false},
      {"the purchase's day", "2025-04-04", "2025-06-20", "2025-04-04", "2025-06-20", false},
      {"typed by hand, a day of the period", "", "", "2025-07-04", "2025-07-04", true},
      {"typed by hand, the purchase's day", "", "", "2025-04-04", "2025-06-20", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string card = new_card("Cartão " + c.name.substr(0, 20));
    if (c.by_hand) {
      for (const auto& [description, amount, date, parts] :
           {std::tuple{"LOJA X", 129900, "2025-04-04", 10}, std::tuple{"STUDIO Z", 31998, "2025-06-20", 3}}) {
        app_.invoke("create_card_purchase", {{"input",
                                              {{"creditCardId", card},
                                               {"description", description},
                                               {"amount", amount},
                                               {"date", date},
                                               {"installments", parts},
                                               {"categoryId", expense_}}}});
      }
    } else {
      const std::string june = file("junho.csv", c.june_loja + ",LOJA X 03/10,129.90\n" + c.june_studio +
                                                     ",STUDIO Z - Parcela 1/3,106.66\n"
                                                     "2025-06-10,PADARIA,23.40\n2025-06-25,FARMACIA,41.10\n"
                                                     "2025-06-15,Pagamento recebido,-500.00\n");
      EXPECT_EQ(app_.invoke("run_import", args(june, card)), result(4, 0, 1));
    }
    const std::string july = file("julho.csv", c.july_loja + ",LOJA X 04/10,129.90\n" + c.july_studio +
                                                   ",STUDIO Z - Parcela 2/3,106.66\n"
                                                   "2025-07-08,MERCADO,50.00\n2025-07-20,UBER,39.20\n"
                                                   "2025-07-12,Pagamento recebido,-600.00\n");
    const json preview = app_.invoke("preview_import", args(july, card));
    EXPECT_EQ(preview["matchedCount"], 2);
    EXPECT_EQ(app_.invoke("run_import", args(july, card)), result(2, 2, 1));
    // Due 10/08: LOJA X 4/10, STUDIO Z 2/3 and July's two purchases; due 10/09: the next two.
    EXPECT_EQ(invoice_total(card, "2025-08"), 12990 + 10666 + 5000 + 3920);
    EXPECT_EQ(invoice_total(card, "2025-09"), 12990 + 10666);
    EXPECT_EQ(invoice_total(card, "2025-10"), 12990);
    // Nothing of either purchase was booked again, and the statement again books nothing.
    for (const auto& d : descriptions(card)) {
      EXPECT_EQ(d.find("(parcelas 4"), std::string::npos) << d;
      EXPECT_EQ(d.find("(parcelas 2"), std::string::npos) << d;
    }
    EXPECT_EQ(app_.invoke("run_import", args(july, card)), result(0, 4, 1));
  }
}

// A long description keeps its installment marker: it is read before the text is cut.
TEST_F(CardMonths, MarkerAtTheEndOfALongDescriptionIsRead) {
  const std::string name = std::string(111, 'L') + " PARC 03/10";
  ASSERT_EQ(name.size(), 122u);
  const std::string csv = file("longa.csv", "2025-06-04," + name + ",129.90\n");
  const std::string ofx_path = dir_.file("longa.ofx").string();
  si::testing::write_file(ofx_path,
                          "OFXHEADER:100\n<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>BRL"
                          "<CCACCTFROM><ACCTID>4111</CCACCTFROM><BANKTRANLIST>"
                          "<STMTTRN><DTPOSTED>20250604<TRNAMT>-129.90<MEMO>" + name +
                              "</STMTTRN></BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n");
  for (const auto& path : {csv, ofx_path}) {
    SCOPED_TRACE(path);
    const std::string card = new_card(path == csv ? "CSV" : "OFX");
    json a = args(path, card);
    if (path == ofx_path) a.erase("layout");
    EXPECT_EQ(app_.invoke("run_import", a), result(1, 0, 0));
    // Eight installments of 129,90 from the third: R$ 1.039,20.
    EXPECT_EQ(app_.db().query_int("SELECT amount FROM transactions WHERE credit_card_id = ?1", card), 103920);
    EXPECT_EQ(app_.db().query_int("SELECT COUNT(*) FROM installments i JOIN transactions t ON t.id = i.transaction_id "
                                  "WHERE t.credit_card_id = ?1",
                                  card),
              8);
    EXPECT_EQ(descriptions(card), (std::vector<std::string>{std::string(96, 'L') + " (parcelas 3 a 10 de 10)"}));
    EXPECT_EQ(app_.invoke("run_import", a), result(0, 1, 0));
  }
}

// A statement imported after a later one of the same purchase makes that purchase begin at its
// own installment, when an import booked it; a purchase typed by hand stays as it was typed.
TEST_F(CardMonths, EarlierStatementExtendsThePurchaseItsLaterStatementBooked) {
  const std::string july_line = "2025-07-15,NOTEBOOK 07/12,250.00\n";
  const std::string march_line = "2025-03-15,NOTEBOOK 03/12,250.00\n";
  // NOTEBOOK from its 3rd installment, bought (as the line books it) on 15/03, due 10/04/2025 on.
  const std::string whole_from_march =
      "NOTEBOOK 03/12 (parcelas 3 a 12 de 12) | 250000 | 2025-03-15 |" + parts(1, 10, 10, 25000, 2025, 4);
  struct Case {
    std::string name;
    int alike;     // purchases bought alike, one line each on both statements
    bool by_hand;  // July's part typed by hand rather than imported
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"booked by an import", 1, false, {whole_from_march}},
      {"two bought alike", 2, false, {whole_from_march, whole_from_march}},
      {"typed by hand",
       1,
       true,
       {"NOTEBOOK 03/12 (parcelas 3 a 6 de 12) | 100000 | 2025-03-15 |" + parts(1, 4, 4, 25000, 2025, 4),
        "NOTEBOOK 07/12 (parcelas 7 a 12 de 12) | 150000 | 2025-07-15 |" + parts(1, 6, 6, 25000, 2025, 8)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string card = new_card("Cartão " + c.name);
    std::string july;
    std::string march;
    for (int k = 0; k < c.alike; ++k) {
      july += july_line;
      march += march_line;
    }
    if (c.by_hand) {
      app_.invoke("create_card_purchase", {{"input",
                                            {{"creditCardId", card},
                                             {"description", "NOTEBOOK 07/12 (parcelas 7 a 12 de 12)"},
                                             {"amount", 150000},
                                             {"date", "2025-07-15"},
                                             {"installments", 6},
                                             {"categoryId", expense_}}}});
    } else {
      EXPECT_EQ(app_.invoke("run_import", args(file("julho.csv", july), card)), result(c.alike, 0, 0));
    }
    const std::vector<std::string> before = purchases(card);
    // The preview tells what the run does, and leaves every purchase as it was.
    const std::string path = file("marco.csv", march);
    const json preview = app_.invoke("preview_import", args(path, card));
    EXPECT_EQ(preview["newCount"], c.alike);
    EXPECT_EQ(purchases(card), before);
    EXPECT_EQ(app_.invoke("run_import", args(path, card)), result(c.alike, 0, 0));
    EXPECT_EQ(purchases(card), c.expected);
    // Both statements again book nothing.
    EXPECT_EQ(app_.invoke("run_import", args(path, card))["imported"], 0);
    if (!c.by_hand) {
      EXPECT_EQ(app_.invoke("run_import", args(file("julho.csv", july), card))["imported"], 0);
    }
    EXPECT_EQ(purchases(card), c.expected);
  }
}

// A family's year on one card: twelve monthly statements (due 10/02/2025 to 10/01/2026) with
// purchases in 12 and 10 installments, one in 3, plain purchases and the payments. Some
// installments are printed on the purchase's day, others on a day of the statement's own period.
class CardYear : public CardMonths {
 protected:
  struct Bought {
    std::string name;
    int year, month, day;  // the purchase
    int parts;
    std::int64_t part;      // centavos of each installment
    int printed_day;        // 0: the purchase's day; else that day of each later statement's period
    bool parcela = false;   // "Parcela n/m" rather than "nn/mm"
  };

  // The statement whose invoice is due on the 10th of month k + 1 of 2025 (k = 1..12), and
  // what its purchases add up to.
  std::pair<std::string, std::int64_t> statement(int k) const {
    std::string lines;
    std::int64_t total = 0;
    const auto line = [&](const std::string& date, const std::string& title, std::int64_t centavos) {
      lines += date + "," + title + "," + fmt::format("{}.{:02}", centavos / 100, centavos % 100) + "\n";
      if (centavos > 0) total += centavos;
    };
    for (const auto& b : bought_) {
      // The purchase falls on the invoice due in the month after its own (the day before the
      // closing on the 3rd: the invoice due that same month), and installment n n − 1 months later.
      const int first = b.year * 12 + (b.month - 1) + (b.day >= 3 ? 1 : 0);
      const int n = (2025 * 12 + k) - first + 1;
      if (n < 1 || n > b.parts) continue;
      std::string date = fmt::format("{:04}-{:02}-{:02}", b.year, b.month, b.day);
      if (n > 1 && b.printed_day != 0) date = fmt::format("2025-{:02}-{:02}", k, b.printed_day);
      const std::string marker =
          b.parcela ? fmt::format(" - Parcela {}/{}", n, b.parts) : fmt::format(" {:02}/{:02}", n, b.parts);
      line(date, b.name + marker, b.part);
    }
    line(fmt::format("2025-{:02}-10", k), fmt::format("MERCADO {}", k), 10000 + k * 731);
    line(fmt::format("2025-{:02}-25", k), fmt::format("FARMACIA {}", k), 2000 + k * 317);
    line(fmt::format("2025-{:02}-12", k), "Pagamento recebido", -100000);
    return {lines, total};
  }

  const std::vector<Bought> bought_ = {
      {"NOTEBOOK", 2025, 1, 15, 12, 25000, 15},
      {"GELADEIRA", 2024, 11, 20, 10, 18990, 0},
      {"CURSO", 2025, 4, 7, 12, 9990, 5},
      {"CELULAR", 2025, 6, 28, 10, 12000, 0},
      {"STUDIO Z", 2025, 9, 20, 3, 10666, 4, true},
      {"TV", 2025, 2, 27, 12, 31000, 0},
  };
};

TEST_F(CardYear, InOrderAndOutOfOrderEveryPurchaseIsBookedOnceAndEveryInvoiceIsExact) {
  // Each invoice's total, worked out apart (the statements' own lines for the year, then the
  // installments still to come).
  const std::map<std::string, std::int64_t> expected = {
      {"2025-02", 57038},  {"2025-03", 89086},  {"2025-04", 90134},  {"2025-05", 101172}, {"2025-06", 102220},
      {"2025-07", 115268}, {"2025-08", 116316}, {"2025-09", 117364}, {"2025-10", 110088}, {"2025-11", 111136},
      {"2025-12", 112184}, {"2026-01", 102566}, {"2026-02", 52990},  {"2026-03", 21990},  {"2026-04", 21990},
  };
  std::vector<std::string> paths(13);
  for (int k = 1; k <= 12; ++k) {
    const auto [lines, total] = statement(k);
    paths[k] = file(fmt::format("fatura-{:02}.csv", k), lines);
    EXPECT_EQ(expected.at(fmt::format("{:04}-{:02}", k == 12 ? 2026 : 2025, k == 12 ? 1 : k + 1)), total) << k;
  }
  // Installments booked per purchase: all of them, but the first two of the fridge, bought
  // before the year's first statement.
  const std::map<std::string, int> parts = {{"NOTEBOOK", 12}, {"GELADEIRA", 8}, {"CURSO", 12},
                                            {"CELULAR", 10},  {"STUDIO Z", 3},  {"TV", 12}};

  // Each purchase as one entry, as its first line in the year books it: the fridge from its third
  // installment, dated the day that installment falls on; the others whole, on the purchase's day.
  const std::map<std::string, std::pair<std::string, std::string>> booked = {
      {"NOTEBOOK", {"NOTEBOOK 01/12", "2025-01-15"}},
      {"GELADEIRA", {"GELADEIRA 03/10 (parcelas 3 a 10 de 10)", "2025-01-20"}},
      {"CURSO", {"CURSO 01/12", "2025-04-07"}},
      {"CELULAR", {"CELULAR 01/10", "2025-06-28"}},
      {"STUDIO Z", {"STUDIO Z - Parcela 1/3", "2025-09-20"}},
      {"TV", {"TV 01/12", "2025-02-27"}},
  };
  const std::vector<int> in_order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<int> out_of_order = {7, 3, 12, 1, 9, 5, 11, 2, 8, 4, 10, 6};
  std::vector<std::string> cards;
  for (const auto& order : {in_order, out_of_order}) {
    const std::string card = order == in_order ? card_ : new_card("Segundo");
    SCOPED_TRACE(order == in_order ? "in order" : "out of order");
    cards.push_back(card);
    for (const int k : order) {
      SCOPED_TRACE(k);
      const json result = app_.invoke("run_import", args(paths[k], card));
      EXPECT_EQ(result["skippedInvalid"], 0);
      EXPECT_EQ(result["ignored"], 1);
    }
    std::int64_t all = 0;
    for (const auto& [month, total] : expected) {
      EXPECT_EQ(invoice_total(card, month), total) << month;
      all += total;
    }
    // And nothing on any other invoice.
    EXPECT_EQ(app_.db().query_int("SELECT SUM(i.amount) FROM installments i JOIN transactions t "
                                  "ON t.id = i.transaction_id WHERE t.credit_card_id = ?1",
                                  card),
              all);
    for (const auto& b : bought_) {
      // Each installment once: as many as the purchase has left, on as many invoices.
      const std::string seen =
          app_.db()
              .query_one("SELECT COUNT(*) || '/' || COUNT(DISTINCT i.invoice_id) || '/' || SUM(i.amount) "
                         "FROM installments i JOIN transactions t ON t.id = i.transaction_id "
                         "WHERE t.credit_card_id = ?1 AND t.description LIKE ?2",
                         [](const db::Row& r) { return r.text(0); }, card, b.name + " %")
              .value_or("");
      const int n = parts.at(b.name);
      EXPECT_EQ(seen, fmt::format("{}/{}/{}", n, n, n * b.part)) << b.name;
      // One entry for the purchase, whatever the order: its description, date and sum, and its
      // installments numbered 1..n of n.
      const auto& [description, date] = booked.at(b.name);
      const std::vector<std::string> entries = [&] {
        std::vector<std::string> out;
        app_.db().query(
            "SELECT t.description || ' | ' || t.amount || ' | ' || t.date || ' | ' || "
            "  (SELECT group_concat(x, ',') FROM (SELECT i.installment_number || '/' || i.total_installments AS x "
            "   FROM installments i WHERE i.transaction_id = t.id ORDER BY i.installment_number)) "
            "FROM transactions t WHERE t.credit_card_id = ?1 AND t.type = 'expense' AND t.description LIKE ?2",
            [&](const db::Row& r) { out.push_back(r.text(0)); }, card, b.name + " %");
        return out;
      }();
      std::string numbers;
      for (int k = 1; k <= n; ++k) numbers += fmt::format("{}{}/{}", k == 1 ? "" : ",", k, n);
      EXPECT_EQ(entries, (std::vector<std::string>{fmt::format("{} | {} | {} | {}", description, n * b.part, date,
                                                               numbers)}))
          << b.name;
    }
    // Every statement again: each of its purchases is recognised, nothing is booked.
    for (const int k : order) {
      const json again = app_.invoke("run_import", args(paths[k], card));
      EXPECT_EQ(again["imported"], 0) << k;
    }
  }
  // Both cards end with the same purchases (the six and the 24 plain ones), each installment on
  // the same invoice.
  ASSERT_EQ(cards.size(), 2u);
  const auto first = purchases(cards[0]);
  EXPECT_EQ(first.size(), bought_.size() + 24);
  EXPECT_EQ(purchases(cards[1]), first);
}

}  // namespace
}  // namespace valmora::commands
