// The table of the two hundred command names and the joined handler tables.
#include "src/commands/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace valmora::commands {
namespace {

TEST(CommandTable, TheProgramTableIsSound) {
  // A handled name outside the table, a name handled twice or a name no row handles all show
  // up here.
  EXPECT_EQ(command_table().problems(), std::vector<std::string>{});
}

TEST(CommandTable, TwoHundredDistinctNamesAllRecognised) {
  const auto names = command_names();
  ASSERT_EQ(names.size(), kCommandCount);
  const std::set<std::string_view> distinct(names.begin(), names.end());
  EXPECT_EQ(distinct.size(), kCommandCount);
  std::size_t shortest = 100;
  std::size_t longest = 0;
  for (const auto name : names) {
    const Command* c = command_table().find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->name, name);
    EXPECT_NE(c->run, nullptr) << name;
    shortest = std::min(shortest, name.size());
    longest = std::max(longest, name.size());
  }
  EXPECT_EQ(shortest, 5u);
  EXPECT_EQ(longest, kLongestCommandName);
}

TEST(CommandTable, MatchingIsExactBytes) {
  const std::string_view unknown[] = {"Login",
                                      "LOGIN",
                                      "login ",
                                      " login",
                                      "",
                                      "logi",
                                      "loginx",
                                      "list_accounts\n",
                                      "export_annual_statement_too_long_name",
                                      std::string_view("login\0", 6)};
  for (const auto name : unknown) EXPECT_EQ(command_table().find(name), nullptr) << name;
  EXPECT_NE(command_table().find("login"), nullptr);
}

json answer_42(Ctx&, const json&, const Command&) { return 42; }

TEST(CommandTable, ReportsBrokenTables) {
  const Command extra[] = {{"login", &answer_42, OwnerOnly::no},
                           {"login", &answer_42, OwnerOnly::no},
                           {"not_a_command", &answer_42, OwnerOnly::no},
                           {"logout", nullptr, OwnerOnly::no}};
  const std::span<const Command> tables[] = {extra};
  const CommandTable table(tables);
  const auto& p = table.problems();
  auto has = [&](std::string_view text) { return std::find(p.begin(), p.end(), text) != p.end(); };
  EXPECT_TRUE(has("o comando login tem mais de um handler"));
  EXPECT_TRUE(has("o comando not_a_command não está na tabela de nomes"));
  EXPECT_TRUE(has("a linha do comando logout não tem handler"));
  EXPECT_TRUE(has("o comando logout não tem handler"));
  EXPECT_TRUE(has("o comando auth_status não tem handler"));
  EXPECT_FALSE(has("o comando login não tem handler"));
  // Every name but login is left without a handler, and each is named once.
  EXPECT_EQ(p.size(), 3u + (kCommandCount - 1));
  ASSERT_NE(table.find("login"), nullptr);
  EXPECT_EQ(table.find("login")->run, &answer_42);
  // A name no row serves is not found (it would answer as unknown), nor is one outside the table.
  EXPECT_EQ(table.find("logout"), nullptr);
  EXPECT_EQ(table.find("not_a_command"), nullptr);
}

}  // namespace
}  // namespace valmora::commands
