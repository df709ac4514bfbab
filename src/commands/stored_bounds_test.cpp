// Nothing the commands accept makes the program's own backup unrestorable: every stored text and
// file is held, when written, to the bound the restore checks it against (backup::stored_bound).
// Each case writes its column one character (or byte) over that bound through a command and
// expects the command's refusal; every text column of the schema is either such a case or one the
// program fills by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/src/backup/source_check.h"
#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;

// Builds the refusal most cases expect: the "INVALID_INPUT" code with the given message. The
// attachment case builds its own "IO_ERROR" refusal instead.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
// An outcome as text: the error's code and message, or "OK".
std::string shown(const Outcome& outcome) {
  // Folding an outcome into one string lets EXPECT_EQ compare successes and failures alike and
  // print both sides when they differ. A command that wrongly accepts an over-bound text shows as
  // "OK" against the expected code and message.
  return outcome.error ? outcome.error->code + ": " + outcome.error->message : "OK";
}

// A column the commands write from what the user sends, and how one command writes `text` there.
struct WrittenCase {
  // The table and column name the stored column. The pair is the key passed to
  // backup::stored_bound, and it is also matched against the schema in the second test.
  std::string_view table;
  std::string_view column;
  // The name handed to app_.call, the command that writes this column.
  std::string_view command;
  // Wraps the over-bound text in otherwise valid arguments, so the only thing left to refuse is
  // its length. Lambdas capturing by reference read ids that SetUp has already filled.
  std::function<json(const std::string& text)> args;
  // Compared by code and message, so a refusal with different wording fails the case just as an
  // acceptance does.
  ApiError refusal;
};

// The columns the program fills by itself, or from a closed set that the argument reader and the
// schema check: besides every identifier ("id", "..._id"; a reference is checked against its row)
// and stamp ("..._at"), the dates and months (parsed), the kinds and states (CHECKed names), the
// codes it makes, the change history and the cached answers it writes itself.
const std::map<std::string_view, std::set<std::string_view>>& program_own_columns() {
  // The map is a function-local static, built once on first use. It is one side of the second
  // test: a column listed here must not also be a case, and a text column found in neither place
  // fails that test.
  static const std::map<std::string_view, std::set<std::string_view>> columns = {
      {"_migrations", {"name", "checksum"}},
      {"accounts", {"type", "initial_balance_date", "currency", "benefit_kind"}},
      {"allocation_targets", {"type"}},
      {"assets", {"type"}},
      // The receipt's own file name: the system holds a file name to 255 bytes. Its type comes from
      // the name's extension.
      {"attachments", {"file_name", "mime"}},
      {"audit_log", {"entity", "action", "payload"}},
      {"card_credits", {"kind", "date", "changes", "status"}},
      {"categories", {"kind", "icon", "tax_deductible"}},
      {"credit_cards", {"auto_debit_since"}},
      {"category_rules", {"kind"}},
      {"families", {"currency"}},
      {"family_members", {"role"}},
      {"goals", {"deadline", "target_base_month"}},
      // A statement line's key: its date, its amount and its description as read (at most 120
      // characters), so at most 152 characters.
      {"installments", {"due_date", "status", "original_due_date", "statement_line"}},
      {"investment_dividends", {"kind"}},
      {"investment_values", {"date", "source"}},
      {"investments", {"type", "application_date", "indexer", "accrued_until", "value_base_through"}},
      {"invoice_carryovers", {"status"}},
      {"invoices", {"reference_month", "closing_date", "due_date"}},
      {"liabilities", {"type", "amortization", "first_due_date"}},
      {"liability_amortizations", {"date", "mode", "status"}},
      {"online_cache", {"key", "payload"}},
      {"patrimony_snapshots", {"month"}},
      {"projects", {"start_date", "end_date"}},
      {"recurring_transactions",
       {"type", "frequency", "start_date", "end_date", "day_rule", "business_shift", "amount_rule", "days_reference"}},
      // Written by the settings commands from checked choices (a theme, a folder that exists, a
      // bounded list of blocks or categories).
      {"settings", {"key", "value"}},
      {"settlements", {"date", "status"}},
      {"sqlite_sequence", {"name", "seq"}},
      {"transactions",
       {"type", "date", "payment_method", "status", "recurring_date", "boleto_code", "created_by", "updated_by",
        "statement_line", "destination_statement_line"}},
      {"users", {"password_hash"}},
  };
  return columns;
}

