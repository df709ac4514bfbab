/*
 * Turns one `audit_log` row into a HistoryEntry: a Portuguese summary line plus the changed
 * columns in display form. build_history_entry takes the payload's "old" and "new" row objects,
 * gathers their columns, drops hidden and unchanged ones and formats each value through
 * format_history_value. It may rename a one-column update as archive, restore or cancel. The
 * constant tables decide labels, grammatical articles, referenced tables and money, yes/no, date,
 * percent and enum display. Referenced names are read through HistoryContext, whose `names` map
 * caches each (table, id) answer, misses included, for as long as that context lives.
 */
#include "core/src/services/history/render.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/text/json_depth.h"

namespace valmora::services::history {

namespace {

// entity is the audit_log entity and the only audited names. label becomes entity_label, and
// with_article goes into summaries such as "criou a tag". audited_tables returns them in this
// order.
constexpr AuditedTable kAuditedTables[] = {
    {"transactions", "Lançamento", "o lançamento"},
    {"accounts", "Conta", "a conta"},
    {"credit_cards", "Cartão", "o cartão"},
    {"categories", "Categoria", "a categoria"},
    {"budgets", "Orçamento", "o orçamento"},
    {"goals", "Meta", "a meta"},
    {"investments", "Investimento", "o investimento"},
    {"liabilities", "Dívida", "a dívida"},
    {"assets", "Bem", "o bem"},
    {"recurring_transactions", "Recorrência", "a recorrência"},
    {"projects", "Projeto", "o projeto"},
    {"tags", "Tag", "a tag"},
    {"family_members", "Membro", "o membro"},
    {"seasonal_items", "Item sazonal", "o item sazonal"},
    {"settings", "Configuração", "a configuração"},
};

// A key/text pair searched by linear scan; the first matching key wins.
struct Pair {
  std::string_view key;
  std::string_view text;
};

template <std::size_t N>
std::optional<std::string_view> find_text(const Pair (&table)[N], std::string_view key) {
  for (const Pair& p : table) {
    if (p.key == key) return p.text;
  }
  return std::nullopt;
}

template <std::size_t N>
bool contains(const std::string_view (&list)[N], std::string_view value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// These columns never appear as changes in any table. An update that touches only them produces no
// entry.
constexpr std::string_view kHiddenEverywhere[] = {
    "id",           "family_id",        "created_at",       "invoice_id",       "recurring_id",
    "recurring_date", "reconciled_at", "accrued_until",    "quote_updated_at", "currency",
    "payment_method", "auto_debit_since", "target_base_month",
};

// A column missing here is labelled by its raw name. Both interest columns share the label "juros
// ao mês".
constexpr Pair kColumnLabels[] = {
    {"account_id", "conta"},
    {"active", "ativo"},
    {"amortization", "amortização"},
    {"amount", "valor"},
    {"amount_rule", "regra do valor"},
    {"application_date", "data da aplicação"},
    {"average_price", "preço médio"},
    {"benefit_kind", "tipo do vale"},
    {"benefit_provider", "operadora"},
    {"boleto_code", "boleto"},
    {"brand", "bandeira"},
    {"budget", "orçamento"},
    {"budget_rollover", "sobra passa para o mês seguinte"},
    {"business_days", "só em dia útil"},
    {"business_shift", "dia não útil"},
    {"category_id", "categoria"},
    {"closing_day", "dia do fechamento"},
    {"color", "cor"},
    {"credit_card_id", "cartão"},
    {"credit_limit", "limite"},
    {"current_amount", "valor guardado"},
    {"current_balance", "saldo devedor"},
    {"current_value", "valor atual"},
    {"daily_amount", "valor por dia útil"},
    {"date", "data"},
    {"day_rule", "regra do dia"},
    {"day_rule_n", "dia da regra"},
    {"days_reference", "dias úteis de referência"},
    {"deadline", "prazo"},
    {"description", "descrição"},
    {"destination_account_id", "conta de destino"},
    {"due_day", "dia do vencimento"},
    {"end_date", "fim"},
    {"end_year", "ano final"},
    {"first_due_date", "primeiro vencimento"},
    {"frequency", "frequência"},
    {"icon", "ícone"},
    {"indexer", "indexador"},
    {"indexer_percent_bp", "percentual do indexador"},
    {"inflation_adjusted", "corrigida pela inflação"},
    {"initial_balance", "saldo inicial"},
    {"initial_balance_date", "data do saldo inicial"},
    {"institution", "instituição"},
    {"interest_rate_monthly_bp", "juros ao mês"},
    {"interest_rate_monthly_ppm", "juros ao mês"},
    {"interval_count", "intervalo"},
    {"invested_amount", "valor aplicado"},
    {"investment_id", "investimento"},
    {"kind", "tipo"},
    {"minimum_percent_bp", "pagamento mínimo"},
    {"month", "mês"},
    {"name", "nome"},
    {"notes", "observações"},
    {"occurrences", "ocorrências"},
    {"original_amount", "valor original"},
    {"owner_user_id", "titular"},
    {"paid_installments", "parcelas pagas"},
    {"parent_id", "categoria-mãe"},
    {"payment_account_id", "conta de pagamento"},
    {"project_id", "projeto"},
    {"quantity_e8", "quantidade"},
    {"quote_symbol", "código na bolsa"},
    {"responsible_user_id", "responsável"},
    {"role", "papel"},
    {"start_date", "início"},
    {"start_year", "ano inicial"},
    {"status", "situação"},
    {"target_amount", "valor da meta"},
    {"target_base", "valor-base"},
    {"tax_deductible", "dedutível no IR"},
    {"total_installments", "parcelas"},
    {"type", "tipo"},
    {"user_id", "pessoa"},
    {"value", "valor"},
    {"year", "ano"},
};

// label_article picks the article from the translated label, not the column: plural feminine takes
// "as", feminine "a", and everything else "o".
constexpr std::string_view kPluralFeminineLabels[] = {"observações", "parcelas", "parcelas pagas", "ocorrências"};
constexpr std::string_view kFeminineLabels[] = {
    "descrição",   "data",          "conta",        "conta de destino",      "categoria",
    "situação",    "instituição",   "bandeira",     "cor",                   "categoria-mãe",
    "quantidade",  "frequência",    "regra do dia", "regra do valor",        "operadora",
    "data do saldo inicial", "data da aplicação", "amortização", "conta de pagamento", "pessoa",
};

// Reference columns and the table whose `name` they show.
constexpr Pair kReferenceColumns[] = {
    {"user_id", "users"},
    {"owner_user_id", "users"},
    {"responsible_user_id", "users"},
    {"category_id", "categories"},
    {"parent_id", "categories"},
    {"account_id", "accounts"},
    {"destination_account_id", "accounts"},
    {"payment_account_id", "accounts"},
    {"project_id", "projects"},
    {"investment_id", "investments"},
    {"credit_card_id", "credit_cards"},
};

// One constant statement per referenced table.
constexpr Pair kNameQueries[] = {
    {"users", "SELECT name FROM users WHERE id = ?1"},
    {"categories", "SELECT name FROM categories WHERE id = ?1"},
    {"accounts", "SELECT name FROM accounts WHERE id = ?1"},
    {"projects", "SELECT name FROM projects WHERE id = ?1"},
    {"investments", "SELECT name FROM investments WHERE id = ?1"},
    {"credit_cards", "SELECT name FROM credit_cards WHERE id = ?1"},
};

// Integer values of these columns are shown through money::format_brl.
constexpr std::string_view kMoneyColumns[] = {
    "amount",          "initial_balance", "credit_limit",    "target_amount", "current_amount",
    "average_price",   "invested_amount", "current_value",   "original_amount", "current_balance",
    "budget",          "daily_amount",    "target_base",
};

// 0 shows as "não"; any other integer shows as "sim".
constexpr std::string_view kYesNoColumns[] = {"active", "business_days", "budget_rollover", "tax_deductible",
                                              "inflation_adjusted"};

// These values are reordered from year-month-day to day/month/year when their first ten bytes are
// single-byte.
constexpr std::string_view kDateColumns[] = {"date",     "start_date",       "end_date",      "deadline",
                                             "application_date", "initial_balance_date", "first_due_date"};

struct EnumValue {
  std::string_view column;
  std::string_view stored;
  std::string_view shown;
};

// Display text is keyed by column and stored value together. The same stored value, such as
// "fixed" or "income", can read differently per column.
constexpr EnumValue kEnumValues[] = {
    {"type", "income", "receita"},
    {"type", "expense", "despesa"},
    {"type", "transfer", "transferência"},
    {"type", "checking", "conta corrente"},
    {"type", "savings", "poupança"},
    {"type", "wallet", "carteira"},
    {"type", "benefit", "vale"},
    {"kind", "income", "receita"},
    {"kind", "expense", "despesa"},
    {"role", "owner", "dono"},
    {"role", "member", "membro"},
    {"status", "pending", "previsto"},
    {"status", "confirmed", "confirmado"},
    {"status", "cancelled", "cancelado"},
    {"day_rule", "fixed", "mesmo dia"},
    {"day_rule", "calendar_from_end", "dia contado do fim"},
    {"day_rule", "business_day", "dia útil"},
    {"day_rule", "business_from_end", "dia útil contado do fim"},
    {"frequency", "daily", "diária"},
    {"frequency", "weekly", "semanal"},
    {"frequency", "monthly", "mensal"},
    {"frequency", "yearly", "anual"},
    {"amount_rule", "fixed", "valor fixo"},
    {"amount_rule", "per_business_day", "por dia útil"},
    {"benefit_kind", "meal", "refeição"},
    {"benefit_kind", "food", "alimentação"},
    {"benefit_kind", "flex", "flexível"},
    {"benefit_kind", "fuel", "combustível"},
    {"benefit_kind", "other", "outro"},
    {"business_shift", "none", "manter"},
    {"business_shift", "next", "adiar"},
    {"business_shift", "previous", "antecipar"},
    {"days_reference", "same_month", "o próprio mês"},
    {"days_reference", "previous_month", "o mês anterior"},
    {"days_reference", "next_month", "o mês seguinte"},
};

// Labels used as the record name of settings rows; unknown keys are shown as stored.
constexpr Pair kSettingLabels[] = {
    {"theme", "tema"},
    {"data_dir", "local dos dados"},
    {"reminders", "lembretes"},
    {"usage_mode", "modo de uso"},
    {"reminder_days", "antecedência dos lembretes"},
};

// Shown for a reference id whose name cannot be found.
constexpr std::string_view kDeleted = "(excluído)";
// Feminine form for a budget's missing category.
constexpr std::string_view kDeletedCategory = "(excluída)";
// Fills the empty side of a one-change summary, as in "vazio → R$ 10,00".
constexpr std::string_view kNoValue = "vazio";
// Actor named in the summary when the row has no user name.
constexpr std::string_view kNobody = "O app";

// The text a value is worked on as: a string's content, any other value's compact JSON.
std::string value_text(const json& value) {
  // Strings lose their quotes and other values keep their JSON text, so 1 gives "1" and true gives
  // "true".
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

std::optional<std::int64_t> as_int64(const json& value) {
  // Signed integers pass as they are. Unsigned ones pass only up to the int64 maximum, while
  // floats, strings and larger numbers give nullopt and skip the numeric formats.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
  }
  return std::nullopt;
}

// A member of a row object, or null.
const json& member(const json& row, std::string_view column) {
  // A function-local static null returned by reference, so callers can bind the result as const
  // json& just as they would a real member.
  static const json kNull;
  if (!row.is_object()) return kNull;
  const auto it = row.find(std::string(column));
  return it == row.end() ? kNull : *it;
}

std::optional<std::string> non_empty_text(const json& value) {
  // An empty string counts as no value.
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) return value.get<std::string>();
  return std::nullopt;
}

std::string_view label_article(std::string_view label) {
  if (contains(kPluralFeminineLabels, label)) return "as";
  if (contains(kFeminineLabels, label)) return "a";
  return "o";
}

// A missing or non-integer value reads as 0, so a budget with no month shows "00".
std::int64_t integer_or_zero(const json& value) { return as_int64(value).value_or(0); }

}  // namespace

std::span<const AuditedTable> audited_tables() { return kAuditedTables; }

const AuditedTable* find_audited_table(std::string_view entity) {
  for (const AuditedTable& t : kAuditedTables) {
    if (t.entity == entity) return &t;
  }
  return nullptr;
}

std::optional<std::string> lookup_reference_name(HistoryContext& ctx, std::string_view table, const std::string& id) {
  // Tables without a name query give nullopt and are not cached.
  const auto sql = find_text(kNameQueries, table);
  if (!sql) return std::nullopt;
  auto key = std::make_pair(std::string(table), id);
  // Misses are cached too, so a deleted id repeated down a page is queried once.
  if (const auto it = ctx.names.find(key); it != ctx.names.end()) return it->second;
  std::optional<std::string> name;
  try {
    name = ctx.db.query_one(*sql, [](const db::Row& row) { return row.text(0); }, id);
  } catch (const AppError&) {
    // A failed lookup shows the name as missing; the page is still worth reading.
    name = std::nullopt;
  }
  ctx.names.emplace(std::move(key), name);
  return name;
}

// divisor is expected to be a power of ten, whose zeros set the fraction width. Example: 1250 with
// 100 gives whole 12 and fraction "50", trimmed to "5", so "12,5%". 300 with 100 gives "3%".
std::string format_scaled_percent(std::int64_t value, std::int64_t divisor) {
  std::string sign;
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    sign = "-";
    // Two's complement negation on the unsigned copy gives the magnitude without overflowing at
    // INT64_MIN.
    magnitude = ~magnitude + 1;  // also right for the most negative value
  }
  const auto d = static_cast<std::uint64_t>(divisor);
  std::size_t digits = 0;
  for (std::uint64_t p = d; p > 1; p /= 10) ++digits;
  const std::uint64_t whole = magnitude / d;
  // Zero padding keeps leading zeros: 7 with divisor 100 becomes "07", so "0,07%".
  std::string fraction = fmt::format("{:0{}}", magnitude % d, digits);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.empty()) return fmt::format("{}{}%", sign, whole);
  return fmt::format("{}{},{}%", sign, whole, fraction);
}

