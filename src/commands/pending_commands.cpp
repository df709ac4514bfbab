#include "src/commands/registry.h"

namespace valmora::commands {

// The recognised commands whose handlers are not built yet: none now. A name listed here while
// its service's table (tables.h) serves it fails the registry test.
std::span<const std::string_view> pending_command_names() { return {}; }

}  // namespace valmora::commands
