/*
 * Exercises sync_recurring and pending_recurring_occurrences against a ledger fixture. Rules are
 * created through create_recurring, a sync runs for a given today, and the transactions linked by
 * recurring_id are read back and compared. Account rules produce pending entries ahead of today,
 * while card rules produce confirmed one-installment purchases only up to today. Most scenarios
 * run the sync a second time or inspect the linked rows to show that an occurrence already
 * standing for a rule date is not generated again, whether it was shifted, moved, cancelled or
 * edited. Dates the accounts or card refuse come back as skips, and any other failure undoes the
 * whole sync.
 */
#include "core/src/services/recurring/sync.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/recurring/rules.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::recurring {
namespace {

using testing::message_of;

// Every call passes a well-formed date, because the parsed optional is dereferenced without a
// check.
Date d(std::string_view text) { return *Date::parse(text); }

// One transaction linked to a rule, in the form the tests compare. recurring_date holds the rule
// date only when the entry sits on another date, and is empty otherwise. The defaulted equality
// lets whole vectors be compared with EXPECT_EQ.
struct Entry {
  std::string date;
  std::optional<std::string> recurring_date;
  std::int64_t amount = 0;
  std::string status;
  bool operator==(const Entry&) const = default;
};

// Lets gtest print a mismatching Entry as date/rule date/amount/status, with "-" for an empty rule
// date.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << e.date << "/" << e.recurring_date.value_or("-") << "/" << e.amount << "/" << e.status;
}

class RecurringSync : public testing::LedgerFixture {
 protected:
  std::string bank, savings, rent, salary, roxo;

  // Both accounts open on 2020-01-01, so no rule date here falls before an opening balance unless
  // a test opens its own account.
  void SetUp() override {
    LedgerFixture::SetUp();
    bank = account("Banco", 0, "2020-01-01");
    savings = account("Poupança", 0, "2020-01-01");
    rent = category("Moradia", "expense");
    salary = category("Salário", "income");
    roxo = card("Roxo", bank);
  }

  // Every rule built here is monthly, of 10000, and paid from the bank account. A transfer goes to
  // savings and carries no category, income is filed under salary, and anything else under rent.
  RecurringInput input(std::string_view description, RecurringType type = RecurringType::Expense,
                       std::string_view start = "2025-01-10") {
    RecurringInput in;
    in.type = type;
    in.description = description;
    in.amount = 10000;
    in.frequency = Frequency::Monthly;
    in.start_date = start;
    in.account_id = bank;
    if (type == RecurringType::Transfer) {
      in.destination_account_id = savings;
    } else {
      in.category_id = type == RecurringType::Income ? salary : rent;
    }
    return in;
  }

  // The rule's id is found by matching its description among the items create_recurring returns,
  // so descriptions must be unique within a test. An empty string comes back when none matches.
  std::string add(const RecurringInput& in, std::string_view today = "2025-01-01") {
    for (const RecurringItem& i : create_recurring(db, in, d(today)).items) {
      if (i.description == in.description) return i.id;
    }
    return "";
  }

  // Rows are ordered by date, so positions in the result follow the calendar, and the index-based
  // checks below rely on that.
  std::vector<Entry> entries(const std::string& rule) {
    std::vector<Entry> out;
    db.query(
        "SELECT date, recurring_date, amount, status FROM transactions WHERE recurring_id = ?1 ORDER BY date",
        [&](const db::Row& r) { out.push_back({r.text(0), r.opt_text(1), r.int64(2), r.text(3)}); }, rule);
    return out;
  }

  std::vector<std::string> dates_of(const std::string& rule) {
    std::vector<std::string> out;
    for (const Entry& e : entries(rule)) out.push_back(e.date);
    return out;
  }
};

