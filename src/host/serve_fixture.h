#pragma once
// Test-only: the real `valmora --serve` program for the end-to-end tests of the loopback host.
// `Valmora` starts it with its own application-data root (XDG_DATA_HOME), the machine name
// kMachine and the São Paulo time zone, reads the address line it prints, posts to its channel
// and stops it with SIGTERM. The code is in serve_fixture_test.cpp, which holds no tests and is
// built into the test binary only.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"

namespace valmora::testing {

// The machine name the program is given (COMPUTERNAME).
inline constexpr const char* kMachine = "PC-TESTE";
// The name of the application-data folder under XDG_DATA_HOME.
inline constexpr const char* kIdentifier = "br.com.valmora";

// One answer of the channel: the status and the JSON body (member order kept); status 0 and a
// null body when no answer came.
struct Answer {
  int status = 0;
  nlohmann::ordered_json body;
};

// One running `valmora --serve` whose XDG_DATA_HOME is `xdg`. Its stdout is read line by line,
// its stderr goes to the file "stderr.txt" in `xdg`. Killed when the object goes away unless
// terminate() stopped it first.
class Valmora {
 public:
  // `extra_env` ("NAME=value" each) is added to the program's environment, in the place of an
  // entry of the same name.
  explicit Valmora(const std::filesystem::path& xdg, const std::vector<std::string>& extra_env = {});
  ~Valmora();
  Valmora(const Valmora&) = delete;
  Valmora& operator=(const Valmora&) = delete;

  // Reads the next start address on stdout (after a restart the same process prints a new one).
  void read_address();

  // POST /ipc/<name> with the right token.
  Answer call(const std::string& name, const std::string& body = "");
  // The same, giving up after `seconds` without an answer (status 0 then).
  Answer call_within(const std::string& name, const std::string& body, int seconds);
  // POST /ipc/<name> with exactly `headers`; keeps the answer's headers for last_headers().
  Answer post(const std::string& name, const std::string& body, const httplib::Headers& headers);
  // The body of a call that must succeed (status 200).
  nlohmann::ordered_json ok(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // The error value of a call that must fail (status 400), as text.
  std::string error(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // A domain command through the `api` envelope, succeeding or failing as above.
  nlohmann::ordered_json api(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
  std::string api_error(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

  // SIGTERM, then the exit code (-1 when the process did not exit normally).
  int terminate();
  // Sends `signal` and waits up to `limit` for the process to end: its exit code (-1 when it did
  // not exit normally), or -2 when it was still running then (it is killed when the object goes).
  int end_within(int signal, std::chrono::milliseconds limit);

  std::string stderr_text() const;
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& token() const { return token_; }
  // A copy: the answers of calls made from several threads at once land here too.
  httplib::Headers last_headers() const {
    std::lock_guard lock(last_headers_mutex_);
    return last_headers_;
  }

 private:
  std::string next_line();

  std::filesystem::path stderr_file_;
  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = 0;
  std::string token_;
  mutable std::mutex last_headers_mutex_;
  httplib::Headers last_headers_;
};

// The member names of `object`, in their order.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object);

// A fresh XDG_DATA_HOME for the program, removed after the test.
class ServeTest : public ::testing::Test {
 protected:
  // The application-data folder the program uses (not made until it starts).
  std::filesystem::path app_dir() const { return xdg_.path() / kIdentifier; }

  db::TempDir xdg_;
};

}  // namespace valmora::testing
