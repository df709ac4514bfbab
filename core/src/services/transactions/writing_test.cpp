/*
 * Tests entry writing against a fixture ledger: two active accounts and one archived, plus an
 * expense category, an income category and an archived category. Each refusal is caught as a kind
 * and message pair through failure_of and compared with the expected answer. The insert helper
 * supplies the database transaction that insert_transaction leaves to its caller. The cases cover
 * the order in which validation rules answer, how accepted values are cleaned, split order,
 * rollback, what an update replaces and keeps, and which stored entries cannot be edited.
 */
#include "core/src/services/transactions/writing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/transactions/queries.h"
#include "core/src/services/transactions/validation.h"

namespace valmora::services::transactions {
namespace {

using testing::kFamily;

// An AppError's kind and message, compared as a pair so a mismatch prints both through operator<<.
struct Failure {
  ErrorKind kind;
  std::string message;
  bool operator==(const Failure&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Failure& f) {
  return os << static_cast<int>(f.kind) << " " << f.message;
}

// Any AppError becomes a Failure. When work returns normally the answer is DbError "(no error)",
// which matches no expectation, so the check fails. Other exceptions pass through and fail the
// test.
Failure failure_of(const std::function<void()>& work) {
  try {
    work();
  } catch (const AppError& e) {
    return {e.kind(), e.message()};
  }
  return {ErrorKind::DbError, "(no error)"};
}

Failure invalid(std::string m) { return {ErrorKind::InvalidInput, std::move(m)}; }
Failure missing(std::string m) { return {ErrorKind::NotFound, std::move(m)}; }

class Ledger : public testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    // The accounts open on 2024-01-01, which the "before opening" case relies on; the false
    // argument makes Velha inactive, and Antiga likewise, as their refusal messages show.
    a = account("A", 0, "2024-01-01");
    b = account("B", 0, "2024-01-01");
    old = account("Velha", 0, "2024-01-01", false);
    market = category("Mercado", "expense");
    salary = category("Salário", "income");
    archived_cat = category("Antiga", "expense", std::nullopt, false);
  }

  // A valid expense on A in Mercado, by default 10000 cents (R$ 100,00, as the "parts do not add
  // up" message shows); each test changes only what it checks.
  TransactionInput expense(std::int64_t amount = 10000) const {
    TransactionInput in;
    in.type = TransactionType::Expense;
    in.description = "Compra";
    in.amount = amount;
    in.date = "2025-02-05";
    in.account_id = a;
    in.category_id = market;
    in.status = TransactionStatus::Confirmed;
    return in;
  }

  // insert_transaction opens no transaction, so the helper commits one around it; a throw leaves
  // the scope before the commit.
  std::string insert(const TransactionInput& in) {
    db::Transaction tx(db);
    std::string id = insert_transaction(db, kFamily, in);
    tx.commit();
    return id;
  }

