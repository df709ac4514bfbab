// Commands of the credit cards: the list, the detail and the card's own settings.
#include <span>
#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "core/src/services/cards/anticipation.h"
#include "core/src/services/cards/editing.h"
#include "core/src/services/cards/late_fees.h"
#include "core/src/services/cards/payment_commands.h"
#include "core/src/services/cards/purchase_commands.h"
#include "core/src/services/cards/prepayments.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/cards/refunds.h"
#include "core/src/services/cards/summaries.h"
#include "core/src/services/cards/sync.h"
#include "src/commands/card_json.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace cards = services::cards;

namespace {

// Each Args struct names the top-level keys of one command's arguments, and each is described
// under the record name "Args". Here the test driver sends {"input": {...}} for create_card.
struct CreateArgs {
  cards::CardInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreateArgs::input)); }
};

// Takes the card's id beside a full CardInput, the same shape create_card reads, so an update
// sends every field again.
struct UpdateArgs {
  std::string id;
  cards::CardInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input));
  }
};

struct PreviewArgs {
  cards::PreviewInput input;
  static constexpr auto describe() { return record("Args", field("input", &PreviewArgs::input)); }
};

// The only command here that gets today from its arguments instead of the clock, so a caller can
// sync as of any date. The life tests pass "2025-04-20" while the clock reads 2025-03-01. The same
// tests show blanks around the date giving the same answer, and " 2025-13-01" refused.
struct SyncArgs {
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &SyncArgs::today)); }
};

struct CreatePurchaseArgs {
  cards::PurchaseInput input;
  static constexpr auto describe() { return record("Args", field("input", &CreatePurchaseArgs::input)); }
};

// The purchase is named by its transaction id, and changes holds a PurchaseChanges.
struct UpdatePurchaseArgs {
  std::string id;
  cards::PurchaseChanges changes;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdatePurchaseArgs::id), field("changes", &UpdatePurchaseArgs::changes));
  }
};

// The invoice is named outside input. The tests send an input holding just a date.
struct PayArgs {
  std::string invoice_id;
  cards::PaymentInput input;
  static constexpr auto describe() {
    return record("Args", field("invoiceId", &PayArgs::invoice_id), field("input", &PayArgs::input));
  }
};

struct InvoiceArgs {
  std::string invoice_id;
  static constexpr auto describe() { return record("Args", field("invoiceId", &InvoiceArgs::invoice_id)); }
};

struct LateFeesArgs {
  std::string invoice_id;
  cards::LateFeesInput input;
  static constexpr auto describe() {
    return record("Args", field("invoiceId", &LateFeesArgs::invoice_id), field("input", &LateFeesArgs::input));
  }
};

// id is a purchase's transaction id: the tests pass the transactionId that create_card_purchase
// returned, or the id of a charges transaction.
struct RefundArgs {
  std::string id;
  cards::RefundInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &RefundArgs::id), field("input", &RefundArgs::input));
  }
};

// A card credit's id, shared by undo_card_refund and undo_card_prepayment.
struct CreditArgs {
  std::string credit_id;
  static constexpr auto describe() { return record("Args", field("creditId", &CreditArgs::credit_id)); }
};

// The card is named here and the invoice inside input, so both ids travel in one call.
struct PrepayArgs {
  std::string card_id;
  cards::PrepaymentInput input;
  static constexpr auto describe() {
    return record("Args", field("cardId", &PrepayArgs::card_id), field("input", &PrepayArgs::input));
  }
};

struct CardIdArgs {
  std::string card_id;
  static constexpr auto describe() { return record("Args", field("cardId", &CardIdArgs::card_id)); }
};

// id is the purchase's transaction id, and input lists which installments come forward.
struct AnticipateArgs {
  std::string id;
  cards::AnticipateInput input;
  static constexpr auto describe() {
    return record("Args", field("id", &AnticipateArgs::id), field("input", &AnticipateArgs::input));
  }
};

// Each date-dependent command reads dates::local_today_text() on every call, so which invoice is
// current, closed or overdue depends on the machine's date. This is why the clock tests need a
// fixed date.
json list_cards(Ctx& ctx) { return to_json_card_list(cards::list_card_summaries(ctx.db, dates::local_today_text())); }

json get_card(Ctx& ctx, IdArgs args) {
  return to_json_card_detail(cards::load_card_detail(ctx.db, args.id, dates::local_today_text()));
}

// Changes to a card's settings answer with the whole card list, so the reply carries every card's
// refreshed figures and the outstandingTotal.
json create_card(Ctx& ctx, CreateArgs args) {
  return to_json_card_list(cards::create_card(ctx.db, args.input, dates::local_today_text()));
}

json update_card(Ctx& ctx, UpdateArgs args) {
  return to_json_card_list(cards::update_card(ctx.db, args.id, args.input, dates::local_today_text()));
}

json archive_card(Ctx& ctx, IdArgs args) {
  return to_json_card_list(cards::archive_card(ctx.db, args.id, dates::local_today_text()));
}

json reactivate_card(Ctx& ctx, IdArgs args) {
  return to_json_card_list(cards::reactivate_card(ctx.db, args.id, dates::local_today_text()));
}

json delete_card(Ctx& ctx, IdArgs args) {
  return to_json_card_list(cards::delete_card(ctx.db, args.id, dates::local_today_text()));
}

