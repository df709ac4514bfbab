#pragma once
// The division by 10^12 that the index accrual and the benchmark products do at every day.
#include <cstdint>

namespace valmora::services::investments {

// n ÷ 10^12, truncated, as n ÷ 2^12 ÷ 5^12 with the second division done in 32-bit limbs, so
// that every step is a 64-bit division by a constant (the 128-bit division is a library call
// and dominates a long run of days otherwise).
inline unsigned __int128 divide_by_10_pow_12(unsigned __int128 n) {
  constexpr std::uint64_t kFivePow12 = 244140625;  // 10^12 = 2^12 × 5^12
  n >>= 12;
  unsigned __int128 quotient = 0;
  std::uint64_t rem = 0;
  for (int shift = 96; shift >= 0; shift -= 32) {
    const std::uint64_t cur = (rem << 32) | static_cast<std::uint64_t>((n >> shift) & 0xffffffffu);
    quotient = (quotient << 32) | (cur / kFivePow12);
    rem = cur % kFivePow12;
  }
  return quotient;
}

}  // namespace valmora::services::investments
