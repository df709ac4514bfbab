/*
 * Planning an import: plan_statement opens a writing transaction when statement_plan_writes holds
 * (a run, or any card target), otherwise a read-only one. It builds a PlanContext with the current
 * family, the rule matcher and the category history, and hands it to plan_card or plan_account,
 * which fill the plan. Then it counts the rows by status. Row texts go into ImportPlan::texts by
 * number through add_text and shared_text, 0 meaning none; preview_row and plan_import turn those
 * numbers back into strings. The remaining helpers choose categories and recognise balance lines
 * and card-bill payment lines from their normalized descriptions.
 */
#include "core/src/services/importer/planning.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "core/src/services/common/family_scope.h"
#include "core/src/services/importer/planning_internal.h"
#include "core/src/text/text.h"

namespace valmora::services::importer {
namespace planning {
namespace {

using categories::CategoryKind;

// Zero-padded, day first: 5 January 2024 gives "05/01/2024", so matched_text gives "Mercado em
// 05/01/2024".
std::string day_month_year(dates::Date d) { return fmt::format("{:02}/{:02}/{:04}", d.day, d.month, d.year); }

}  // namespace

std::string matched_text(std::string_view description, dates::Date date) {
  return fmt::format("{} em {}", description, day_month_year(date));
}

// A text of its own for one row.
std::uint32_t add_text(PlanContext& plan, std::string text) {
  // texts starts with the empty text at 0, so the first added text gets 1 and no real text is ever
  // numbered 0.
  plan.out.texts.push_back(std::move(text));
  return static_cast<std::uint32_t>(plan.out.texts.size() - 1);
}

// A text that many rows may share, kept once.
std::uint32_t shared_text(PlanContext& plan, std::string_view text) {
  // The same text always gets the same number, so a thousand rows refused for "valor zero" share
  // one entry.
  const auto found = plan.shared.find(text);
  if (found != plan.shared.end()) return found->second;
  const std::uint32_t n = add_text(plan, std::string(text));
  plan.shared.emplace(std::string(text), n);
  return n;
}

// A rule of the row's kind wins first (by_rule), then the history of the description (by_history),
// then the target's default income or expense category.
ChosenCategory choose_category(const PlanContext& plan, std::string_view description, bool income) {
  const auto kind = income ? CategoryKind::income : CategoryKind::expense;
  if (auto id = rules::match_category_rule(plan.rules, description, kind)) return {std::move(*id), true, false};
  if (auto id = rules::lookup_history_category(plan.history, description, income)) {
    return {std::move(*id), false, true};
  }
  return {income ? plan.target.income_category_id : plan.target.expense_category_id, false, false};
}

void set_category(PlanContext& plan, PlannedRow& row, const ChosenCategory& chosen) {
  // Names are cached per category id. A missing category caches 0, so its rows show no name and
  // the database is asked about that id only once.
  auto found = plan.category_names.find(chosen.id);
  if (found == plan.category_names.end()) {
    const auto name = load_category_name(plan.db, chosen.id);
    found = plan.category_names.emplace(chosen.id, name ? shared_text(plan, *name) : 0).first;
  }
  row.category_name = found->second;
  row.by_rule = chosen.by_rule;
  row.by_history = chosen.by_history;
}

void refuse(PlanContext& plan, PlannedRow& row, std::string_view reason) {
  row.status = ImportRowStatus::invalid;
  row.reason = shared_text(plan, reason);
}

void ignore(PlanContext& plan, PlannedRow& row, std::string_view reason) {
  row.status = ImportRowStatus::ignored;
  row.reason = shared_text(plan, reason);
}

}  // namespace planning

using namespace planning;

std::string_view to_text(ImportRowStatus status) {
  switch (status) {
    case ImportRowStatus::new_row: return "new";
    case ImportRowStatus::duplicate: return "duplicate";
    case ImportRowStatus::matched: return "matched";
    case ImportRowStatus::invalid: return "invalid";
    case ImportRowStatus::ignored: return "ignored";
  }
  // Reached only for a value outside the enumerators.
  return "new";
}

std::string description_or_placeholder(std::string_view description) {
  return description.empty() ? std::string("(sem descrição)") : std::string(description);
}

std::optional<std::string> load_category_name(db::Db& db, std::string_view category_id) {
  return db.query_one("SELECT name FROM categories WHERE id = ?1", [](const db::Row& r) { return r.text(0); },
                      category_id);
}

std::optional<dates::Date> latest_row_date(const std::vector<StatementRow>& rows) {
  std::optional<dates::Date> latest;
  for (const auto& row : rows) {
    // Rows whose date does not parse are skipped, so no rows, or none readable, give nothing.
    const auto date = dates::Date::parse(row.date);
    if (date && (!latest || *date > *latest)) latest = date;
  }
  return latest;
}

namespace {

// The words that may follow "saldo" in a balance line ("SALDO ANTERIOR", "Saldo do dia", "SALDO
// DISPONIVEL EM CONTA"), after normalize_text.
constexpr std::string_view kBalanceWords[] = {
    "anterior", "atual", "inicial", "final", "do",  "da",     "de",      "dia",      "em",    "no",
    "disponivel", "total", "parcial", "conta", "c/c", "cc", "corrente", "bloqueado", "liquido", "=", "-", ":",
};

// A date, an amount or a number as a balance line prints it after its words: digits with
// "/", ".", ",", "-", ":", "(", ")" and "r$" ("31/05", "1.234,56", "(-)").
bool is_number_word(std::string_view word) {
  bool digit = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == 'r' && i + 1 < word.size() && word[i + 1] == '$') {
      ++i;
    } else if (std::string_view("/.,-:()+").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit;
}

}  // namespace

bool is_balance_line(std::string_view description) {
  // Only an S, after blanks, folds to the "s" it must begin with: any other plain character
  // first answers at once, without folding the whole text.
  const auto first = description.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string_view::npos) return false;
  const auto c = static_cast<unsigned char>(description[first]);
  if (c < 0x80 && c != 's' && c != 'S') return false;
  const std::string folded = text::normalize_text(description);
  std::vector<std::string_view> words;
  for (std::size_t from = 0; from < folded.size();) {
    auto blank = folded.find(' ', from);
    if (blank == std::string::npos) blank = folded.size();
    words.emplace_back(std::string_view(folded).substr(from, blank - from));
    from = blank + 1;
  }
  // "saldo" itself, whole or spelt out in pieces ("S A L D O", "sal do"), then only the words
  // and numbers of a balance phrase: "SAL DOCE CONFEITARIA" and "SALDOS E RETALHOS" are purchases.
  std::string head;
  std::size_t w = 0;
  // The leading words are joined until they reach five letters, and each join must be a prefix of
  // "saldo". "S A L D O" builds s, sa, sal, sald, saldo. "SAL DOCE" builds "saldoce", and "SALDOS"
  // gives "saldos", both refused.
  while (w < words.size() && head.size() < 5) {
    head += words[w++];
    if (!std::string_view("saldo").starts_with(head)) return false;
  }
  if (head != "saldo") return false;
  // Every later word must be a balance word or a number: "saldo em 31/05" passes, as does "saldo"
  // alone.
  for (; w < words.size(); ++w) {
    const auto word = words[w];
    if (std::find(std::begin(kBalanceWords), std::end(kBalanceWords), word) == std::end(kBalanceWords) &&
        !is_number_word(word)) {
      return false;
    }
  }
  return true;
}

