#pragma once
// The desktop's colour-scheme preference for the web view. GTK 3 reads it only from the theme's
// name; current desktops publish it through the settings portal (org.freedesktop.appearance
// color-scheme: 1 prefers dark). The web view's "prefers-color-scheme" follows GTK's
// gtk-application-prefer-dark-theme, so the portal's value is copied there, at start and on every
// change. Without a portal nothing changes.
namespace valmora::shell {

// Starts following the preference (asynchronously; returns at once).
void follow_desktop_color_scheme();

}  // namespace valmora::shell
