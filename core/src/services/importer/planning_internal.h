#pragma once
// What the account's and the card's planning of a statement share: the plan being made, its
// texts, the choice of a row's category and the booking of a row under a savepoint. The bank
// account's planning (the entries a row may stand for, the duplicates, the matches within 0 to 3
// days) is in planning_bank.cpp, the card's (the recorded installments, the purchases booked or
// extended back, the credits) in planning_card.cpp.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/error/app_error.h"
#include "core/src/services/importer/planning.h"
#include "core/src/services/importer/statement.h"
#include "core/src/services/rules/suggestions.h"

namespace valmora::services::importer::planning {

// The days on either side of a row within which a recorded entry may stand for it.
inline constexpr std::int64_t kMatchWindowDays = 3;

// "{description} em DD/MM/YYYY".
std::string matched_text(std::string_view description, dates::Date date);

// Whether `text` holds `part`.
inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Runs the checks of one booking that a preview does not write: a refusal of the row (INVALID_INPUT
// or NOT_FOUND) answers its message; any other error passes through and ends the plan.
template <class F>
std::optional<std::string> check(F&& checking) {
  try {
    checking();
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::InvalidInput && e.kind() != ErrorKind::NotFound) throw;
    return e.message();
  }
  return std::nullopt;
}

// Runs one booking under a savepoint, refused as check() refuses: a refusal also undoes whatever
// the booking had written before it was refused.
template <class F>
std::optional<std::string> book(db::Db& db, F&& booking) {
  db::Savepoint savepoint(db, "import_row");
  auto refusal = check(std::forward<F>(booking));
  if (refusal) {
    savepoint.rollback();
  } else {
    savepoint.release();
  }
  return refusal;
}

// What the plan needs of the family, loaded once, and the plan being made.
struct PlanContext {
  db::Db& db;
  std::string family_id;
  rules::RuleMatcher rules;
  rules::CategoryHistory history;
  const ImportTarget& target;
  bool write = false;
  // Whether rows are booked (a run, and a card's preview, which rolls back) or only checked.
  bool books = false;
  ImportPlan& out;
  // The texts many rows share (reasons, category names) by their number in out.texts.
  std::map<std::string, std::uint32_t, std::less<>> shared{};
  // The category names by category id (0 when there is no such category).
  std::map<std::string, std::uint32_t, std::less<>> category_names{};
};

// A text of its own for one row.
std::uint32_t add_text(PlanContext& plan, std::string text);

// A text that many rows may share, kept once.
std::uint32_t shared_text(PlanContext& plan, std::string_view text);

struct ChosenCategory {
  std::string id;
  bool by_rule = false;
  bool by_history = false;
};

// The rules' category for the description, else the history's, else the target's default.
ChosenCategory choose_category(const PlanContext& plan, std::string_view description, bool income);

// Gives the row the chosen category's name and how it was chosen.
void set_category(PlanContext& plan, PlannedRow& row, const ChosenCategory& chosen);

// Marks the row invalid for `reason`.
void refuse(PlanContext& plan, PlannedRow& row, std::string_view reason);

// Marks the row ignored for `reason`.
void ignore(PlanContext& plan, PlannedRow& row, std::string_view reason);

// Plans the statement's rows against the bank account of plan.target.
void plan_account(PlanContext& plan, const StatementContents& statement);

// Plans the statement's rows against the card `card_id`.
void plan_card(PlanContext& plan, const std::string& card_id, const StatementContents& statement);

}  // namespace valmora::services::importer::planning
