/*
 * Checks the envelope text for a value, an empty answer, a coded error and a shell refusal.
 */
#include "src/shell/base/channel_reply.h"

#include <gtest/gtest.h>

namespace valmora::shell {
namespace {

TEST(ChannelReply, WrapsValuesAndErrorsForThePage) {
  EXPECT_EQ(reply_envelope({true, R"({"appVersion":"1.11.1","devMode":false})"}),
            R"({"ok":true,"value":{"appVersion":"1.11.1","devMode":false}})");
  EXPECT_EQ(reply_envelope({true, ""}), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope({false, R"({"code":"NOT_FOUND","message":"conta não encontrada"})"}),
            R"({"ok":false,"error":{"code":"NOT_FOUND","message":"conta não encontrada"}})");
  // The refusal's quotes come back escaped, so the error is a valid JSON string.
  EXPECT_EQ(reply_envelope(shell_refusal("comando \"x\" desconhecido")),
            R"({"ok":false,"error":"comando \"x\" desconhecido"})");
}

}  // namespace
}  // namespace valmora::shell
