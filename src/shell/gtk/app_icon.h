#pragma once
// The application's icon: PNG images of several sizes compiled into the executable (generated
// from src/shell/icons/ at build time) and set on the window.
#include <gtk/gtk.h>

#include <cstddef>

namespace valmora::shell {

struct IconImage {
  const unsigned char* data;
  std::size_t size;
};

// The compiled-in images (defined in the generated source).
extern const IconImage kIconImages[];
extern const std::size_t kIconImageCount;

// Sets every image that decodes as the window's icon (and as the default for the dialogs). An
// image that does not decode is skipped; with none, the window keeps no icon. Answers how many
// images were set.
std::size_t set_app_icon(GtkWindow* window);

}  // namespace valmora::shell
