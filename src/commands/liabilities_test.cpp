// Liabilities driven end to end through the command layer: records and their checks, the list,
// payments and settlement, extra amortizations and the schedule of one liability.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the error the command layer returns for rejected input. Tests compare the whole ApiError,
// so each Portuguese message must match exactly, including accents and punctuation.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

// A fixed date is passed as "today" to every command that takes one, so due dates and progress
// never depend on the clock.
constexpr const char* kToday = "2025-01-15";

// Each test gets a fresh migrated temporary database through app_. SetUp then creates a family
// whose owner is Ana, one checking account and one expense category, and keeps their ids for the
// payment and amortization tests.
class LiabilityCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session user after this call is the owner. The delete test relies on that when it
    // switches the session away and back.
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // The first member is the owner. Her id is later written back into app_session to restore the
    // owner's session, and is used as a responsible user.
    ana_ = family["members"][0]["userId"].get<std::string>();
    const auto accounts = app_.invoke(
        "create_account",
        {{"input",
          {{"name", "Conta"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    // create_account answers the list of accounts. The fixture has made only one, so index 0 is
    // it.
    account_ = accounts["accounts"][0]["id"].get<std::string>();
    // create_category answers a list, so the new category is picked out by name. If none matches,
    // category_ stays empty.
    for (const auto& c : app_.invoke("create_category", {{"input", {{"name", "Dívidas"}, {"kind", "expense"}}}})) {
      if (c["name"] == "Dívidas") category_ = c["id"].get<std::string>();
    }
  }

  // A loan of 100000 owing 100000 with no schedule; the caller changes what it needs.
  static json input(const std::string& name = "Empréstimo") {
    // Every key used by the checks is present, so a case that changes one key fires only the check
    // for that key. Null for the total, rate and due day means no schedule can be built.
    return {{"name", name},
            {"type", "loan"},
            {"originalAmount", 100000},
            {"currentBalance", 100000},
            {"totalInstallments", nullptr},
            {"paidInstallments", 0},
            {"interestRateMonthly", nullptr},
            {"dueDay", nullptr}};
  }

  // Builds a financing with Price amortization in which original and current balance are equal.
  // The rate is a string with a comma as decimal separator, as the users type it, and is read as
  // percent per month.
  static json price(std::int64_t balance, const std::string& rate, std::int64_t total,
                    const std::string& name = "Carro") {
    json in = input(name);
    in["type"] = "financing";
    in["originalAmount"] = balance;
    in["currentBalance"] = balance;
    in["totalInstallments"] = total;
    in["interestRateMonthly"] = rate;
    in["amortization"] = "price";
    return in;
  }

  // Creates a liability and answers its id.
  std::string create(const json& in) {
    // create_liability answers the whole list, not the new row. The row is matched by name, so
    // names within one test must differ: a duplicate would return the first match.
    const auto list = app_.invoke("create_liability", {{"input", in}, {"today", kToday}});
    for (const auto& l : list["liabilities"]) {
      if (l["name"] == in["name"]) return l["id"].get<std::string>();
    }
    // A non-fatal failure lets the test go on with an empty id. Later lookups then fail visibly
    // instead of crashing.
    ADD_FAILURE() << "dívida ausente";
    return {};
  }

  ApiError create_error(const json& in) {
    return app_.invoke_error("create_liability", {{"input", in}, {"today", kToday}});
  }

  // Answers null json when the id is absent, so field checks on a missing liability fail rather
  // than throw.
  json find(const json& list, const std::string& id) {
    for (const auto& l : list["liabilities"]) {
      if (l["id"] == id) return l;
    }
    return nullptr;
  }

  // Reads one liability through list_liabilities. The date passed as today decides nextDueDate.
  json liability(const std::string& id, const char* today = kToday) {
    return find(app_.invoke("list_liabilities", {{"today", today}}), id);
  }

  // The payment object is passed through unchanged. The command's own today is always kToday,
  // independent of the payment date.
  json pay(const std::string& id, json payment) {
    return app_.invoke("register_liability_payment", {{"id", id}, {"payment", payment}, {"today", kToday}});
  }
  ApiError pay_error(const std::string& id, json payment) {
    return app_.invoke_error("register_liability_payment", {{"id", id}, {"payment", payment}, {"today", kToday}});
  }

  json amortize(const std::string& id, json extra) {
    return app_.invoke("amortize_liability", {{"id", id}, {"input", extra}, {"today", kToday}});
  }

  // Indexes the extras in the order liability_schedule lists them. In these tests an extra dated 5
  // March comes before one dated 10 March.
  std::string extra_id(const std::string& id, std::size_t index) {
    return app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}})["extras"][index]["id"].get<std::string>();
  }

  // Answers -1 when the query yields no value, so a failed query never passes as a count of zero.
  std::int64_t count(std::string_view sql, const std::string& arg) {
    return app_.db().query_int(sql, arg).value_or(-1);
  }

  // Each fixture owns its own migrated temporary database, so no rows leak between tests.
  Invoker app_{db::open_migrated_temp_db()};
  std::string ana_;
  std::string account_;
  std::string category_;
};