  std::vector<std::string> stored_tags(const std::string& id) {
    std::vector<std::string> out;
    db.query("SELECT tag_id FROM transaction_tags WHERE transaction_id = ?1",
             [&](const db::Row& r) { out.push_back(r.text(0)); }, id);
    // Sorted because the query sets no order and callers compare with a sorted list.
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string a, b, old, market, salary, archived_cat;
};

// Each case starts from the valid expense and adds one fault, often with a second fault that a
// later rule would catch, so the expected message shows which rule answers first. A cancelled card
// payment gets the card message, a cancelled entry with a blank description gets the status
// message, and a zero amount with a bad date gets the amount message.
TEST_F(Ledger, RefusalsComeInTheRulesOrder) {
  const std::string t1 = tag("t1");
  std::vector<std::string> eleven_tags;
  for (int i = 0; i < 11; ++i) eleven_tags.push_back(tag("tag " + std::to_string(i)));
  std::vector<std::string> ten_and_unknown(eleven_tags.begin(), eleven_tags.begin() + 10);
  // Ten known tags with an unknown id put at index 3: eleven ids in all, yet the case expects "tag
  // não encontrada", not the count limit.
  ten_and_unknown.insert(ten_and_unknown.begin() + 3, "não existe");

  struct Case {
    const char* what;
    std::function<void(TransactionInput&)> change;
    Failure expected;
  };
  const std::vector<Case> cases = {
      {"card payment", [](auto& i) { i.type = TransactionType::CardPayment; i.status = TransactionStatus::Cancelled; },
       invalid("pagamento de fatura é feito pela tela do cartão")},
      {"investment", [](auto& i) { i.type = TransactionType::Investment; },
       invalid("aplicação e resgate são feitos pela tela de Investimentos")},
      {"redemption", [](auto& i) { i.type = TransactionType::Redemption; },
       invalid("aplicação e resgate são feitos pela tela de Investimentos")},
      {"cancelled", [](auto& i) { i.status = TransactionStatus::Cancelled; i.description = " "; },
       invalid("um lançamento novo ou editado fica previsto ou confirmado")},
      {"blank description", [](auto& i) { i.description = " \t\n "; i.amount = 0; }, invalid("informe a descrição")},
      {"121 chars", [](auto& i) { i.description = std::string(1, 'x'); for (int k = 0; k < 120; ++k) i.description += "é"; },
       invalid("a descrição pode ter no máximo 120 caracteres")},
      {"zero", [](auto& i) { i.amount = 0; i.date = "x"; }, invalid("o valor deve ser maior que zero")},
      {"negative", [](auto& i) { i.amount = -5; }, invalid("o valor deve ser maior que zero")},
      {"above a billion", [](auto& i) { i.amount = 100000000001; }, invalid("o valor é maior que o permitido (R$ 1 bilhão)")},
      {"30 Feb", [](auto& i) { i.date = "2024-02-30"; }, invalid("data inválida")},
      {"no zeros", [](auto& i) { i.date = "2024-2-5"; }, invalid("data inválida")},
      {"leading blank", [](auto& i) { i.date = " 2024-02-05"; }, invalid("data inválida")},
      {"long notes", [](auto& i) { i.notes = std::string(501, 'n'); i.account_id = "x"; },
       invalid("as observações podem ter no máximo 500 caracteres")},
      {"account with blanks", [&](auto& i) { i.account_id = " " + a + " "; }, missing("conta não encontrada")},
      {"archived account", [&](auto& i) { i.account_id = old; }, invalid("a conta Velha está inativa")},
      {"before opening", [](auto& i) { i.date = "2023-12-31"; },
       invalid("a conta A começa em 01/01/2024: o que aconteceu antes já está no saldo inicial")},
      {"split transfer", [&](auto& i) {
         i.type = TransactionType::Transfer;
         i.destination_account_id = b;
         // This transfer also keeps Mercado as its category, yet the split rule answers before the
         // transfer-category rule.
         i.splits = {{market, 5000}, {market, 5000}};
       },
       invalid("só receita e despesa podem ser divididas entre categorias")},
      {"split with destination", [&](auto& i) {
         i.category_id.reset();
         // On an expense with a destination, the destination rule answers before the
         // split-with-category rule.
         i.destination_account_id = b;
         i.splits = {{market, 5000}, {market, 5000}};
       },
       invalid("só transferência tem conta de destino")},
      {"split with category", [&](auto& i) { i.splits = {{market, 5000}, {market, 5000}}; },
       invalid("lançamento dividido não tem categoria única: a categoria vai em cada parte")},
      {"eleven parts", [](auto& i) {
         i.category_id.reset();
         // Eleven parts naming an unknown category: the count is refused before any category
         // lookup.
         i.splits.assign(11, SplitInput{"desconhecida", 1});
       },
       invalid("a divisão pode ter no máximo 10 partes")},
      {"one part", [&](auto& i) { i.category_id = "  "; i.splits = {{market, 10000}}; },
       invalid("a divisão precisa de pelo menos duas partes")},
      {"zero part", [&](auto& i) { i.category_id.reset(); i.splits = {{market, 10000}, {" ", 0}}; },
       invalid("o valor da parte 2 deve ser maior que zero")},
      {"part without category", [&](auto& i) { i.category_id.reset(); i.splits = {{" ", 5000}, {market, 5000}}; },
       invalid("escolha a categoria da parte 1")},
      {"parts of the other kind", [&](auto& i) { i.category_id.reset(); i.splits = {{market, 5000}, {salary, 5000}}; },
       invalid("Salário não é uma categoria de despesa")},
      {"parts do not add up", [&](auto& i) { i.category_id.reset(); i.splits = {{market, 6000}, {market, 4001}}; },
       invalid("as partes somam R$ 100,01, mas o lançamento é de R$ 100,00")},
      {"transfer without destination", [](auto& i) { i.type = TransactionType::Transfer; i.destination_account_id = " "; },
       invalid("escolha a conta de destino")},
      {"transfer to itself", [&](auto& i) {
         i.type = TransactionType::Transfer;
         // The padded destination still equals A, so the comparison works on trimmed ids, while a
         // padded source account is expected to be not found.
         i.destination_account_id = " " + a + "\t";
       },
       invalid("a conta de destino precisa ser diferente da de origem")},
      {"transfer to archived", [&](auto& i) { i.type = TransactionType::Transfer; i.destination_account_id = old; },
       invalid("a conta Velha está inativa")},
      {"transfer with category", [&](auto& i) { i.type = TransactionType::Transfer; i.destination_account_id = b; },
       invalid("transferência não tem categoria")},
      {"income with destination", [&](auto& i) { i.type = TransactionType::Income; i.destination_account_id = b; },
       invalid("só transferência tem conta de destino")},
      {"no category", [](auto& i) { i.category_id = " "; }, invalid("escolha a categoria")},
      {"income with expense category", [](auto& i) { i.type = TransactionType::Income; },
       invalid("Mercado não é uma categoria de receita")},
      {"unknown category", [](auto& i) { i.category_id = "nada"; }, missing("categoria não encontrada")},
      {"archived category", [&](auto& i) { i.category_id = archived_cat; }, invalid("a categoria Antiga está inativa")},
      {"unknown member", [](auto& i) { i.responsible_user_id = "ninguém"; }, missing("responsável não encontrado")},
      {"unknown tag", [&](auto& i) { i.tags = {t1, "nada"}; }, missing("tag não encontrada")},
      {"eleven tags", [&](auto& i) { i.tags = eleven_tags; }, invalid("um lançamento pode ter no máximo 10 tags")},
      {"unknown among eleven", [&](auto& i) { i.tags = ten_and_unknown; }, missing("tag não encontrada")},
  };
  for (const auto& c : cases) {
    TransactionInput in = expense();
    c.change(in);
    EXPECT_EQ(failure_of([&] { (void)insert(in); }), c.expected) << c.what;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
}

TEST_F(Ledger, AcceptedValuesAreCleaned) {
  const std::string t1 = tag("um");
  const std::string t2 = tag("dois");
  // 100000000000 cents is exactly the R$ 1 bilhão limit, which the "above a billion" case passes
  // by one cent, so the limit itself is accepted.
  TransactionInput in = expense(100000000000);
  // Inner runs of blanks collapse to one space and the ends are trimmed, giving "Feira da semana";
  // the notes are trimmed only at their ends, keeping the newline and the second line's
  // indentation.
  in.description = "  Feira \t da   semana ";
  in.notes = "  linha 1\n  linha 2  ";
  in.category_id = " " + market + " ";
  in.responsible_user_id = std::string(" ") + std::string(testing::kMember);
  // These trim to t1, t1, blank and t2; the duplicate and the blank are dropped and first-seen
  // order stays, giving {t1, t2}.
  in.tags = {t1, " " + t1 + " ", "", t2};
  const ValidatedTransaction v = validate_transaction_input(db, kFamily, in, nullptr);
  EXPECT_EQ(v.description, "Feira da semana");
  EXPECT_EQ(v.notes, "linha 1\n  linha 2");
  EXPECT_EQ(v.category_id, market);
  EXPECT_EQ(v.responsible_user_id, std::string(testing::kMember));
  EXPECT_EQ(v.tags, (std::vector<std::string>{t1, t2}));
  EXPECT_EQ(v.amount, 100000000000);

  const std::string id = insert(in);
  std::vector<std::string> expected{t1, t2};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stored_tags(id), expected);
  const TransactionView view = load_transaction(db, id);
  EXPECT_EQ(view.description, "Feira da semana");
  // created_by comes from the session's user in the INSERT, kOwner in this fixture, named Ana.
  EXPECT_EQ(view.created_by, std::string(testing::kOwner));
  EXPECT_EQ(view.created_by_name, "Ana");

  TransactionInput accents = expense();
  accents.description.clear();
  // 120 "ã" are 240 bytes in UTF-8 but 120 characters, so the limit counts characters, as in the
  // refused 121-character case.
  for (int k = 0; k < 120; ++k) accents.description += "ã";
  EXPECT_NO_THROW(insert(accents));
}

TEST_F(Ledger, SplitPartsAreWrittenInOrder) {
  // Almoço sits under Mercado. Parts may repeat a category and may name a padded id, and 6000 +
  // 3000 + 1000 = 10000 matches the default amount.
  const std::string lunch = category("Almoço", "expense", market);
  TransactionInput in = expense();
  in.category_id.reset();
  in.splits = {{lunch, 6000}, {" " + market + " ", 3000}, {lunch, 1000}};
  const std::string id = insert(in);
  const TransactionView view = load_transaction(db, id);
  ASSERT_EQ(view.splits.size(), 3u);
  EXPECT_EQ(view.splits[0].category_name, "Almoço");
  EXPECT_EQ(view.splits[1].category_id, market);
  EXPECT_EQ(view.splits[2].amount, 1000);
  EXPECT_FALSE(view.category_id);
}

TEST_F(Ledger, InsertLeavesNothingWhenTheCallerRollsBack) {
  {
    // This transaction is never committed, so leaving the block must undo both the entry row and
    // its tag row.
    db::Transaction tx(db);
    TransactionInput in = expense();
    in.tags = {tag("x")};
    (void)insert_transaction(db, kFamily, in);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_tags"), 0);
}

TEST_F(Ledger, UpdateReplacesEverythingItNames) {
  const std::string t1 = tag("um");
  TransactionInput in = expense();
  in.category_id.reset();
  in.splits = {{market, 5000}, {market, 5000}};
  in.tags = {t1};
  const std::string id = insert(in);
  // reconciled_at is set outside the input so the test can check that the update keeps what the
  // input does not name.
  db.exec("UPDATE transactions SET reconciled_at = '2025-01-01T00:00:00.000Z' WHERE id = ?1", id);

  // The change turns the split expense into a transfer to B with no parts and no tags, so both
  // lists are emptied.
  TransactionInput change = expense(20000);
  change.type = TransactionType::Transfer;
  change.category_id.reset();
  change.destination_account_id = b;
  change.status = TransactionStatus::Pending;
  const TransactionView view = update_transaction(db, id, change);
  EXPECT_EQ(view.type, TransactionType::Transfer);
  EXPECT_EQ(view.amount, 20000);
  EXPECT_EQ(view.status, TransactionStatus::Pending);
  EXPECT_TRUE(view.splits.empty());
  EXPECT_TRUE(view.tags.empty());
  EXPECT_TRUE(view.reconciled);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_splits"), 0);
  // An id with no entry fails in the load that comes before every refusal.
  EXPECT_EQ(failure_of([&] { update_transaction(db, "nada", change); }), missing("lançamento não encontrado"));
}

TEST_F(Ledger, EditKeepsWhatWasArchivedAfterwards) {
  const std::string kept_cat = category("Padaria", "expense");
  TransactionInput in = expense();
  in.category_id = kept_cat;
  const std::string id = insert(in);
  db.exec("UPDATE categories SET active = 0 WHERE id = ?1", kept_cat);
  db.exec("UPDATE accounts SET active = 0 WHERE id = ?1", a);

  in.description = "Pão";
  // The archived account and category pass on this edit because validation sees the stored entry.
  EXPECT_EQ(update_transaction(db, id, in).description, "Pão");
  in.category_id = archived_cat;
  EXPECT_EQ(failure_of([&] { update_transaction(db, id, in); }), invalid("a categoria Antiga está inativa"));
  in.category_id = kept_cat;
  // A new insert with the same values is refused on the account, which is checked before the
  // category.
  EXPECT_EQ(failure_of([&] { insert(in); }), invalid("a conta A está inativa"));

  // Parts may keep the archived category that the entry had.
  in.category_id.reset();
  in.splits = {{kept_cat, 4000}, {market, 6000}};
  EXPECT_EQ(update_transaction(db, id, in).splits.size(), 2u);
}

TEST_F(Ledger, EntriesOfOtherScreensAreNotEdited) {
  const std::string visa = card("Visa", a);
  // The invoice row goes first so that the payment below can name 'inv' as its invoice_id.
  db.exec(
      "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
      "VALUES ('inv', ?1, '2025-02', '2025-02-05', '2025-02-15')",
      visa);
  const std::string purchase = raw_entry("expense", 100, "2025-02-01", std::nullopt, std::nullopt, "confirmed", visa);
  const std::string payment = ids::new_uuid_v7();
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES (?1, ?2, 'card_payment', 'Fatura', 100, '2025-02-15', ?3, ?4, 'inv', 'pending')",
      payment, kFamily, a, visa);
  const std::string applied = raw_investment_entry("investment", 100, "2025-02-01", a, investment("CDB"));
  const std::string cancelled = raw_entry("expense", 100, "2025-02-01", a, std::nullopt, "cancelled");

  // Each stored entry meets one of the edit refusals. The input itself is valid, so each message
  // comes from the refusal, not from validation.
  const TransactionInput valid = expense();
  EXPECT_EQ(failure_of([&] { update_transaction(db, purchase, valid); }),
            invalid("compra no cartão é editada pela tela do cartão"));
  EXPECT_EQ(failure_of([&] { update_transaction(db, payment, valid); }),
            invalid("pagamento de fatura é feito pela tela do cartão"));
  EXPECT_EQ(failure_of([&] { update_transaction(db, applied, valid); }),
            invalid("aplicação e resgate são feitos pela tela de Investimentos"));
  EXPECT_EQ(failure_of([&] { update_transaction(db, cancelled, valid); }),
            invalid("lançamento cancelado não pode ser editado"));
}

}  // namespace
}  // namespace valmora::services::transactions