TEST_F(RecurringSync, GeneratesUpToThirtyDaysAheadOnceAndLinksEachEntry) {
  RecurringInput in = input("Salário", RecurringType::Income);
  const std::string project = ids::new_uuid_v7();
  db.exec("INSERT INTO projects (id, family_id, name) VALUES (?1, ?2, 'Casa')", project, testing::kFamily);
  in.project_id = project;
  const std::string rule = add(in);

  // With today 2025-06-10 and a start on 2025-01-10, the seven monthly dates January to July are
  // generated; 2025-08-10 lies more than thirty days ahead and is left out.
  const RecurringSyncResult first = sync_recurring(db, "2025-06-10");
  EXPECT_EQ(first.generated_pending, 7);
  EXPECT_EQ(first.generated_purchases, 0);
  EXPECT_TRUE(first.skipped.empty());
  EXPECT_EQ(dates_of(rule), (std::vector<std::string>{"2025-01-10", "2025-02-10", "2025-03-10", "2025-04-10",
                                                      "2025-05-10", "2025-06-10", "2025-07-10"}));
  // Each entry takes its type, category and project from the rule, and recurring_date stays NULL
  // because no date was moved.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM transactions WHERE recurring_id = ?1 AND status = 'pending' "
                         "AND type = 'income' AND project_id = ?2 AND category_id = ?3 AND recurring_date IS NULL",
                         rule, project, salary),
            7);

  // The same today again adds nothing, since every date already has a linked entry.
  const RecurringSyncResult again = sync_recurring(db, "2025-06-10");
  EXPECT_EQ(again.generated_pending, 0);
  EXPECT_EQ(entries(rule).size(), 7u);
}

TEST_F(RecurringSync, ShiftedOccurrenceKeepsItsRuleDate) {
  RecurringInput in = input("Aluguel", RecurringType::Expense, "2025-05-10");  // a Saturday
  // With the Next shift, the Saturday occurrence is booked on Monday 2025-05-12 and keeps
  // 2025-05-10 as its rule date. The 2025-06-10 occurrence, a weekday, stays unshifted with no
  // rule date.
  in.business_shift = BusinessShift::Next;
  const std::string rule = add(in);

  EXPECT_EQ(sync_recurring(db, "2025-06-01").generated_pending, 2);
  EXPECT_EQ(entries(rule), (std::vector<Entry>{{"2025-05-12", "2025-05-10", 10000, "pending"},
                                               {"2025-06-10", std::nullopt, 10000, "pending"}}));
  // The second run finds the shifted entry through its rule date, so 2025-05-10 is not generated
  // again.
  EXPECT_EQ(sync_recurring(db, "2025-06-01").generated_pending, 0);
}

TEST_F(RecurringSync, SkipsWhatTheAccountsOrTheCardRefuseAndGeneratesTheRest) {
  // Nova's opening balance is dated 2025-01-10, so the rule's first date, 2024-12-10, is refused
  // while the later dates go through.
  const std::string late = account("Nova", 0, "2025-01-10");
  RecurringInput early = input("Academia", RecurringType::Expense, "2024-12-10");
  early.account_id = late;
  const std::string early_rule = add(early, "2024-12-01");

  const std::string archived = account("Antiga");
  RecurringInput old = input("Energia");
  old.account_id = archived;
  const std::string old_rule = add(old);

  RecurringInput transfer = input("Reserva", RecurringType::Transfer);
  const std::string closed = account("Fechada");
  transfer.destination_account_id = closed;
  const std::string transfer_rule = add(transfer);

  RecurringInput streaming = input("Streaming");
  streaming.account_id.reset();
  streaming.credit_card_id = roxo;
  const std::string card_rule = add(streaming);

  // The accounts and card are deactivated only after the rules exist, so the refusals come from
  // the sync and not from rule creation.
  db.exec("UPDATE accounts SET active = 0 WHERE id IN (?1, ?2)", archived, closed);
  db.exec("UPDATE credit_cards SET active = 0 WHERE id = ?1", roxo);

  // Today 2025-02-01 reaches the account dates 2025-01-10 and 2025-02-10. The card rule only
  // reaches 2025-01-10, its one date not after today, which is why it has a single skip below.
  const RecurringSyncResult r = sync_recurring(db, "2025-02-01");
  // Academia: 2024-12-10 skipped, 01-10 and 02-10 generated.
  EXPECT_EQ(r.generated_pending, 2);
  EXPECT_EQ(r.generated_purchases, 0);
  const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
      {early_rule, "2024-12-10", "é antes do saldo inicial da conta Nova (10/01/2025)"},
      {old_rule, "2025-01-10", "a conta Antiga está inativa"},
      {old_rule, "2025-02-10", "a conta Antiga está inativa"},
      {transfer_rule, "2025-01-10", "a conta Fechada está inativa"},
      {transfer_rule, "2025-02-10", "a conta Fechada está inativa"},
      {card_rule, "2025-01-10", "o cartão Roxo está arquivado"},
  };
  std::vector<std::tuple<std::string, std::string, std::string>> got;
  // Each skip is flattened into rule id, rule date and reason, so the whole list compares in one
  // check.
  for (const RecurringSkip& s : r.skipped) got.emplace_back(s.recurring_id, s.date, s.reason);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(r.skipped[0].description, "Academia");
  EXPECT_EQ(dates_of(early_rule), (std::vector<std::string>{"2025-01-10", "2025-02-10"}));

  // A skip stays missing: the next sync tries it again.
  EXPECT_EQ(sync_recurring(db, "2025-02-01").skipped.size(), 6u);
}

