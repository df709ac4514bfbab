// Commands of the family's liabilities: the list, records, payments, settlement, extra
// amortizations and the schedule of one liability.
#include <span>
#include <string>
#include <vector>

#include "core/src/services/liabilities/extra.h"
#include "core/src/services/liabilities/list.h"
#include "core/src/services/liabilities/payments.h"
#include "core/src/services/liabilities/records.h"
#include "core/src/services/liabilities/schedule_view.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace liabilities = services::liabilities;

// The enumerators here are capitalized, but the texts read and written are lower case.
template <>
struct EnumText<liabilities::LiabilityType> {
  using E = liabilities::LiabilityType;
  static constexpr EnumName<E> kNames[] = {{E::Financing, "financing"}, {E::Loan, "loan"}, {E::Other, "other"}};
};

template <>
struct EnumText<liabilities::Amortization> {
  using E = liabilities::Amortization;
  // none is a text of its own, read and written like sac and price.
  static constexpr EnumName<E> kNames[] = {{E::None, "none"}, {E::Sac, "sac"}, {E::Price, "price"}};
};

template <>
struct EnumText<liabilities::ExtraMode> {
  using E = liabilities::ExtraMode;
  // Term is also the starting mode of a simulation request.
  static constexpr EnumName<E> kNames[] = {{E::Term, "term"}, {E::Installment, "installment"}};
};

template <>
struct Describe<liabilities::LiabilityInput> {
  using T = liabilities::LiabilityInput;
  // The last two may be left off the end of the array form.
  static constexpr auto describe() {
    // The order is the array form's. The input takes the rate under interestRateMonthly, while the
    // stored Liability writes it under its own Bp and Ppm keys.
    return record("LiabilityInput", field("name", &T::name), field("type", &T::type),
                  field("originalAmount", &T::original_amount), field("currentBalance", &T::current_balance),
                  field("totalInstallments", &T::total_installments), field("paidInstallments", &T::paid_installments),
                  field("interestRateMonthly", &T::interest_rate_monthly), field("dueDay", &T::due_day),
                  field("responsibleUserId", &T::responsible_user_id),
                  field_or_default("amortization", &T::amortization),
                  field_or_default("firstDueDate", &T::first_due_date));
  }
};

template <>
struct Describe<liabilities::ScheduleRow> {
  using T = liabilities::ScheduleRow;
  static constexpr auto describe() {
    // Written inside each ScheduleView's rows; the field order here does not set the key order of
    // the output, which json keeps sorted.
    return record("ScheduleRow", field("number", &T::number), field("dueDate", &T::due_date),
                  field("payment", &T::payment), field("interest", &T::interest),
                  field("amortization", &T::amortization), field("balanceAfter", &T::balance_after),
                  field("paid", &T::paid));
  }
};

template <>
struct Describe<liabilities::Liability> {
  using T = liabilities::Liability;
  static constexpr auto describe() {
    // Each liability in a LiabilityList is written with these keys; nextInstallment, nextDueDate
    // and the progress fields are not among the input keys.
    return record("Liability", field("id", &T::id), field("name", &T::name), field("type", &T::type),
                  field("originalAmount", &T::original_amount), field("currentBalance", &T::current_balance),
                  field("totalInstallments", &T::total_installments), field("paidInstallments", &T::paid_installments),
                  field("interestRateMonthlyBp", &T::interest_rate_monthly_bp), field("dueDay", &T::due_day),
                  field("responsibleUserId", &T::responsible_user_id), field("active", &T::active),
                  field("progressInstallmentsBp", &T::progress_installments_bp),
                  field("progressAmountBp", &T::progress_amount_bp), field("nextDueDate", &T::next_due_date),
                  field("interestRateMonthlyPpm", &T::interest_rate_monthly_ppm),
                  field("amortization", &T::amortization), field("firstDueDate", &T::first_due_date),
                  field("nextInstallment", &T::next_installment));
  }
};

template <>
struct Describe<liabilities::LiabilityList> {
  using T = liabilities::LiabilityList;
  static constexpr auto describe() {
    // The answer of the list and of every command in this file that returns LiabilityList: the
    // liabilities together with the active total balance.
    return record("LiabilityList", field("liabilities", &T::liabilities),
                  field("activeTotalBalance", &T::active_total_balance));
  }
};

