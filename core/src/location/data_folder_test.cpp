/*
 * Tests the data-folder helpers against real files in temporary folders and real environment
 * variables, which EnvGuard puts back after each test. Rules with many branches, such as the lock
 * reader and the date display, are checked with tables of inputs and expected results. Helpers
 * whose state carries from step to step, such as the lock file, the folder hold and the marker,
 * are checked in sequences.
 */
#include "core/src/location/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/testing/test_helpers.h"

namespace valmora::location {
namespace {

namespace fs = std::filesystem;

using testing::read;
using testing::write;

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  // Records whether the variable was set at all, so the destructor can tell unset from empty.
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  ~EnvGuard() {
    // An unset variable is removed again rather than set empty, since machine_name treats those
    // two differently.
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(MachineName, EnvironmentThenHostNameThenPhrase) {
  EnvGuard computer("COMPUTERNAME");
  EnvGuard host("HOSTNAME");

  ::setenv("COMPUTERNAME", "ESCRITORIO", 1);
  ::setenv("HOSTNAME", "notebook", 1);
  EXPECT_EQ(machine_name(), "ESCRITORIO");

  ::setenv("COMPUTERNAME", "", 1);  // set but empty is still used
  EXPECT_EQ(machine_name(), "");

  ::setenv("COMPUTERNAME", "\xff\xfe", 1);  // not valid text: skipped
  EXPECT_EQ(machine_name(), "notebook");

  ::unsetenv("COMPUTERNAME");
  EXPECT_EQ(machine_name(), "notebook");

  ::unsetenv("HOSTNAME");
  // The expected value is built the same way machine_name builds it, so the test holds on any
  // computer.
  char system_name[256] = {};
  ASSERT_EQ(::gethostname(system_name, sizeof system_name - 1), 0);
  EXPECT_EQ(machine_name(), system_name[0] != '\0' ? std::string(system_name) : std::string(kThisComputer));
}

TEST(ReadLockInfo, AcceptsTheTwoFormsOnly) {
  struct Case {
    std::string_view text;
    std::optional<LockInfo> expected;
  };
  const LockInfo pc{"PC", "2024-01-02T03:04:05Z"};
  // The second case has a nested "machine" key with a number, skipped because only top-level keys
  // count; the rest cover trailing text, a second value, a repeated or missing member, wrong types
  // and lengths, a bare scalar, blank text and a truncated object.
  const Case cases[] = {
      {R"({"machine":"PC","since":"2024-01-02T03:04:05Z"})", pc},
      {" \t\r\n{\"since\":\"2024-01-02T03:04:05Z\",\"x\":{\"machine\":1,\"y\":[1,2]},\"machine\":\"PC\"} \n", pc},
      {R"(["PC","2024-01-02T03:04:05Z"])", pc},
      {R"({"machine":"PC","since":"qualquer coisa"})", LockInfo{"PC", "qualquer coisa"}},
      {R"({"machine":"PC","since":"2024-01-02T03:04:05Z"}x)", std::nullopt},
      {R"({"machine":"PC","since":"2024-01-02T03:04:05Z"} {})", std::nullopt},
      {R"({"machine":"PC","machine":"PC","since":"s"})", std::nullopt},
      {R"({"machine":"PC"})", std::nullopt},
      {R"({"machine":7,"since":"s"})", std::nullopt},
      {R"({"machine":"PC","since":null})", std::nullopt},
      {R"({"machine":{"a":"b"},"since":"s"})", std::nullopt},
      {R"(["PC"])", std::nullopt},
      {R"(["PC","s","t"])", std::nullopt},
      {R"(["PC",1])", std::nullopt},
      {R"("PC")", std::nullopt},
      {"42", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {R"({"machine":"PC","since":"s")", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = read_lock_info(c.text);
    // ASSERT stops at the first case whose presence differs, before the fields of an empty result
    // are read.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->machine, c.expected->machine) << c.text;
      EXPECT_EQ(got->since, c.expected->since) << c.text;
    }
  }
}

TEST(LockInfoJson, CompactWithEscapes) {
  EXPECT_EQ(lock_info_json({"PC", "2024-01-02T03:04:05Z"}), R"({"machine":"PC","since":"2024-01-02T03:04:05Z"})");
  // Quotes and backslashes are escaped with a backslash.
  EXPECT_EQ(lock_info_json({"a\"b\\c", "s"}), R"({"machine":"a\"b\\c","since":"s"})");
  EXPECT_EQ(lock_info_json({"José", "s"}), "{\"machine\":\"José\",\"since\":\"s\"}");
}

TEST(LockInfoJson, NowIsUtcSeconds) {
  const std::string now = utc_now_text();
  // 20 characters is "YYYY-MM-DDTHH:MM:SSZ" with a four-digit year.
  ASSERT_EQ(now.size(), 20u) << now;
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
  // What the writer produces, the strict reader accepts.
  EXPECT_TRUE(read_lock_info(lock_info_json({"PC", now})).has_value());
}

TEST(LockSinceForDisplay, LocalTimeOrAsStored) {
  ::setenv("TZ", "America/Sao_Paulo", 1);
  ::tzset();
  struct Case {
    std::string_view since;
    std::string_view shown;
  };
  // Expected times are three hours behind UTC: 14:07Z shows 11:07, +01:00 means 13:07 UTC and so
  // 10:07, and 01:30Z on New Year's Day falls on the previous evening; a missing zone or an
  // impossible 29 February leaves the text as stored.
  constexpr Case cases[] = {
      {"2024-03-05T14:07:09Z", "05/03/2024 às 11:07"},
      {"2024-03-05t14:07:09.123z", "05/03/2024 às 11:07"},
      {"2024-03-05 14:07:09+01:00", "05/03/2024 às 10:07"},
      {"2024-01-01T01:30:00Z", "31/12/2023 às 22:30"},
      {"2024-03-05T14:07:09-03:00", "05/03/2024 às 14:07"},
      {"2024-03-05T14:07:09", "2024-03-05T14:07:09"},
      {"2023-02-29T10:00:00Z", "2023-02-29T10:00:00Z"},
      {"ontem à noite", "ontem à noite"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lock_since_for_display(c.since), c.shown) << c.since;
}

TEST(LockFile, WriteReadAndRemoveOnlyOurs) {
  db::TempDir dir;
  EXPECT_FALSE(read_lock_file(dir.path()).has_value());
  write_lock_file(dir.path(), {"PC", "2024-01-02T03:04:05Z"});
  // The file holds exactly the compact JSON, with no line end.
  EXPECT_EQ(read(dir.path() / "valmora.lock"), R"({"machine":"PC","since":"2024-01-02T03:04:05Z"})");
  ASSERT_TRUE(read_lock_file(dir.path()).has_value());

  EXPECT_FALSE(remove_lock_file_if_ours(dir.path(), "OUTRO"));
  EXPECT_TRUE(fs::exists(dir.path() / "valmora.lock"));
  EXPECT_FALSE(remove_lock_file_if_ours(dir.path(), "pc"));  // byte for byte
  EXPECT_TRUE(remove_lock_file_if_ours(dir.path(), "PC"));
  EXPECT_FALSE(fs::exists(dir.path() / "valmora.lock"));

  write(dir.path() / "valmora.lock", "não é json");
  // Text that is not JSON is never removed, even for the matching name.
  EXPECT_FALSE(remove_lock_file_if_ours(dir.path(), "PC"));
  EXPECT_TRUE(fs::exists(dir.path() / "valmora.lock"));

  // The open fails because the folder does not exist, and the error comes out as an AppError.
  EXPECT_THROW(write_lock_file(dir.path() / "nao-existe", {"PC", "s"}), AppError);
}

// Each running copy holds its folder; only the last one to leave is told it is the last, and a
// copy that starts while the last one gives the lock file back waits for it.
TEST(FolderHold, OnlyTheLastHolderIsToldSo) {
  db::TempDir dir;
  FolderHold first(dir.path());
  // Two holds in one process conflict like two copies, since flock locks belong to each open
  // descriptor.
  FolderHold second(dir.path());
  EXPECT_FALSE(first.last_holder());
  EXPECT_FALSE(second.last_holder());  // the first still holds the folder after asking
  // Assigning an empty object closes the second descriptor and releases its shared lock.
  second = FolderHold();
  // Now the first can turn exclusive, and it keeps that until it is destroyed at the end of the
  // test.
  EXPECT_TRUE(first.last_holder());
  // A folder that cannot be opened holds nothing, and last_holder then says true.
  EXPECT_TRUE(FolderHold(dir.file("nao-existe")).last_holder());
}

TEST(ResolveDataFolder, PointerFileCases) {
  db::TempDir app;
  db::TempDir chosen;
  const auto pointer = app.path() / "pasta-dos-dados.txt";

  auto found = resolve_data_folder(app.path());
  EXPECT_EQ(found.data_dir, app.path());
  EXPECT_FALSE(found.custom_location);
  EXPECT_FALSE(found.missing_location);

  // A pointer of only blanks counts as no pointer.
  write(pointer, " \n\t ");
  found = resolve_data_folder(app.path());
  EXPECT_EQ(found.data_dir, app.path());
  EXPECT_FALSE(found.missing_location);

  // Surrounding spaces and the CRLF end are trimmed before the path is checked.
  write(pointer, "  " + chosen.path().string() + "\r\n");
  found = resolve_data_folder(app.path());
  EXPECT_EQ(found.data_dir, chosen.path());
  EXPECT_TRUE(found.custom_location);
  EXPECT_FALSE(found.missing_location);

  const auto gone = chosen.path() / "sumiu";
  write(pointer, gone.string());
  found = resolve_data_folder(app.path());
  EXPECT_EQ(found.data_dir, app.path());
  EXPECT_FALSE(found.custom_location);
  EXPECT_EQ(found.missing_location, gone);

  const auto file = chosen.path() / "arquivo.txt";
  write(file, "x");
  // An existing plain file is not a folder, so it is reported as missing too.
  write(pointer, file.string());
  found = resolve_data_folder(app.path());
  EXPECT_EQ(found.data_dir, app.path());
  EXPECT_EQ(found.missing_location, file);
}

TEST(OpenAnywayMarker, WrittenThenTakenOnce) {
  db::TempDir app;
  const auto folder = app.path() / "nova" / "pasta";
  // A folder that does not exist yet simply has no marker.
  EXPECT_FALSE(take_open_anyway_marker(folder));
  // Writing creates both missing folders before the marker.
  write_open_anyway_marker(folder);
  EXPECT_EQ(read(folder / "abrir-mesmo-assim.txt"), "1");
  EXPECT_TRUE(take_open_anyway_marker(folder));
  EXPECT_FALSE(fs::exists(folder / "abrir-mesmo-assim.txt"));
  // Taking the marker deleted it, so a second take finds nothing.
  EXPECT_FALSE(take_open_anyway_marker(folder));
}

}  // namespace
}  // namespace valmora::location