// Decides by name first. "id", any "_id" suffix and any "_at" suffix belong to the program in
// every table, e.g. "transactions.account_id" or "users.created_at". Only other columns are looked
// up in the table's set.
bool program_own(std::string_view table, std::string_view column) {
  if (column == "id" || column.ends_with("_id") || column.ends_with("_at")) return true;
  const auto found = program_own_columns().find(table);
  // A table absent from the map owns nothing beyond the name rules, so every other text column
  // there must be a case.
  return found != program_own_columns().end() && found->second.contains(column);
}

// Each test gets a fresh migrated temporary database through app_'s initializer. SetUp then
// creates the ids that the argument builders and cases refer to.
class StoredBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    // bank_ is the account used by expenses and recurring rules and as the payment account of
    // every card built here.
    bank_ = family_with_bank(app_, "2025-01-01");
    const json family = app_.invoke("get_family");
    // The family's first member becomes ana_, who receives the settlement in the settlement case.
    ana_ = family["members"][0]["userId"].get<std::string>();
    // The added member is read at index 1 of the returned members. bia_ is the payer in the
    // settlement case.
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    // create_category answers a list, and the first element's id is kept as food_. Expenses,
    // rules, purchases and seasonal items use it as their category.
    food_ = app_.invoke("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}})[0]["id"];
    // The card exists so that a purchase can be made on it below, which the refund case needs.
    card_ = app_.invoke("create_card", {{"input",
                                         {{"name", "Roxo"},
                                          {"creditLimit", 100000},
                                          {"closingDay", 10},
                                          {"dueDay", 20},
                                          {"paymentAccountId", bank_},
                                          {"businessDays", false}}}})["cards"][0]["id"];
    // entry_ is the transaction the attachment case attaches its file to.
    entry_ = app_.invoke("create_transaction", {{"input", expense("Compra")}})["id"];
    // A single-installment purchase for the refund case. Its id is not taken from this answer; it
    // is read back from the database just after.
    app_.invoke("create_card_purchase", {{"input",
                                          {{"creditCardId", card_},
                                           {"description", "Feira"},
                                           {"amount", 5000},
                                           {"date", "2025-03-05"},
                                           {"installments", 1},
                                           {"categoryId", food_}}}});
    // In this fresh database the purchase is the only transaction with a credit card. value_or("")
    // leaves purchase_ empty instead of throwing when no row is found.
    purchase_ = app_.db().query_one("SELECT id FROM transactions WHERE credit_card_id IS NOT NULL",
                                    [](const db::Row& r) { return r.text(0); })
                    .value_or("");
  }

  // A valid confirmed expense on bank_ and food_. Only the description changes from call to call,
  // so that field's length is the only thing under test.
  json expense(const std::string& description) const {
    return {{"type", "expense"},  {"description", description}, {"amount", 1000}, {"date", "2025-03-10"},
            {"accountId", bank_}, {"categoryId", food_},        {"status", "confirmed"}};
  }
  // A checking account with every required field set. The name is the part the cases vary or hold
  // fixed.
  json account(const std::string& name) const {
    return {{"name", name}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}};
  }
  // A valid card paying from bank_. It is a member function because it reads bank_.
  json card(const std::string& name) const {
    return {{"name", name}, {"creditLimit", 100000}, {"closingDay", 10}, {"dueDay", 20}, {"paymentAccountId", bank_}};
  }
  // Static because it reads no fixture id, so the lambdas using it capture nothing.
  static json investment(const std::string& name) {
    return {{"name", name},  {"type", "cdb"}, {"investedAmount", 100000}, {"currentValue", 100000},
            {"applicationDate", "2025-03-07"}, {"indexer", "cdi"}, {"indexerPercentBp", 11000}};
  }
  // Static like investment. The optional counts, rate and due day are sent explicitly as null.
  static json liability(const std::string& name) {
    return {{"name", name},
            {"type", "loan"},
            {"originalAmount", 100000},
            {"currentBalance", 100000},
            {"totalInstallments", nullptr},
            {"paidInstallments", 0},
            {"interestRateMonthly", nullptr},
            {"dueDay", nullptr}};
  }
  // Takes the object by value and returns the changed copy. This lets a base builder's result gain
  // one text field inside a single expression.
  static json with(json object, const std::string& key, const std::string& text) {
    object[key] = text;
    return object;
  }

  // The list is built on each call because many lambdas capture the fixture by reference and read
  // ids that exist only after SetUp.
  std::vector<WrittenCase> cases() {
    // This is only the wording of the refusals. The length actually sent comes from
    // backup::stored_bound, so each message must be what the command says at that length.
    const std::string name_limit = "60 caracteres";
    return {
        {"users", "name", "add_family_member", [](const std::string& t) { return json{{"name", t}}; },
         invalid("o nome do membro pode ter no máximo " + name_limit)},
        {"families", "name", "rename_family", [](const std::string& t) { return json{{"name", t}}; },
         invalid("o nome da família pode ter no máximo " + name_limit)},
        {"accounts", "name", "create_account", [&](const std::string& t) { return json{{"input", account(t)}}; },
         invalid("o nome da conta pode ter no máximo " + name_limit)},
        {"accounts", "institution", "create_account",
         [&](const std::string& t) { return json{{"input", with(account("Outra"), "institution", t)}}; },
         invalid("o nome da instituição pode ter no máximo " + name_limit)},
        {"accounts", "benefit_provider", "create_account",
         [&](const std::string& t) {
           // The provider is sent with the type switched to "benefit" and a benefit kind set, so
           // the rest of the input still forms a valid benefit account.
           json in = with(account("Vale"), "benefitProvider", t);
           in["type"] = "benefit";
           in["benefitKind"] = "meal";
           return json{{"input", in}};
         },
         invalid("o nome da operadora pode ter no máximo " + name_limit)},
        {"credit_cards", "name", "create_card", [&](const std::string& t) { return json{{"input", card(t)}}; },
         invalid("o nome do cartão pode ter no máximo " + name_limit)},
        {"credit_cards", "institution", "create_card",
         [&](const std::string& t) { return json{{"input", with(card("Azul"), "institution", t)}}; },
         invalid("o nome da instituição pode ter no máximo " + name_limit)},
        {"credit_cards", "brand", "create_card",
         [&](const std::string& t) { return json{{"input", with(card("Azul"), "brand", t)}}; },
         invalid("a bandeira pode ter no máximo " + name_limit)},
        {"categories", "name", "create_category",
         [](const std::string& t) { return json{{"input", {{"name", t}, {"kind", "expense"}}}}; },
         invalid("o nome da categoria pode ter no máximo " + name_limit)},
        {"categories", "color", "create_category",
         [](const std::string& t) { return json{{"input", {{"name", "Luz"}, {"kind", "expense"}, {"color", t}}}}; },
         invalid("cor inválida")},
        {"tags", "name", "create_tag", [](const std::string& t) { return json{{"name", t}}; },
         invalid("o nome da tag pode ter no máximo " + name_limit)},
        {"goals", "name", "create_goal",
         [](const std::string& t) { return json{{"input", {{"name", t}, {"targetAmount", 100000}}}}; },
         invalid("o nome da meta pode ter no máximo " + name_limit)},
        {"goals", "description", "create_goal",
         [](const std::string& t) {
           // The description is added to an otherwise valid goal with a name and a target.
           return json{{"input", {{"name", "Reserva"}, {"targetAmount", 100000}, {"description", t}}}};
         },
         invalid("a descrição pode ter no máximo 300 caracteres")},
        {"assets", "name", "create_asset",
         [](const std::string& t) { return json{{"input", {{"name", t}, {"type", "vehicle"}, {"currentValue", 1000}}}}; },
         invalid("o nome do bem pode ter no máximo " + name_limit)},
        {"liabilities", "name", "create_liability",
         [](const std::string& t) { return json{{"input", liability(t)}, {"today", "2025-03-10"}}; },
         invalid("o nome da dívida pode ter no máximo " + name_limit)},
        {"investments", "name", "create_investment",
         [](const std::string& t) { return json{{"input", investment(t)}}; },
         invalid("o nome do investimento pode ter no máximo " + name_limit)},
        {"investments", "institution", "create_investment",
         [](const std::string& t) { return json{{"input", with(investment("CDB"), "institution", t)}}; },
         invalid("o nome da instituição pode ter no máximo " + name_limit)},
        {"investments", "quote_symbol", "create_investment",
         [](const std::string& t) {
           // The symbol goes with the type switched to "stock". The refusal expected here is the
           // one carrying the symbol message.
           json in = with(investment("Ações"), "quoteSymbol", t);
           in["type"] = "stock";
           return json{{"input", in}};
         },
         invalid("o código da cotação tem só letras e números (ex.: PETR4, HGLG11, BTC)")},
        {"projects", "name", "create_project", [](const std::string& t) { return json{{"input", {{"name", t}}}}; },
         invalid("o nome do projeto pode ter no máximo " + name_limit)},
        {"projects", "color", "create_project",
         [](const std::string& t) { return json{{"input", {{"name", "Obra"}, {"color", t}}}}; },
         invalid("cor inválida")},
        {"projects", "notes", "create_project",
         [](const std::string& t) { return json{{"input", {{"name", "Reforma"}, {"notes", t}}}}; },
         invalid("as observações podem ter no máximo " + name_limit)},
        {"saved_filters", "name", "create_saved_filter",
         [](const std::string& t) { return json{{"input", {{"name", t}, {"filter", json::object()}}}}; },
         invalid("o nome do filtro pode ter no máximo " + name_limit)},
        {"saved_filters", "period", "create_saved_filter",
         [](const std::string& t) {
           // The period is the varied field. The filter stays an empty object.
           return json{{"input", {{"name", "Mês"}, {"period", t}, {"filter", json::object()}}}};
         },
         invalid("período inválido")},
        {"saved_filters", "filter", "create_saved_filter",
         [](const std::string& t) { return json{{"input", {{"name", "Tudo"}, {"filter", {{"search", t}}}}}}; },
         invalid("filtro inválido")},
        {"seasonal_items", "description", "create_seasonal_item",
         [&](const std::string& t) {
           // Besides the item itself, the command takes a year and a today at the top level.
           return json{{"input",
                        {{"description", t}, {"categoryId", food_}, {"amount", 13}, {"month", 2}, {"startYear", 2025}}},
                       {"year", 2025},
                       {"today", "2025-03-10"}};
         },
         invalid("o nome do gasto sazonal pode ter no máximo " + name_limit)},
        {"category_rules", "pattern", "create_rule",
         [&](const std::string& t) {
           // The pattern is the varied field of an expense rule pointing at food_.
           return json{{"input", {{"pattern", t}, {"kind", "expense"}, {"categoryId", food_}}}};
         },
         invalid("o trecho pode ter no máximo 60 caracteres")},
        {"transactions", "description", "create_transaction",
         [&](const std::string& t) { return json{{"input", expense(t)}}; },
         invalid("a descrição pode ter no máximo 120 caracteres")},
        {"transactions", "notes", "create_transaction",
         [&](const std::string& t) { return json{{"input", with(expense("Feira"), "notes", t)}}; },
         invalid("as observações podem ter no máximo 500 caracteres")},
        {"recurring_transactions", "description", "create_recurring",
         [&](const std::string& t) {
           // A monthly expense rule starting 2025-01-10 on bank_ and food_. Only the description
           // is out of bounds.
           return json{{"input",
                        {{"type", "expense"},
                         {"description", t},
                         {"amount", 150000},
                         {"frequency", "monthly"},
                         {"intervalCount", 1},
                         {"startDate", "2025-01-10"},
                         {"accountId", bank_},
                         {"categoryId", food_}}}};
         },
         invalid("a descrição pode ter no máximo 120 caracteres")},
        {"card_credits", "description", "refund_card_purchase",
         [&](const std::string& t) {
           // Refunds 300 of the 5000 purchase on the day after it was made. Only the description's
           // length should make the command refuse.
           return json{{"id", purchase_}, {"input", {{"amount", 300}, {"date", "2025-03-06"}, {"description", t}}}};
         },
         invalid("a descrição pode ter no máximo 120 caracteres")},
        {"attachments", "content", "add_attachment",
         [&](const std::string& t) {
           // Here the bound applies to the file's content. The text is written to a file in
           // files_, one byte over the bound, and the command gets only its path.
           const fs::path file = files_.path() / "recibo.pdf";
           // The temporary stream is closed at the end of the full expression, so the file is
           // complete before the command reads it.
           std::ofstream(file, std::ios::binary) << t;
           return json{{"transactionId", entry_}, {"path", file.string()}};
         },
         ApiError{"IO_ERROR", "o arquivo passa de 10 MB; reduza a foto ou o PDF e tente de novo"}},
        {"settlements", "notes", "add_settlement",
         [&](const std::string& t) {
           // A settlement from bia_ to ana_. Only the notes are out of bounds.
           return json{{"input",
                        {{"fromUserId", bia_}, {"toUserId", ana_}, {"amount", 5000}, {"date", "2025-03-10"}, {"notes", t}}}};
         },
         invalid("as observações do acerto são longas demais")},
    };
  }

  // Declared before app_, so it is constructed first and destroyed last.
  db::TempDir files_;
  Invoker app_{db::open_migrated_temp_db()};
  // Filled by SetUp and read by the builders and cases.
  std::string bank_, ana_, bia_, food_, card_, entry_, purchase_;
};

