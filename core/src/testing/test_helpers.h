#pragma once
// Test-only: small helpers that the tests of several modules share (the core's backups and data
// folder, the loopback host): whole-file reads and writes, folder listings, file times, a marker
// row that tells database copies apart, and the check that a call throws the expected AppError.
// Header-only and included by *_test.cpp files alone, so none of it reaches the program.
// Temporary folders and migrated databases are in core/src/db/test_support.h.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/error/app_error.h"

namespace valmora::testing {

// The whole content of `file`, byte for byte ("" when it cannot be read).
inline std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the content of `file` with `text`, byte for byte.
inline void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The names of the entries directly in `folder`, sorted; none when the folder does not exist.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every file under `folder` (recursively) whose name ends with `suffix`.
inline std::vector<std::filesystem::path> files_ending(const std::filesystem::path& folder, std::string_view suffix) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found.push_back(e.path());
    }
  }
  return found;
}

// Sets a file's modification (and access) time to `seconds` after a fixed moment
// (2023-11-14T22:13:20Z), so that tests can order files by age.
inline void set_age(const std::filesystem::path& file, std::time_t seconds) {
  const std::time_t when = 1'700'000'000 + seconds;
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A marker in the settings table ("marca"), to tell a database from its copies.
inline constexpr auto kPutMarker =
    R"sql(INSERT INTO settings (key, value) VALUES ('marca', ?1) ON CONFLICT (key) DO UPDATE SET value = ?1)sql";
inline constexpr auto kReadMarker = R"sql(SELECT value FROM settings WHERE key = 'marca')sql";

inline void put_marker(db::Db& db, const std::string& value) { db.exec(kPutMarker, value); }
// The marker of `db`, or "<nenhuma>" when it has none.
inline std::string marker(db::Db& db) {
  return db.query_one(kReadMarker, [](const db::Row& r) { return r.text(0); }).value_or("<nenhuma>");
}

// Runs `work` and checks that it throws an AppError of `kind` and, when `message` is given,
// with exactly that message.
template <class F>
void expect_error(F&& work, ErrorKind kind, std::optional<std::string_view> message = std::nullopt) {
  try {
    work();
    if (message) {
      ADD_FAILURE() << "no error, expected: " << *message;
    } else {
      ADD_FAILURE() << "no error";
    }
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), kind) << e.message();
    if (message) {
      EXPECT_EQ(e.message(), *message);
    }
  }
}

}  // namespace valmora::testing