// Rates are percent per month. ppm is the percent times 10000, and bp is ppm divided by 100,
// rounded half up. "0,7974" gives 7974 ppm and 79.74, rounded to 80 bp. "0,0050" gives 50 ppm and
// 0.5, rounded to 1 bp. "0,0049" gives 49 ppm and 0 bp. A trailing % is accepted. A blank rate
// stores null in both columns.
TEST_F(LiabilityCommands, RatesAreStoredInPpmAndBp) {
  struct Case {
    json rate;
    json ppm, bp;
  };
  const Case cases[] = {
      {"0,7974", 7974, 80}, {"1,99%", 19900, 199}, {"0,0050", 50, 1}, {"0,0049", 49, 0}, {"   ", nullptr, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case needs its own name because create matches rows by name.
    json in = input("Dívida " + std::to_string(++n));
    in["interestRateMonthly"] = c.rate;
    const auto l = liability(create(in));
    EXPECT_EQ(l["interestRateMonthlyPpm"], c.ppm) << c.rate;
    EXPECT_EQ(l["interestRateMonthlyBp"], c.bp) << c.rate;
  }
  // An old row with only the bp column reads with bp × 100.
  const std::string id = create(input("Antiga"));
  // Writes the row as it would look with only the older bp column filled. The read must then
  // derive ppm as 150 × 100 = 15000.
  app_.db().exec(
      "UPDATE liabilities SET interest_rate_monthly_bp = 150, interest_rate_monthly_ppm = NULL WHERE id = ?1", id);
  EXPECT_EQ(liability(id)["interestRateMonthlyPpm"], 15000);
}

// Each case sets one field of an otherwise valid input, so exactly one check fails, and its
// message is compared verbatim.
TEST_F(LiabilityCommands, InputChecksInOrder) {
  struct Case {
    const char* key;
    json value;
    const char* message;
  };
  // The balance case is one more than 10^14 and is refused. Installment counts are bounded to
  // 1..1200, the due day to 1..31, and the rate to at most four decimals and at most 100.
  const Case cases[] = {
      {"name", "  ", "informe o nome da dívida"},
      {"originalAmount", -1, "o valor original não pode ser negativo"},
      {"currentBalance", 100000000000001, "o saldo devedor está fora do limite permitido"},
      {"totalInstallments", 0, "o total de parcelas deve estar entre 1 e 1200"},
      {"totalInstallments", 1201, "o total de parcelas deve estar entre 1 e 1200"},
      {"paidInstallments", -1, "as parcelas pagas devem estar entre 0 e 1200"},
      {"interestRateMonthly", "1,23456", "juros inválidos: use até 4 casas decimais, por exemplo 0,7974"},
      {"interestRateMonthly", "100,01", "os juros podem ser no máximo 100% ao mês"},
      {"firstDueDate", "2025-02-30", "o vencimento da primeira parcela é inválida"},
      {"dueDay", 0, "o dia de vencimento deve estar entre 1 e 31"},
      {"dueDay", 32, "o dia de vencimento deve estar entre 1 e 31"},
      {"responsibleUserId", "ninguém", "o responsável precisa ser um membro da família"},
  };
  for (const auto& c : cases) {
    json in = input();
    in[c.key] = c.value;
    EXPECT_EQ(create_error(in), invalid(c.message)) << c.key << " " << c.value;
  }
  json in = input();
  in["totalInstallments"] = 10;
  in["paidInstallments"] = 12;
  // With both counts valid on their own, paid greater than total is refused by the cross-field
  // check.
  EXPECT_EQ(create_error(in), invalid("as parcelas pagas não podem passar do total de parcelas"));
  in = input();
  in["amortization"] = "price";
  // dueDay 32 stays in the input for the next two checks. The answers name the missing total, then
  // the missing rate, so both checks run before the due day is looked at.
  in["dueDay"] = 32;
  EXPECT_EQ(create_error(in), invalid("informe o total de parcelas para montar a tabela SAC ou Price"));
  in["totalInstallments"] = 12;
  in["interestRateMonthly"] = " ";
  EXPECT_EQ(create_error(in), invalid("informe os juros ao mês para montar a tabela SAC ou Price"));
  in["amortization"] = nullptr;
  // rfind with position 0 is a starts-with test. A null amortization is refused while the
  // arguments are parsed, not by the field checks.
  EXPECT_EQ(create_error(in).message.rfind("argumentos inválidos: ", 0), 0u);
  // An unknown amortization name is also refused at argument parsing.
  in["amortization"] = "alemão";
  EXPECT_EQ(create_error(in).message.rfind("argumentos inválidos: ", 0), 0u);
  // None of the refused creations left a row.
  EXPECT_EQ(app_.invoke("list_liabilities", {{"today", kToday}})["liabilities"], json::array());

  // The array form: nine values, then the two that may be left off.
  const json nine = {"Moto", "financing", 5000, 5000, 12, 0, "1", 10, nullptr};
  const auto list = app_.invoke("create_liability", {{"input", nine}, {"today", kToday}});
  ASSERT_EQ(list["liabilities"].size(), 1u);
  EXPECT_EQ(list["liabilities"][0]["amortization"], "none");
  EXPECT_EQ(list["liabilities"][0]["interestRateMonthlyPpm"], 10000);
  json eleven = nine;
  eleven.push_back("sac");
  eleven.push_back(" ");
  // Eleven values are accepted. A twelfth makes the array fail argument parsing.
  EXPECT_EQ(app_.invoke("create_liability", {{"input", eleven}, {"today", kToday}})["liabilities"].size(), 2u);
  eleven.push_back(nullptr);
  EXPECT_EQ(app_.invoke_error("create_liability", {{"input", eleven}, {"today", kToday}})
                .message.rfind("argumentos inválidos: ", 0),
            0u);
  // Month 13 makes the today date invalid even for a read-only listing.
  EXPECT_EQ(app_.invoke_error("list_liabilities", {{"today", "2025-13-01"}}), invalid("a data de hoje é inválida"));
}

TEST_F(LiabilityCommands, UpdateArchiveReactivateAndDelete) {
  const std::string id = create(input());
  json in = input("Empréstimo do banco");
  in["currentBalance"] = 90000;
  // update_liability answers the full list, so the changed balance is read from it.
  auto list = app_.invoke("update_liability", {{"id", id}, {"input", in}, {"today", kToday}});
  EXPECT_EQ(find(list, id)["currentBalance"], 90000);
  in["dueDay"] = 40;
  EXPECT_EQ(app_.invoke_error("update_liability", {{"id", id}, {"input", in}, {"today", kToday}}),
            invalid("o dia de vencimento deve estar entre 1 e 31"));
  // The name read back is the one set by the accepted update.
  EXPECT_EQ(liability(id)["name"], "Empréstimo do banco");
  EXPECT_EQ(app_.invoke_error("update_liability", {{"id", "x"}, {"input", in}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));

  // Archiving twice succeeds both times and leaves the liability inactive.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(find(app_.invoke("archive_liability", {{"id", id}, {"today", kToday}}), id)["active"]);
  }
  EXPECT_EQ(app_.invoke_error("archive_liability", {{"id", "x"}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));
  EXPECT_TRUE(find(app_.invoke("reactivate_liability", {{"id", id}, {"today", kToday}}), id)["active"]);

  // Reserved to the owner, checked before the date is read.
  const std::string bia =
      app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
  // Rewrites the single session row directly so the next commands run as Bia.
  app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", bia);
  // Bia gets the owner-only refusal although "ontem" is also an invalid date. This shows the owner
  // check comes first.
  EXPECT_EQ(app_.invoke_error("delete_liability", {{"id", id}, {"today", "ontem"}}),
            invalid("só o dono da família pode fazer isso"));
  app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", ana_);
  // As the owner, the same call now fails on the date.
  EXPECT_EQ(app_.invoke_error("delete_liability", {{"id", id}, {"today", "ontem"}}),
            invalid("a data de hoje é inválida"));
  // Deleting the only liability leaves an empty list.
  EXPECT_EQ(app_.invoke("delete_liability", {{"id", id}, {"today", kToday}})["liabilities"], json::array());
  // A second delete finds nothing.
  EXPECT_EQ(app_.invoke_error("delete_liability", {{"id", id}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));
}

TEST_F(LiabilityCommands, ListProgressAndNextInstallment) {
  // An empty database answers an empty list and a zero active total, not null.
  EXPECT_EQ(app_.invoke("list_liabilities", {{"today", kToday}}),
            (json{{"liabilities", json::array()}, {"activeTotalBalance", 0}}));

  json a = input("A parcelas");
  a["totalInstallments"] = 3;
  a["paidInstallments"] = 1;
  a["currentBalance"] = 25000;
  // Progress by installments is 1 of 3, floored to 3333 bp. Progress by amount is (100000 − 25000)
  // / 100000 = 7500 bp.
  const std::string ida = create(a);
  json b = input("B saldo maior");
  b["currentBalance"] = 120000;
  b["dueDay"] = 31;
  const std::string idb = create(b);
  json c = input("C quitadas");
  c["totalInstallments"] = 10;
  c["paidInstallments"] = 10;
  c["dueDay"] = 5;
  const std::string idc = create(c);
  // price() is reused only for its fields. The amortization becomes SAC, and a first due date is
  // given alongside a due day.
  json d = price(100000, "1", 12, "D sac");
  d["amortization"] = "sac";
  d["firstDueDate"] = "2025-01-31";
  d["paidInstallments"] = 2;
  d["dueDay"] = 10;
  const std::string idd = create(d);
  const std::string ide = create(input("0 arquivada"));
  // Archived after creation: its balance must drop out of the active total.
  app_.invoke("archive_liability", {{"id", ide}, {"today", kToday}});

  const auto list = app_.invoke("list_liabilities", {{"today", "2025-02-10"}});
  ASSERT_EQ(list["liabilities"].size(), 5u);
  // "0 arquivada" would sort first by name, yet archived rows come after the active ones.
  EXPECT_EQ(list["liabilities"][4]["id"], ide);  // archived last, whatever its name
  // Only the four active balances count, 345000 in all. The archived 100000 is left out.
  EXPECT_EQ(list["activeTotalBalance"], 25000 + 120000 + 100000 + 100000);

  const auto la = find(list, ida);
  EXPECT_EQ(la["progressInstallmentsBp"], 3333);
  EXPECT_EQ(la["progressAmountBp"], 7500);
  EXPECT_EQ(la["nextDueDate"], nullptr);
  // Without an amortization kind, no next installment is computed.
  EXPECT_EQ(la["nextInstallment"], nullptr);  // no schedule kind

  const auto lb = find(list, idb);
  // A current balance of 120000 above an original of 100000 gives negative progress: −20000 /
  // 100000 = −2000 bp.
  EXPECT_EQ(lb["progressAmountBp"], -2000);
  EXPECT_EQ(lb["progressInstallmentsBp"], nullptr);
  // Due day 31 on 2025-02-10 falls on the next day 31, clamped to the end of February.
  EXPECT_EQ(lb["nextDueDate"], "2025-02-28");

  const auto lc = find(list, idc);
  EXPECT_EQ(lc["progressInstallmentsBp"], 10000);
  // With every installment paid there is no next date, even though a due day is set.
  EXPECT_EQ(lc["nextDueDate"], nullptr);
  EXPECT_EQ(lc["nextInstallment"], nullptr);

  const auto ld = find(list, idd);
  // The first due date wins over the due day. Installment 3 is 2025-01-31 plus two months, clamped
  // to 2025-03-31, not the 10th.
  EXPECT_EQ(ld["nextDueDate"], "2025-03-31");
  // SAC runs from the current balance over the remaining installments: 100000 over 12 − 2 = 10
  // gives amortization 10000. Interest is 1 % of 100000 = 1000, the payment is 11000, and 90000 is
  // left.
  EXPECT_EQ(ld["nextInstallment"], (json{{"number", 3},
                                         {"dueDate", "2025-03-31"},
                                         {"payment", 11000},
                                         {"interest", 1000},
                                         {"amortization", 10000},
                                         {"balanceAfter", 90000},
                                         {"paid", false}}));

  const auto le = find(list, ide);
  EXPECT_FALSE(le["active"]);
  EXPECT_EQ(le["progressAmountBp"], 0);
  EXPECT_EQ(le["nextDueDate"], nullptr);
}

// amount is the reduction of the balance, while paidAmount is what leaves the account. Here 12000
// is paid to reduce the balance by 10000.
TEST_F(LiabilityCommands, PaymentFromAnAccount) {
  json in = price(120000, "1", 12);
  in["paidInstallments"] = 2;
  in["responsibleUserId"] = ana_;
  const std::string id = create(in);
  // The account id is padded with spaces, and the payment is still linked to the account. The
  // audit payload stores it without the spaces.
  const auto list = pay(id, {{"amount", 10000},
                             {"date", "2025-03-05"},
                             {"accountId", " " + account_ + " "},
                             {"categoryId", category_},
                             {"paidAmount", 12000}});
  const auto l = find(list, id);
  // 120000 − 10000 = 110000. The installment counter moves from 2 to 3.
  EXPECT_EQ(l["currentBalance"], 110000);
  EXPECT_EQ(l["paidInstallments"], 3);

  // query_one answers an optional of the mapped row, so the ASSERT below guards the dereference.
  const auto entry = app_.db().query_one(
      "SELECT description, amount, type, status, responsible_user_id, id FROM transactions WHERE account_id = ?1",
      [](const db::Row& r) {
        return std::vector<std::string>{r.text(0), std::to_string(r.int64(1)), r.text(2), r.text(3), r.text(4),
                                        r.text(5)};
      },
      account_);
  ASSERT_TRUE(entry);
  // The description carries the installment number over the total, and the entry's amount is the
  // paidAmount.
  EXPECT_EQ((*entry)[0], "Carro — parcela 3/12");
  EXPECT_EQ((*entry)[1], "12000");
  EXPECT_EQ((*entry)[2], "expense");
  EXPECT_EQ((*entry)[3], "confirmed");
  EXPECT_EQ((*entry)[4], ana_);
  const auto payload = app_.db().query_one(
      "SELECT payload FROM audit_log WHERE entity = 'liability' AND action = 'payment' AND entity_id = ?1",
      [](const db::Row& r) { return r.text(0); }, id);
  // The payload's keys and their order are compared as an exact string. The transaction id links
  // the audit row to the account entry.
  EXPECT_EQ(payload, R"({"amount":10000,"date":"2025-03-05","installment":3,"balanceAfter":110000,"accountId":")" +
                         account_ + R"(","paidAmount":12000,"transactionId":")" + (*entry)[5] + R"("})");

  // The history joins the account name and keeps both amounts.
  const auto history = app_.invoke("list_liability_payments", {{"id", id}});
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["accountName"], "Conta");
  EXPECT_EQ(history[0]["paidAmount"], 12000);
  EXPECT_EQ(history[0]["installment"], 3);
}

