/*
 * Tests the read queries of transactions: the filtered list, one entry's view, a project's entries
 * and the overdue planned entries. The Queries fixture opens two accounts, A and B, and builds
 * entries through `raw_entry`. Each test first writes the rows a case needs straight to the
 * database, such as `created_at` ties, splits, installments, tags, attachments and shares. It then
 * compares the ids a `TransactionFilter` returns, as an ordered vector when order matters and as a
 * set when it does not, and checks the messages that bad input raises.
 */
#include "core/src/services/transactions/queries.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::transactions {
namespace {

using testing::kFamily;

using testing::message_of;

// Fixture for the query tests; `a` and `b` hold the ids of accounts A and B for every test.
class Queries : public testing::LedgerFixture {
 protected:
  // The base `SetUp` runs first because `account` writes to the database that it prepares.
  void SetUp() override {
    LedgerFixture::SetUp();
    a = account("A", 0, "2024-01-01");
    b = account("B", 0, "2024-01-01");
  }

  // Every entry made here is a confirmed expense of 100 on account A, so the tests differ only in
  // description, date, notes and type; notes are written afterwards by an UPDATE on the new id.
  std::string entry(std::string_view description, std::string_view date = "2025-03-10",
                    std::optional<std::string> notes = std::nullopt, std::string_view type = "expense") {
    std::string id = raw_entry(type, 100, date, a, std::nullopt, "confirmed", std::nullopt, description);
    if (notes) db.exec("UPDATE transactions SET notes = ?1 WHERE id = ?2", *notes, id);
    return id;
  }

  // The default range is all of 2025, so the default entry date of 2025-03-10 always falls inside
  // it.
  TransactionFilter range(std::string from = "2025-01-01", std::string to = "2025-12-31") const {
    TransactionFilter f;
    f.from = std::move(from);
    f.to = std::move(to);
    return f;
  }

  // Keeps the order that `load_transactions` returns, for the tests that check sorting.
  std::vector<std::string> ids_of(const TransactionFilter& f) {
    std::vector<std::string> out;
    for (const auto& v : load_transactions(db, f)) out.push_back(v.id);
    return out;
  }

  // Drops order for the tests that only check which entries match.
  std::set<std::string> set_of(const TransactionFilter& f) {
    const auto ids = ids_of(f);
    return {ids.begin(), ids.end()};
  }

  // Adds one part of an entry with its own category and amount; the category filters also find an
  // entry through these parts.
  void split(const std::string& entry_id, const std::string& category_id, std::int64_t amount, int position) {
    db.exec(
        "INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES (?1, ?2, ?3, ?4, ?5)",
        ids::new_uuid_v7(), entry_id, category_id, amount, position);
  }

