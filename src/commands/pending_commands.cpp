#include "src/commands/registry.h"

namespace valmora::commands {

namespace {

// The recognised commands whose handlers are not built yet. Remove a name here when its
// service's table (tables.h) starts serving it; the registry test fails while a name is both.
constexpr std::string_view kPending[] = {
    // Reports and statements (1).
    "year_review",
};

}  // namespace

std::span<const std::string_view> pending_command_names() { return kPending; }

}  // namespace valmora::commands
