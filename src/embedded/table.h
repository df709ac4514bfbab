#pragma once
// The table that the build generates from dist/ (see ui/tools/embed_files.cpp).
#include <cstddef>

#include "src/embedded/embedded_files.h"

namespace valmora::embedded::detail {

struct Table {
  const EmbeddedFile* files;  // sorted by path, byte order, no duplicates
  std::size_t count;
};

// Defined by the generated source.
Table table();

}  // namespace valmora::embedded::detail
