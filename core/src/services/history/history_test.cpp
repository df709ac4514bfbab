// Reading the history the triggers write: limits, batches, the cursor and the filters.
#include "core/src/services/history/history.h"

#include <gtest/gtest.h>

#include <set>

#include "core/src/error/app_error.h"
#include "core/src/db/speed_script.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::history {
namespace {

using testing::kFamily;
using testing::kMember;

// Pages are read through load_history with the fixture's signed-in user; each fixture helper such
// as tag or account leaves audit rows through the change-history triggers.
class HistoryPages : public testing::LedgerFixture {
 protected:
  HistoryPage page(HistoryFilter filter = {}) { return load_history(db, filter); }

  void make_tags(int count) {
    for (int i = 0; i < count; ++i) tag("tag " + std::to_string(i));
  }
  // The largest audit id, or 0 when the log is empty.
  std::int64_t newest_log_id() { return db.query_int("SELECT MAX(id) FROM audit_log").value_or(0); }
};

TEST_F(HistoryPages, Limits) {
  // 230 tags exceed kMaxLimit, so even the largest page leaves older rows and sets next_before.
  make_tags(230);
  struct Case {
    std::optional<std::uint32_t> limit;
    std::size_t lines;
  };
  // An absent limit gives kDefaultLimit 50; 0 is clamped up to 1 and 1000 down to kMaxLimit 200.
  constexpr Case cases[] = {{std::nullopt, 50}, {0, 1}, {1, 1}, {200, 200}, {1000, 200}};
  for (const auto& c : cases) {
    const auto p = page({.limit = c.limit});
    EXPECT_EQ(p.entries.size(), c.lines) << c.limit.value_or(-1);
    ASSERT_TRUE(p.next_before);
    // The cursor is the id of the page's last line, so the next page starts just below it.
    EXPECT_EQ(*p.next_before, p.entries.back().id);
  }
  // Newest first: the last tag created, by the fixture's default user Ana.
  EXPECT_EQ(page({.limit = 1}).entries.front().summary, "Ana criou a tag “tag 229”");
}

// 310 updates touch only the hidden reconciled_at and produce no line. That is more than
// kBatchRows (300), so load_history must read a second batch before it reaches the insert row.
TEST_F(HistoryPages, RowsWithoutLinesMoveTheCursorAcrossBatches) {
  const std::string wallet = account("Carteira");
  const std::string entry = raw_entry("expense", 1000, "2025-03-01", wallet);
  const std::int64_t insert_id = newest_log_id();
  // More hidden-only updates than one batch holds.
  for (int i = 0; i < 310; ++i) {
    // Alternating between "x" and null makes every update change the column.
    db.exec("UPDATE transactions SET reconciled_at = ?1 WHERE id = ?2", i % 2 == 0 ? std::optional<std::string>("x") : std::nullopt,
            entry);
  }
  ASSERT_GE(newest_log_id() - insert_id, 310);

  const auto p = page({.limit = 1});
  ASSERT_EQ(p.entries.size(), 1u);
  EXPECT_EQ(p.entries[0].id, insert_id);
  EXPECT_EQ(p.entries[0].summary, "Ana criou o lançamento “lançamento”");
  // The account's own insert row lies below the cursor, so next_before is set.
  EXPECT_EQ(p.next_before, insert_id);  // the account's row is older
}

// The cursor check ignores the entity filter. Older rows of other tables keep next_before set
// after the tags, so the second page comes back empty with no cursor.
TEST_F(HistoryPages, CursorIgnoresTheFiltersAndTheLastPageMayBeEmpty) {
  make_tags(2);
  account("Carteira");  // newer than the tags, but filtered out below

  const auto first = page({.entity = "tags", .limit = 2});
  ASSERT_EQ(first.entries.size(), 2u);
  ASSERT_TRUE(first.next_before);  // older rows exist: the family's members
  const auto second = page({.entity = "tags", .before = first.next_before, .limit = 2});
  EXPECT_TRUE(second.entries.empty());
  EXPECT_FALSE(second.next_before);
}

TEST_F(HistoryPages, FiltersByUserAndDate) {
  make_tags(1);
  // Switches the acting user, so the next tag is written under kMember.
  sign_in(std::string(kMember));
  tag("do Bruno");

  const auto bruno = page({.user_id = std::string(kMember)});
  ASSERT_EQ(bruno.entries.size(), 1u);
  EXPECT_EQ(bruno.entries[0].user_name, "Bruno");
  EXPECT_EQ(bruno.entries[0].summary, "Bruno criou a tag “do Bruno”");

  EXPECT_TRUE(page({.from = "2999-01-01"}).entries.empty());
  EXPECT_TRUE(page({.to = "1999-12-31"}).entries.empty());
  EXPECT_FALSE(page({.from = "1999-12-31", .to = "2999-01-01"}).entries.empty());
  // Not a date: compared as text with the local dates.
  EXPECT_FALSE(page({.from = "1"}).entries.empty());
}

TEST_F(HistoryPages, OtherEntitiesAreNeverShown) {
  // "investment" is not among the audited tables, so its row is never read into a page.
  db.exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('investment', 'i1', 'deposit', '{}')");
  for (const auto& e : page().entries) EXPECT_NE(e.entity, "investment");
}

// Walks each filter two lines at a time, comparing the collected ids with a direct query, before
// and after the speed script's indexes are added. This catches gaps or repeats from any query
// plan.
TEST_F(HistoryPages, EveryFilterPagesNewestFirstWithoutGapsOrRepeats) {
  // Tags and accounts by two people, interleaved, and a row of a table that is never shown.
  for (int i = 0; i < 7; ++i) {
    // Kinds of actor alternate: i = 0, 3 and 6 act as kMember, the rest as the owner; accounts are
    // added on even i.
    sign_in(std::string(i % 3 == 0 ? kMember : testing::kOwner));
    tag("tag " + std::to_string(i));
    if (i % 2 == 0) account("Conta " + std::to_string(i));
  }
  db.exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('investment', 'i1', 'deposit', '{}')");
  sign_in(std::string(testing::kOwner));
  for (const bool indexed : {false, true}) {
    if (indexed) db::apply_speed_script(db);  // the same pages through the indexes that the program adds
    struct Case {
      HistoryFilter filter;
      const char* rows;  // the same rows read straight from the log, newest first
    };
    const Case cases[] = {
        {{}, "entity <> 'investment'"},
        {{.entity = "tags"}, "entity = 'tags'"},
        {{.user_id = std::string(kMember)}, "entity <> 'investment' AND user_id = 'user-bruno'"},
        {{.user_id = std::string(kMember), .entity = "accounts"}, "entity = 'accounts' AND user_id = 'user-bruno'"},
    };
    for (const auto& c : cases) {
      std::vector<std::int64_t> expected;
      db.query(std::string("SELECT id FROM audit_log WHERE ") + c.rows + " ORDER BY id DESC",
               [&](const db::Row& r) { expected.push_back(r.int64(0)); });
      ASSERT_FALSE(expected.empty()) << c.rows;
      std::vector<std::int64_t> seen;
      HistoryFilter filter = c.filter;
      filter.limit = 2;
      for (;;) {
        const auto p = page(filter);
        for (const auto& e : p.entries) seen.push_back(e.id);
        if (!p.next_before) break;
        filter.before = p.next_before;
      }
      EXPECT_EQ(seen, expected) << c.rows << (indexed ? " (indexed)" : "");
    }
  }
}

// "users" is not audited, "Tags" fails because table names match case-sensitively, and a start
// date after the end date is refused.
TEST_F(HistoryPages, RefusesBadFilters) {
  struct Case {
    HistoryFilter filter;
    const char* message;
  };
  const Case cases[] = {
      {{.entity = "users"}, "tipo de registro desconhecido"},
      {{.entity = "Tags"}, "tipo de registro desconhecido"},
      {{.from = "2025-03-02", .to = "2025-03-01"}, "a data inicial é depois da final"},
  };
  for (const auto& c : cases) {
    try {
      (void)page(c.filter);
      // Reached only when load_history did not throw.
      ADD_FAILURE() << c.message;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace valmora::services::history
