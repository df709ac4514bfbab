#include "core/src/ids/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace valmora::ids {
namespace {

constexpr std::uint16_t kCounterMax = 0x0FFF;
// A new millisecond starts the counter at a random value below half its range, leaving room
// for many identifiers within the same millisecond.
constexpr std::uint16_t kCounterSeedMask = 0x07FF;

void random_bytes(unsigned char* out, int n) {
  if (RAND_bytes(out, n) != 1) throw std::runtime_error("OpenSSL RAND_bytes failed");
}

std::uint16_t random_counter_seed() {
  unsigned char b[2];
  random_bytes(b, 2);
  return static_cast<std::uint16_t>(((b[0] << 8) | b[1]) & kCounterSeedMask);
}

struct Clock {
  std::mutex mutex;
  std::uint64_t last_ms = 0;
  std::uint16_t counter = 0;
};

Clock& generator_clock() {
  static Clock clock;
  return clock;
}

}  // namespace

std::string new_uuid_v7() {
  using namespace std::chrono;
  const auto now_ms =
      static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());

  std::array<unsigned char, 16> b{};
  random_bytes(b.data() + 8, 8);

  std::uint64_t ms = 0;
  std::uint16_t counter = 0;
  {
    Clock& c = generator_clock();
    std::lock_guard lock(c.mutex);
    if (now_ms > c.last_ms) {
      c.last_ms = now_ms;
      c.counter = random_counter_seed();
    } else if (c.counter < kCounterMax) {
      // Same millisecond, or the clock stepped back: keep the last time and count up.
      ++c.counter;
    } else {
      // The counter is spent: borrow the next millisecond so the order still holds.
      ++c.last_ms;
      c.counter = random_counter_seed();
    }
    ms = c.last_ms;
    counter = c.counter;
  }

  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>((ms >> (8 * (5 - i))) & 0xFF);
  b[6] = static_cast<unsigned char>(0x70 | ((counter >> 8) & 0x0F));  // version 7
  b[7] = static_cast<unsigned char>(counter & 0xFF);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 10

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace valmora::ids
