/*
 * Builds the registry that joins a fixed list of 200 command names with the handler rows each
 * service supplies. The names array fixes every command's index, and the service list is a set of
 * functions that each return one service's rows. CommandTable's constructor puts each name at its
 * index and groups the indexes by name length. It then copies each row into its name's slot, and
 * records a problem text instead of failing when a row names an unknown command, has no handler,
 * or finds its slot already taken, or when a name is left unserved. find compares only against
 * names of the same length. command_table builds the program's table from service_tables once, on
 * first use.
 */
#include "src/commands/registry.h"

#include <fmt/format.h>

#include "src/commands/tables.h"

namespace valmora::commands {

namespace {

// The order here gives each command its index into commands_ and by_length_. A name listed twice
// would still pass the size check below: index_of always returns the first index, so the second
// slot would stay without a handler and the constructor would report it.
constexpr std::string_view kCommandNames[] = {
    // Core foundation and data store (25).
    "auth_status", "login", "logout", "set_own_password", "remove_own_password", "reset_member_password",
    "save_backup_copy", "set_auto_backup", "save_encrypted_backup", "is_encrypted_backup", "get_family",
    "setup_family", "rename_family", "add_family_member", "rename_family_member", "remove_family_member",
    "get_preferences", "set_theme", "set_backup_copy_dir", "set_reminders", "get_dashboard_layout",
    "get_money_split", "set_money_split", "set_dashboard_layout", "set_usage_mode",
    // Accounts, transactions, sharing, history and attachments (26).
    "list_accounts", "create_account", "update_account", "archive_account", "reactivate_account",
    "delete_account", "list_attachments", "add_attachment", "delete_attachment", "open_attachment",
    "attachments_usage", "list_history", "get_shares", "set_shares", "sharing_overview", "add_settlement",
    "undo_settlement", "list_transactions", "set_transaction_reconciled", "transaction_summary",
    "create_transaction", "update_transaction", "cancel_transaction", "get_account_balances",
    "list_overdue_pending", "settle_pending",
    // Categories, tags, rules, saved filters and bulk edit (27).
    "set_category_options", "list_categories", "create_category", "update_category", "archive_category",
    "reactivate_category", "delete_category", "create_default_categories", "list_rules", "create_rule",
    "update_rule", "delete_rule", "suggest_rule_pattern", "suggest_category", "recategorization_count",
    "list_tags", "create_tag", "rename_tag", "delete_tag", "report_by_tag", "bulk_update_transactions",
    "undo_bulk_update", "list_saved_filters", "create_saved_filter", "update_saved_filter",
    "reorder_saved_filters", "delete_saved_filter",
    // Credit cards and invoices (22).
    "list_cards", "get_card", "create_card", "update_card", "archive_card", "reactivate_card", "delete_card",
    "preview_card_purchase", "create_card_purchase", "update_card_purchase", "cancel_card_purchase",
    "pay_invoice", "undo_invoice_payment", "sync_cards", "charge_late_fees", "refund_card_purchase",
    "undo_card_refund", "prepay_card_invoice", "undo_card_prepayment", "list_card_credits",
    "anticipate_installments", "undo_anticipation",
    // Budgets, goals and projects (27).
    "get_budget_month", "set_budget", "remove_budget", "copy_previous_budgets", "get_budget_year",
    "set_year_budgets", "copy_previous_year_budgets", "create_seasonal_item", "update_seasonal_item",
    "delete_seasonal_item", "list_goals", "monthly_expense_average", "create_goal", "update_goal",
    "deposit_goal", "withdraw_goal", "goal_history", "archive_goal", "reactivate_goal", "delete_goal",
    "list_projects", "get_project", "create_project", "update_project", "set_project_active",
    "delete_project", "assign_project",
    // Recurring entries, subscriptions, boletos, calendar, forecast and alerts (16).
    "spending_alerts", "get_calendar", "read_boleto", "create_boleto", "list_recurring", "preview_recurring",
    "create_recurring", "update_recurring", "pause_recurring", "resume_recurring", "end_recurring",
    "delete_recurring", "sync_recurring", "get_forecast", "subscriptions_overview", "ignore_subscription",
    // Investments and portfolio (19).
    "list_investments", "create_investment", "update_investment", "update_investment_value",
    "archive_investment", "reactivate_investment", "delete_investment", "deposit_investment",
    "redeem_investment", "investment_movements", "undo_investment_movement", "rebuild_investment_from_index",
    "list_dividends", "add_dividend", "undo_dividend", "get_allocation", "set_allocation_targets",
    "portfolio_returns", "portfolio_history",
    // Online data (3).
    "online_status", "current_cdi_annual", "set_online_feature",
    // Liabilities, assets and net worth (21).
    "list_assets", "create_asset", "update_asset", "update_asset_value", "archive_asset", "reactivate_asset",
    "delete_asset", "list_liabilities", "create_liability", "update_liability", "register_liability_payment",
    "list_liability_payments", "settle_liability", "archive_liability", "reactivate_liability",
    "delete_liability", "liability_schedule", "simulate_extra_amortization", "amortize_liability",
    "undo_extra_amortization", "get_patrimony",
    // Reports and statements (10).
    "get_tax_report", "report_expenses_by_category", "report_income_by_category", "report_cash_flow",
    "report_balance_evolution", "report_expense_split", "report_top_expenses", "year_review",
    "annual_statement", "export_annual_statement",
    // Import and export (4).
    "inspect_import_file", "preview_import", "run_import", "export_transactions",
};
// Breaks the build when a name is added or removed without also changing kCommandCount.
static_assert(std::size(kCommandNames) == kCommandCount);

// One row per service command file (tables.h).
using TableFn = std::span<const Command> (*)();
// Rows are joined in this order, so when two tables serve the same name, the table listed earlier
// serves it and the later row is reported as a second handler.
constexpr TableFn kServiceTables[] = {
    family_commands,
    settings_commands,
    backup_crypto_commands,
    account_commands,
    transaction_commands,
    sharing_commands,
    history_commands,
    attachment_commands,
    category_commands,
    rule_commands,
    tag_commands,
    saved_filter_commands,
    bulk_commands,
    liability_commands,
    asset_commands,
    patrimony_commands,
    goal_commands,
    project_commands,
    report_commands,
    boleto_commands,
    investment_commands,
    online_commands,
    import_commands,
    export_commands,
    card_commands,
    recurring_commands,
    budget_commands,
    subscription_commands,
    calendar_commands,
    forecast_commands,
    insight_commands,
};

// A linear scan, used only while the table is built. It returns kCommandCount as the "not a known
// name" mark that the constructor tests for.
std::size_t index_of(std::string_view name) {
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    if (kCommandNames[i] == name) return i;
  }
  return kCommandCount;
}

}  // namespace