template <>
struct Describe<liabilities::LiabilityPaymentInput> {
  using T = liabilities::LiabilityPaymentInput;
  static constexpr auto describe() {
    // Read under the record name PaymentInput; paidAmount is its own key beside amount.
    return record("PaymentInput", field("amount", &T::amount), field("date", &T::date),
                  field("accountId", &T::account_id), field("categoryId", &T::category_id),
                  field("paidAmount", &T::paid_amount));
  }
};

template <>
struct Describe<liabilities::LiabilityPaymentView> {
  using T = liabilities::LiabilityPaymentView;
  static constexpr auto describe() {
    // A row of a liability's payment history, as list_liability_payments answers it.
    return record("LiabilityPaymentView", field("date", &T::date), field("amount", &T::amount),
                  field("installment", &T::installment), field("balanceAfter", &T::balance_after),
                  field("recordedAt", &T::recorded_at), field("accountName", &T::account_name),
                  field("paidAmount", &T::paid_amount));
  }
};

template <>
struct Describe<liabilities::ExtraInput> {
  using T = liabilities::ExtraInput;
  static constexpr auto describe() {
    // mode picks between the two ExtraMode texts, term and installment.
    return record("ExtraInput", field("amount", &T::amount), field("date", &T::date), field("mode", &T::mode),
                  field("accountId", &T::account_id), field("categoryId", &T::category_id));
  }
};

template <>
struct Describe<liabilities::ExtraSimulation> {
  using T = liabilities::ExtraSimulation;
  static constexpr auto describe() {
    // Pairs of before and after figures, plus interestSaved, for the amount and mode of a
    // simulation request.
    return record(
        "ExtraSimulation", field("interestBefore", &T::interest_before), field("interestAfter", &T::interest_after),
        field("interestSaved", &T::interest_saved), field("installmentsBefore", &T::installments_before),
        field("installmentsAfter", &T::installments_after), field("paymentBefore", &T::payment_before),
        field("paymentAfter", &T::payment_after), field("endBefore", &T::end_before), field("endAfter", &T::end_after));
  }
};

template <>
struct Describe<liabilities::ExtraRow> {
  using T = liabilities::ExtraRow;
  static constexpr auto describe() {
    // One entry of a schedule's extras list, with the transaction it is linked to and whether it
    // is cancelled.
    return record("ExtraRow", field("id", &T::id), field("date", &T::date), field("amount", &T::amount),
                  field("mode", &T::mode), field("interestSaved", &T::interest_saved),
                  field("transactionId", &T::transaction_id), field("cancelled", &T::cancelled));
  }
};

template <>
struct Describe<liabilities::ScheduleView> {
  using T = liabilities::ScheduleView;
  static constexpr auto describe() {
    // The nested rows and extras are written through their own Describe specializations above.
    return record("ScheduleView", field("rows", &T::rows), field("futureInterest", &T::future_interest),
                  field("futureTotal", &T::future_total), field("endDate", &T::end_date), field("extras", &T::extras));
  }
};

namespace {

// This TodayArgs and CreateArgs live in this file's anonymous namespace, so they do not clash with
// the investment commands' structs of the same names.
struct TodayArgs {
  TodayText today;
  static constexpr auto describe() { return record("Args", field("today", &TodayArgs::today)); }
};

// Unlike investment creation, the request here carries today beside the input.
struct CreateArgs {
  liabilities::LiabilityInput input;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("input", &CreateArgs::input), field("today", &CreateArgs::today));
  }
};

// Shared by archive, reactivate, delete, settle and the schedule, which need only the liability
// and the date.
struct IdTodayArgs {
  std::string id;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &IdTodayArgs::id), field("today", &IdTodayArgs::today));
  }
};

struct UpdateArgs {
  std::string id;
  liabilities::LiabilityInput input;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &UpdateArgs::id), field("input", &UpdateArgs::input),
                  field("today", &UpdateArgs::today));
  }
};

struct PaymentArgs {
  std::string id;
  liabilities::LiabilityPaymentInput payment;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &PaymentArgs::id), field("payment", &PaymentArgs::payment),
                  field("today", &PaymentArgs::today));
  }
};

// A simulation names the amount and mode directly rather than through an ExtraInput; mode holds
// Term only until it is read.
struct SimulateArgs {
  std::string id;
  std::int64_t amount = 0;
  liabilities::ExtraMode mode = liabilities::ExtraMode::Term;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &SimulateArgs::id), field("amount", &SimulateArgs::amount),
                  field("mode", &SimulateArgs::mode), field("today", &SimulateArgs::today));
  }
};

