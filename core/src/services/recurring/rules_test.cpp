/*
 * Exercises the rule service's create, edit, pause and resume, end and delete calls against the
 * fixture's ledger database. Each test builds rules from one monthly expense template and links
 * hand-made entries to them the way generation would. It then checks both the returned lists and
 * the stored rows through raw SQL. Refusals are compared by their message through message_of, and
 * no refused call may leave a rule row behind. Today is fixed at 2025-03-10, the template's start,
 * so an entry on that day counts as today's and any later one as future.
 */
#include "core/src/services/recurring/rules.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::recurring {
namespace {

using testing::kFamily;
using testing::message_of;

// Dereferences the parse result unchecked, so it is only for literal dates known to parse.
Date d(std::string_view text) { return *Date::parse(text); }

class RecurringRules : public testing::LedgerFixture {
 protected:
  // Ids of the fixture rows made in SetUp; every test starts from these five.
  std::string bank, savings, rent, salary, nubank;

  void SetUp() override {
    // The base fixture runs first so the database exists before rows are added to it.
    LedgerFixture::SetUp();
    bank = account("Banco", 0, "2020-01-01");
    savings = account("Poupança", 0, "2020-01-01");
    // One expense and one income category, so a case can trip the kind check by swapping them.
    rent = category("Moradia", "expense");
    salary = category("Salário", "income");
    nubank = card("Roxo");
  }

  // A monthly expense of 150000 on the bank account in the rent category, starting on the tests'
  // usual today; each test changes only what it needs.
  RecurringInput expense(std::string_view description = "Aluguel", std::string_view start = "2025-03-10") {
    RecurringInput in;
    in.type = RecurringType::Expense;
    in.description = description;
    in.amount = 150000;
    in.frequency = Frequency::Monthly;
    in.interval_count = 1;
    in.start_date = start;
    in.account_id = bank;
    in.category_id = rent;
    return in;
  }

  // Finds the new rule's id by matching the description in the returned list, so descriptions must
  // be unique within a test; an empty string comes back when none matches, which then fails the
  // later lookups.
  std::string create(const RecurringInput& in, Date today = d("2025-03-10")) {
    const RecurringList list = create_recurring(db, in, today);
    for (const RecurringItem& i : list.items) {
      if (i.description == in.description) return i.id;
    }
    return "";
  }

  // A pending entry of the rule on `date`, as the generation would link it.
  std::string linked(const std::string& rule, std::string_view date, std::string_view status = "pending") {
    const std::string id = raw_entry("expense", 150000, date, bank, std::nullopt, status);
    // Linked afterwards because raw_entry takes no rule id; amount and account are the template's
    // whatever the rule is.
    db.exec("UPDATE transactions SET recurring_id = ?2 WHERE id = ?1", id, rule);
    return id;
  }

