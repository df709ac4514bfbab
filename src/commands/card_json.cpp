/*
 * Builds the JSON replies for credit cards from the cards service's result structs: a card
 * summary, a purchase preview, the card list and the card detail. Most members go through
 * to_json_value. to_json_card_summary starts from the card's own object and adds usage and invoice
 * keys. The list and detail builders reuse it for each card, so a summary has the same shape
 * wherever it appears.
 */
#include "src/commands/card_json.h"

#include "src/commands/json_out.h"

namespace valmora::commands {

json to_json_card_summary(const services::cards::CardSummary& summary) {
  // The extra keys are set on the card's object, so they share one level with the card's own
  // fields.
  json out = to_json_value(summary.card);
  out["used"] = summary.used;
  out["available"] = summary.available;
  out["overLimit"] = summary.over_limit;
  out["currentInvoice"] = to_json_value(summary.current_invoice);
  out["invoiceToPay"] = to_json_value(summary.invoice_to_pay);
  out["invoicesToPay"] = to_json_value(summary.invoices_to_pay);
  return out;
}

json to_json_purchase_preview(const services::cards::PurchasePreview& preview) {
  // Installment keys are spelled out here, and total is published as totalInstallments.
  json parts = json_list(preview.installments, [](const services::cards::PlannedInstallment& p) {
    return json{{"number", p.number},         {"totalInstallments", p.total}, {"amount", p.amount},
                {"referenceMonth", p.reference_month}, {"closingDate", p.closing_date}, {"dueDate", p.due_date}};
  });
  return json{{"installments", std::move(parts)},
              {"availableBefore", preview.available_before},
              {"availableAfter", preview.available_after},
              {"overLimit", preview.over_limit}};
}

json to_json_card_list(const services::cards::CardList& list) {
  // outstandingTotal sits beside the array of cards, not inside any card.
  return json{{"cards", json_list(list.cards, to_json_card_summary)}, {"outstandingTotal", list.outstanding_total}};
}

json to_json_card_detail(const services::cards::CardDetail& detail) {
  json invoices = json_list(detail.invoices, [](const services::cards::InvoiceDetail& d) {
    // Each invoice object is the invoice's own fields plus its installments, incoming carryovers
    // and creditAhead at the same level.
    json out = to_json_value(d.invoice);
    out["installments"] = to_json_value(d.installments);
    out["carryoversIn"] = to_json_value(d.carryovers_in);
    out["creditAhead"] = d.credit_ahead;
    return out;
  });
  return json{{"card", to_json_card_summary(detail.card)}, {"invoices", std::move(invoices)}};
}

}  // namespace valmora::commands