std::optional<std::string> format_history_value(HistoryContext& ctx, std::string_view column, const json& value) {
  // Null and empty strings mean no value. The checks then run in order: reference, integer
  // formats, dates, enums and raw text.
  if (value.is_null()) return std::nullopt;
  if (value.is_string() && value.get_ref<const std::string&>().empty()) return std::nullopt;
  std::string text = value_text(value);

  if (const auto table = find_text(kReferenceColumns, column)) {
    // The id is matched as text whatever its JSON type; an unresolved id shows "(excluído)".
    return lookup_reference_name(ctx, *table, text).value_or(std::string(kDeleted));
  }

  if (const auto number = as_int64(value)) {
    if (contains(kMoneyColumns, column)) return money::format_brl(*number);
    if (contains(kYesNoColumns, column)) return std::string(*number == 0 ? "não" : "sim");
    // Basis points divide by 100 (1250 gives "12,5%"); ppm values divide by 10000 (15000 gives
    // "1,5%").
    if (column.ends_with("_bp")) return format_scaled_percent(*number, 100);
    if (column.ends_with("_ppm")) return format_scaled_percent(*number, 10000);
    if (column == "quantity_e8") {
      // Reuses the scaled formatter and drops its trailing "%": 150000000 gives "1,5".
      std::string q = format_scaled_percent(*number, 100000000);
      q.pop_back();
      return q;
    }
  }

  if (contains(kDateColumns, column)) {
    // The reorder is done only when the first ten bytes are single-byte, so substr never splits a
    // multibyte character. "2024-04-10" becomes "10/04/2024", and other text is shown as is.
    const bool single_byte = text.size() >= 10 && std::all_of(text.begin(), text.begin() + 10, [](char c) {
                               return static_cast<unsigned char>(c) < 0x80;
                             });
    if (single_byte) return text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4);
    return text;
  }

  // Values with no entry for this column fall through to their raw text.
  for (const EnumValue& e : kEnumValues) {
    if (e.column == column && e.stored == text) return std::string(e.shown);
  }
  return text;
}

