#pragma once
// The records of the ledger: the kinds and states of an entry, the input through which every
// entry is written, the view through which the interface reads it, the search filter and the
// summary. Plain values; the operations are in validation.h, writing.h, queries.h and states.h.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::services::transactions {

// Money typed into one entry may not exceed R$ 1 bilhão.
inline constexpr std::int64_t kMaxEntryAmount = 100000000000;
inline constexpr std::size_t kMaxDescriptionChars = 120;
inline constexpr std::size_t kMaxNotesChars = 500;
inline constexpr std::size_t kMinSplitParts = 2;
inline constexpr std::size_t kMaxSplitParts = 10;
inline constexpr std::size_t kMaxTags = 10;

enum class TransactionType { Income, Expense, Transfer, CardPayment, Investment, Redemption };
enum class TransactionStatus { Pending, Confirmed, Cancelled };

// The lower-case texts of JSON and of the columns `type` and `status`.
std::string_view to_text(TransactionType type);
std::string_view to_text(TransactionStatus status);
// Exact readers: none for any other text.
std::optional<TransactionType> transaction_type_from_text(std::string_view text);
std::optional<TransactionStatus> transaction_status_from_text(std::string_view text);
// Readers of stored texts, which the table's CHECKs keep within the values; anything else reads
// as Expense and Confirmed (the column defaults' meaning).
TransactionType parse_transaction_type(std::string_view stored);
TransactionStatus parse_transaction_status(std::string_view stored);

// One part of an entry split among categories.
struct SplitInput {
  std::string category_id;
  std::int64_t amount = 0;
};

// An entry as the interface or a calling subsystem gives it.
struct TransactionInput {
  TransactionType type = TransactionType::Expense;
  std::string description;
  std::int64_t amount = 0;
  std::string date;
  std::string account_id;
  std::optional<std::string> destination_account_id;
  std::optional<std::string> category_id;
  std::optional<std::string> responsible_user_id;
  TransactionStatus status = TransactionStatus::Confirmed;
  std::optional<std::string> notes;
  std::vector<SplitInput> splits;
  std::vector<std::string> tags;
};

struct ValidatedSplit {
  std::string category_id;  // trimmed
  std::int64_t amount = 0;
};

// What the validation answers and what is written.
struct ValidatedTransaction {
  TransactionType type = TransactionType::Expense;
  TransactionStatus status = TransactionStatus::Confirmed;
  std::int64_t amount = 0;
  std::string description;  // blanks collapsed
  std::string date;         // as given
  std::string account_id;   // as given, not trimmed
  std::optional<std::string> destination_account_id;
  std::optional<std::string> category_id;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> notes;
  std::vector<ValidatedSplit> splits;
  std::vector<std::string> tags;  // trimmed, blanks and repeats removed, input order
};

struct TransactionSplitView {
  std::string category_id;
  std::string category_name;
  std::int64_t amount = 0;
};

struct TagRef {
  std::string id;
  std::string name;
};

// One entry as the interface receives it. Names are null when their reference is; the card
// fields are set only for an expense on a card.
struct TransactionView {
  std::string id;
  TransactionType type = TransactionType::Expense;
  std::string description;
  std::int64_t amount = 0;
  std::string date;
  TransactionStatus status = TransactionStatus::Confirmed;
  std::optional<std::string> account_id;
  std::optional<std::string> account_name;
  std::optional<std::string> destination_account_id;
  std::optional<std::string> destination_account_name;
  std::optional<std::string> category_id;
  std::optional<std::string> category_name;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> responsible_name;
  std::optional<std::string> notes;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> credit_card_name;
  std::optional<std::int64_t> installment_count;
  std::optional<std::string> investment_id;
  std::optional<std::string> investment_name;
  std::vector<TransactionSplitView> splits;
  std::vector<TagRef> tags;
  bool reconciled = false;
  std::optional<std::string> project_id;
  std::optional<std::string> project_name;
  std::int64_t attachment_count = 0;
  bool shared = false;
  std::optional<std::string> boleto_code;
  std::optional<std::string> created_by;
  std::optional<std::string> created_by_name;
  std::string created_at;
  std::optional<std::string> updated_by_name;
  std::string updated_at;
};

// The search of the entry list and of the export. `from` and `to` are required; every other
// condition is off when absent (or false). An empty text is a value: it matches nothing.
struct TransactionFilter {
  std::string from;
  std::string to;
  std::optional<std::string> account_id;         // source or destination
  std::optional<std::string> category_id;        // the entry's or a split part's category
  std::optional<TransactionType> type;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> search;             // in description or notes, % and _ literal
  bool include_cancelled = false;
  std::optional<std::string> credit_card_id;     // expenses on that card
  std::optional<std::string> tag_id;
  bool unreconciled = false;
  std::vector<std::string> category_ids;         // listed categories and their direct children
  std::optional<std::int64_t> amount_min;
  std::optional<std::int64_t> amount_max;
  std::optional<std::string> project_id;
  bool with_attachment = false;
  bool shared = false;
  bool uncategorized = false;                    // income or expense without category or parts
  bool with_boleto = false;
  std::optional<std::string> created_by;
  std::optional<TransactionStatus> status;       // only entries of that status (the listing's own argument)
};

// Confirmed income and expense of a period; transfers, card payments, investments and
// redemptions are in neither sum.
struct TransactionSummary {
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t net = 0;
};

enum class SettleAction { Confirm, Cancel };
std::string_view to_text(SettleAction action);
std::optional<SettleAction> settle_action_from_text(std::string_view text);

}  // namespace valmora::services::transactions
