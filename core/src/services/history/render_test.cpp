// How one history row reads: display values, record names, actions and summaries.
#include "core/src/services/history/render.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::history {
namespace {

using testing::kOwner;

// `row` with some columns replaced.
json with(json row, std::initializer_list<std::pair<const char*, json>> changes) {
  // Assigning through operator[] overwrites a key that exists and adds one that is missing. The
  // row is taken by value, so the caller's object is left unchanged.
  for (const auto& [k, v] : changes) row[k] = v;
  return row;
}

// Each case divides by a power of ten, and only trailing zeros of the fraction are dropped. For
// example, 15000 / 10000 gives "1,5%", and 123456789 / 10^8 keeps all eight fractional digits.
TEST(FormatScaledPercent, StripsTrailingZeros) {
  struct Case {
    std::int64_t value;
    std::int64_t divisor;
    const char* text;
  };
  constexpr Case cases[] = {{1250, 100, "12,5%"},   {1500, 100, "15%"},        {5, 100, "0,05%"},
                            {0, 100, "0%"},         {15000, 10000, "1,5%"},    {1, 10000, "0,0001%"},
                            {150000000, 100000000, "1,5%"}, {123456789, 100000000, "1,23456789%"}};
  // Streaming the value names the failing case, which the shared expectation alone would not show.
  for (const auto& c : cases) EXPECT_EQ(format_scaled_percent(c.value, c.divisor), c.text) << c.value;
}

// The ledger fixture supplies db, category() and the kOwner user. Each test gets a fresh ctx, so
// its name cache lasts one test, like one load_history call.
class HistoryRender : public testing::LedgerFixture {
 protected:
  // ctx holds a reference to the fixture's db. Base classes are built before members, so that db
  // already exists here.
  HistoryContext ctx{db, {}};

  std::optional<std::string> format(std::string_view column, const json& value) {
    return format_history_value(ctx, column, value);
  }

  // The line of a row made by `user_name` ("Mãe" unless nobody).
  std::optional<HistoryEntry> line(std::string_view entity, std::string_view action, const json& payload,
                                   std::optional<std::string> user_name = std::string("Mãe")) {
    // The row's id, time and entity_id are fixed, and only entity, action, payload and author
    // vary.
    AuditRow row;
    row.id = 7;
    row.created_at = "2025-03-07T12:00:00.000Z";
    // user_id is set exactly when a name is given, so passing std::nullopt makes a row with no
    // author at all.
    row.user_id = user_name ? std::optional<std::string>("u1") : std::nullopt;
    row.user_name = std::move(user_name);
    row.entity = entity;
    row.entity_id = "e1";
    row.action = action;
    // AuditRow keeps the payload as raw JSON text, so the object is serialized here.
    row.payload = payload.dump();
    return build_history_entry(ctx, row);
  }

