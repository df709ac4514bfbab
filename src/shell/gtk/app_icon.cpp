/*
 * Decodes each compiled-in PNG into a pixbuf and hands the resulting list both to the window and
 * to GTK's default icon list.
 */
#include "src/shell/gtk/app_icon.h"

namespace valmora::shell {

namespace {

GdkPixbuf* decode(const IconImage& image) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  // On failure the loader is still closed before it is released.
  if (gdk_pixbuf_loader_write(loader, image.data, image.size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The pixbuf belongs to the loader; this extra reference keeps it alive after the loader is
    // released.
    if (pixbuf != nullptr) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

std::size_t set_app_icon(GtkWindow* window) {
  GList* icons = nullptr;
  std::size_t count = 0;
  for (std::size_t i = 0; i < kIconImageCount; ++i) {
    if (GdkPixbuf* pixbuf = decode(kIconImages[i])) {
      icons = g_list_append(icons, pixbuf);
      ++count;
    }
  }
  if (icons != nullptr) {
    gtk_window_set_icon_list(window, icons);
    gtk_window_set_default_icon_list(icons);
    // This list and its references are dropped; the window keeps its own.
    g_list_free_full(icons, g_object_unref);
  }
  return count;
}

}  // namespace valmora::shell
