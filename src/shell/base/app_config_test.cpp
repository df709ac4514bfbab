/*
 * Checks the built configuration's values and its permission and call lookups, and that
 * run_on_own_thread really runs on another thread with the asked stack and hands exceptions back.
 */
#include "src/shell/base/app_config.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace valmora::shell {
namespace {

TEST(AppConfig, DescribesTheProductAndItsWindow) {
  // Goes through the own-thread path, so this also checks that the config built on the other
  // thread reaches the caller whole.
  const AppConfig config = build_app_config_on_own_thread();
  EXPECT_EQ(config.product.product_name, "Valmora");
  EXPECT_EQ(config.product.executable_name, "valmora");
  EXPECT_EQ(config.product.version, "1.11.1");
  EXPECT_TRUE(config.product.identifier.ends_with(".valmora"));
  EXPECT_EQ(config.product.description, "Valmora — gestão financeira familiar");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.title, "Valmora");
  EXPECT_EQ(config.window.width, 1366.0);
  EXPECT_EQ(config.window.height, 860.0);
  EXPECT_EQ(config.window.min_width, 1024.0);
  EXPECT_EQ(config.window.min_height, 640.0);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
            "connect-src ipc:");
}

TEST(AppConfig, GrantsTheTwoServicesToTheMainWindowOnly) {
  const AppConfig config = build_app_config();
  for (auto permission : {kCorePermission, kDialogPermission, kNotificationPermission}) {
    EXPECT_TRUE(config.allows("main", permission)) << permission;
    EXPECT_FALSE(config.allows("other", permission)) << permission;
  }
  // A permission that no capability grants is refused even to main.
  EXPECT_FALSE(config.allows("main", "shell:execute"));
  ASSERT_NE(config.service_for_call("open_dialog"), nullptr);
  EXPECT_EQ(config.service_for_call("save_dialog")->kind, ServiceKind::FileDialog);
  EXPECT_EQ(config.service_for_call("get_system_status"), nullptr);
  // Call names match exactly, case included.
  EXPECT_EQ(config.service_for_call("Open_dialog"), nullptr);
}

TEST(AppConfig, OwnThreadHasTheAskedStackAndPassesFailuresOn) {
  std::size_t size = 0;
  bool other_thread = false;
  const auto caller = pthread_self();
  run_on_own_thread(kConfigThreadStackBytes, [&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attr;
    // pthread_getattr_np is a GNU extension; reading the running thread's own attributes shows the
    // stack it was really given.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  });
  EXPECT_TRUE(other_thread);
  // GE rather than EQ lets the system give a larger stack than asked.
  EXPECT_GE(size, kConfigThreadStackBytes);
  // The logic_error comes back as itself, not wrapped in a runtime_error.
  EXPECT_THROW(run_on_own_thread(kConfigThreadStackBytes, [] { throw std::logic_error("falhou"); }), std::logic_error);
}

}  // namespace
}  // namespace valmora::shell