bool is_card_payment_line(std::string_view description) {
  const std::string normalized = text::normalize_text(description);
  for (const std::string_view word : {"pagamento", "pagto", "pgto", "pag fatura", "pagamento recebido"}) {
    if (contains(normalized, word)) return true;
  }
  return false;
}

namespace {

// An absent or empty card id plans as an account.
bool is_card_target(const ImportTarget& target) { return target.credit_card_id && !target.credit_card_id->empty(); }

}  // namespace

bool statement_plan_writes(const ImportTarget& target, bool write) { return write || is_card_target(target); }

ImportPlan plan_statement(db::Db& db, const StatementContents& statement, const ImportTarget& target, bool write) {
  // A card plan books even in a preview; only an account preview reads without writing.
  const bool books = statement_plan_writes(target, write);
  std::optional<db::Transaction> transaction;
  std::optional<db::ReadTransaction> reading;
  if (books) {
    transaction.emplace(db);
  } else {
    reading.emplace(db);
  }
  ImportPlan out;
  PlanContext plan{db, current_family_id(db), rules::load_rule_matcher(db), rules::build_category_history(db),
                   target, write, books, out};
  if (is_card_target(target)) {
    plan_card(plan, *target.credit_card_id, statement);
  } else {
    plan_account(plan, statement);
  }
  for (const auto& row : out.rows) {
    switch (row.status) {
      case ImportRowStatus::new_row: ++out.new_count; break;
      case ImportRowStatus::duplicate: ++out.duplicate_count; break;
      case ImportRowStatus::matched: ++out.matched_count; break;
      case ImportRowStatus::invalid: ++out.invalid_count; break;
      case ImportRowStatus::ignored: ++out.ignored_count; break;
    }
  }
  // `write` implies `books`, so `transaction` is set here. A card preview has a transaction but
  // never commits it.
  if (write) transaction->commit();  // a preview leaves the scope and rolls everything back
  return out;
}

ImportPreviewRow preview_row(const ImportPlan& plan, const StatementRow& row, const PlannedRow& planned) {
  const auto text = [&](std::uint32_t n) {
    // Number 0 becomes no value; any other number copies its text.
    return n == 0 ? std::optional<std::string>() : std::optional<std::string>(plan.texts[n]);
  };
  ImportPreviewRow out;
  out.line = row.line;
  out.date = row.date;
  out.description = row.description;
  // amount_of negates the amount when the card plan flipped the statement's sign.
  out.amount = plan.amount_of(row);
  out.status = planned.status;
  out.reason = text(planned.reason);
  out.category_name = text(planned.category_name);
  out.by_rule = planned.by_rule;
  out.by_history = planned.by_history;
  out.matched_with = text(planned.matched_with);
  return out;
}

ImportPreview plan_import(db::Db& db, const StatementContents& statement, const ImportTarget& target, bool write) {
  const ImportPlan plan = plan_statement(db, statement, target, write);
  ImportPreview preview;
  preview.rows.reserve(plan.rows.size());
  for (std::size_t r = 0; r < plan.rows.size(); ++r) {
    // Plan rows and statement rows are paired by index, which relies on one planned row per
    // statement row in the same order.
    preview.rows.push_back(preview_row(plan, statement.rows[r], plan.rows[r]));
  }
  preview.unreadable = statement.unreadable;
  preview.new_count = plan.new_count;
  preview.duplicate_count = plan.duplicate_count;
  preview.matched_count = plan.matched_count;
  preview.invalid_count = plan.invalid_count;
  preview.ignored_count = plan.ignored_count;
  return preview;
}

}  // namespace valmora::services::importer
