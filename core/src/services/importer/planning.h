#pragma once
// Planning an import: what each readable row of a statement becomes in a bank account (a new
// entry, an entry already in the ledger, or a refused row) or in a card's invoices (a new
// purchase or credit, a recorded installment, the ignored payment line). The plan books inside
// one database transaction in both modes, so that every refusal of the ledger and the card
// services shows as an invalid row; a preview rolls it back, a run commits it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/importer/statement.h"

namespace valmora::services::importer {

inline constexpr std::string_view kImportNotes = "Importado de extrato";
inline constexpr std::string_view kZeroAmount = "valor zero";
inline constexpr std::string_view kInvalidDate = "data inválida";
inline constexpr std::string_view kAmountTooLarge = "o valor é maior que o permitido (R$ 1 bilhão)";
inline constexpr std::string_view kCardPaymentIgnored = "pagamento da fatura: é conferido pelo extrato da conta";
inline constexpr std::string_view kInvalidCreditAmount = "valor de crédito inválido";
inline constexpr std::string_view kCreditOnInvoice = "crédito na fatura";
inline constexpr std::string_view kBalanceLineIgnored = "linha de saldo";
inline constexpr std::int64_t kMaxImportAmount = 100000000000;

enum class ImportRowStatus { new_row, duplicate, matched, invalid, ignored };

// "new", "duplicate", "matched", "invalid", "ignored".
[[nodiscard]] std::string_view to_text(ImportRowStatus status);

struct ImportPreviewRow {
  std::size_t line = 0;
  std::string date;
  std::string description;  // as read
  std::int64_t amount = 0;  // for a card, after the statement's sign rule
  ImportRowStatus status = ImportRowStatus::new_row;
  std::optional<std::string> reason;
  std::optional<std::string> category_name;
  bool by_rule = false;
  bool by_history = false;
  std::optional<std::string> matched_with;
};

struct ImportPreview {
  std::vector<ImportPreviewRow> rows;
  std::vector<UnreadableLine> unreadable;
  std::size_t new_count = 0;
  std::size_t duplicate_count = 0;
  std::size_t matched_count = 0;
  std::size_t invalid_count = 0;
  std::size_t ignored_count = 0;
};

// A planned row as the plan keeps it: its status and its texts by number in ImportPlan::texts
// (0 for none), so that a plan of a few hundred thousand rows stays small. The line, date,
// description and amount are the statement row's.
struct PlannedRow {
  ImportRowStatus status = ImportRowStatus::new_row;
  bool by_rule = false;
  bool by_history = false;
  std::uint32_t reason = 0;
  std::uint32_t category_name = 0;
  std::uint32_t matched_with = 0;
};

// The plan of a statement: one PlannedRow per statement row, in the rows' order.
struct ImportPlan {
  std::vector<PlannedRow> rows;
  std::vector<std::string> texts{std::string()};  // texts[0] stands for none
  bool negated = false;  // a card statement whose purchases are positive: every amount negated
  std::size_t new_count = 0;
  std::size_t duplicate_count = 0;
  std::size_t matched_count = 0;
  std::size_t invalid_count = 0;
  std::size_t ignored_count = 0;