TEST_F(LiabilityCommands, PaymentRefusals) {
  // Nine of ten installments paid: one payment may still go through, and the one after it must be
  // refused.
  json in = input();
  in["totalInstallments"] = 10;
  in["paidInstallments"] = 9;
  const std::string id = create(in);
  const json base = {{"amount", 10000}, {"date", "2025-03-05"}};
  struct Case {
    json change;
    const char* message;
  };
  const Case cases[] = {
      {{{"date", "05/03/2025"}}, "a data do pagamento é inválida"},
      {{{"amount", 0}}, "o valor do pagamento deve ser maior que zero"},
      {{{"amount", 100001}}, "o pagamento não pode ser maior que o saldo devedor"},
      {{{"paidAmount", 12000}}, "o valor pago só é usado quando o pagamento sai de uma conta"},
      {{{"paidAmount", 12000}, {"accountId", "  "}}, "o valor pago só é usado quando o pagamento sai de uma conta"},
      {{{"paidAmount", 9000}, {"accountId", "conta"}},
       "o valor pago não pode ser menor que a redução do saldo devedor"},
      {{{"accountId", "conta"}, {"categoryId", " "}}, "escolha a categoria do lançamento na conta"},
  };
  for (const auto& c : cases) {
    json p = base;
    // update overwrites the base keys with the case's keys, so each case changes only what it
    // lists.
    p.update(c.change);
    EXPECT_EQ(pay_error(id, p), invalid(c.message)) << c.change;
  }
  // None of the refusals wrote an audit row or an account entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'liability' AND entity_id = ?1", id), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE account_id = ?1", account_), 0);

  // paidAmount equal to amount without an account is accepted and not stored.
  pay(id, {{"amount", 10000}, {"date", "2025-03-05"}, {"paidAmount", 10000}});
  const auto payload = app_.db().query_one(
      "SELECT payload FROM audit_log WHERE entity = 'liability' AND entity_id = ?1",
      [](const db::Row& r) { return r.text(0); }, id);
  EXPECT_EQ(payload, R"({"amount":10000,"date":"2025-03-05","installment":10,"balanceAfter":90000})");
  // The tenth of ten is paid, so a further payment is refused although 90000 is still owed.
  EXPECT_EQ(pay_error(id, base), invalid("todas as parcelas desta dívida já foram pagas"));

  app_.invoke("archive_liability", {{"id", id}, {"today", kToday}});
  // Archived and fully paid both hold here, and the archived refusal is the one answered.
  EXPECT_EQ(pay_error(id, base), invalid("esta dívida está arquivada; reative-a para registrar um pagamento"));
  EXPECT_EQ(pay_error("x", base), (ApiError{"NOT_FOUND", "dívida não encontrada"}));
  EXPECT_EQ(app_.invoke_error("list_liability_payments", {{"id", "x"}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));
}

// With no total, payments still count installments, and the description has no "/total".
TEST_F(LiabilityCommands, PaymentWithoutTotalAndSettlement) {
  json in = input();
  in["currentBalance"] = 30000;
  const std::string id = create(in);
  EXPECT_EQ(app_.invoke("list_liability_payments", {{"id", id}}), json::array());
  // The payment clears the whole balance.
  auto list = pay(id, {{"amount", 30000}, {"date", "2025-03-05"}, {"accountId", account_}, {"categoryId", category_}});
  EXPECT_EQ(find(list, id)["currentBalance"], 0);
  EXPECT_EQ(find(list, id)["paidInstallments"], 1);
  // Reaching a zero balance through a payment does not archive the liability.
  EXPECT_TRUE(find(list, id)["active"]);
  EXPECT_EQ(app_.db().query_one(
                "SELECT description FROM transactions WHERE account_id = ?1",
                [](const db::Row& r) { return r.text(0); }, account_),
            "Empréstimo — parcela 1");
  // With nothing owed, even 1 exceeds the balance.
  EXPECT_EQ(pay_error(id, {{"amount", 1}, {"date", "2025-03-06"}}),
            invalid("o pagamento não pode ser maior que o saldo devedor"));

  // Settling an archived one with a balance, then again: two entries.
  const std::string other = create(input("Outro"));
  app_.invoke("archive_liability", {{"id", other}, {"today", kToday}});
  // Settling works on an archived liability, and a second settle is not refused. Both zero the
  // balance and keep it inactive.
  for (int i = 0; i < 2; ++i) {
    list = app_.invoke("settle_liability", {{"id", other}, {"today", kToday}});
    EXPECT_EQ(find(list, other)["currentBalance"], 0);
    EXPECT_FALSE(find(list, other)["active"]);
  }
  std::vector<std::string> payloads;
  // ORDER BY id reads the settle rows in the order they were written. The second records the
  // balance it found, which was already 0.
  app_.db().query(
      "SELECT payload FROM audit_log WHERE entity = 'liability' AND action = 'settle' AND entity_id = ?1 ORDER BY id",
      [&](const db::Row& r) { payloads.push_back(r.text(0)); }, other);
  EXPECT_EQ(payloads, (std::vector<std::string>{R"({"previousBalance":100000})", R"({"previousBalance":0})"}));
  EXPECT_EQ(app_.invoke_error("settle_liability", {{"id", "x"}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));
}

// Price 100000 at 1 % over 12 pays 8885 with 6619 of interest. Mode "term" keeps the 60000 that is
// left over 8 installments of 7841. The saved interest is 6619 − 2733 = 3886. The end dates are
// null because no first due date was given.
TEST_F(LiabilityCommands, SimulateExtraAmortization) {
  const std::string id = create(price(100000, "1", 12));
  const auto s =
      app_.invoke("simulate_extra_amortization", {{"id", id}, {"amount", 40000}, {"mode", "term"}, {"today", kToday}});
  EXPECT_EQ(s, (json{{"interestBefore", 6619},
                     {"interestAfter", 2733},
                     {"interestSaved", 3886},
                     {"installmentsBefore", 12},
                     {"installmentsAfter", 8},
                     {"paymentBefore", 8885},
                     {"paymentAfter", 7841},
                     {"endBefore", nullptr},
                     {"endAfter", nullptr}}));
  // An extra equal to the whole balance is refused and points to settling instead.
  EXPECT_EQ(app_.invoke_error("simulate_extra_amortization",
                              {{"id", id}, {"amount", 100000}, {"mode", "installment"}, {"today", kToday}}),
            invalid("o valor quita a dívida inteira: use Quitar"));
  // Modes are "term" and "installment". Any other word fails argument parsing.
  EXPECT_EQ(app_.invoke_error("simulate_extra_amortization",
                              {{"id", id}, {"amount", 1}, {"mode", "prazo"}, {"today", kToday}})
                .message.rfind("argumentos inválidos: ", 0),
            0u);
  // SAC at 0 % over 12 amortizes 10000 each. "term" spreads the 90000 left over 90000 / 10000 = 9
  // installments. "installment" keeps 12 and lowers the payment to 90000 / 12 = 7500.
  const std::string sac = create([] {
    json in = price(120000, "0", 12, "Sac");
    in["amortization"] = "sac";
    return in;
  }());
  EXPECT_EQ(app_.invoke("simulate_extra_amortization",
                        {{"id", sac}, {"amount", 30000}, {"mode", "term"}, {"today", kToday}})["installmentsAfter"],
            9);
  EXPECT_EQ(app_.invoke("simulate_extra_amortization",
                        {{"id", sac}, {"amount", 30000}, {"mode", "installment"}, {"today", kToday}})["paymentAfter"],
            7500);
  // An archived liability is simulated, not amortized.
  app_.invoke("archive_liability", {{"id", id}, {"today", kToday}});
  // Simulation only reads, so it still works on an archived liability and gives the same 3886.
  EXPECT_EQ(app_.invoke("simulate_extra_amortization",
                        {{"id", id}, {"amount", 40000}, {"mode", "term"}, {"today", kToday}})["interestSaved"],
            3886);
  EXPECT_EQ(
      app_.invoke_error(
          "amortize_liability",
          {{"id", id}, {"input", {{"amount", 40000}, {"date", "2025-03-10"}, {"mode", "term"}}}, {"today", kToday}}),
      invalid("esta dívida está arquivada; reative-a para amortizar"));
}

// Extras must be undone last entered first, whatever their dates. An undo puts back both the
// balance and the term that were in place before the extra.
TEST_F(LiabilityCommands, AmortizeAndUndoInOrder) {
  const std::string id = create(price(100000, "1", 12));
  // Mode "term" cuts the term from 12 to 8 and the balance to 60000.
  auto list = amortize(id, {{"amount", 40000}, {"date", "2025-03-10"}, {"mode", "term"}});
  EXPECT_EQ(find(list, id)["currentBalance"], 60000);
  EXPECT_EQ(find(list, id)["totalInstallments"], 8);
  // A blank category with an account is refused, as for payments.
  EXPECT_EQ(app_.invoke_error("amortize_liability", {{"id", id},
                                                     {"input",
                                                      {{"amount", 1000},
                                                       {"date", "2025-03-05"},
                                                       {"mode", "installment"},
                                                       {"accountId", account_},
                                                       {"categoryId", " "}}},
                                                     {"today", kToday}}),
            invalid("escolha a categoria do lançamento na conta"));
  list = amortize(id, {{"amount", 1000},
                       {"date", "2025-03-05"},
                       {"mode", "installment"},
                       {"accountId", account_},
                       {"categoryId", category_}});
  // Mode "installment" leaves the term at 8 and takes 1000 off: 59000.
  EXPECT_EQ(find(list, id)["currentBalance"], 59000);
  // The entry's text joins the description and the amount in SQL: description "Carro — amortização
  // extra", amount 1000.
  EXPECT_EQ(app_.db().query_one(
                "SELECT description || ' ' || amount FROM transactions WHERE account_id = ?1",
                [](const db::Row& r) { return r.text(0); }, account_),
            "Carro — amortização extra 1000");

  // Last entered first, whatever the dates: the one of 5 March, then the one of 10 March.
  const std::string march5 = extra_id(id, 0);
  const std::string march10 = extra_id(id, 1);
  // The 10 March extra was entered first, so it cannot be undone while the later entry stands.
  EXPECT_EQ(app_.invoke_error("undo_extra_amortization", {{"extraId", march10}, {"today", kToday}}),
            invalid("desfaça antes a amortização mais recente desta dívida"));
  list = app_.invoke("undo_extra_amortization", {{"extraId", march5}, {"today", kToday}});
  // Undoing the installment-mode extra returns the balance to 60000 and leaves the term untouched.
  EXPECT_EQ(find(list, id)["currentBalance"], 60000);
  EXPECT_EQ(find(list, id)["totalInstallments"], 8);
  // Its account entry is cancelled, not deleted.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE account_id = ?1 AND status = 'cancelled'", account_), 1);
  EXPECT_EQ(app_.invoke_error("undo_extra_amortization", {{"extraId", march5}, {"today", kToday}}),
            invalid("esta amortização já foi desfeita"));
  list = app_.invoke("undo_extra_amortization", {{"extraId", march10}, {"today", kToday}});
  // The remaining undo restores the contract as created: 100000 over 12.
  EXPECT_EQ(find(list, id)["currentBalance"], 100000);
  EXPECT_EQ(find(list, id)["totalInstallments"], 12);
  EXPECT_EQ(app_.invoke_error("undo_extra_amortization", {{"extraId", "x"}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "amortização não encontrada"}));

  const auto view = app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}});
  ASSERT_EQ(view["extras"].size(), 2u);
  // Undone extras stay listed, marked cancelled. The saved interest recorded is the one the
  // simulation gave.
  EXPECT_EQ(view["extras"][1], (json{{"id", march10},
                                     {"date", "2025-03-10"},
                                     {"amount", 40000},
                                     {"mode", "term"},
                                     {"interestSaved", 3886},
                                     {"transactionId", nullptr},
                                     {"cancelled", true}}));
  EXPECT_EQ(view["extras"][0]["mode"], "installment");
  EXPECT_TRUE(view["extras"][0]["transactionId"].is_string());

  // Rows of extra amortizations keep the liability: no delete, but it can be archived.
  EXPECT_EQ(app_.invoke_error("delete_liability", {{"id", id}, {"today", kToday}}),
            invalid("esta dívida tem amortização extra registrada e não pode ser excluída: arquive-a"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM liabilities WHERE id = ?1", id), 1);
  // Archiving is still allowed.
  EXPECT_FALSE(find(app_.invoke("archive_liability", {{"id", id}, {"today", kToday}}), id)["active"]);
  EXPECT_EQ(app_.invoke_error("delete_liability", {{"id", "x"}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));
}

// An archived debt owes nothing that shows: its extra comes off only once it is brought back.
TEST_F(LiabilityCommands, AnExtraOfAnArchivedDebtComesOffOnlyOnceItIsBack) {
  // Archived and reactivated, the extra is refused and then undone.
  const std::string id = create(price(100000, "1", 12));
  amortize(id, {{"amount", 40000}, {"date", "2025-03-10"}, {"mode", "term"}});
  const std::string extra = extra_id(id, 0);
  app_.invoke("archive_liability", {{"id", id}, {"today", kToday}});
  // While archived, the undo is refused and the balance stays at 60000.
  EXPECT_EQ(app_.invoke_error("undo_extra_amortization", {{"extraId", extra}, {"today", kToday}}),
            invalid("esta dívida está arquivada; reative-a antes de desfazer a amortização"));
  EXPECT_EQ(liability(id)["currentBalance"], 60000);
  app_.invoke("reactivate_liability", {{"id", id}, {"today", kToday}});
  // After reactivation the extra's 40000 comes back: 100000.
  EXPECT_EQ(find(app_.invoke("undo_extra_amortization", {{"extraId", extra}, {"today", kToday}}), id)["currentBalance"],
            100000);
}

// Extras entered out of date order, with installments paid between the undos: undoing them all
// gives back the contract's term, and the remaining balance runs over it again.
TEST_F(LiabilityCommands, UndoingEveryExtraRestoresTheContract) {
  json in = price(100000, "1", 12);
  in["firstDueDate"] = "2025-04-10";
  const std::string id = create(in);
  // Compares balance, term, paid count and the next installment's payment in one call.
  const auto check = [&](const json& l, std::int64_t balance, std::int64_t total, std::int64_t paid,
                         std::int64_t next_payment) {
    EXPECT_EQ(l["currentBalance"], balance);
    EXPECT_EQ(l["totalInstallments"], total);
    EXPECT_EQ(l["paidInstallments"], paid);
    EXPECT_EQ(l["nextInstallment"]["payment"], next_payment);
  };
  // Price 60000 over 8 at 1 %: 7841; then 30000 over 4: 7688.
  check(find(amortize(id, {{"amount", 40000}, {"date", "2025-03-20"}, {"mode", "term"}}), id), 60000, 8, 0, 7841);
  check(find(amortize(id, {{"amount", 30000}, {"date", "2025-03-10"}, {"mode", "term"}}), id), 30000, 4, 0, 7688);
  // Index 0 here is the 10 March extra, entered second.
  const std::string march10 = extra_id(id, 0);
  const std::string march20 = extra_id(id, 1);
  EXPECT_EQ(app_.invoke_error("undo_extra_amortization", {{"extraId", march20}, {"today", kToday}}),
            invalid("desfaça antes a amortização mais recente desta dívida"));

  {
    // Without payments: exactly the schedule before the first extra.
    auto list = app_.invoke("undo_extra_amortization", {{"extraId", march10}, {"today", kToday}});
    check(find(list, id), 60000, 8, 0, 7841);
    list = app_.invoke("undo_extra_amortization", {{"extraId", march20}, {"today", kToday}});
    // Both undone, with no payments in between: 100000 over 12 at 8885, rows starting on the first
    // due date.
    check(find(list, id), 100000, 12, 0, 8885);
    const auto view = app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}});
    ASSERT_EQ(view["rows"].size(), 12u);
    EXPECT_EQ(view["rows"][0]["dueDate"], "2025-04-10");
    // 2025-04-10 plus 11 months.
    EXPECT_EQ(view["endDate"], "2026-03-10");
  }

  // Again, paying between the undos.
  amortize(id, {{"amount", 40000}, {"date", "2025-03-20"}, {"mode", "term"}});
  amortize(id, {{"amount", 30000}, {"date", "2025-03-10"}, {"mode", "term"}});
  // 30000 − 7388 leaves 22612 after one installment paid.
  pay(id, {{"amount", 7388}, {"date", "2025-04-10"}});
  // The undo adds this extra's 30000 back: 52612. The term returns to the 8 it had before the
  // extra, with 1 paid.
  auto list = app_.invoke("undo_extra_amortization", {{"extraId", extra_id(id, 0)}, {"today", kToday}});
  check(find(list, id), 52612, 8, 1, 7820);  // 52612 over 7 at 1 %
  // Three payments of 5000 take 52612 down to 37612, with 4 paid.
  for (const char* date : {"2025-05-10", "2025-06-10", "2025-07-10"}) pay(id, {{"amount", 5000}, {"date", date}});
  // Adding the first extra's 40000 back gives 77612. The term returns to 12, leaving 8
  // installments to run.
  list = app_.invoke("undo_extra_amortization", {{"extraId", extra_id(id, 1)}, {"today", kToday}});
  check(find(list, id), 77612, 12, 4, 10143);  // 77612 over 8 at 1 %
  // Installment 5 is due four months after 2025-04-10.
  EXPECT_EQ(find(list, id)["nextDueDate"], "2025-08-10");
}

