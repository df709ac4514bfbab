/*
 * Tests of new_uuid_v7 check the text shape with its version and variant digits and the
 * millisecond time in the leading digits. They also check strict order across bursts within one
 * millisecond and uniqueness with per-thread order when four threads share the generator.
 */
#include "core/src/ids/uuid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace valmora::ids {
namespace {

TEST(UuidV7, ShapeVersionAndVariant) {
  // The third group must start with 7 (the version), and the fourth must start with 8, 9, a or b
  // (the variant bits 10).
  const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 100; ++i) {
    const std::string id = new_uuid_v7();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
  }
  EXPECT_EQ(new_id().size(), 36u);
}

TEST(UuidV7, CarriesTheCurrentTimeInMilliseconds) {
  using namespace std::chrono;
  const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const std::string id = new_uuid_v7();
  const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // The first 8 hex digits plus the 4 after the first hyphen are the 48-bit Unix time in
  // milliseconds.
  const auto ms = static_cast<long long>(std::stoull(id.substr(0, 8) + id.substr(9, 4), nullptr, 16));
  EXPECT_GE(ms, before);
  EXPECT_LE(ms, after + 1);  // at most one borrowed millisecond
}

TEST(UuidV7, StrictlyIncreasingAndUnique) {
  std::string previous = new_uuid_v7();
  for (int i = 0; i < 20000; ++i) {  // many land in the same millisecond
    std::string next = new_uuid_v7();
    // Plain string comparison is enough because the text is fixed-width lower-case hex, so its
    // order matches the byte order.
    ASSERT_LT(previous, next);
    previous = std::move(next);
  }
  // After sleeping, the clock has moved past any borrowed millisecond, so the path that reseeds
  // the counter is tested too.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_LT(previous, new_uuid_v7());
}

TEST(UuidV7, UniqueAcrossThreads) {
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (auto& out : made) {
    threads.emplace_back([&out] {
      for (int i = 0; i < 5000; ++i) out.push_back(new_uuid_v7());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& out : made) {
    // Each thread's own list must rise, since the shared clock state is updated under one mutex.
    for (std::size_t i = 1; i < out.size(); ++i) ASSERT_LT(out[i - 1], out[i]);
    all.insert(out.begin(), out.end());
  }
  EXPECT_EQ(all.size(), 20000u);
}

}  // namespace
}  // namespace valmora::ids
