// The text search of load_transactions with the trigram index of the entries: the same answers
// as the plain scan, for every kind of text, and an index kept current by the entries' changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/src/db/speed_script.h"
#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/transactions/queries.h"

namespace valmora::services::transactions {
namespace {

class SearchIndex : public testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    a = account("A", 0, "2024-01-01");
  }

  std::string entry(std::string_view description, std::optional<std::string> notes = std::nullopt,
                    std::string_view date = "2025-03-10") {
    std::string id = raw_entry("expense", 100, date, a, std::nullopt, "confirmed", std::nullopt, description);
    if (notes) db.exec("UPDATE transactions SET notes = ?1 WHERE id = ?2", *notes, id);
    return id;
  }

  std::vector<std::string> found(std::string_view text, std::string from = "2025-01-01") {
    TransactionFilter f;
    f.from = std::move(from);
    f.to = "2025-12-31";
    f.search = std::string(text);
    std::vector<std::string> out;
    for (const auto& v : load_transactions(db, f)) out.push_back(v.id);
    return out;
  }

  // How many entries the trigram index itself holds for a text.
  std::int64_t indexed(std::string_view text) {
    return db.query_int("SELECT COUNT(*) FROM transactions_search WHERE transactions_search MATCH ?1",
                        "\"" + std::string(text) + "\"")
        .value_or(-1);
  }

  static std::vector<std::string> sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  std::string a;
};

TEST_F(SearchIndex, AnswersAsTheScanDoes) {
  const std::string iptu = entry("IPTU 50% parcela");
  const std::string quinhentos = entry("Depósito de 500 reais");
  const std::string a_b = entry("Código a_b do boleto");
  const std::string axb = entry("Código axb do boleto");
  const std::string lower = entry("Açougue Central", std::string("compra no açougue"));
  const std::string upper = entry("AÇOUGUE DO BAIRRO");
  const std::string pizza = entry("Pizzaria", std::string("PIZZA de sexta"));
  entry("Conta de luz", std::string("pago no débito"));
  entry("Pasta c:\\docs\\notas", std::string("o \"melhor\" preço"));
  entry("Água e ÁGUA", std::string("  espaços   demais  "));
  entry("Feira livre", std::nullopt, "2024-12-31");  // outside the period

  const std::vector<std::string> searches = {
      "50%",   "a_b",        "açougue",   "AÇOUGUE", "Açougue", "pizza",   "PIZZ",    "pi",   "ç",
      "%",     "_",          "\\",        "\\docs",  "\"melhor\"", "o \"", "água",  "ÁGUA", "Água e",
      "  espaços   demais ", "DÉBITO",    "débito",  "feira",   "xyz",     "código a", "e",    "   "};
  std::vector<std::vector<std::string>> scanned;
  for (const auto& s : searches) scanned.push_back(found(s));

  db::apply_speed_script(db);
  ASSERT_TRUE(db::has_entry_search(db));
  for (std::size_t i = 0; i < searches.size(); ++i) {
    EXPECT_EQ(found(searches[i]), scanned[i]) << "busca: " << searches[i];
  }

  // "%" and "_" are literal, and only the letters A to Z fold their case.
  EXPECT_EQ(found("50%"), std::vector<std::string>{iptu});
  EXPECT_EQ(found("a_b"), std::vector<std::string>{a_b});
  EXPECT_EQ(found("açougue"), std::vector<std::string>{lower});
  EXPECT_EQ(found("AÇOUGUE"), std::vector<std::string>{upper});
  EXPECT_EQ(found("PIZZ"), std::vector<std::string>{pizza});
  EXPECT_EQ(found("pi").size(), 1u);

  // The text found through the index still meets the other conditions (the last one included).
  db.exec("UPDATE transactions SET status = 'pending' WHERE id = ?1", lower);
  TransactionFilter pending;
  pending.from = "2025-01-01";
  pending.to = "2025-12-31";
  pending.search = "açougue";
  pending.status = TransactionStatus::Pending;
  std::vector<std::string> planned;
  for (const auto& v : load_transactions(db, pending)) planned.push_back(v.id);
  EXPECT_EQ(planned, std::vector<std::string>{lower});
  pending.search = "AÇOUGUE";
  EXPECT_TRUE(load_transactions(db, pending).empty());
  (void)quinhentos;
  (void)axb;
}