std::string column_label(std::string_view entity, std::string_view column) {
  // Every visible column of a settings row is labelled "valor", whatever its name.
  if (entity == "settings") return "valor";
  if (const auto label = find_text(kColumnLabels, column)) return std::string(*label);
  return std::string(column);
}

bool is_hidden_column(std::string_view entity, std::string_view column) {
  if (contains(kHiddenEverywhere, column)) return true;
  // A settings row's key names the record instead of appearing as a change.
  return entity == "settings" && column == "key";
}

std::optional<std::string> history_record_name(HistoryContext& ctx, std::string_view entity, const json& row) {
  if (entity == "budgets") {
    std::string category(kDeletedCategory);
    if (const auto id = non_empty_text(member(row, "category_id"))) {
      if (auto name = lookup_reference_name(ctx, "categories", *id)) category = std::move(*name);
    }
    // Example: category "Mercado", month 3 and year 2025 give "Mercado · 03/2025".
    return fmt::format("{} · {:02}/{}", category, integer_or_zero(member(row, "month")),
                       integer_or_zero(member(row, "year")));
  }
  if (entity == "family_members") {
    const auto id = non_empty_text(member(row, "user_id"));
    if (!id) return std::nullopt;
    return lookup_reference_name(ctx, "users", *id);
  }
  if (entity == "settings") {
    const auto key = non_empty_text(member(row, "key"));
    if (!key) return std::nullopt;
    if (const auto label = find_text(kSettingLabels, *key)) return std::string(*label);
    return key;
  }
  // Other tables use description first and then name; an empty one is skipped.
  if (auto description = non_empty_text(member(row, "description"))) return description;
  return non_empty_text(member(row, "name"));
}