// Runs every case against the same database in turn. The refused writes leave only what SetUp and
// earlier accepted setup stored.
TEST_F(StoredBounds, EveryStoredTextOneOverItsBoundIsRefused) {
  for (const auto& c : cases()) {
    const auto bound = backup::stored_bound(c.table, c.column);
    // One past the limit. For example, a bound of 60 gives 61 'a' characters; for the attachment
    // it gives a file one byte over.
    const std::string over(static_cast<std::size_t>(bound.limit) + 1, 'a');
    // This label is appended to each failure, so the failing column is named.
    const std::string where = std::string(c.table) + "." + std::string(c.column);
    // call returns the Outcome instead of throwing, so a refusal can be compared with the expected
    // one.
    EXPECT_EQ(shown(app_.call(c.command, c.args(over))), shown(Outcome::failure(c.refusal))) << where;
  }
  // What the commands stored meanwhile is what the restore takes.
  EXPECT_NO_THROW(backup::check_source_content(app_.db()));
}

// Every text or file column of the schema is a case above or one the program fills by itself, so
// that a column added later cannot go unchecked.
TEST_F(StoredBounds, EveryTextColumnIsWrittenWithinItsBound) {
  // The (table, column) pairs that some case writes over its bound.
  std::set<std::pair<std::string, std::string>> written;
  for (const auto& c : cases()) written.emplace(c.table, c.column);
  std::vector<std::string> tables;
  // Every table listed by sqlite_master is checked, including internal ones such as
  // sqlite_sequence and _migrations, which is why those appear in program_own_columns.
  app_.db().query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                  [&](const db::Row& r) { tables.push_back(r.text(0)); });
  for (const auto& table : tables) {
    app_.db().query(
        "SELECT name, upper(type) FROM pragma_table_xinfo(?1) ORDER BY cid",
        [&](const db::Row& r) {
          const std::string column = r.text(0);
          const std::string type = r.text(1);
          // Only columns declared TEXT, BLOB, ANY or with no type at all are checked. Columns with
          // any other declared type are skipped.
          if (type != "TEXT" && type != "BLOB" && type != "ANY" && !type.empty()) return;
          const bool is_case = written.contains({table, column});
          // Comparing two bools with EXPECT_NE requires exactly one to hold. A column that is both
          // a case and program-owned fails, and so does a new text column that is neither.
          EXPECT_NE(is_case, program_own(table, column)) << table << "." << column;
        },
        table);
  }
}

}  // namespace
}  // namespace valmora::commands