  std::string summary(std::string_view entity, std::string_view action, const json& payload) {
    const auto entry = line(entity, action, payload);
    // The placeholder makes a missing entry show up plainly in a failed comparison, instead of
    // looking like an empty summary.
    return entry ? entry->summary : "(nenhuma linha)";
  }
};

// Amounts are cents with a dot for thousands: 123456 → "R$ 1.234,56", and a negative puts the sign
// before "R$". Any nonzero flag reads "sim". A _bp column divides by 100 (1250 → "12,5%") and a
// _ppm column by 10000. quantity_e8 divides by 10^8 with no "%".
TEST_F(HistoryRender, DisplayValues) {
  const std::string mercado = category("Mercado", "expense");
  struct Case {
    const char* column;
    json value;
    std::optional<std::string> shown;
  };
  const Case cases[] = {
      {"amount", 123456, "R$ 1.234,56"},
      {"current_value", -5, "-R$ 0,05"},
      {"active", 0, "não"},
      {"tax_deductible", 2, "sim"},
      {"indexer_percent_bp", 1250, "12,5%"},
      {"interest_rate_monthly_ppm", 15000, "1,5%"},
      {"quantity_e8", 150000000, "1,5"},
      {"closing_day", 5, "5"},
      {"date", "2025-03-07", "07/03/2025"},
      {"first_due_date", "2025-03-07T10:00:00", "07/03/2025"},
      {"deadline", "2025", "2025"},
      {"start_date", "açaí-03-07", "açaí-03-07"},
      {"type", "checking", "conta corrente"},
      {"type", "digital", "digital"},
      {"type", "card_payment", "card_payment"},
      {"kind", "income", "receita"},
      {"status", "pending", "previsto"},
      {"role", "owner", "dono"},
      {"day_rule", "business_from_end", "dia útil contado do fim"},
      {"days_reference", "previous_month", "o mês anterior"},
      {"benefit_kind", "fuel", "combustível"},
      {"description", "pending", "pending"},
      {"description", 1.5, "1.5"},
      {"notes", "", std::nullopt},
      {"notes", nullptr, std::nullopt},
      {"category_id", mercado, "Mercado"},
      {"parent_id", "sumiu", "(excluído)"},
      {"responsible_user_id", std::string(kOwner), "Ana"},
      {"credit_card_id", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(format(c.column, c.value), c.shown) << c.column << " " << c.value.dump();
}

TEST_F(HistoryRender, ReferenceNamesAreReadOncePerCall) {
  const std::string mercado = category("Mercado", "expense");
  EXPECT_EQ(format("category_id", mercado), "Mercado");
  // The rename bypasses ctx, so the same context still answers from its cache. Only a new
  // HistoryContext reads the new name.
  db.exec("UPDATE categories SET name = 'Feira' WHERE id = ?1", mercado);
  EXPECT_EQ(format("category_id", mercado), "Mercado");  // from the call's cache
  HistoryContext fresh{db, {}};
  EXPECT_EQ(format_history_value(fresh, "category_id", mercado), "Feira");
}

// A budget joins its category name with a zero-padded month and the year. Missing fields give
// "(excluída) · 00/0".
TEST_F(HistoryRender, RecordNames) {
  const std::string mercado = category("Mercado", "expense");
  struct Case {
    const char* entity;
    json row;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"budgets", {{"category_id", mercado}, {"month", 3}, {"year", 2025}}, "Mercado · 03/2025"},
      {"budgets", {{"category_id", "sumiu"}, {"month", 3}, {"year", 2025}}, "(excluída) · 03/2025"},
      {"budgets", {{"category_id", ""}}, "(excluída) · 00/0"},
      {"family_members", {{"user_id", std::string(kOwner)}}, "Ana"},
      {"family_members", {{"user_id", "sumiu"}}, std::nullopt},
      {"settings", {{"key", "theme"}}, "tema"},
      {"settings", {{"key", "reminder_days"}}, "antecedência dos lembretes"},
      {"settings", {{"key", "outra_chave"}}, "outra_chave"},
      {"settings", {{"key", ""}}, std::nullopt},
      {"goals", {{"description", "Viagem"}, {"name", "Meta 1"}}, "Viagem"},
      {"goals", {{"description", ""}, {"name", "Meta 1"}}, "Meta 1"},
      {"tags", {{"name", 5}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(history_record_name(ctx, c.entity, c.row), c.name) << c.row.dump();
}

// One visible change reads "alterou <label with article> de “name”: old → new", with an empty old
// value shown as "vazio". Several changes list their labels in column-key order: amount before
// description, active before name.
TEST_F(HistoryRender, Summaries) {
  // The id, the null notes and the null reconciled_at never appear among an insert's changes.
  const json entry = {{"description", "Mercado"}, {"amount", 1000}, {"status", "confirmed"}, {"notes", nullptr},
                      {"id", "t1"}, {"reconciled_at", nullptr}};
  struct Case {
    const char* entity;
    const char* action;
    json payload;
    const char* summary;
  };
  const Case cases[] = {
      {"transactions", "insert", {{"new", entry}}, "Mãe criou o lançamento “Mercado”"},
      {"transactions", "delete", {{"old", entry}}, "Mãe excluiu o lançamento “Mercado”"},
      {"transactions",
       "update",
       {{"old", with(entry, {{"description", "Feira"}})}, {"new", entry}},
       "Mãe alterou a descrição de “Mercado”: Feira → Mercado"},
      {"transactions",
       "update",
       {{"old", entry}, {"new", with(entry, {{"amount", 1250}})}},
       "Mãe alterou o valor de “Mercado”: R$ 10,00 → R$ 12,50"},
      {"transactions",
       "update",
       {{"old", entry}, {"new", with(entry, {{"notes", "oi"}})}},
       "Mãe alterou as observações de “Mercado”: vazio → oi"},
      {"transactions",
       "update",
       {{"old", with(entry, {{"description", "Feira"}})}, {"new", with(entry, {{"amount", 1250}})}},
       "Mãe alterou o lançamento “Mercado” (valor, descrição)"},
      {"transactions",
       "update",
       {{"old", with(entry, {{"status", "pending"}})}, {"new", entry}},
       "Mãe alterou a situação de “Mercado”: previsto → confirmado"},
      {"transactions",
       "update",
       {{"old", entry}, {"new", with(entry, {{"status", "cancelled"}})}},
       "Mãe cancelou o lançamento “Mercado”"},
      {"accounts",
       "update",
       {{"old", {{"name", "Carteira"}, {"active", 1}}}, {"new", {{"name", "Carteira"}, {"active", 0}}}},
       "Mãe arquivou a conta “Carteira”"},
      {"accounts",
       "update",
       {{"old", {{"name", "Carteira"}, {"active", 0}}}, {"new", {{"name", "Carteira"}, {"active", 1}}}},
       "Mãe reativou a conta “Carteira”"},
      {"accounts",
       "update",
       {{"old", {{"name", "Carteira"}, {"active", 1}}}, {"new", {{"name", "Bolso"}, {"active", 0}}}},
       "Mãe alterou a conta “Bolso” (ativo, nome)"},
      {"settings",
       "update",
       {{"old", {{"key", "theme"}, {"value", "dark"}}}, {"new", {{"key", "theme"}, {"value", "light"}}}},
       "Mãe alterou o valor de “tema”: dark → light"},
      {"family_members",
       "update",
       {{"old", {{"user_id", "sumiu"}, {"role", "member"}}}, {"new", {{"user_id", "sumiu"}, {"role", "owner"}}}},
       "Mãe alterou o papel o membro: membro → dono"},
      {"accounts", "insert", "não é um objeto", "Mãe criou a conta"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(c.entity, c.action, c.payload), c.summary) << c.payload.dump();
}

TEST_F(HistoryRender, ActionsChangesAndSkippedRows) {
  const json entry = {{"description", "Mercado"}, {"amount", 1000}, {"status", "confirmed"},
                      {"notes", ""},              {"id", "t1"},     {"reconciled_at", nullptr}};

  auto inserted = line("transactions", "insert", {{"new", entry}});
  ASSERT_TRUE(inserted);
  EXPECT_EQ(inserted->action, "insert");
  EXPECT_EQ(inserted->entity_label, "Lançamento");
  EXPECT_EQ(inserted->record_name, "Mercado");
  // Only columns with a display value appear, sorted by key, each with no old value because this
  // is an insert.
  EXPECT_EQ(inserted->changes,
            (std::vector<HistoryChange>{{"amount", "valor", std::nullopt, "R$ 10,00"},
                                        {"description", "descrição", std::nullopt, "Mercado"},
                                        {"status", "situação", std::nullopt, "confirmado"}}));

  auto cancelled = line("transactions", "update", {{"old", entry}, {"new", with(entry, {{"status", "cancelled"}})}});
  ASSERT_TRUE(cancelled);
  // A status change to cancelled turns the update into the "cancel" action.
  EXPECT_EQ(cancelled->action, "cancel");

  // Only a hidden column changed: no line.
  EXPECT_FALSE(line("transactions", "update",
                    {{"old", entry}, {"new", with(entry, {{"reconciled_at", "2025-03-07T12:00:00.000Z"}})}}));
  // A table outside the fifteen: no line.
  EXPECT_FALSE(line("investment", "deposit", {{"investedDelta", 100}}));

  // A row with no author is credited to the app, and user_name stays empty.
  auto by_app = line("tags", "insert", {{"new", {{"name", "Férias"}}}}, std::nullopt);
  ASSERT_TRUE(by_app);
  EXPECT_EQ(by_app->summary, "O app criou a tag “Férias”");
  EXPECT_FALSE(by_app->user_name);
}

}  // namespace
}  // namespace valmora::services::history