TEST_F(RecurringSync, CardRuleBuysOnlyUpToTodayAsAConfirmedSingleInstallment) {
  RecurringInput in = input("Streaming", RecurringType::Expense, "2025-06-11");
  in.account_id.reset();
  in.credit_card_id = roxo;
  const std::string rule = add(in);

  // A card rule starting the next day generates nothing, even though that date lies within the
  // window account rules reach, because purchases are made only on or before today.
  const RecurringSyncResult before = sync_recurring(db, "2025-06-10");
  EXPECT_EQ(before.generated_purchases, 0);
  EXPECT_EQ(before.generated_pending, 0);

  const RecurringSyncResult on_the_day = sync_recurring(db, "2025-06-11");
  EXPECT_EQ(on_the_day.generated_purchases, 1);
  EXPECT_EQ(entries(rule), (std::vector<Entry>{{"2025-06-11", std::nullopt, 10000, "confirmed"}}));
  // The purchase is booked on the card and has one installment row whose total is 1.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM transactions t JOIN installments i ON i.transaction_id = t.id "
                         "WHERE t.recurring_id = ?1 AND t.credit_card_id = ?2 AND i.total_installments = 1",
                         rule, roxo),
            1);
  // Rerunning on the same day makes no second purchase.
  EXPECT_EQ(sync_recurring(db, "2025-06-11").generated_purchases, 0);
}

TEST_F(RecurringSync, NothingFromThePauseOrBeforeTheLastResumption) {
  // The rule is added with today 2025-01-01, and no sync runs before the pause on 2025-03-01.
  const std::string rule = add(input("Aluguel"));
  (void)set_recurring_active(db, rule, false, d("2025-03-01"));
  EXPECT_EQ(sync_recurring(db, "2025-04-01").generated_pending, 0);  // paused
  (void)set_recurring_active(db, rule, true, d("2025-04-20"));

  // After resuming on 2025-04-20, only 2025-05-10 is generated. The 01-10 and 02-10 dates come
  // before the last resumption, and 03-10 and 04-10 fall in the pause, so none of them is written.
  EXPECT_EQ(sync_recurring(db, "2025-04-20").generated_pending, 1);
  EXPECT_EQ(dates_of(rule), (std::vector<std::string>{"2025-05-10"}));
}

