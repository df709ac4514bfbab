/*
 * Checks investment input validation and row reading on the ledger fixture. A baseline valid input
 * is altered one or two fields at a time. One test shows what cleaning and defaulting produce, and
 * another runs a table of broken inputs, expecting the message of the earliest failing check. The
 * last reads back a row after editing it with SQL, then tries the lenient text readers.
 */
#include "core/src/services/investments/records.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::investments {
namespace {

using testing::kFamily;
using testing::kMember;
using testing::message_of;

class InvestmentRecords : public testing::LedgerFixture {
 protected:
  // A minimal input that passes every check; its padded name shows the whitespace cleanup.
  static InvestmentInput input() {
    InvestmentInput in;
    in.name = "  CDB   Banco X ";
    in.type = InvestmentType::cdb;
    in.invested_amount = 100000;
    in.current_value = 100000;
    return in;
  }
  ValidInvestment check(const InvestmentInput& in) { return validate_investment_input(db, std::string(kFamily), in); }
  std::string refusal(const InvestmentInput& in) {
    return message_of([&] { (void)check(in); });
  }
};

TEST_F(InvestmentRecords, CleansAndDefaults) {
  auto in = input();
  in.institution = "  ";
  in.application_date = " ";
  in.indexer = Indexer::cdi;
  const auto v = check(in);
  // Outer spaces are trimmed and the inner run of spaces collapses to one.
  EXPECT_EQ(v.name, "CDB Banco X");
  EXPECT_EQ(v.institution, std::nullopt);
  EXPECT_EQ(v.application_date, std::nullopt);
  // An indexer with no share given takes the default of 10000 bp, that is 100%.
  EXPECT_EQ(v.indexer_percent_bp, 10000);

  in = input();
  in.indexer_percent_bp = 0;  // ignored without an indexer
  in.quote_symbol = " petr4 ";
  in.quantity = "100";
  in.responsible_user_id = std::string(" ") + std::string(kMember) + " ";
  in.application_date = " 2024-02-29 ";
  const auto q = check(in);
  EXPECT_EQ(q.quote_symbol, "PETR4");
  // 100 units in hundred-millionths: 100 × 100000000 = 10000000000.
  EXPECT_EQ(q.quantity_e8, 10000000000);
  EXPECT_EQ(q.indexer_percent_bp, std::nullopt);
  EXPECT_EQ(q.responsible_user_id, std::string(kMember));
  EXPECT_EQ(q.application_date, "2024-02-29");

  // Both ends of the share range are accepted: 1 bp (0,01%) and 50000 bp (500%).
  for (const std::int64_t bp : {1, 50000}) {
    in = input();
    in.indexer = Indexer::selic;
    in.indexer_percent_bp = bp;
    EXPECT_EQ(check(in).indexer_percent_bp, bp);
  }
  in = input();
  // A blank symbol counts as none, so pairing it with an indexer raises no conflict.
  in.quote_symbol = "   ";
  in.indexer = Indexer::cdi;
  EXPECT_EQ(check(in).quote_symbol, std::nullopt);
  // Hyphen and dot are accepted in a symbol, and twelve bytes is the longest allowed. The smallest
  // positive quantity, one hundred-millionth, satisfies the quantity rule.
  for (const char* symbol : {"BTC-USD", "VALE3.SA", "ABCDEFGHIJKL"}) {
    in = input();
    in.quote_symbol = symbol;
    in.quantity = "0,00000001";
    EXPECT_EQ(check(in).quote_symbol, symbol);
  }
  in = input();
  // Upper limits that still pass: an invested amount of 100000000000000 centavos, and a quantity
  // of 90.000.000 stored as 90000000 × 100000000 = 9000000000000000.
  in.invested_amount = 100000000000000;
  in.quantity = "90.000.000";
  EXPECT_EQ(check(in).quantity_e8, 9000000000000000);
}

TEST_F(InvestmentRecords, FirstFailureWins) {
  struct Case {
    std::function<void(InvestmentInput&)> change;
    std::string_view message;
  };
  // The cases follow the order of the checks in validate_investment_input, and each starts from a
  // fresh baseline.
  const Case cases[] = {
      {[](auto& in) { in.name = " \t"; }, "informe o nome do investimento"},
      {[](auto& in) { in.name = std::string(61, 'a'); }, "o nome do investimento pode ter no máximo 60 caracteres"},
      {[](auto& in) { in.institution = std::string(61, 'b'); },
       "o nome da instituição pode ter no máximo 60 caracteres"},
      {[](auto& in) { in.quantity = "1,123456789"; },
       "quantidade inválida: use números com até 8 casas decimais, por exemplo 0,12345678 ou 1.500"},
      {[](auto& in) { in.quantity = "90.000.000,00000001"; }, "a quantidade pode ser no máximo 90.000.000"},
      {[](auto& in) { in.average_price = -1; }, "o preço médio não pode ser negativo"},
      {[](auto& in) { in.average_price = 100000000000001; }, "o preço médio está fora do limite permitido"},
      {[](auto& in) { in.invested_amount = -1; }, "o valor investido não pode ser negativo"},
      {[](auto& in) { in.invested_amount = 100000000000001; }, "o valor investido está fora do limite permitido"},
      {[](auto& in) { in.current_value = -1; }, "o valor atual não pode ser negativo"},
      {[](auto& in) { in.application_date = "2024-02-30"; }, "a data de aplicação é inválida"},
      {[](auto& in) { in.application_date = "1899-12-31"; }, "a data de aplicação é inválida"},
      {[](auto& in) { in.responsible_user_id = "ninguem"; }, "o responsável precisa ser um membro da família"},
      {[](auto& in) { in.indexer = Indexer::cdi, in.indexer_percent_bp = 0; },
       "o percentual do indexador vai de 0,01% a 500%"},
      {[](auto& in) { in.indexer = Indexer::cdi, in.indexer_percent_bp = 50001; },
       "o percentual do indexador vai de 0,01% a 500%"},
      {[](auto& in) { in.quote_symbol = "A/B", in.quantity = "1"; },
       "o código da cotação tem só letras e números (ex.: PETR4, HGLG11, BTC)"},
      {[](auto& in) { in.quote_symbol = "PET R4", in.quantity = "1"; },
       "o código da cotação tem só letras e números (ex.: PETR4, HGLG11, BTC)"},
      {[](auto& in) { in.quote_symbol = "ABCDEFGHIJKLM", in.quantity = "1"; },
       "o código da cotação tem só letras e números (ex.: PETR4, HGLG11, BTC)"},
      {[](auto& in) { in.quote_symbol = "PETR4"; }, "para atualizar pela cotação, informe a quantidade"},
      {[](auto& in) { in.quote_symbol = "PETR4", in.quantity = "0", in.indexer = Indexer::cdi; },
       "para atualizar pela cotação, informe a quantidade"},
      {[](auto& in) { in.quote_symbol = "PETR4", in.quantity = "1", in.indexer = Indexer::cdi; },
       "escolha indexador OU cotação, não os dois"},
      // Two faults at once: the earlier check speaks.
      {[](auto& in) { in.name = "", in.current_value = -1; }, "informe o nome do investimento"},
      {[](auto& in) { in.current_value = -1, in.indexer = Indexer::cdi, in.indexer_percent_bp = 0; },
       "o valor atual não pode ser negativo"},
  };
  for (const auto& c : cases) {
    auto in = input();
    c.change(in);
    EXPECT_EQ(refusal(in), c.message);
  }
}

TEST_F(InvestmentRecords, ReadsTheStoredRow) {
  const std::string id = investment("Tesouro");
  db.exec(
      "UPDATE investments SET institution = 'XP', quantity_e8 = 5, indexer = 'selic', indexer_percent_bp = 10500, "
      "accrued_until = '2025-03-07', application_date = '2025-01-02', active = 0 WHERE id = ?1",
      id);
  // The row was edited by SQL, so each field below checks the column read at its position; the
  // fixture's investment has type cdb.
  const auto inv = get_investment(db, std::string(kFamily), id);
  EXPECT_EQ(inv.id, id);
  EXPECT_EQ(inv.name, "Tesouro");
  EXPECT_EQ(inv.institution, "XP");
  EXPECT_EQ(inv.type, InvestmentType::cdb);
  EXPECT_EQ(inv.quantity_e8, 5);
  EXPECT_EQ(inv.indexer, Indexer::selic);
  EXPECT_EQ(inv.indexer_percent_bp, 10500);
  EXPECT_EQ(inv.accrued_until, "2025-03-07");
  // active = 0 in the row reads as false.
  EXPECT_FALSE(inv.active);
  EXPECT_EQ(inv.quote_symbol, std::nullopt);

  // An unknown id and another family's id give the same NotFound.
  EXPECT_EQ(message_of([&] { (void)get_investment(db, std::string(kFamily), "outro"); }),
            "investimento não encontrado");
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2030-01-01T00:00:00.000Z')");
  EXPECT_EQ(message_of([&] { (void)get_investment(db, "fam-2", id); }), "investimento não encontrado");

  // Unknown stored texts fall back instead of throwing: type and dividend kind go to other, and
  // the indexer goes to none.
  EXPECT_EQ(investment_type_from_text("poupanca"), InvestmentType::other);
  EXPECT_EQ(investment_type_from_text("lci_lca"), InvestmentType::lci_lca);
  EXPECT_EQ(indexer_from_text(std::string("ipca")), std::nullopt);
  EXPECT_EQ(dividend_kind_from_text("jcp"), DividendKind::jcp);
  EXPECT_EQ(dividend_kind_from_text("bonus"), DividendKind::other);
}

}  // namespace
}  // namespace valmora::services::investments
