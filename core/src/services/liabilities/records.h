#pragma once
// The `liabilities` table: reading a liability, the input with which the interface creates and
// edits one, and its checks. Every failure is an AppError; nothing here writes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/liabilities/types.h"

namespace valmora::services::liabilities {

inline constexpr std::int64_t kMaxInstallments = 1200;

// The stored and JSON texts: "financing", "loan", "other"; "none", "sac", "price".
[[nodiscard]] std::string_view to_text(LiabilityType type);
[[nodiscard]] std::string_view to_text(Amortization kind);
// Readers of stored texts: an unknown type reads as Other, an unknown system as None.
[[nodiscard]] LiabilityType read_liability_type(std::string_view stored);
[[nodiscard]] Amortization parse_amortization(std::string_view stored);

// What create_liability and update_liability receive.
struct LiabilityInput {
  std::string name;
  LiabilityType type = LiabilityType::Other;
  std::int64_t original_amount = 0;
  std::int64_t current_balance = 0;
  std::optional<std::int64_t> total_installments;
  std::int64_t paid_installments = 0;
  std::optional<std::string> interest_rate_monthly;  // percent a month as typed ("0,7974", "1,99%")
  std::optional<std::int64_t> due_day;
  std::optional<std::string> responsible_user_id;
  Amortization amortization = Amortization::None;
  std::optional<std::string> first_due_date;
};

// The checked input, as it is written.
struct LiabilityValues {
  std::optional<std::int64_t> total_installments;
  std::optional<std::int64_t> rate_bp;   // (ppm + 50) / 100
  std::optional<std::int64_t> rate_ppm;  // as typed
  std::optional<std::int64_t> due_day;
  std::string name;
  std::optional<std::string> responsible_user_id;
  std::optional<std::string> first_due_date;
  std::int64_t original_amount = 0;
  std::int64_t current_balance = 0;
  std::int64_t paid_installments = 0;
  LiabilityType type = LiabilityType::Other;
  Amortization amortization = Amortization::None;
};

// An optional id as typed: trimmed, absent when absent or blank (the account and category of a
// payment or an extra amortization).
[[nodiscard]] std::optional<std::string> trimmed_id(const std::optional<std::string>& text);

// The date of a command's `today` argument. Throws AppError{InvalidInput} "a data de hoje é inválida".
[[nodiscard]] dates::Date liability_today(std::string_view text);

// AppError{NotFound} "dívida não encontrada".
[[nodiscard]] AppError liability_not_found();

// The liability `id` of `family_id`, computed fields empty. Throws liability_not_found().
[[nodiscard]] Liability get_liability(db::Db& db, std::string_view family_id, std::string_view id);

// One row of the base query below (fourteen columns).
[[nodiscard]] Liability read_liability_row(const db::Row& row);

// The base query of every liability read; callers append their WHERE clause.
inline constexpr std::string_view kLiabilityBaseQuery =
    "SELECT id, name, type, original_amount, current_balance, total_installments, paid_installments, "
    "interest_rate_monthly_bp, due_day, responsible_user_id, active, amortization, "
    "COALESCE(interest_rate_monthly_ppm, interest_rate_monthly_bp * 100), first_due_date FROM liabilities";

// Checks an input in this order, the first failure thrown as AppError{InvalidInput}: name,
// original amount, balance, total (1..1200), paid (0..1200), paid ≤ total, rate, first due date,
// total and rate for a SAC or Price schedule, due day (1..31), responsible member.
[[nodiscard]] LiabilityValues validate_liability_input(db::Db& db, std::string_view family_id,
                                                       const LiabilityInput& in);

}  // namespace valmora::services::liabilities