  std::string a, b;
};

// Both ends of the range are included: the one-day range 03-10..03-10 keeps the 03-10 entry and
// drops the one on 03-09.
TEST_F(Queries, DateRange) {
  const std::string on_day = entry("No dia", "2025-03-10");
  entry("Antes", "2025-03-09");
  EXPECT_EQ(ids_of(range("2025-03-10", "2025-03-10")), std::vector<std::string>{on_day});
  EXPECT_EQ(message_of([&] { (void)load_transactions(db, range("2025-03-10", "2025-03-09")); }),
            "a data inicial é depois da final");
  // "2025-3-01" has no zero padding on the month and is refused as a bad start date.
  EXPECT_EQ(message_of([&] { (void)load_transactions(db, range("2025-3-01", "2025-03-09")); }),
            "data inicial inválida");
  // Day 32 is refused as a bad end date.
  EXPECT_EQ(message_of([&] { (void)load_transactions(db, range("2025-03-01", "2025-03-32")); }),
            "data final inválida");

  // The range is checked before the family is looked up.
  db::TempDb empty = db::make_temp_db();
  // The database has no family, yet the reversed range still gives the range message, so the dates
  // are checked before the family lookup.
  EXPECT_EQ(message_of([&] { (void)load_transactions(empty.db, range("2025-03-10", "2025-03-09")); }),
            "a data inicial é depois da final");
  // With a valid range the call gets as far as the family lookup and fails there.
  EXPECT_EQ(message_of([&] { (void)load_transactions(empty.db, range()); }), "a família ainda não foi criada");
}

// Sorting is by date descending, then `created_at` descending, then id descending: the 03-01 entry
// comes last, and among the 03-05 entries the later stamps lead.
TEST_F(Queries, NewestFirstThenCreationThenId) {
  const std::string older_day = entry("1", "2025-03-01");
  const std::string first = entry("2", "2025-03-05");
  const std::string second = entry("3", "2025-03-05");
  const std::string tie_low = entry("4", "2025-03-05");
  const std::string tie_high = entry("5", "2025-03-05");
  // Explicit stamps (10:00 < 11:00 < 12:00) put `second` before `first`; two entries share 12:00,
  // so only the id can order them.
  db.exec("UPDATE transactions SET created_at = '2025-03-05T10:00:00.000Z' WHERE id = ?1", first);
  db.exec("UPDATE transactions SET created_at = '2025-03-05T11:00:00.000Z' WHERE id = ?1", second);
  db.exec("UPDATE transactions SET created_at = '2025-03-05T12:00:00.000Z' WHERE id IN (?1, ?2)", tie_low, tie_high);
  // On the full tie at 12:00 the test expects `tie_high` ahead of `tie_low`.
  EXPECT_EQ(ids_of(range()), (std::vector<std::string>{tie_high, tie_low, second, first, older_day}));
}

TEST_F(Queries, SearchTakesPercentAndUnderscoreLiterally) {
  const std::string fifty = entry("Desconto 50% loja");
  const std::string five_hundred = entry("Pagou 500 reais");
  const std::string underscore = entry("codigo a_b");
  const std::string axb = entry("codigo axb");
  const std::string noted = entry("Outra", "2025-03-10", "nota com MERCADO dentro");
  const std::string accented = entry("ÉPOCA");
  const std::string slash = entry("c:\\temp");

  // Each search runs over the whole 2025 range and compares sets.
  auto search = [&](std::string text) {
    TransactionFilter f = range();
    f.search = std::move(text);
    return set_of(f);
  };
  // "50%" finds only "Desconto 50% loja" and not "Pagou 500 reais", so "%" is no wildcard.
  EXPECT_EQ(search("50%"), std::set<std::string>{fifty});
  // "a_b" does not find "codigo axb", so "_" does not match any one character.
  EXPECT_EQ(search("a_b"), std::set<std::string>{underscore});
  // The search reads the notes as well, and "mercado" matches "MERCADO" because ASCII letters fold
  // their case.
  EXPECT_EQ(search("mercado"), std::set<std::string>{noted});
  // Spaces before, after and between the words still match the single-spaced description.
  EXPECT_EQ(search("  desconto   50% "), std::set<std::string>{fifty});
  EXPECT_TRUE(search("época").empty());  // only A to Z fold
  EXPECT_EQ(search("ÉPOCA"), std::set<std::string>{accented});
  // A backslash in the search is matched as itself.
  EXPECT_EQ(search("c:\\t"), std::set<std::string>{slash});
  // A search of only whitespace acts as no search, and all seven entries in the range come back.
  EXPECT_EQ(search(" \t ").size(), 7u);
  (void)five_hundred;
  (void)axb;
}

// Covers the remaining filter fields, one condition at a time or a few combined.
TEST_F(Queries, ConditionsOnAccountsTypesAndFlags) {
  // A transfer from B into A; the account filter on A below still finds it, so the destination
  // account counts too.
  const std::string transfer_in = raw_entry("transfer", 100, "2025-03-10", b, a);
  const std::string other_account = raw_entry("income", 100, "2025-03-10", b);
  const std::string cancelled = raw_entry("expense", 100, "2025-03-10", a, std::nullopt, "cancelled");
  const std::string mine = entry("Minha");
  db.exec("UPDATE transactions SET reconciled_at = '2025-03-11T00:00:00.000Z', responsible_user_id = ?1 WHERE id = ?2",
          testing::kMember, mine);

  TransactionFilter f = range();
  f.account_id = a;
  // The cancelled expense on A is left out until `include_cancelled` is set.
  EXPECT_EQ(set_of(f), (std::set<std::string>{transfer_in, mine}));
  f.include_cancelled = true;
  EXPECT_EQ(set_of(f), (std::set<std::string>{transfer_in, mine, cancelled}));
  // An empty `account_id` is still a condition, and it matches no entry.
  f.account_id = "";
  EXPECT_TRUE(set_of(f).empty());

  f = range();
  f.type = TransactionType::Income;
  EXPECT_EQ(set_of(f), std::set<std::string>{other_account});
  f = range();
  f.unreconciled = true;
  // `mine` is reconciled and the cancelled entry is hidden by default, which leaves the two
  // others.
  EXPECT_EQ(set_of(f), (std::set<std::string>{transfer_in, other_account}));
  f = range();
  f.responsible_user_id = std::string(testing::kMember);
  // The amount bounds are inclusive: min and max of 100 keep the entry of 100, and a min of 101
  // drops it.
  f.amount_min = 100;
  f.amount_max = 100;
  EXPECT_EQ(set_of(f), std::set<std::string>{mine});
  f.amount_min = 101;
  EXPECT_TRUE(set_of(f).empty());

  // The status: pending, confirmed, or cancelled entries (which the status asks for by itself
  // only together with includeCancelled, as every other search).
  const std::string planned = raw_entry("expense", 100, "2025-03-12", a, std::nullopt, "pending");
  f = range();
  f.status = TransactionStatus::Pending;
  // Only the planned entry is pending; the conditions combine, so asking for Income as well leaves
  // nothing.
  EXPECT_EQ(ids_of(f), std::vector<std::string>{planned});
  f.type = TransactionType::Income;
  EXPECT_TRUE(set_of(f).empty());
  f = range();
  f.status = TransactionStatus::Confirmed;
  EXPECT_EQ(set_of(f), (std::set<std::string>{transfer_in, other_account, mine}));
  // Asking for Cancelled alone still hides cancelled entries; it needs `include_cancelled`.
  f.status = TransactionStatus::Cancelled;
  EXPECT_TRUE(set_of(f).empty());
  f.include_cancelled = true;
  EXPECT_EQ(set_of(f), std::set<std::string>{cancelled});
}

// "Aluguel" is a child of "Casa" and "Outra" stands alone; the entries use a direct category, a
// child category, parts, or nothing.
TEST_F(Queries, CategoriesThroughPartsAndChildren) {
  const std::string home = category("Casa", "expense");
  const std::string rent = category("Aluguel", "expense", home);
  const std::string grandchild_free = category("Outra", "expense");
  const std::string direct = entry("Direta");
  db.exec("UPDATE transactions SET category_id = ?1 WHERE id = ?2", home, direct);
  const std::string child = entry("Filha");
  db.exec("UPDATE transactions SET category_id = ?1 WHERE id = ?2", rent, child);
  const std::string parted = entry("Dividida");
  split(parted, grandchild_free, 50, 1);
  split(parted, rent, 50, 2);
  const std::string none = entry("Sem categoria");
  const std::string transfer = raw_entry("transfer", 100, "2025-03-10", a, b);

  TransactionFilter f = range();
  // The single `category_id` matches only that exact category: "Casa" finds the direct entry and
  // not the child's.
  f.category_id = home;
  EXPECT_EQ(set_of(f), std::set<std::string>{direct});
  // "Aluguel" finds the entry with that category and, through its second part, the split entry.
  f.category_id = rent;
  EXPECT_EQ(set_of(f), (std::set<std::string>{child, parted}));
  f = range();
  // `category_ids` also takes the children: "Casa" widens to "Aluguel", which gives all three.
  f.category_ids = {home};
  EXPECT_EQ(set_of(f), (std::set<std::string>{direct, child, parted}));
  // An unknown id matches nothing, and "Outra" reaches the split entry only through its first
  // part.
  f.category_ids = {"nada", grandchild_free};
  EXPECT_EQ(set_of(f), std::set<std::string>{parted});
  f = range();
  // The split entry is not uncategorized, and the test expects the transfer left out as well.
  f.uncategorized = true;
  EXPECT_EQ(set_of(f), std::set<std::string>{none});
  (void)transfer;
}

TEST_F(Queries, CardsTagsProjectsAndTheView) {
  const std::string visa = card("Visa", a);
  // Invoice "inv" of the card, which the installments and the payment below point to.
  db.exec(
      "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
      "VALUES ('inv', ?1, '2025-03', '2025-03-05', '2025-03-15')",
      visa);
  // A card purchase of 300 with no account, paid in three installments of 100 on "inv".
  const std::string purchase = raw_entry("expense", 300, "2025-03-01", std::nullopt, std::nullopt, "confirmed", visa);
  for (int n = 1; n <= 3; ++n) {
    db.exec(
        "INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, "
        "due_date) VALUES (?1, ?2, 'inv', ?3, 3, 100, '2025-03-15')",
        ids::new_uuid_v7(), purchase, n);
  }
  const std::string payment = ids::new_uuid_v7();
  // An invoice payment inserted by hand, carrying an account, the card and the invoice.
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id) VALUES (?1, ?2, 'card_payment', 'Fatura', 300, '2025-03-15', ?3, ?4, 'inv')",
      payment, kFamily, a, visa);

  TransactionFilter f = range();
  // The card filter returns the purchase but not the payment, although both rows hold the card id.
  f.credit_card_id = visa;
  EXPECT_EQ(set_of(f), std::set<std::string>{purchase});

  // The purchase's view carries the card name and its installment count, 3, and no account.
  const TransactionView bought = load_transaction(db, purchase);
  EXPECT_EQ(bought.credit_card_name, "Visa");
  EXPECT_EQ(bought.installment_count, 3);
  EXPECT_FALSE(bought.account_id);
  // The payment's view hides the card fields and shows its account's name instead.
  const TransactionView paid = load_transaction(db, payment);
  EXPECT_FALSE(paid.credit_card_id);
  EXPECT_FALSE(paid.credit_card_name);
  EXPECT_FALSE(paid.installment_count);
  EXPECT_EQ(paid.account_name, "A");

  const std::string zebra = tag("zebra");
  const std::string apple = tag("Abacate");
  const std::string banana = tag("banana");
  db.exec("INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, ?2), (?1, ?3), (?1, ?4)", payment, zebra,
          apple, banana);
  f = range();
  f.tag_id = banana;
  EXPECT_EQ(set_of(f), std::set<std::string>{payment});
  const TransactionView tagged = load_transaction(db, payment);
  // The tags come back sorted by name, not in the order they were inserted (zebra went in first).
  ASSERT_EQ(tagged.tags.size(), 3u);
  EXPECT_EQ(tagged.tags[0].name, "Abacate");
  EXPECT_EQ(tagged.tags[1].name, "banana");
  EXPECT_EQ(tagged.tags[2].name, "zebra");
  EXPECT_TRUE(tagged.splits.empty());

  db.exec("INSERT INTO projects (id, family_id, name) VALUES ('proj', ?1, 'Reforma')", kFamily);
  // A pending and a cancelled entry share the project and a 47-character boleto code.
  const std::string pending = raw_entry("expense", 10, "2025-03-20", a, std::nullopt, "pending");
  const std::string gone = raw_entry("expense", 10, "2025-03-21", a, std::nullopt, "cancelled");
  db.exec("UPDATE transactions SET project_id = 'proj', boleto_code = ?1 WHERE id IN (?2, ?3)",
          std::string(47, '1'), pending, gone);
  const auto project = load_project_transactions(db, "proj");
  // The project's list leaves out the cancelled entry and fills in the project name.
  ASSERT_EQ(project.size(), 1u);
  EXPECT_EQ(project[0].id, pending);
  EXPECT_EQ(project[0].project_name, "Reforma");
  f = range();
  f.project_id = "proj";
  // The project and boleto conditions together keep only the pending entry; the cancelled one is
  // hidden by default.
  f.with_boleto = true;
  EXPECT_EQ(set_of(f), std::set<std::string>{pending});
  f = range();
  f.created_by = std::string(testing::kOwner);
  // The test expects three entries for the owner in range: the purchase, the payment and the
  // pending one.
  EXPECT_EQ(set_of(f).size(), 3u);
  EXPECT_EQ(message_of([&] { (void)load_transaction(db, "nada"); }), "lançamento não encontrado");
}

