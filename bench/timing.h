#pragma once
// Timing helpers shared by the benchmarks.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Milliseconds since `start`.
inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of the measures (the mean of the two middle ones for an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct PairedMedians {
  double command = 0;
  double floor = 0;
};

// Runs `command` and then `floor`, `runs` + 3 times; the first three only warm the caches. Answers
// the median time of each.
template <class Command, class Floor>
PairedMedians paired_medians(int runs, Command&& command, Floor&& floor) {
  std::vector<double> command_ms;
  std::vector<double> floor_ms;
  for (int i = 0; i < runs + 3; ++i) {
    auto start = Clock::now();
    command();
    const double t_command = ms_since(start);
    start = Clock::now();
    floor();
    const double t_floor = ms_since(start);
    if (i >= 3) {
      command_ms.push_back(t_command);
      floor_ms.push_back(t_floor);
    }
  }
  return {median(command_ms), median(floor_ms)};
}

}  // namespace bench