// An edited debt whose installments paid exceed the term an extra found keeps its paid count.
TEST_F(LiabilityCommands, UndoNeverLeavesFewerInstallmentsThanPaid) {
  // The extra leaves a term of 8. The edit then sets 20 installments with 15 paid.
  const std::string id = create(price(100000, "1", 12));
  amortize(id, {{"amount", 40000}, {"date", "2025-03-20"}, {"mode", "term"}});
  json in = price(60000, "1", 20);
  in["paidInstallments"] = 15;
  app_.invoke("update_liability", {{"id", id}, {"input", in}, {"today", kToday}});
  // Restoring the pre-extra term of 12 would leave fewer installments than the 15 paid, so the
  // term is raised to 15.
  const auto list = app_.invoke("undo_extra_amortization", {{"extraId", extra_id(id, 0)}, {"today", kToday}});
  EXPECT_EQ(find(list, id)["currentBalance"], 100000);
  EXPECT_EQ(find(list, id)["totalInstallments"], 15);
  EXPECT_EQ(find(list, id)["paidInstallments"], 15);
}

TEST_F(LiabilityCommands, UndoKeepsLaterPayments) {
  const std::string id = create(price(100000, "1", 12));
  // The installment-mode extra takes the balance to 80000, and the payment takes it to 70000.
  amortize(id, {{"amount", 20000}, {"date", "2025-03-10"}, {"mode", "installment"}});
  pay(id, {{"amount", 10000}, {"date", "2025-03-15"}});
  // Undoing the extra adds only its 20000: 90000. The later payment and its count of 1 are kept.
  const auto list = app_.invoke("undo_extra_amortization", {{"extraId", extra_id(id, 0)}, {"today", kToday}});
  EXPECT_EQ(find(list, id)["currentBalance"], 90000);
  EXPECT_EQ(find(list, id)["paidInstallments"], 1);
}

