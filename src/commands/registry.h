#pragma once
// The table of the two hundred domain commands: every name, the handlers joined from the
// services' tables, and the names whose handlers are still to come.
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

// The refusal of a recognised command whose handler has not been built yet.
inline constexpr std::string_view kNotYetAvailable = "este recurso ainda não está disponível";

// Every domain command name, grouped by domain.
[[nodiscard]] std::span<const std::string_view> command_names();

// The recognised names that have no handler yet; each answers INVALID_INPUT kNotYetAvailable.
// It shrinks as the services' handlers land and is empty when every command is built.
[[nodiscard]] std::span<const std::string_view> pending_command_names();

// The handler tables of the services, as joined by the program (tables.h).
[[nodiscard]] std::span<const std::span<const Command>> service_tables();

// A name table built from handler tables and a pending list. Lookup compares exact bytes,
// selects candidates by length first and allocates nothing. A name of the two hundred that has
// no handler answers the pending refusal.
class CommandTable {
 public:
  CommandTable(std::span<const std::span<const Command>> tables, std::span<const std::string_view> pending);

  // The command named exactly `name`, or nullptr for a name outside the table.
  [[nodiscard]] const Command* find(std::string_view name) const;
  // Whether a handler (not the pending refusal) serves `name`.
  [[nodiscard]] bool has_handler(std::string_view name) const;

  // What is wrong with the joined tables: a handled name outside the two hundred, a name
  // handled twice, a pending name outside the two hundred or listed twice, a name both handled
  // and pending, a name neither handled nor pending. Empty when the tables are sound.
  [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::array<Command, kCommandCount> commands_{};
  std::array<bool, kCommandCount> handled_{};
  // Indexes into command_names() by name length.
  std::array<std::vector<std::size_t>, kLongestCommandName + 1> by_length_{};
  std::vector<std::string> problems_;
};

// The program's table: service_tables() and pending_command_names(), built once.
[[nodiscard]] const CommandTable& command_table();

}  // namespace valmora::commands