  // Reads the first column of the single row as text; "(no row)" makes a missing row fail the
  // comparison with a readable value.
  std::string row_text(std::string_view sql, const std::string& id) {
    return db
        .query_one(
            sql, [](const db::Row& r) { return r.text(0); }, id)
        .value_or("(no row)");
  }
};

// Each case starts from a valid template and breaks it, sometimes in several ways at once; the
// expected message is the check that must fire first, so the list pins the validation order.
TEST_F(RecurringRules, RefusalsComeInTheirOrder) {
  struct Case {
    std::function<void(RecurringInput&)> change;
    std::string message;
  } cases[] = {
      {[](RecurringInput& in) { in.description = "  "; }, "informe a descrição"},
      {[](RecurringInput& in) {
         // This case also has a zero amount, yet the weekly-with-day-rule refusal must come before
         // the amount refusal.
         in.frequency = Frequency::Weekly;
         in.day_rule = DayRule::CalendarFromEnd;
         in.day_rule_n = 1;
         in.amount = 0;
       },
       "dia útil e dia contado do fim do mês só valem para recorrência mensal"},
      {[](RecurringInput& in) { in.day_rule = DayRule::BusinessDay; },
       "informe qual dia (por exemplo, 5 para o 5º dia útil)"},
      {[](RecurringInput& in) {
         in.day_rule = DayRule::BusinessDay;
         in.day_rule_n = 24;
       },
       "o dia deve ser de 1 a 23"},
      {[](RecurringInput& in) {
         in.frequency = Frequency::Weekly;
         in.amount_rule = AmountRule::PerBusinessDay;
         in.daily_amount = 100;
       },
       "o valor por dia útil só vale para recorrência mensal"},
      {[](RecurringInput& in) { in.amount_rule = AmountRule::PerBusinessDay; }, "informe o valor por dia útil"},
      {[](RecurringInput& in) {
         in.amount_rule = AmountRule::PerBusinessDay;
         // One above the daily amount that StoredValuesFollowTheRules accepts, so the limit lies
         // exactly between the two values.
         in.daily_amount = 3225806452;
       },
       "o valor por dia útil é maior que o permitido"},
      {[](RecurringInput& in) { in.amount = 0; }, "o valor deve ser maior que zero"},
      {[](RecurringInput& in) { in.amount = 100000000001; }, "o valor é maior que o permitido (R$ 1 bilhão)"},
      {[](RecurringInput& in) { in.interval_count = 25; }, "o intervalo deve ser de 1 a 24 meses"},
      {[](RecurringInput& in) {
         // A custom interval is counted in days, so the same kind of out-of-range interval gets
         // the day-range message here.
         in.frequency = Frequency::Custom;
         in.interval_count = 0;
       },
       "o intervalo deve ser de 1 a 365 dias"},
      {[](RecurringInput& in) { in.start_date = "10/03/2025"; }, "a data de início é inválida"},
      {[](RecurringInput& in) {
         // An unparsable end date still yields the both-ends refusal, so that check runs before
         // the end date is parsed.
         in.end_date = "lixo";
         in.occurrences = 12;
       },
       "escolha o fim por data ou por quantidade de vezes, não os dois"},
      {[](RecurringInput& in) { in.end_date = "2025-03-09"; }, "a data de fim é antes do início"},
      {[](RecurringInput& in) { in.occurrences = 1001; }, "a quantidade de vezes deve ser de 1 a 1000"},
      {[](RecurringInput& in) { in.occurrences = 0; }, "a quantidade de vezes deve ser de 1 a 1000"},
      {[this](RecurringInput& in) { in.credit_card_id = nubank; }, "escolha a conta ou o cartão, não os dois"},
      {[](RecurringInput& in) { in.account_id = " "; }, "escolha a conta ou o cartão"},
      {[this](RecurringInput& in) {
         in.type = RecurringType::Income;
         in.account_id.reset();
         in.credit_card_id = nubank;
       },
       "receita entra numa conta, não num cartão"},
      {[this](RecurringInput& in) {
         in.type = RecurringType::Transfer;
         in.account_id.reset();
         in.credit_card_id = nubank;
       },
       "transferência sai de uma conta, não de um cartão"},
      {[this](RecurringInput& in) { in.destination_account_id = savings; }, "só transferência tem conta de destino"},
      {[](RecurringInput& in) {
         // A transfer with no destination is refused for the destination before the blank category
         // is looked at.
         in.type = RecurringType::Transfer;
         in.category_id = "";
       },
       "escolha a conta de destino"},
      {[this](RecurringInput& in) {
         in.type = RecurringType::Transfer;
         // The destination differs from the origin only by a leading space, so ids are compared
         // after trimming.
         in.destination_account_id = " " + bank;
       },
       "a conta de destino precisa ser diferente da de origem"},
      {[this](RecurringInput& in) {
         in.type = RecurringType::Transfer;
         in.destination_account_id = savings;
       },
       "transferência não tem categoria"},
      {[](RecurringInput& in) { in.category_id = " "; }, "escolha a categoria"},
      {[this](RecurringInput& in) { in.category_id = salary; }, "Salário não é uma categoria de despesa"},
      {[](RecurringInput& in) { in.account_id = "nada"; }, "conta não encontrada"},
      {[](RecurringInput& in) { in.responsible_user_id = "nada"; }, "responsável não encontrado"},
      {[](RecurringInput& in) { in.project_id = "nada"; }, "projeto não encontrado"},
  };
  for (const Case& c : cases) {
    // A fresh template per case keeps one case's change from leaking into the next.
    RecurringInput in = expense();
    c.change(in);
    EXPECT_EQ(message_of([&] { (void)create_recurring(db, in, d("2025-03-10")); }), c.message);
  }
  // None of the refusals may leave a partial rule behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_transactions"), 0);
}

TEST_F(RecurringRules, StoredValuesFollowTheRules) {
  // A per-business-day rule stores 21 days' worth; a fixed day drops N; an amount rule "fixed"
  // forgets the reference month; a business-day rule stores no shift but keeps the old flag.
  RecurringInput meal = expense("Vale refeição");
  meal.type = RecurringType::Income;
  meal.category_id = salary;
  meal.amount_rule = AmountRule::PerBusinessDay;
  // Accepted, and with 21 business days stored: 3225806451 × 21 = 67741935471, the amount the row
  // must show.
  meal.daily_amount = 3225806451;
  meal.day_rule = DayRule::BusinessFromEnd;
  meal.day_rule_n = 2;
  meal.business_shift = BusinessShift::Next;
  // Padded on purpose; the stored start must come back trimmed.
  meal.start_date = " 2025-03-20 ";
  const std::string meal_id = create(meal);
  EXPECT_EQ(row_text("SELECT amount || ' ' || business_shift || ' ' || business_days || ' ' || day_rule_n || ' ' || "
                     "start_date FROM recurring_transactions WHERE id = ?1",
                     meal_id),
            "67741935471 none 1 2 2025-03-20");

  RecurringInput rent_in = expense();
  // Meaningless for a Fixed day rule and expected back as null.
  rent_in.day_rule_n = 40;
  rent_in.days_reference = DaysReference::NextMonth;
  rent_in.business_days = true;
  // A blank end date counts as no end date; otherwise the count of 12 would be refused as a second
  // way to end.
  rent_in.end_date = " ";
  rent_in.occurrences = 12;
  const std::string rent_id = create(rent_in);
  EXPECT_EQ(row_text("SELECT ifnull(day_rule_n, 'null') || ' ' || days_reference || ' ' || ifnull(daily_amount, "
                     "'null') || ' ' || business_shift || ' ' || occurrences FROM recurring_transactions WHERE id = ?1",
                     rent_id),
            "null same_month null next 12");

  RecurringInput streaming = expense("Streaming");
  streaming.account_id.reset();
  streaming.credit_card_id = nubank;
  // A card rule asked for a business-day shift must still store none and business_days 0.
  streaming.business_days = true;
  streaming.business_shift = BusinessShift::Previous;
  const std::string card_rule = create(streaming);
  EXPECT_EQ(
      row_text("SELECT business_shift || ' ' || business_days FROM recurring_transactions WHERE id = ?1", card_rule),
      "none 0");
}

TEST_F(RecurringRules, EditsKeepArchivedChoicesAndCancelOnlyLaterPendingEntries) {
  const std::string rule = create(expense());
  const std::string today_entry = linked(rule, "2025-03-10");
  const std::string later_entry = linked(rule, "2025-04-10");
  const std::string confirmed_later = linked(rule, "2025-05-10", "confirmed");
  // The rule's own account is deactivated after creation; the first edit below keeps it and must
  // still pass.
  db.exec("UPDATE accounts SET active = 0 WHERE id = ?1", bank);
  // A different account, created inactive; switching the rule to it must be refused.
  const std::string old_bank = account("Antigo", 0, "2020-01-01", false);

  // Editing on 2025-03-10 splits the linked entries by date: the pending one on today stays
  // linked, the later pending one is cancelled and unlinked, and the confirmed one is untouched.
  RecurringInput changed = expense("Aluguel novo");
  (void)update_recurring(db, rule, changed, d("2025-03-10"));
  EXPECT_EQ(row_text("SELECT description FROM recurring_transactions WHERE id = ?1", rule), "Aluguel novo");
  EXPECT_EQ(row_text("SELECT status || ' ' || ifnull(recurring_id, '-') FROM transactions WHERE id = ?1", today_entry),
            "pending " + rule);
  EXPECT_EQ(row_text("SELECT status || ' ' || ifnull(recurring_id, '-') FROM transactions WHERE id = ?1", later_entry),
            "cancelled -");
  EXPECT_EQ(row_text("SELECT status FROM transactions WHERE id = ?1", confirmed_later), "confirmed");

  changed.account_id = old_bank;
  EXPECT_EQ(message_of([&] { (void)update_recurring(db, rule, changed, d("2025-03-10")); }),
            "a conta Antigo está inativa");
  // The unknown rule is reported even though the input also names an inactive account, so the rule
  // lookup comes first.
  EXPECT_EQ(message_of([&] { (void)update_recurring(db, "nada", changed, d("2025-03-10")); }),
            "recorrência não encontrada");
}

TEST_F(RecurringRules, PauseAndResumeWriteOneAuditRowPerChange) {
  const std::string rule = create(expense());
  const std::string same_day = linked(rule, "2025-03-10");
  const std::string next_day = linked(rule, "2025-03-11");
  const std::string confirmed = linked(rule, "2025-03-12", "confirmed");

  // Pausing treats entries as an edit does: the same-day pending entry stays, the next-day one is
  // cancelled and unlinked, and the confirmed one stays.
  RecurringList list = set_recurring_active(db, rule, false, d("2025-03-10"));
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].status, RecurringStatus::Paused);
  EXPECT_EQ(row_text("SELECT status || ' ' || ifnull(recurring_id, '-') FROM transactions WHERE id = ?1", same_day),
            "pending " + rule);
  EXPECT_EQ(row_text("SELECT status || ' ' || ifnull(recurring_id, '-') FROM transactions WHERE id = ?1", next_day),
            "cancelled -");
  EXPECT_EQ(row_text("SELECT status FROM transactions WHERE id = ?1", confirmed), "confirmed");
  const char* audit = "SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = 'pause'";
  EXPECT_EQ(count(audit), 1);
  // The audit payload records the day of the change.
  EXPECT_EQ(row_text("SELECT payload FROM audit_log WHERE entity = 'recurring' AND entity_id = ?1", rule),
            R"({"date":"2025-03-10"})");

  // Pausing an already paused rule still returns the list but adds no second audit row.
  list = set_recurring_active(db, rule, false, d("2025-03-10"));
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_EQ(count(audit), 1);

  list = set_recurring_active(db, rule, true, d("2025-03-10"));
  EXPECT_EQ(list.items[0].status, RecurringStatus::Active);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = 'resume'"), 1);

  RecurringInput done = expense("Curso");
  done.occurrences = 1;
  const std::string finished = create(done);
  // A one-occurrence rule starting 2025-03-10 has nothing on or after 2025-03-11, so it is Ended
  // and pausing is refused.
  EXPECT_EQ(message_of([&] { (void)set_recurring_active(db, finished, false, d("2025-03-11")); }),
            "esta recorrência já terminou; edite a data de fim para continuar");
}