TEST_F(RecurringSync, CancelledAndMovedEntriesStandForTheirOccurrences) {
  const std::string rule = add(input("Aluguel"));
  ASSERT_EQ(sync_recurring(db, "2025-02-01").generated_pending, 2);
  // Ids in date order: the first is the 2025-01-10 entry and the second the 2025-02-10 one.
  const std::vector<std::string> ids = [&] {
    std::vector<std::string> v;
    db.query("SELECT id FROM transactions WHERE recurring_id = ?1 ORDER BY date",
             [&](const db::Row& r) { v.push_back(r.text(0)); }, rule);
    return v;
  }();
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE id = ?1", ids[0]);

  // The edit moves the February entry to another date and amount and keeps it pending; the entry
  // stays linked to the rule.
  transactions::TransactionInput moved;
  moved.type = transactions::TransactionType::Expense;
  moved.description = "Aluguel";
  moved.amount = 12000;
  moved.date = "2025-02-14";
  moved.account_id = bank;
  moved.category_id = rent;
  moved.status = transactions::TransactionStatus::Pending;
  (void)transactions::update_transaction(db, ids[1], moved);
  moved.date = "2025-02-15";  // a second move keeps the first rule date
  (void)transactions::update_transaction(db, ids[1], moved);

  // Neither date is generated again. The cancelled entry still stands for 2025-01-10, and the
  // moved one, whose rule date is 2025-02-10, stands for February.
  EXPECT_EQ(sync_recurring(db, "2025-02-01").generated_pending, 0);
  EXPECT_EQ(entries(rule), (std::vector<Entry>{{"2025-01-10", std::nullopt, 10000, "cancelled"},
                                               {"2025-02-15", "2025-02-10", 12000, "pending"}}));
}

TEST_F(RecurringSync, AnEditedRuleGeneratesItsFutureDatesAgainWithTheNewAmount) {
  RecurringInput in = input("Aluguel");
  const std::string rule = add(in);
  ASSERT_EQ(sync_recurring(db, "2025-06-10").generated_pending, 7);

  in.amount = 15000;
  (void)update_recurring(db, rule, in, d("2025-06-10"));
  // After the amount rises on 2025-06-10, one entry is generated. The old 2025-07-10 entry is no
  // longer among the rule's entries and a new one of 15000 takes its place, while 2025-06-10,
  // which is today, keeps 10000, so the count stays seven.
  EXPECT_EQ(sync_recurring(db, "2025-06-10").generated_pending, 1);
  const std::vector<Entry> linked = entries(rule);
  ASSERT_EQ(linked.size(), 7u);
  EXPECT_EQ(linked[5], (Entry{"2025-06-10", std::nullopt, 10000, "pending"}));
  EXPECT_EQ(linked[6], (Entry{"2025-07-10", std::nullopt, 15000, "pending"}));
}

TEST_F(RecurringSync, AFailureThatIsNoRefusalLeavesNothingWritten) {
  (void)add(input("Aluguel"));
  (void)add(input("Zeladoria"));
  // The temporary trigger aborts only inserts described as Zeladoria, so Aluguel's entries meet no
  // refusal of their own.
  db.exec(
      "CREATE TEMP TRIGGER break_sync BEFORE INSERT ON transactions WHEN NEW.description = 'Zeladoria' "
      "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  try {
    (void)sync_recurring(db, "2025-02-01");
    ADD_FAILURE() << "the sync went through";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DbError);
  }
  // Not even Aluguel's entries remain: the failure is not treated as a skip, and every write of
  // the sync is undone.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM transactions"), 0);
}

TEST_F(RecurringSync, RefusesABadTodayAndAMissingFamily) {
  // 2025-02-30 is not a real date, so today is refused.
  EXPECT_EQ(message_of([&] { (void)sync_recurring(db, "2025-02-30"); }), "a data de hoje é inválida");
  // A fresh database with no family row, which both entry points refuse with the same message.
  db::TempDb empty = db::make_temp_db();
  EXPECT_EQ(message_of([&] { (void)sync_recurring(empty.db, "2025-02-01"); }), "a família ainda não foi criada");
  EXPECT_EQ(message_of([&] { (void)pending_recurring_occurrences(empty.db, d("2025-02-01"), d("2025-02-28")); }),
            "a família ainda não foi criada");
}

