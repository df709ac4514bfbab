#pragma once
// How a split part typed by the interface reads from JSON; shared by the ledger's commands and
// the card purchase commands.
#include "core/src/services/transactions/types.h"
#include "src/commands/record.h"

namespace valmora::commands {

template <>
struct Describe<services::transactions::SplitInput> {
  using T = services::transactions::SplitInput;
  static constexpr auto describe() {
    return record("SplitInput", field("categoryId", &T::category_id), field("amount", &T::amount));
  }
};

}  // namespace valmora::commands