TEST_F(RecurringRules, EndingNeedsARuleThatStartedAndHasNotEnded) {
  // Starts the day after today, so it has not begun.
  const std::string tomorrow = create(expense("Academia", "2025-03-11"));
  RecurringInput business = expense("Salário extra", "2025-03-20");
  business.day_rule = DayRule::BusinessDay;
  business.day_rule_n = 5;
  // Typed for 2025-03-20, after today, so it has not begun either.
  const std::string later_this_month = create(business);
  RecurringInput short_rule = expense("Curso", "2025-03-09");
  short_rule.occurrences = 1;
  // Its single occurrence is on 2025-03-09, the day before today.
  const std::string ended_yesterday = create(short_rule);

  const Date today = d("2025-03-10");
  for (const std::string& id : {tomorrow, later_this_month}) {
    EXPECT_EQ(message_of([&] { (void)end_recurring(db, id, today); }),
              "esta recorrência ainda não começou; exclua-a se não for usar");
  }
  EXPECT_EQ(message_of([&] { (void)end_recurring(db, ended_yesterday, today); }), "esta recorrência já terminou");

  // Running monthly on the 5th since January, with a pending entry linked on 2025-04-05.
  const std::string running = create(expense("Luz", "2025-01-05"));
  const std::string future = linked(running, "2025-04-05");
  const RecurringList list = end_recurring(db, running, today);
  // Ending writes today as the end date, clears the count and leaves the active flag at 1; the
  // next rule date, 2025-04-05, lies past that end, so the list reports the rule as Ended.
  EXPECT_EQ(row_text("SELECT end_date || ' ' || ifnull(occurrences, '-') || ' ' || active FROM recurring_transactions "
                     "WHERE id = ?1",
                     running),
            "2025-03-10 - 1");
  EXPECT_EQ(row_text("SELECT status FROM transactions WHERE id = ?1", future), "cancelled");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = 'end'"), 1);
  for (const RecurringItem& i : list.items) {
    if (i.id == running) {
      EXPECT_EQ(i.status, RecurringStatus::Ended);
    }
  }
}

TEST_F(RecurringRules, DeletingNeedsARuleWithOnlyLaterPendingEntries) {
  const std::string rule = create(expense());
  const std::string e1 = linked(rule, "2025-04-10");
  const std::string e2 = linked(rule, "2025-05-10");
  const RecurringList list = delete_recurring(db, rule, d("2025-03-10"));
  EXPECT_TRUE(list.items.empty());
  // Both later pending entries are cancelled and unlinked, which is why they are matched by a null
  // recurring_id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE status = 'cancelled' AND recurring_id IS NULL"), 2);

  const std::string kept = create(expense("Luz"));
  (void)linked(kept, "2025-04-10", "cancelled");
  // A cancelled entry counts as generated even when dated after today, so this rule can only be
  // ended, not deleted.
  EXPECT_EQ(message_of([&] { (void)delete_recurring(db, kept, d("2025-03-10")); }),
            "esta recorrência já gerou lançamentos; encerre-a para parar de gerar (o histórico fica)");
  // Only the first rule was deleted; the refused one remains.
  EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_transactions"), 1);
}

}  // namespace
}  // namespace valmora::services::recurring