TEST_F(RecurringSync, PendingOccurrencesOfAPeriod) {
  RecurringInput shifted = input("Aluguel", RecurringType::Expense, "2025-05-10");
  shifted.business_shift = BusinessShift::Next;  // 05-10 is a Saturday: it lands on 05-12
  (void)add(shifted);
  const std::string paid = add(input("Salário", RecurringType::Income));
  RecurringInput streaming = input("Streaming");
  streaming.account_id.reset();
  streaming.credit_card_id = roxo;
  (void)add(streaming);
  // Reserva's destination opens on 2025-06-11, so its 2025-06-10 occurrence is refused and only
  // later ones are listed.
  const std::string late = account("Nova", 0, "2025-06-11");
  RecurringInput transfer = input("Reserva", RecurringType::Transfer);
  transfer.destination_account_id = late;
  (void)add(transfer);
  // Paused since 2025-01-01, Academia lists nothing.
  const std::string paused = add(input("Academia"));
  (void)set_recurring_active(db, paused, false, d("2025-01-01"));
  const std::string gone = account("Antiga");
  RecurringInput old = input("Energia");
  old.account_id = gone;
  (void)add(old);
  // Energia's account is deactivated, so its occurrences are left out.
  db.exec("UPDATE accounts SET active = 0 WHERE id = ?1", gone);

  // The salary of May already has an entry (cancelled still counts).
  const std::string entry = raw_entry("income", 10000, "2025-05-10", bank, std::nullopt, "cancelled");
  // Linking a cancelled entry to the salary rule on 2025-05-10 marks that occurrence as taken.
  db.exec("UPDATE transactions SET recurring_id = ?1 WHERE id = ?2", paid, entry);

  std::vector<std::string> got;
  // For 2025-05-11 to 2025-06-10, Aluguel appears on its shifted 05-12 and on 06-10, and Salário
  // and Streaming appear on 06-10. Reserva, Academia and Energia do not appear at all.
  for (const PendingOccurrence& o : pending_recurring_occurrences(db, d("2025-05-11"), d("2025-06-10"))) {
    got.push_back(o.description + " " + dates::format_date(o.date) + " " + (o.credit_card_id ? "cartão" : "conta"));
  }
  // By rule description; Reserva's 06-10 lies before its destination's opening balance.
  EXPECT_EQ(got, (std::vector<std::string>{"Aluguel 2025-05-12 conta", "Aluguel 2025-06-10 conta",
                                           "Salário 2025-06-10 conta", "Streaming 2025-06-10 cartão"}));
  const auto july = pending_recurring_occurrences(db, d("2025-07-01"), d("2025-07-31"));
  // July lists Aluguel, Reserva, Salário and Streaming in description order; Reserva's destination
  // is open by then.
  ASSERT_EQ(july.size(), 4u);
  EXPECT_EQ(july[1].description, "Reserva");
  EXPECT_EQ(july[1].destination_account_id, late);
  EXPECT_EQ(july[1].type, RecurringType::Transfer);
  EXPECT_EQ(july[1].amount, 10000);

  // The bounds apply to the moved date: 05-12 is outside a period ending on 05-11.
  EXPECT_TRUE(pending_recurring_occurrences(db, d("2025-05-11"), d("2025-05-11")).empty());
  // A period whose start lies after its end yields nothing.
  EXPECT_TRUE(pending_recurring_occurrences(db, d("2025-06-11"), d("2025-06-10")).empty());

  // Once the card is archived, no listed occurrence names a card.
  db.exec("UPDATE credit_cards SET active = 0 WHERE id = ?1", roxo);
  for (const PendingOccurrence& o : pending_recurring_occurrences(db, d("2025-06-01"), d("2025-06-30"))) {
    EXPECT_FALSE(o.credit_card_id.has_value()) << o.description;
  }
  // Listing writes nothing: only the entry linked by hand carries a recurring_id.
  EXPECT_TRUE(db.query_int("SELECT COUNT(*) FROM transactions WHERE recurring_id IS NOT NULL") == 1);
}

}  // namespace
}  // namespace valmora::services::recurring
