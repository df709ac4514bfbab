#pragma once
// The table of the two hundred domain commands: every name and the handlers joined from the
// services' tables.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/commands/command.h"

namespace valmora::commands {

inline constexpr std::size_t kCommandCount = 200;
inline constexpr std::size_t kLongestCommandName = 29;

// Every domain command name, grouped by domain.
[[nodiscard]] std::span<const std::string_view> command_names();

// The handler tables of the services, as joined by the program (tables.h).
[[nodiscard]] std::span<const std::span<const Command>> service_tables();

// A name table built from handler tables; where two rows name the same command, the first
// serves it. Lookup compares exact bytes, selects candidates by length first and allocates
// nothing.
class CommandTable {
 public:
  explicit CommandTable(std::span<const std::span<const Command>> tables);

  // The command named exactly `name`, or nullptr for a name outside the table or one no row
  // serves (a broken table, which problems() names).
  [[nodiscard]] const Command* find(std::string_view name) const;

  // What is wrong with the joined tables: a name outside the two hundred, a row without a
  // handler, a name handled twice, a name no row handles. Empty when each of the two hundred
  // names has exactly one handler.
  [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::array<Command, kCommandCount> commands_{};
  // Indexes into command_names() by name length.
  std::array<std::vector<std::size_t>, kLongestCommandName + 1> by_length_{};
  std::vector<std::string> problems_;
};

// The program's table: service_tables(), built once.
[[nodiscard]] const CommandTable& command_table();

}  // namespace valmora::commands
