#pragma once
// The process's memory and the benchmarks' own files: shared by the import benchmarks.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Resident memory of the process and its peak, in megabytes, from /proc/self/status.
inline std::pair<double, double> resident_mb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  double rss = 0;
  double peak = 0;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;
  }
  return {rss, peak};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Removes the files, with a database's -wal and -shm beside each, when it goes out of scope.
struct RemoveFiles {
  std::vector<std::filesystem::path> files;
  ~RemoveFiles() {
    std::error_code ignored;
    for (const auto& file : files) {
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ignored);
    }
  }
};

}  // namespace bench
