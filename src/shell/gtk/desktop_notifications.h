#pragma once
// The notification service behind the page's Notification object: one desktop notification per
// call, sent to the session's notification server (org.freedesktop.Notifications) over D-Bus,
// with the title and the body escaped for markup. Sending is asynchronous and a missing or
// failing server is ignored: the page never waits for it and never sees its failure.
#include <string_view>

namespace valmora::shell {

void show_desktop_notification(std::string_view app_name, std::string_view title, std::string_view body);

}  // namespace valmora::shell
