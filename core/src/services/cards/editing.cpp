/*
 * Carries out the commands that change a card itself. Each command first passes today's text
 * through parse_today, then resolves the current family. Every step that works on an existing card
 * loads it within that family before any write. Writes of more than one statement run inside a
 * Transaction block that ends before list_card_summaries is called, so the returned list is read
 * after the commit. Update also resynchronises the card's invoices in the same transaction, and
 * delete turns a foreign-key failure into a message that suggests archiving.
 */
#include "core/src/services/cards/editing.h"

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/db/migrations.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/cards/sync.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::cards {
namespace {

constexpr auto kInsertCard = R"sql(
INSERT INTO credit_cards (id, family_id, name, institution, brand, credit_limit, closing_day, due_day,
                          owner_user_id, payment_account_id, auto_debit_since, business_days, minimum_percent_bp)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13))sql";

constexpr auto kUpdateCard = R"sql(
UPDATE credit_cards
SET name = ?1, institution = ?2, brand = ?3, credit_limit = ?4, closing_day = ?5, due_day = ?6,
    owner_user_id = ?7, payment_account_id = ?8, auto_debit_since = ?9, business_days = ?10,
    minimum_percent_bp = ?11, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?12 AND family_id = ?13)sql";

constexpr auto kDeleteCard = "DELETE FROM credit_cards WHERE id = ?1 AND family_id = ?2";

}  // namespace

// Today's text goes through parse_today before any database access; its result is discarded.
CardList create_card(db::Db& db, const CardInput& input, std::string_view today) {
  (void)dates::parse_today(today);
  {
    // The transaction lives in an inner block so that it is committed, or skipped on a throw,
    // before the summaries are read.
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const CardInput in = validate_card_input(db, family, input, std::nullopt);
    ensure_unique_card_name(db, family, in.name, std::nullopt);
    const std::optional<std::string> auto_debit_since =
        in.auto_debit ? std::optional<std::string>(std::string(today)) : std::nullopt;
    db.exec(kInsertCard, ids::new_uuid_v7(), family, in.name, in.institution, in.brand, in.credit_limit,
            static_cast<std::int64_t>(in.closing_day), static_cast<std::int64_t>(in.due_day), in.owner_user_id,
            in.payment_account_id, auto_debit_since, in.business_days ? 1 : 0, in.minimum_percent_bp);
    tx.commit();
  }
  return list_card_summaries(db, today);
}

CardList update_card(db::Db& db, std::string_view card_id, const CardInput& input, std::string_view today) {
  (void)dates::parse_today(today);
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const CardRecord card = load_card(db, family, card_id);
    // The card's present account is passed along so that validation can tell it apart from a newly
    // chosen one.
    const std::optional<std::string_view> current_account =
        card.payment_account_id ? std::optional<std::string_view>(*card.payment_account_id) : std::nullopt;
    const CardInput in = validate_card_input(db, family, input, current_account);
    // An archived card skips the name check. The card's own id is excluded, so keeping its current
    // name is not a clash.
    if (card.active) ensure_unique_card_name(db, family, in.name, card.id);
    std::optional<std::string> auto_debit_since;
    // The start is kept when debit was already on (2024-01-05 stays 2024-01-05) and set to today
    // when just switched on. It is left empty, clearing the column, when switched off.
    if (in.auto_debit) auto_debit_since = card.auto_debit_since ? *card.auto_debit_since : std::string(today);
    db.exec(kUpdateCard, in.name, in.institution, in.brand, in.credit_limit,
            static_cast<std::int64_t>(in.closing_day), static_cast<std::int64_t>(in.due_day), in.owner_user_id,
            in.payment_account_id, auto_debit_since, in.business_days ? 1 : 0, in.minimum_percent_bp, card.id,
            family);
    // Runs after the row is rewritten and before commit, so the synchronisation sees the new
    // settings and the commit happens only if it returns.
    sync_after_change(db, family, card.id, today);
    tx.commit();
  }
  return list_card_summaries(db, today);
}

CardList archive_card(db::Db& db, std::string_view card_id, std::string_view today) {
  (void)dates::parse_today(today);
  // No transaction here: the card is loaded within the family first, then a single statement flips
  // it inactive.
  const std::string family = current_family_id(db);
  (void)load_card(db, family, card_id);
  set_card_active(db, family, card_id, false);
  return list_card_summaries(db, today);
}

CardList reactivate_card(db::Db& db, std::string_view card_id, std::string_view today) {
  (void)dates::parse_today(today);
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    const CardRecord card = load_card(db, family, card_id);
    // Reactivating an active card writes nothing, so repeating the command changes nothing.
    if (!card.active) {
      ensure_unique_card_name(db, family, card.name, card.id);
      set_card_active(db, family, card.id, true);
    }
    tx.commit();
  }
  return list_card_summaries(db, today);
}

CardList delete_card(db::Db& db, std::string_view card_id, std::string_view today) {
  (void)dates::parse_today(today);
  {
    db::Transaction tx(db);
    const std::string family = current_family_id(db);
    (void)load_card(db, family, card_id);
    // Only a foreign-key failure is turned into the archive suggestion; any other error propagates
    // unchanged.
    try {
      db.exec(kDeleteCard, card_id, family);
    } catch (const AppError& e) {
      if (db::is_foreign_key_error(e)) {
        throw invalid_input(
            "este cartão já foi usado e não pode ser excluído; arquive-o para escondê-lo sem perder o histórico");
      }
      throw;
    }
    tx.commit();
  }
  return list_card_summaries(db, today);
}

}  // namespace valmora::services::cards
