/*
 * Each card enum gets a table that pairs its values with wire strings, and each card record gets a
 * describe() that pairs, in order, a camelCase JSON key with the snake_case member it reads or
 * fills. A record that nests others relies on their own specializations: InstallmentView's splits
 * and tags take their shape from TransactionSplitView and TagRef. The commands that return typed
 * values, the sync result and the credit list, reach the caller through these descriptions.
 * Summaries, card lists, details and purchase previews go through the to_json functions declared
 * at the end. The keys are the names clients and tests read, so renaming one changes every answer
 * that carries it.
 */
#pragma once
// How the card records read and write as JSON: the card input, the card list and the card
// detail that every card command answers.
#include "core/src/services/cards/cards.h"
#include "core/src/services/cards/anticipation.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/cards/late_fees.h"
#include "core/src/services/cards/payments.h"
#include "core/src/services/cards/purchase_commands.h"
#include "core/src/services/cards/prepayments.h"
#include "core/src/services/cards/purchases.h"
#include "core/src/services/cards/refunds.h"
#include "core/src/services/cards/summaries.h"
#include "core/src/services/cards/sync.h"
#include "src/commands/record.h"
#include "src/commands/split_records.h"

namespace valmora::commands {

template <>
struct EnumText<services::cards::InvoiceStatus> {
  using E = services::cards::InvoiceStatus;
  // These strings are what the status keys carry. The fixed-clock tests compare against "open",
  // "closed", "overdue" and "paid", so changing a string breaks those readers.
  static constexpr EnumName<E> kNames[] = {{E::open, "open"},
                                           {E::closed, "closed"},
                                           {E::overdue, "overdue"},
                                           {E::paid, "paid"},
                                           {E::partially_paid, "partially_paid"}};
};

template <>
struct EnumText<services::cards::InstallmentStatus> {
  using E = services::cards::InstallmentStatus;
  // Installment statuses as written in each InstallmentView's status key, in the same table form
  // as the invoice statuses above.
  static constexpr EnumName<E> kNames[] = {{E::pending, "pending"}, {E::paid, "paid"}, {E::cancelled, "cancelled"}};
};

template <>
struct Describe<services::cards::CardInput> {
  using T = services::cards::CardInput;
  static constexpr auto describe() {
    // The payload of create_card and update_card. Only autoDebit, businessDays and
    // minimumPercentBp are declared with field_or_default. Even so, the fixed-clock tests create
    // cards without institution, brand or ownerUserId, and the first suite also leaves out
    // autoDebit, and every one of those calls succeeds.
    return record("CardInput", field("name", &T::name), field("institution", &T::institution),
                  field("brand", &T::brand), field("creditLimit", &T::credit_limit),
                  field("closingDay", &T::closing_day), field("dueDay", &T::due_day),
                  field("ownerUserId", &T::owner_user_id), field("paymentAccountId", &T::payment_account_id),
                  field_or_default("autoDebit", &T::auto_debit), field_or_default("businessDays", &T::business_days),
                  field_or_default("minimumPercentBp", &T::minimum_percent_bp));
  }
};

// The card as its summary begins.
template <>
struct Describe<services::cards::CardRecord> {
  using T = services::cards::CardRecord;
  static constexpr auto describe() {
    // Next to CardInput, this output form adds id, paymentAccountName, active and autoDebitSince,
    // and it declares every key with plain field. The tests take a new card's id from cards[0].id
    // in create_card's reply.
    return record("CardRecord", field("id", &T::id), field("name", &T::name), field("institution", &T::institution),
                  field("brand", &T::brand), field("creditLimit", &T::credit_limit),
                  field("closingDay", &T::closing_day), field("dueDay", &T::due_day),
                  field("ownerUserId", &T::owner_user_id), field("paymentAccountId", &T::payment_account_id),
                  field("paymentAccountName", &T::payment_account_name), field("active", &T::active),
                  field("autoDebit", &T::auto_debit), field("autoDebitSince", &T::auto_debit_since),
                  field("businessDays", &T::business_days), field("minimumPercentBp", &T::minimum_percent_bp));
  }
};

template <>
struct Describe<services::cards::PendingInvoicePayment> {
  using T = services::cards::PendingInvoicePayment;
  static constexpr auto describe() {
    // Read from an invoice's pendingPayment. A May invoice of 4000 that has just closed shows
    // pendingPayment.amount 4000, and undoing its payment brings the same 4000 back.
    return record("PendingInvoicePayment", field("id", &T::id), field("date", &T::date), field("amount", &T::amount),
                  field("accountId", &T::account_id), field("accountName", &T::account_name));
  }
};

template <>
struct Describe<services::cards::InvoiceSummary> {
  using T = services::cards::InvoiceSummary;
  static constexpr auto describe() {
    // The key set read from currentInvoice, invoiceToPay, each entry of invoicesToPay and each
    // invoice of a card detail. Values can be null: on the closing day the next month's
    // currentInvoice reads with id null, total 0, paidAmount 0 and status "open". total can go
    // below zero. In one life test a 50000 prepayment against 30000 of purchases gives -20000.
    return record("InvoiceSummary", field("id", &T::id), field("referenceMonth", &T::reference_month),
                  field("closingDate", &T::closing_date), field("dueDate", &T::due_date),
                  field("status", &T::status), field("total", &T::total),
                  field("paymentTransactionId", &T::payment_transaction_id),
                  field("paymentDate", &T::payment_date), field("paymentAccountId", &T::payment_account_id),
                  field("paymentAccountName", &T::payment_account_name), field("paidAmount", &T::paid_amount),
                  field("carriedIn", &T::carried_in), field("carriedOut", &T::carried_out),
                  field("carriedToMonth", &T::carried_to_month), field("pendingPayment", &T::pending_payment),
                  field("credits", &T::credits), field("carriedOutParts", &T::carried_out_parts),
                  field("prepaid", &T::prepaid));
  }
};

template <>
struct Describe<services::cards::IncomingCarryover> {
  using T = services::cards::IncomingCarryover;
  static constexpr auto describe() {
    return record("IncomingCarryover", field("amount", &T::amount),
                  field("fromReferenceMonth", &T::from_reference_month), field("part", &T::part),
                  field("parts", &T::parts));
  }
};

template <>
struct Describe<services::transactions::TransactionSplitView> {
  using T = services::transactions::TransactionSplitView;
  static constexpr auto describe() {
    // InstallmentView's splits key is a list of these, so this description gives that list its
    // shape.
    return record("TransactionSplitView", field("categoryId", &T::category_id),
                  field("categoryName", &T::category_name), field("amount", &T::amount));
  }
};

template <>
struct Describe<services::transactions::TagRef> {
  using T = services::transactions::TagRef;
  // Gives the shape of each element of InstallmentView's tags list.
  static constexpr auto describe() { return record("TagRef", field("id", &T::id), field("name", &T::name)); }
};

template <>
struct Describe<services::cards::InstallmentView> {
  using T = services::cards::InstallmentView;
  static constexpr auto describe() {
    // One installment of a purchase inside a detail invoice. amount is this installment's share,
    // and purchaseAmount is the whole purchase: 120000 bought in 16 is 7500 a month in the life
    // test. number runs up to totalInstallments, and number 16 of that purchase is the one it
    // anticipates.
    return record("InstallmentView", field("id", &T::id), field("transactionId", &T::transaction_id),
                  field("description", &T::description), field("categoryId", &T::category_id),
                  field("categoryName", &T::category_name), field("responsibleUserId", &T::responsible_user_id),
                  field("responsibleName", &T::responsible_name), field("purchaseDate", &T::purchase_date),
                  field("purchaseAmount", &T::purchase_amount), field("number", &T::number),
                  field("totalInstallments", &T::total_installments), field("amount", &T::amount),
                  field("dueDate", &T::due_date), field("status", &T::status), field("splits", &T::splits),
                  field("tags", &T::tags));
  }
};

template <>
struct Describe<services::cards::PreviewInput> {
  using T = services::cards::PreviewInput;
  static constexpr auto describe() {
    // The input of preview_card_purchase, which is given no date from the clock, so only these
    // keys and the stored data shape the preview.
    return record("PreviewInput", field("creditCardId", &T::credit_card_id), field("amount", &T::amount),
                  field("date", &T::date), field("installments", &T::installments));
  }
};

template <>
struct Describe<services::cards::PurchaseInput> {
  using T = services::cards::PurchaseInput;
  static constexpr auto describe() {
    // Amounts are integer centavos, so 30000 is 300,00. The tests send creditCardId, description,
    // amount, date, installments and categoryId, and leave out responsibleUserId, splits and tags.
    return record("PurchaseInput", field("creditCardId", &T::credit_card_id), field("description", &T::description),
                  field("amount", &T::amount), field("date", &T::date), field("installments", &T::installments),
                  field_or_default("categoryId", &T::category_id), field_or_default("splits", &T::splits),
                  field("responsibleUserId", &T::responsible_user_id), field_or_default("tags", &T::tags));
  }
};

template <>
struct Describe<services::cards::PurchaseChanges> {
  using T = services::cards::PurchaseChanges;
  static constexpr auto describe() {
    // Holds only description, category, splits, responsible user and tags. Amount, date,
    // installments and card have no key here, so update_card_purchase cannot change them through
    // this payload.
    return record("PurchaseChanges", field("description", &T::description),
                  field_or_default("categoryId", &T::category_id), field_or_default("splits", &T::splits),
                  field("responsibleUserId", &T::responsible_user_id), field_or_default("tags", &T::tags));
  }
};

template <>
struct Describe<services::cards::PaymentInput> {
  using T = services::cards::PaymentInput;
  static constexpr auto describe() {
    // The tests pay with only a date, and that settles the whole invoice: 4000 paid on the closing
    // date reads paidAmount 4000. In a life test, 10000 paid on a 20000 invoice with
    // planInstallments 2, interest 300 and chargesCategoryId spreads the rest over the next two
    // months.
    return record("PaymentInput", field("accountId", &T::account_id), field("date", &T::date),
                  field("amount", &T::amount), field("interest", &T::interest), field("iof", &T::iof),
                  field("chargesCategoryId", &T::charges_category_id),
                  field("planInstallments", &T::plan_installments));
  }
};

template <>
struct Describe<services::cards::LateFeesInput> {
  using T = services::cards::LateFeesInput;
  static constexpr auto describe() {
    // In the life test a fine of 160 and interest of 40 raise the next invoice by 200. The charge
    // is refused with "esta fatura não tem valor a pagar" when credits cover the invoice.
    return record("LateFeesInput", field("fine", &T::fine), field("interest", &T::interest),
                  field("categoryId", &T::category_id), field("date", &T::date));
  }
};

template <>
struct Describe<services::cards::RefundInput> {
  using T = services::cards::RefundInput;
  static constexpr auto describe() {
    // amount may be the whole purchase or part of it: the life test refunds 8000 of an 8000
    // purchase and 1500 of a 120000 one.
    return record("RefundInput", field("amount", &T::amount), field("date", &T::date),
                  field("description", &T::description));
  }
};

template <>
struct Describe<services::cards::PrepaymentInput> {
  using T = services::cards::PrepaymentInput;
  static constexpr auto describe() {
    // The card is named outside this input, by PrepayArgs.cardId, and the invoice inside it. An
    // amount above the invoice leaves its total negative.
    return record("PrepaymentInput", field("invoiceId", &T::invoice_id), field("accountId", &T::account_id),
                  field("date", &T::date), field("amount", &T::amount));
  }
};

template <>
struct Describe<services::cards::AnticipateInput> {
  using T = services::cards::AnticipateInput;
  static constexpr auto describe() {
    // numbers lists the installment numbers to bring forward, such as [16], and discount is taken
    // off in centavos, 300 in the life test.
    return record("AnticipateInput", field("numbers", &T::numbers), field("discount", &T::discount));
  }
};

template <>
struct Describe<services::cards::CardCredit> {
  using T = services::cards::CardCredit;
  static constexpr auto describe() {
    // list_card_credits returns a list of these as is, so these keys are the whole of each element
    // of its answer.
    return record("CardCredit", field("id", &T::id), field("kind", &T::kind), field("description", &T::description),
                  field("date", &T::date), field("amount", &T::amount), field("creditAmount", &T::credit_amount),
                  field("invoiceReferenceMonth", &T::invoice_reference_month),
                  field("transactionId", &T::transaction_id), field("anticipation", &T::anticipation));
  }
};

template <>
struct Describe<services::cards::AutoPaidInvoice> {
  using T = services::cards::AutoPaidInvoice;
  static constexpr auto describe() {
    // One automatic debit made by sync_cards. After a 20000 credit carried from March, a 100000
    // April invoice shows amount 80000 here.
    return record("AutoPaidInvoice", field("cardId", &T::card_id), field("cardName", &T::card_name),
                  field("referenceMonth", &T::reference_month), field("amount", &T::amount), field("date", &T::date),
                  field("accountName", &T::account_name));
  }
};

template <>
struct Describe<services::cards::OverdueInvoice> {
  using T = services::cards::OverdueInvoice;
  static constexpr auto describe() {
    // One entry of the sync result's overdue list. An invoice that its credits cover is never
    // listed here.
    return record("OverdueInvoice", field("cardId", &T::card_id), field("cardName", &T::card_name),
                  field("invoiceId", &T::invoice_id), field("referenceMonth", &T::reference_month),
                  field("dueDate", &T::due_date), field("total", &T::total));
  }
};

template <>
struct Describe<services::cards::CardSyncResult> {
  using T = services::cards::CardSyncResult;
  static constexpr auto describe() {
    // The whole answer of sync_cards, which callers read as autoPaid[i] and overdue[i].
    return record("CardSyncResult", field("autoPaid", &T::auto_paid), field("overdue", &T::overdue));
  }
};

// {installments: [{number, totalInstallments, amount, referenceMonth, closingDate, dueDate}],
// availableBefore, availableAfter, overLimit}.
[[nodiscard]] json to_json_purchase_preview(const services::cards::PurchasePreview& preview);

// A card with its figures: the card's keys and used, available, overLimit, currentInvoice,
// invoiceToPay, invoicesToPay.
[[nodiscard]] json to_json_card_summary(const services::cards::CardSummary& summary);
// {cards, outstandingTotal}.
[[nodiscard]] json to_json_card_list(const services::cards::CardList& list);
// {card, invoices}; each invoice with its summary keys, installments and carryoversIn.
[[nodiscard]] json to_json_card_detail(const services::cards::CardDetail& detail);

}  // namespace valmora::commands
