#pragma once
// The handler table of each service's command file. Adding a file: declare its table here and
// list it in kServiceTables (registry.cpp).
#include <span>

#include "src/commands/command.h"

namespace valmora::commands {

// family.cpp: the family, its members, passwords and the session.
std::span<const Command> family_commands();
// settings.cpp: the preferences, the money split and the dashboard layout.
std::span<const Command> settings_commands();
// backup_crypto.cpp: writing and recognising encrypted backups.
std::span<const Command> backup_crypto_commands();

// accounts.cpp: the accounts and their balances.
std::span<const Command> account_commands();
// transactions.cpp: the ledger's entries, their states and the summary.
std::span<const Command> transaction_commands();
// sharing.cpp: expense sharing and the settlements between members.
std::span<const Command> sharing_commands();
// history.cpp: the change history.
std::span<const Command> history_commands();
// attachments.cpp: the receipt files attached to entries.
std::span<const Command> attachment_commands();

// categories.cpp: the category tree and the suggested default set.
std::span<const Command> category_commands();
// rules.cpp: the categorisation rules and the category suggestions.
std::span<const Command> rule_commands();
// tags.cpp: the tags and the report by tag.
std::span<const Command> tag_commands();
// saved_filters.cpp: the saved filters of the entry list.
std::span<const Command> saved_filter_commands();
// bulk.cpp: changes to many entries at once and their undo.
std::span<const Command> bulk_commands();
// goals.cpp: the savings goals, their deposits, withdrawals and history.
std::span<const Command> goal_commands();
// projects.cpp: the projects and the assignment of entries to them.
std::span<const Command> project_commands();
// reports.cpp: the period reports and the annual statement.
std::span<const Command> report_commands();
// boletos.cpp: reading boletos and recording them as pending expenses.
std::span<const Command> boleto_commands();

// liabilities.cpp: loans and financings, their payments, extra amortizations and schedules.
std::span<const Command> liability_commands();
// investments.cpp: the investments, their movements and the portfolio.
std::span<const Command> investment_commands();
// online.cpp: the online features' switches and status.
std::span<const Command> online_commands();
// importer.cpp: statement files, their inspection.
std::span<const Command> import_commands();
// export.cpp: the export of entries to CSV or XLSX and the annual statement workbook.
std::span<const Command> export_commands();
// assets.cpp: vehicles, real estate and other goods kept by value.
std::span<const Command> asset_commands();
// patrimony.cpp: the net worth and its monthly snapshots.
std::span<const Command> patrimony_commands();

// cards.cpp: the credit cards, their invoices and purchases.
std::span<const Command> card_commands();
// recurring.cpp: the recurring rules, their list and the schedule preview.
std::span<const Command> recurring_commands();

// budgets.cpp: the month and year budgets and the seasonal items.
std::span<const Command> budget_commands();
// subscriptions.cpp: the subscriptions overview and the ignored subscriptions.
std::span<const Command> subscription_commands();
// insights.cpp: the spending alerts.
std::span<const Command> insight_commands();

// calendar.cpp: the month calendar.
std::span<const Command> calendar_commands();
// forecast.cpp: the cash-flow forecast.
std::span<const Command> forecast_commands();

}  // namespace valmora::commands
