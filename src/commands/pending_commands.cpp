#include "src/commands/registry.h"

namespace valmora::commands {

namespace {

// The recognised commands whose handlers are not built yet. Remove a name here when its
// service's table (tables.h) starts serving it; the registry test fails while a name is both.
constexpr std::string_view kPending[] = {
    // Budgets, goals and projects (10).
    "get_budget_month", "set_budget", "remove_budget", "copy_previous_budgets", "get_budget_year",
    "set_year_budgets", "copy_previous_year_budgets", "create_seasonal_item", "update_seasonal_item",
    "delete_seasonal_item",
    // Recurring entries, subscriptions, calendar, forecast and alerts (6 of 16).
    "spending_alerts", "get_calendar", "sync_recurring", "get_forecast", "subscriptions_overview",
    "ignore_subscription",
    // Reports and statements (2 of 4).
    "get_tax_report", "year_review",
    // Import and export (2).
    "preview_import", "run_import",
};

}  // namespace

std::span<const std::string_view> pending_command_names() { return kPending; }

}  // namespace valmora::commands