// Reads no date from the clock. The preview is computed from the input alone, against stored data.
json preview_card_purchase(Ctx& ctx, PreviewArgs args) {
  return to_json_purchase_preview(cards::preview_card_purchase(ctx.db, args.input));
}

// Returns the typed result, which reaches the caller with the keys described for CardSyncResult,
// AutoPaidInvoice and OverdueInvoice.
cards::CardSyncResult sync_cards(Ctx& ctx, SyncArgs args) { return cards::sync_cards(ctx.db, args.today); }

json create_card_purchase(Ctx& ctx, CreatePurchaseArgs args) {
  // The reply adds the new transactionId and overLimit around the detail. Later refunds and
  // anticipations name the purchase by that transactionId.
  const cards::CreatedPurchase created = cards::create_card_purchase(ctx.db, args.input, dates::local_today_text());
  return json{{"transactionId", created.transaction_id},
              {"overLimit", created.over_limit},
              {"detail", to_json_card_detail(created.detail)}};
}

// From here on, each purchase, invoice, refund, prepayment and anticipation command answers with
// the detail of the card it touched.
json update_card_purchase(Ctx& ctx, UpdatePurchaseArgs args) {
  return to_json_card_detail(cards::update_card_purchase(ctx.db, args.id, args.changes, dates::local_today_text()));
}

json cancel_card_purchase(Ctx& ctx, IdArgs args) {
  return to_json_card_detail(cards::cancel_card_purchase(ctx.db, args.id, dates::local_today_text()));
}

json pay_invoice(Ctx& ctx, PayArgs args) {
  return to_json_card_detail(cards::pay_invoice(ctx.db, args.invoice_id, args.input, dates::local_today_text()));
}

json undo_invoice_payment(Ctx& ctx, InvoiceArgs args) {
  return to_json_card_detail(cards::undo_invoice_payment(ctx.db, args.invoice_id, dates::local_today_text()));
}

json charge_late_fees(Ctx& ctx, LateFeesArgs args) {
  return to_json_card_detail(
      cards::charge_late_fees(ctx.db, args.invoice_id, args.input, dates::local_today_text()));
}

json refund_card_purchase(Ctx& ctx, RefundArgs args) {
  return to_json_card_detail(cards::refund_card_purchase(ctx.db, args.id, args.input, dates::local_today_text()));
}

json undo_card_refund(Ctx& ctx, CreditArgs args) {
  // The command name is undo_card_refund, but it calls revert_refund with the credit's id.
  return to_json_card_detail(cards::revert_refund(ctx.db, args.credit_id, dates::local_today_text()));
}

json prepay_card_invoice(Ctx& ctx, PrepayArgs args) {
  return to_json_card_detail(
      cards::prepay_card_invoice(ctx.db, args.card_id, args.input, dates::local_today_text()));
}

json undo_card_prepayment(Ctx& ctx, CreditArgs args) {
  return to_json_card_detail(cards::undo_card_prepayment(ctx.db, args.credit_id, dates::local_today_text()));
}

std::vector<cards::CardCredit> list_card_credits(Ctx& ctx, CardIdArgs args) {
  // Passes no date and returns the credits unwrapped, described per element by
  // Describe<CardCredit>.
  return cards::list_card_credits(ctx.db, args.card_id);
}

json anticipate_installments(Ctx& ctx, AnticipateArgs args) {
  return to_json_card_detail(
      cards::anticipate_installments(ctx.db, args.id, args.input, dates::local_today_text()));
}

json undo_anticipation(Ctx& ctx, IdArgs args) {
  return to_json_card_detail(cards::undo_anticipation(ctx.db, args.id, dates::local_today_text()));
}

// The name strings are what callers invoke. Only the five card-setting commands are marked
// OwnerOnly::yes, and every purchase and invoice command is open to the other users as well.
constexpr Command kCardCommands[] = {
    command<list_cards>("list_cards"),
    command<get_card>("get_card"),
    command<create_card>("create_card", OwnerOnly::yes),
    command<update_card>("update_card", OwnerOnly::yes),
    command<archive_card>("archive_card", OwnerOnly::yes),
    command<reactivate_card>("reactivate_card", OwnerOnly::yes),
    command<delete_card>("delete_card", OwnerOnly::yes),
    command<preview_card_purchase>("preview_card_purchase"),
    command<sync_cards>("sync_cards"),
    command<create_card_purchase>("create_card_purchase"),
    command<update_card_purchase>("update_card_purchase"),
    command<cancel_card_purchase>("cancel_card_purchase"),
    command<pay_invoice>("pay_invoice"),
    command<undo_invoice_payment>("undo_invoice_payment"),
    command<charge_late_fees>("charge_late_fees"),
    command<refund_card_purchase>("refund_card_purchase"),
    command<undo_card_refund>("undo_card_refund"),
    command<prepay_card_invoice>("prepay_card_invoice"),
    command<undo_card_prepayment>("undo_card_prepayment"),
    command<list_card_credits>("list_card_credits"),
    command<anticipate_installments>("anticipate_installments"),
    command<undo_anticipation>("undo_anticipation"),
};

}  // namespace

// The array has static storage, so the returned span stays valid for the whole program.
std::span<const Command> card_commands() { return kCardCommands; }

}  // namespace valmora::commands
