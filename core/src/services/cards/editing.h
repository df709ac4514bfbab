#pragma once
// The work behind the card commands that change a card itself: create, update, archive,
// reactivate and delete. Each takes today's date text (the command reads the local clock), runs
// in one database transaction where it writes more than one statement, and answers the card list
// for that day, read after the commit. A refusal leaves the database as it was.
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/services/cards/cards.h"
#include "core/src/services/cards/summaries.h"

namespace valmora::services::cards {

// Checks the input and the name (unique among active cards) and inserts an active card;
// automatic debit, when asked, starts today.
CardList create_card(db::Db& db, const CardInput& input, std::string_view today);

// Rewrites the card's settings (not `active`). The card may keep a payment account archived
// since; an archived card may take any name. Automatic debit keeps its start date while it stays
// on, starts today when switched on and is cleared when switched off. The card's stored invoices
// are then synchronised with the new settings (stored closing and due dates are not recomputed).
CardList update_card(db::Db& db, std::string_view card_id, const CardInput& input, std::string_view today);

// Sets the card inactive (one statement); its invoices and entries stay as they are.
CardList archive_card(db::Db& db, std::string_view card_id, std::string_view today);

// Makes an archived card active again when no active card has its name; an active card is
// left untouched.
CardList reactivate_card(db::Db& db, std::string_view card_id, std::string_view today);

// Deletes a card nothing refers to; a card with any invoice, purchase, credit or recurring rule
// is refused ("este cartão já foi usado e não pode ser excluído; arquive-o ...").
CardList delete_card(db::Db& db, std::string_view card_id, std::string_view today);

}  // namespace valmora::services::cards