TEST_F(SearchIndex, ATextOfThreeCharactersOrMoreReadsTheIndexAShorterOneScans) {
  const std::string pizza = entry("Pizzaria");
  db::apply_speed_script(db);
  ASSERT_EQ(found("pizz"), std::vector<std::string>{pizza});

  // Take the entry out of the index behind the triggers' back: the longer text no longer finds
  // it, which shows that it goes through the index; two letters still find it by the scan.
  db.exec("INSERT INTO transactions_search (transactions_search, rowid, description, notes) "
          "SELECT 'delete', rowid, description, notes FROM transactions WHERE id = ?1",
          pizza);
  EXPECT_TRUE(found("pizz").empty());
  EXPECT_EQ(found("pi"), std::vector<std::string>{pizza});
}

TEST_F(SearchIndex, KeptCurrentByTheEntriesChanges) {
  const std::string old = entry("Farmácia Saúde", std::string("receita guardada"));
  db::apply_speed_script(db);
  EXPECT_EQ(indexed("farmácia"), 1);

  // An entry written after the open is read directly, and indexed at the next open.
  const std::string fresh = entry("Farmácia Nova");
  EXPECT_EQ(sorted(found("farmácia")), sorted({old, fresh}));
  EXPECT_EQ(indexed("farmácia"), 1);

  db.exec("UPDATE transactions SET description = 'Drogaria Central', notes = NULL WHERE id = ?1", old);
  EXPECT_EQ(found("farmácia"), std::vector<std::string>{fresh});
  EXPECT_TRUE(found("guardada").empty());
  EXPECT_EQ(found("drogaria"), std::vector<std::string>{old});
  db.exec("UPDATE transactions SET notes = 'Farmácia antiga' WHERE id = ?1", fresh);
  EXPECT_EQ(found("antiga"), std::vector<std::string>{fresh});

  // A change of other columns leaves the index as it is, and the entry is still found.
  db.exec("UPDATE transactions SET amount = 250, status = 'pending' WHERE id = ?1", old);
  EXPECT_EQ(found("drogaria"), std::vector<std::string>{old});

  db.exec("DELETE FROM transactions WHERE id = ?1", old);
  EXPECT_TRUE(found("drogaria").empty());
  EXPECT_EQ(indexed("drogaria"), 0);

  db::apply_speed_script(db);  // the next open
  EXPECT_EQ(indexed("farmácia"), 1);
  EXPECT_EQ(indexed("antiga"), 1);
  EXPECT_EQ(found("antiga"), std::vector<std::string>{fresh});

  // An entry that takes a freed rowid at or below the mark goes into the index at once.
  db.exec("DELETE FROM transactions WHERE id = ?1", fresh);
  EXPECT_EQ(indexed("farmácia"), 0);
  const std::string reused = entry("Padaria do bairro");
  EXPECT_EQ(indexed("padaria"), 1);
  EXPECT_EQ(found("padaria"), std::vector<std::string>{reused});
}

TEST_F(SearchIndex, AnIndexThatMissedChangesIsFilledAgainAtTheNextOpen) {
  const std::string id = entry("Livraria");
  db::apply_speed_script(db);
  // A trigger gone missing (the file edited by other means): the index no longer follows.
  db.exec_script("DROP TRIGGER trg_tx_search_upd;");
  db.exec("UPDATE transactions SET description = 'Papelaria' WHERE id = ?1", id);
  EXPECT_FALSE(db::has_entry_search(db));
  EXPECT_EQ(found("papelaria"), std::vector<std::string>{id});  // the scan, meanwhile

  db::apply_speed_script(db);
  ASSERT_TRUE(db::has_entry_search(db));
  EXPECT_EQ(found("papelaria"), std::vector<std::string>{id});
  EXPECT_TRUE(found("livraria").empty());
}

}  // namespace
}  // namespace valmora::services::transactions