  // The text numbered `n`, or nothing for 0.
  [[nodiscard]] const std::string* text(std::uint32_t n) const { return n == 0 ? nullptr : &texts[n]; }
  // The amount the plan gives the statement row (for a card, after the statement's sign rule).
  [[nodiscard]] std::int64_t amount_of(const StatementRow& row) const { return negated ? -row.amount : row.amount; }
};

// An existing entry of the target account that a row may stand for.
struct ImportCandidate {
  struct InvoiceLink {
    std::string invoice_id;
    std::string card_name;
    bool pending = false;
  };
  std::string id;
  std::string description;
  // A card-bill payment (few entries are, so the link is kept apart and the list stays small).
  std::shared_ptr<const InvoiceLink> invoice;
  std::int64_t amount = 0;
  dates::Date date;
  bool income = false;
  bool taken = false;
  // The key (statement_line_key) of the statement line the entry stands for since an import
  // booked or recognised it; empty for an entry that stands for no line yet (typed by hand,
  // planned, or reconciled before entries kept their line), which any line may take.
  std::string line;
};

// One installment of the card's recorded purchases.
struct ExistingInstallment {
  std::string transaction_id;
  std::string description;
  std::int64_t amount = 0;
  dates::Date purchase_date;
  std::int32_t number = 1;
  std::int32_t total = 1;
  bool taken = false;
  std::string reference_month;  // of the invoice it lies on ("YYYY-MM"), empty without one
  std::string id;               // the installment's own
  // The key of the statement line the installment stands for, as ImportCandidate::line.
  std::string line;
};

// Plans `statement` against `target` inside one transaction of its own, committed when `write`
// and rolled back otherwise (also on every error). Throws the error that ends the plan.
// A preview of an account's statement (not `write`) books nothing: each new line and each
// card-bill payment is checked as booking it would check it, in a transaction that only reads,
// so such a preview also runs on a connection that may not write (statement_plan_writes).
[[nodiscard]] ImportPlan plan_statement(db::Db& db, const StatementContents& statement, const ImportTarget& target,
                                        bool write);

// Whether plan_statement writes to the database (and rolls back when not `write`).
[[nodiscard]] bool statement_plan_writes(const ImportTarget& target, bool write);

// plan_statement with each row written out whole, and the statement's unreadable lines.
[[nodiscard]] ImportPreview plan_import(db::Db& db, const StatementContents& statement, const ImportTarget& target,
                                        bool write);

// The planned row `planned` of the statement row `row` written out whole.
[[nodiscard]] ImportPreviewRow preview_row(const ImportPlan& plan, const StatementRow& row, const PlannedRow& planned);

// The account's income, expense and card-bill entries and the transfers leaving or entering it
// (not cancelled) dated within the rows' dates widened by 3 days on each side, by date, creation
// and id, each with the line it stands for. A transfer entering the account counts as income.
[[nodiscard]] std::vector<ImportCandidate> load_account_candidates(db::Db& db, std::string_view family_id,
                                                                   std::string_view account_id,
                                                                   const std::vector<StatementRow>& rows);

// The candidate is free, of the row's kind and amount, and a card-bill payment only when the
// description names a bill or a word of the card's name.
[[nodiscard]] bool is_import_match(bool income, std::int64_t amount, std::string_view description,
                                   const ImportCandidate& candidate);

// The description, or "(sem descrição)" when it is empty.
[[nodiscard]] std::string description_or_placeholder(std::string_view description);

// The category's name, or nothing when there is no such category.
[[nodiscard]] std::optional<std::string> load_category_name(db::Db& db, std::string_view category_id);

// The latest readable "%Y-%m-%d" date of the rows.
[[nodiscard]] std::optional<dates::Date> latest_row_date(const std::vector<StatementRow>& rows);

// A running-balance line of a bank statement ("SALDO", "SALDO ANTERIOR", "Saldo do dia", "S A L D
// O", "SALDO EM 31/05"): after normalize_text, the whole description is "saldo" (whole or spelt out
// in pieces) followed only by the words of a balance phrase (anterior, atual, inicial, final, do,
// dia, em, disponível, total, conta...) and dates or numbers. A purchase whose name begins with
// those letters ("SAL DOCE CONFEITARIA", "SALDOS E RETALHOS") is not one.
[[nodiscard]] bool is_balance_line(std::string_view description);

// The description names the payment of the bill.
[[nodiscard]] bool is_card_payment_line(std::string_view description);

// The card already holds that active credit on that date: its amount, or what is left of it on
// the invoice together with what the invoices' closing carried on from it.
// Looks only at a card of `family_id`.
[[nodiscard]] bool card_credit_exists(db::Db& db, std::string_view card_id, std::string_view date,
                                      std::int64_t amount, std::string_view family_id);

// Books a credit of the card on the first open invoice from `date`.
void insert_import_card_credit(db::Db& db, std::string_view family_id, std::string_view card_id, dates::Date date,
                               std::int64_t amount, std::string_view description);

}  // namespace valmora::services::importer
