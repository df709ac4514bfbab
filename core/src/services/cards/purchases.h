#pragma once
// Card purchases: the checks of a purchase, the plan of its installments over the card's
// invoices, the preview of that plan with the card's available limit, and the one recording
// service every caller (the purchase command, recurring entries, the import) goes through.
// Recording opens no database transaction: it runs in the caller's, and refuses before its
// first write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::cards {

inline constexpr std::uint32_t kMaxPurchaseInstallments = 48;

struct PurchaseInput {
  std::string credit_card_id;
  std::string description;
  std::int64_t amount = 0;
  std::string date;
  std::uint32_t installments = 1;
  std::string category_id;  // empty for a split purchase
  std::vector<transactions::SplitInput> splits;
  std::optional<std::string> responsible_user_id;
  std::vector<std::string> tags;
};

struct PreviewInput {
  std::string credit_card_id;
  std::int64_t amount = 0;
  std::string date;
  std::uint32_t installments = 1;
};

// One part of a plan: the stored invoice's id and dates when its row exists, else computed.
struct PlannedInstallment {
  std::string reference_month;
  std::string closing_date;
  std::string due_date;
  std::optional<std::string> invoice_id;
  std::int64_t amount = 0;
  std::uint32_t number = 1;
  std::uint32_t total = 1;
};

struct PurchasePreview {
  std::vector<PlannedInstallment> installments;
  std::int64_t available_before = 0;
  std::int64_t available_after = 0;
  bool over_limit = false;
};

struct StoredPurchase {
  std::string credit_card_id;
  std::string status;
  std::optional<std::string> category_id;
};

// The family's active card: NotFound "cartão não encontrado"; "o cartão {} está arquivado".
[[nodiscard]] CardRecord card_for_purchase(db::Db& db, std::string_view family_id, std::string_view card_id);

// Amount 1..R$ 1 bilhão, 1..48 installments, at least 1 centavo per installment, then the date
// ("a data da compra é inválida"). Answers the purchase date.
[[nodiscard]] dates::Date validate_purchase(std::int64_t amount, std::string_view date, std::uint32_t installments);

struct PurchaseCategory {
  std::optional<std::string> category_id;  // none for a split purchase
  std::vector<transactions::ValidatedSplit> splits;
};
// A split purchase has no category of its own; an unsplit one needs an active expense category
// (or one of `kept_categories`).
[[nodiscard]] PurchaseCategory check_purchase_category(db::Db& db, std::string_view family_id,
                                                       std::string_view category_id,
                                                       const std::vector<transactions::SplitInput>& splits,
                                                       std::int64_t amount,
                                                       const std::vector<std::string>& kept_categories);

// Part k in the invoice k − 1 months after the first. Refuses a plan touching a paid invoice:
// "a compra cairia na fatura de MM/YYYY do cartão {}, que já está paga; desfaça o pagamento
// dessa fatura para lançar a compra". Reads only.
[[nodiscard]] std::vector<PlannedInstallment> plan_purchase_installments(db::Db& db, const CardRecord& card,
                                                                         dates::Date date, std::int64_t amount,
                                                                         std::uint32_t installments);

// The preview of a purchase (description, category, member and tags are not looked at).
[[nodiscard]] PurchasePreview preview_card_purchase(db::Db& db, const PreviewInput& input);

// The family's card purchase (any status). NotFound "compra no cartão não encontrada".
[[nodiscard]] StoredPurchase load_card_purchase(db::Db& db, std::string_view family_id,
                                                std::string_view purchase_id);

// Checks and records a purchase: the entry, its splits and tags, missing invoice rows and one
// pending installment per part. Answers the entry's id.
std::string insert_card_purchase(db::Db& db, std::string_view family_id, const PurchaseInput& input);

// What a recorded purchase takes on when installments before its first are added to it.
struct PurchaseExtension {
  std::string description;         // its description from then on
  std::string date;                // its date from then on: the day of the first added part
  std::int64_t amount = 0;         // the added parts together
  std::uint32_t installments = 1;  // how many parts are added
};

// Adds parts before the first of a recorded purchase, so that it stands as if it had been
// recorded from `date` on: the added parts are planned as a purchase of `amount` in
// `installments` on that date would be (missing invoice rows created, a paid invoice refused
// as insert_card_purchase refuses it), the recorded parts keep their ids, invoices, amounts and
// statuses and are numbered after them, and the entry takes the description, the date and the
// new sum. Refused (AppError{InvalidInput}, nothing written) for a cancelled or split purchase,
// one whose parts are not 1..n of n and live, added parts that would not end on the invoice just
// before its first part's, and whatever insert_card_purchase refuses of the card, description,
// amount, number of parts and date; NotFound for a purchase that is not the family's.
void extend_card_purchase_back(db::Db& db, std::string_view family_id, std::string_view purchase_id,
                               const PurchaseExtension& extension);

}  // namespace valmora::services::cards