// Installment n falls due on the first due date plus n − 1 months, the day limited to the
// month's end, however many installments have been paid.
TEST_F(LiabilityCommands, DueDatesNeverMove) {
  // A 360-installment contract starting on the 31st covers every month length and leap Februaries.
  json in = price(30000000, "0,75", 360, "Apartamento");
  in["firstDueDate"] = "2025-01-31";
  const std::string id = create(in);
  std::map<std::int64_t, std::string> first_dates;
  std::int64_t paid = 0;
  // paid carries over between passes, so the passes see 0, 1, 2 and then 5 payments in total.
  for (const int payments : {0, 1, 2, 5}) {
    for (; paid < payments; ++paid) pay(id, {{"amount", 16387}, {"date", "2025-06-01"}});
    const auto view = app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}});
    ASSERT_EQ(view["rows"].size(), 360u) << payments;
    EXPECT_EQ(view["endDate"], "2054-12-31") << payments;
    // The dates of unpaid rows must equal those recorded before any payment, whatever their
    // position among the rows.
    for (const auto& row : view["rows"]) {
      if (row["paid"]) continue;
      const std::int64_t n = row["number"];
      const std::string due = row["dueDate"];
      if (payments == 0) {
        first_dates[n] = due;
      } else {
        EXPECT_EQ(due, first_dates[n]) << "parcela " << n << " após " << payments << " pagamentos";
      }
    }
    // The next due date is always that of installment paid + 1.
    EXPECT_EQ(liability(id)["nextDueDate"], first_dates[paid + 1]) << payments;
    EXPECT_EQ(liability(id)["nextInstallment"]["dueDate"], first_dates[paid + 1]) << payments;
  }
  // The day 31 clamps to 28, 30 or 29. Installment 38 lands on 2028-02-29 because 2028 is a leap
  // year. Installment 360 is 359 months after January 2025.
  const std::map<std::int64_t, std::string> expected = {{1, "2025-01-31"},   {2, "2025-02-28"}, {3, "2025-03-31"},
                                                         {4, "2025-04-30"},   {6, "2025-06-30"}, {14, "2026-02-28"},
                                                         {38, "2028-02-29"}, {360, "2054-12-31"}};
  for (const auto& [n, due] : expected) EXPECT_EQ(first_dates[n], due) << n;

  // The end date of an extra amortization's simulation is counted the same way.
  const auto sim = app_.invoke("simulate_extra_amortization",
                               {{"id", id}, {"amount", 100000}, {"mode", "installment"}, {"today", kToday}});
  EXPECT_EQ(sim["endBefore"], "2054-12-31");
  EXPECT_EQ(sim["endAfter"], "2054-12-31");
}