struct AmortizeArgs {
  std::string id;
  liabilities::ExtraInput input;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("id", &AmortizeArgs::id), field("input", &AmortizeArgs::input),
                  field("today", &AmortizeArgs::today));
  }
};

// An undo names only the extra, not the liability.
struct UndoExtraArgs {
  std::string extra_id;
  TodayText today;
  static constexpr auto describe() {
    return record("Args", field("extraId", &UndoExtraArgs::extra_id), field("today", &UndoExtraArgs::today));
  }
};

// The handlers return the described service types and the command layer writes them, so no to_json
// function is needed here. The request's today goes straight to the service, and no family is
// looked up in this file.
liabilities::LiabilityList list_liabilities(Ctx& ctx, TodayArgs args) {
  return liabilities::load_liabilities(ctx.db, args.today);
}

liabilities::LiabilityList create_liability(Ctx& ctx, CreateArgs args) {
  return liabilities::create_liability(ctx.db, args.input, args.today);
}

liabilities::LiabilityList update_liability(Ctx& ctx, UpdateArgs args) {
  return liabilities::update_liability(ctx.db, args.id, args.input, args.today);
}

liabilities::LiabilityList archive_liability(Ctx& ctx, IdTodayArgs args) {
  return liabilities::archive_liability(ctx.db, args.id, args.today);
}

liabilities::LiabilityList reactivate_liability(Ctx& ctx, IdTodayArgs args) {
  return liabilities::reactivate_liability(ctx.db, args.id, args.today);
}

// Owner-only in the table; answers the list as the service returns it after the deletion.
liabilities::LiabilityList delete_liability(Ctx& ctx, IdTodayArgs args) {
  return liabilities::delete_liability(ctx.db, args.id, args.today);
}

liabilities::LiabilityList register_liability_payment(Ctx& ctx, PaymentArgs args) {
  return liabilities::register_liability_payment(ctx.db, args.id, args.payment, args.today);
}

// The only command here without a today key.
std::vector<liabilities::LiabilityPaymentView> list_liability_payments(Ctx& ctx, IdArgs args) {
  return liabilities::liability_payment_history(ctx.db, args.id);
}

liabilities::LiabilityList settle_liability(Ctx& ctx, IdTodayArgs args) {
  return liabilities::settle_liability(ctx.db, args.id, args.today);
}

// Answers the simulation, not the list.
liabilities::ExtraSimulation simulate_extra_amortization(Ctx& ctx, SimulateArgs args) {
  return liabilities::simulate_extra_amortization(ctx.db, args.id, args.amount, args.mode, args.today);
}

// Records an extra amortization from its ExtraInput and answers the list.
liabilities::LiabilityList amortize_liability(Ctx& ctx, AmortizeArgs args) {
  return liabilities::amortize_liability(ctx.db, args.id, args.input, args.today);
}

// The extra is found by its id alone; the answer is the whole list.
liabilities::LiabilityList undo_extra_amortization(Ctx& ctx, UndoExtraArgs args) {
  return liabilities::undo_extra_amortization(ctx.db, args.extra_id, args.today);
}

// Answers the ScheduleView for one liability as of the request's date.
liabilities::ScheduleView liability_schedule(Ctx& ctx, IdTodayArgs args) {
  return liabilities::liability_schedule(ctx.db, args.id, args.today);
}

// Names match the handlers; only delete_liability is marked owner-only.
constexpr Command kLiabilityCommands[] = {
    command<list_liabilities>("list_liabilities"),
    command<create_liability>("create_liability"),
    command<update_liability>("update_liability"),
    command<archive_liability>("archive_liability"),
    command<reactivate_liability>("reactivate_liability"),
    command<delete_liability>("delete_liability", OwnerOnly::yes),
    command<register_liability_payment>("register_liability_payment"),
    command<list_liability_payments>("list_liability_payments"),
    command<settle_liability>("settle_liability"),
    command<simulate_extra_amortization>("simulate_extra_amortization"),
    command<amortize_liability>("amortize_liability"),
    command<undo_extra_amortization>("undo_extra_amortization"),
    command<liability_schedule>("liability_schedule"),
};

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const Command> liability_commands() { return kLiabilityCommands; }

}  // namespace valmora::commands