bool is_single_change_from_to(const std::vector<HistoryChange>& changes, const json& old_row, const json& new_row,
                              std::string_view column, std::string_view old_text, std::string_view new_text) {
  // Compares the raw stored texts rather than the display, so active stored as 1 and 0 matches "1"
  // and "0". A null side never matches.
  if (changes.size() != 1 || changes.front().field != column) return false;
  const json& before = member(old_row, column);
  const json& after = member(new_row, column);
  if (before.is_null() || after.is_null()) return false;
  return value_text(before) == old_text && value_text(after) == new_text;
}

std::optional<HistoryEntry> build_history_entry(HistoryContext& ctx, const AuditRow& row) {
  const AuditedTable* table = find_audited_table(row.entity);
  // Rows of tables outside the audited list produce no entry.
  if (table == nullptr) return std::nullopt;

  json payload = row.payload ? text::parse_stored_json(*row.payload) : json::object();
  // A payload that is absent or not an object reads as an empty object, leaving both rows empty.
  if (!payload.is_object()) payload = json::object();
  const json empty = json::object();
  const json& old_row = member(payload, "old").is_object() ? member(payload, "old") : empty;
  const json& new_row = member(payload, "new").is_object() ? member(payload, "new") : empty;

  const bool is_insert = row.action == "insert";
  const bool is_delete = row.action == "delete";
  const bool is_update = row.action == "update";

  // Object keys come in ascending byte order.
  std::vector<std::string> columns;
  // Deletes list the old row's columns and inserts the new row's; updates take the new row's
  // columns plus those found only in the old one.
  if (is_delete) {
    for (auto it = old_row.begin(); it != old_row.end(); ++it) columns.push_back(it.key());
  } else {
    for (auto it = new_row.begin(); it != new_row.end(); ++it) columns.push_back(it.key());
    if (!is_insert) {
      for (auto it = old_row.begin(); it != old_row.end(); ++it) {
        if (!new_row.contains(it.key())) columns.push_back(it.key());
      }
    }
  }

  std::vector<HistoryChange> changes;
  for (const std::string& column : columns) {
    if (is_hidden_column(row.entity, column)) continue;
    const json& before = member(old_row, column);
    const json& after = member(new_row, column);
    // Unchanged values are skipped by JSON equality, so 1 and "1" would still count as a change.
    if (is_update && before == after) continue;
    auto old_text = format_history_value(ctx, column, before);
    auto new_text = format_history_value(ctx, column, after);
    // Columns empty on both sides, such as a null column in an insert, add no line.
    if (!old_text && !new_text) continue;
    changes.push_back(HistoryChange{column, column_label(row.entity, column), std::move(old_text), std::move(new_text)});
  }
  // An update with no visible change produces no entry; load_history moves its cursor past it.
  if (is_update && changes.empty()) return std::nullopt;

  std::string action = row.action;
  if (is_update && changes.size() == 1) {
    // Renaming happens only when the update's single visible change is one of these. Archiving
    // together with a rename stays an "update".
    if (is_single_change_from_to(changes, old_row, new_row, "active", "0", "1")) {
      action = "restore";
    } else if (is_single_change_from_to(changes, old_row, new_row, "active", "1", "0")) {
      action = "archive";
    } else if (is_single_change_from_to(changes, old_row, new_row, "status", "pending", "cancelled") ||
               is_single_change_from_to(changes, old_row, new_row, "status", "confirmed", "cancelled")) {
      action = "cancel";
    }
  }

  // The record is named from the row that still exists. For inserts and updates the old row is the
  // fallback, as when the name was cleared.
  std::optional<std::string> record_name = history_record_name(ctx, row.entity, is_delete ? old_row : new_row);
  if (!record_name && !is_delete) record_name = history_record_name(ctx, row.entity, old_row);

  const std::string actor = row.user_name ? *row.user_name : std::string(kNobody);
  const std::string name_part = record_name ? fmt::format(" “{}”", *record_name) : std::string();
  std::string summary;
  // Example: "Ana alterou o valor de “Mercado”: R$ 10,00 → R$ 12,00". The article comes from the
  // translated label.
  if (action == "update" && changes.size() == 1) {
    const HistoryChange& c = changes.front();
    const std::string place =
        record_name ? fmt::format(" de “{}”", *record_name) : fmt::format(" {}", table->with_article);
    const std::string subject = row.entity == "settings" ? fmt::format("o valor{}", place)
                                                         : fmt::format("{} {}{}", label_article(c.label), c.label, place);
    summary = fmt::format("{} alterou {}: {} → {}", actor, subject, c.old_value.value_or(std::string(kNoValue)),
                          c.new_value.value_or(std::string(kNoValue)));
  } else if (action == "update") {
    std::string labels;
    for (const HistoryChange& c : changes) {
      if (!labels.empty()) labels += ", ";
      labels += c.label;
    }
    // Several changes list their labels, as in "Ana alterou a conta “Carteira” (nome, cor)".
    summary = fmt::format("{} alterou {}{} ({})", actor, table->with_article, name_part, labels);
  } else {
    std::string_view verb = "criou";
    if (action == "delete") verb = "excluiu";
    if (action == "archive") verb = "arquivou";
    if (action == "restore") verb = "reativou";
    if (action == "cancel") verb = "cancelou";
    // Rows of an unknown action read as a change.
    if (action != "insert" && action != "delete" && action != "archive" && action != "restore" && action != "cancel") {
      verb = "alterou";
    }
    // Example: "Ana criou a tag “tag 229”".
    summary = fmt::format("{} {} {}{}", actor, verb, table->with_article, name_part);
  }

  // entity_label comes from the audited table, while the id, time and user fields copy the audit
  // row unchanged.
  HistoryEntry entry;
  entry.id = row.id;
  entry.at = row.created_at;
  entry.user_id = row.user_id;
  entry.user_name = row.user_name;
  entry.entity = row.entity;
  entry.entity_label = std::string(table->label);
  entry.entity_id = row.entity_id;
  entry.record_name = std::move(record_name);
  entry.action = std::move(action);
  entry.summary = std::move(summary);
  entry.changes = std::move(changes);
  return entry;
}

}  // namespace valmora::services::history
