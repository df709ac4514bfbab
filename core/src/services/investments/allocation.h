#pragma once
// Target shares per investment type and their comparison with the active investments' values.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/investments/records.h"

namespace valmora::services::investments {

struct TargetInput {
  InvestmentType type = InvestmentType::other;
  std::int64_t percent_bp = 0;  // 0..10000; 0 means no target for the type
};

struct AllocationLine {
  InvestmentType type = InvestmentType::other;
  std::int64_t current = 0;
  std::int64_t current_bp = 0;
  std::int64_t target_bp = 0;
  std::int64_t target_value = 0;
  std::int64_t difference = 0;  // target value − current when the family has targets
};

struct AllocationView {
  bool has_targets = false;
  std::vector<AllocationLine> lines;        // types with a value or a target, in type order
  std::optional<InvestmentType> suggestion;  // the largest positive difference (the later type on ties)
  std::int64_t total = 0;
};

// The comparison for the family. A money sum out of range is AppError{InvalidInput}.
[[nodiscard]] AllocationView compute_allocation(db::Db& db, const std::string& family_id);

// Replaces the current family's targets with the non-zero ones, in one transaction, and answers
// the family's id. Checked first, before the family is looked up, in this order: "cada alvo vai
// de 0% a 100%", "cada tipo aparece uma vez só", and a sum other than 100% "os alvos somam
// {},{:02}%: precisam somar 100%". An empty set removes every target.
std::string set_allocation_targets(db::Db& db, const std::vector<TargetInput>& targets);

}  // namespace valmora::services::investments