TEST_F(LiabilityCommands, ScheduleView) {
  // Price 100000 at 1 % over 3: 2007 of interest in all. The end date is null without a first due
  // date.
  const std::string id = create(price(100000, "1", 3));
  auto view = app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}});
  ASSERT_EQ(view["rows"].size(), 3u);
  EXPECT_EQ(view["futureInterest"], 2007);
  EXPECT_EQ(view["futureTotal"], 102007);
  EXPECT_EQ(view["endDate"], nullptr);

  // The row shows the payment as the 34002 paid and the amortization as the 33002 amount. Interest
  // is their difference, 1000, and the balance goes 100000 − 33002 = 66998.
  pay(id, {{"amount", 33002},
           {"date", "2025-02-10"},
           {"accountId", account_},
           {"categoryId", category_},
           {"paidAmount", 34002}});
  view = app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}});
  ASSERT_EQ(view["rows"].size(), 3u);
  // A paid row takes its due date from the payment date.
  EXPECT_EQ(view["rows"][0], (json{{"number", 1},
                                   {"dueDate", "2025-02-10"},
                                   {"payment", 34002},
                                   {"interest", 1000},
                                   {"amortization", 33002},
                                   {"balanceAfter", 66998},
                                   {"paid", true}}));
  EXPECT_EQ(view["rows"][1]["number"], 2);
  EXPECT_FALSE(view["rows"][1]["paid"]);
  // The unpaid rows are recomputed from 66998 over the 2 left at 1 %, giving 34002.
  EXPECT_EQ(view["rows"][1]["payment"], 34002);

  // Without paidAmount, payment and amortization are both 10000, so the interest shown is 0.
  pay(id, {{"amount", 10000}, {"date", "2025-03-10"}});
  app_.invoke("archive_liability", {{"id", id}, {"today", kToday}});
  view = app_.invoke("liability_schedule", {{"id", id}, {"today", kToday}});
  // Once archived, only the paid rows remain, and future interest and total are 0.
  ASSERT_EQ(view["rows"].size(), 2u);
  EXPECT_EQ(view["rows"][1]["payment"], 10000);
  EXPECT_EQ(view["rows"][1]["interest"], 0);
  EXPECT_EQ(view["futureInterest"], 0);
  EXPECT_EQ(view["futureTotal"], 0);
  EXPECT_EQ(view["extras"], json::array());
  EXPECT_EQ(app_.invoke_error("liability_schedule", {{"id", "x"}, {"today", kToday}}),
            (ApiError{"NOT_FOUND", "dívida não encontrada"}));
}

}  // namespace
}  // namespace valmora::commands