// One entry gets an attachment of one byte and another gets a share; the flags and the view counts
// follow from these rows.
TEST_F(Queries, AttachmentsAndShares) {
  const std::string with_file = entry("Com recibo");
  const std::string shared = entry("Dividida");
  db.exec("INSERT INTO attachments (id, transaction_id, file_name, mime, size, content) VALUES ('f', ?1, 'r.pdf', "
          "'application/pdf', 1, x'00')",
          with_file);
  db.exec("INSERT INTO transaction_shares (transaction_id, user_id, amount) VALUES (?1, ?2, 100)", shared,
          testing::kOwner);
  TransactionFilter f = range();
  f.with_attachment = true;
  EXPECT_EQ(set_of(f), std::set<std::string>{with_file});
  f = range();
  f.shared = true;
  EXPECT_EQ(set_of(f), std::set<std::string>{shared});
  EXPECT_EQ(load_transaction(db, with_file).attachment_count, 1);
  EXPECT_TRUE(load_transaction(db, shared).shared);
}

// An entry is overdue when it is pending, dated on or before today and not on a card.
TEST_F(Queries, OverduePending) {
  const std::string visa = card("Visa", a);
  const std::string today = raw_entry("expense", 10, "2025-03-10", a, std::nullopt, "pending");
  const std::string older = raw_entry("transfer", 10, "2025-03-01", a, b, "pending");
  // Dated after today, so it is not overdue yet.
  raw_entry("expense", 10, "2025-03-11", a, std::nullopt, "pending");
  // A pending card purchase with no account is left out.
  raw_entry("expense", 10, "2025-03-01", std::nullopt, std::nullopt, "pending", visa);
  raw_entry("income", 10, "2025-03-01", a);
  std::vector<std::string> ids;
  for (const auto& v : load_overdue_pending(db, "2025-03-10")) ids.push_back(v.id);
  // Unlike `load_transactions`, these come oldest first.
  EXPECT_EQ(ids, (std::vector<std::string>{older, today}));
  // Today must be a zero-padded date too.
  EXPECT_EQ(message_of([&] { (void)load_overdue_pending(db, "2025-3-10"); }), "a data de hoje inválida");
}

}  // namespace
}  // namespace valmora::services::transactions