std::span<const std::string_view> command_names() { return kCommandNames; }

std::span<const std::span<const Command>> service_tables() {
  // A function-local static, so the table functions run once, on the first call. The returned span
  // views this vector for the rest of the program.
  static const std::vector<std::span<const Command>> tables = [] {
    std::vector<std::span<const Command>> out;
    for (const TableFn fn : kServiceTables) out.push_back(fn());
    return out;
  }();
  return tables;
}

CommandTable::CommandTable(std::span<const std::span<const Command>> tables) {
  // Every slot gets its name before any row is read, so a slot no row serves still has a name for
  // the final problem message. Each name must be at most kLongestCommandName bytes long, because
  // by_length_ has one bucket per length from 0 to that value.
  for (std::size_t i = 0; i < kCommandCount; ++i) {
    commands_[i].name = kCommandNames[i];
    by_length_[kCommandNames[i].size()].push_back(i);
  }
  // The checks run in a fixed order: unknown name, then missing handler, then slot already filled.
  // For example, with two "login" rows the first is copied and the second gives "tem mais de um
  // handler". A "logout" row with a null run gives "a linha ... não tem handler", leaves the slot
  // empty, and is then named again by the last loop.
  for (const auto& table : tables) {
    for (const Command& c : table) {
      const std::size_t i = index_of(c.name);
      if (i == kCommandCount) {
        problems_.push_back(fmt::format("o comando {} não está na tabela de nomes", c.name));
      } else if (c.run == nullptr) {
        problems_.push_back(fmt::format("a linha do comando {} não tem handler", c.name));
      } else if (commands_[i].run != nullptr) {
        problems_.push_back(fmt::format("o comando {} tem mais de um handler", c.name));
      } else {
        commands_[i] = c;
        // The name is taken again from kCommandNames, so the slot always carries the registry's
        // entry for its index.
        commands_[i].name = kCommandNames[i];
      }
    }
  }
  // Each slot still without a handler is named exactly once. A table serving only login therefore
  // adds kCommandCount − 1 of these messages.
  for (const Command& c : commands_) {
    if (c.run == nullptr) problems_.push_back(fmt::format("o comando {} não tem handler", c.name));
  }
}

const Command* CommandTable::find(std::string_view name) const {
  // Guards the by_length_ index. An empty name reaches bucket 0, which holds no indexes, and so
  // gets nullptr.
  if (name.size() > kLongestCommandName) return nullptr;
  for (const std::size_t i : by_length_[name.size()]) {
    // The bytes must match exactly, so "Login" or "login\0" are not found. A known name whose slot
    // has no handler also gives nullptr, just like an unknown name; only problems() tells the two
    // apart.
    if (kCommandNames[i] == name) return commands_[i].run != nullptr ? &commands_[i] : nullptr;
  }
  return nullptr;
}

const CommandTable& command_table() {
  // Built on the first call and shared by every later call. The problems it finds are only kept
  // here, not acted on.
  static const CommandTable table(service_tables());
  return table;
}

}  // namespace valmora::commands
