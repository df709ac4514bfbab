/*
 * Converts liability types and amortization systems to and from their stored texts, reads one row
 * of kLiabilityBaseQuery into a Liability, looks a liability up within one family, and checks the
 * input of a create or edit. validate_liability_input is the only function that touches the
 * database besides get_liability, and only for the final responsible-member check. Its result,
 * LiabilityValues, is what the writers store, so every check here runs before any write.
 */
#include "core/src/services/liabilities/records.h"

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::liabilities {

// Other has no return of its own and falls through to the shared return after the switch, so any
// value outside the listed enumerators also yields "other".
std::string_view to_text(LiabilityType type) {
  switch (type) {
    case LiabilityType::Financing:
      return "financing";
    case LiabilityType::Loan:
      return "loan";
    case LiabilityType::Other:
      break;
  }
  return "other";
}

// None falls through the same way, so any unlisted value also yields "none".
std::string_view to_text(Amortization kind) {
  switch (kind) {
    case Amortization::Sac:
      return "sac";
    case Amortization::Price:
      return "price";
    case Amortization::None:
      break;
  }
  return "none";
}

// Matching is exact and case-sensitive: "Loan" or " loan" reads as Other.
LiabilityType read_liability_type(std::string_view stored) {
  if (stored == "financing") return LiabilityType::Financing;
  if (stored == "loan") return LiabilityType::Loan;
  return LiabilityType::Other;
}

Amortization parse_amortization(std::string_view stored) {
  if (stored == "price") return Amortization::Price;
  if (stored == "sac") return Amortization::Sac;
  return Amortization::None;
}

// The blank check runs after trimming, so "  " gives nothing and " a1 " gives "a1".
std::optional<std::string> trimmed_id(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = text::trim(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

dates::Date liability_today(std::string_view text) { return dates::parse_today(text); }

AppError liability_not_found() { return not_found("dívida não encontrada"); }

// Indices follow the column order of kLiabilityBaseQuery. Column 12 is the COALESCE, so a row
// holding only a basis-point rate reads as ppm × 100 (199 bp reads as 19900 ppm). active is true
// only for a stored 1.
Liability read_liability_row(const db::Row& row) {
  Liability l;
  l.id = row.text(0);
  l.name = row.text(1);
  l.type = read_liability_type(row.text(2));
  l.original_amount = row.int64(3);
  l.current_balance = row.int64(4);
  l.total_installments = row.opt_int64(5);
  l.paid_installments = row.int64(6);
  l.interest_rate_monthly_bp = row.opt_int64(7);
  l.due_day = row.opt_int64(8);
  l.responsible_user_id = row.opt_text(9);
  l.active = row.int64(10) == 1;
  l.amortization = parse_amortization(row.text(11));
  l.interest_rate_monthly_ppm = row.opt_int64(12);
  l.first_due_date = row.opt_text(13);
  return l;
}

// The query string is built once, on the first call. The family filter makes an id that belongs to
// another family read as not found.
Liability get_liability(db::Db& db, std::string_view family_id, std::string_view id) {
  static const std::string kQuery = std::string(kLiabilityBaseQuery) + " WHERE family_id = ?1 AND id = ?2";
  auto found = db.query_one(kQuery, read_liability_row, family_id, id);
  if (!found) throw liability_not_found();
  return std::move(*found);
}

LiabilityValues validate_liability_input(db::Db& db, std::string_view family_id, const LiabilityInput& in) {
  LiabilityValues v;
  v.name = text::clean_name(in.name, "da dívida");
  v.original_amount = money::check_money_limit(in.original_amount, "o valor original");
  v.current_balance = money::check_money_limit(in.current_balance, "o saldo devedor");
  // An absent total skips both this range check and the later paid ≤ total check.
  if (in.total_installments && (*in.total_installments < 1 || *in.total_installments > kMaxInstallments)) {
    throw invalid_input("o total de parcelas deve estar entre 1 e 1200");
  }
  if (in.paid_installments < 0 || in.paid_installments > kMaxInstallments) {
    throw invalid_input("as parcelas pagas devem estar entre 0 e 1200");
  }
  if (in.total_installments && in.paid_installments > *in.total_installments) {
    throw invalid_input("as parcelas pagas não podem passar do total de parcelas");
  }
  if (in.interest_rate_monthly) {
    v.rate_ppm = money::parse_monthly_rate(*in.interest_rate_monthly);
    // Rounds to the nearest basis point, halves up for positive rates: 7974 ppm gives (7974 + 50)
    // / 100 = 80 bp.
    if (v.rate_ppm) v.rate_bp = (*v.rate_ppm + 50) / 100;
  }
  // A blank first due date counts as absent instead of failing to parse.
  if (in.first_due_date && !text::is_blank(*in.first_due_date)) {
    v.first_due_date = dates::parse_date_field(*in.first_due_date, "o vencimento da primeira parcela");
  }
  // If a rate is typed but parse_monthly_rate gives nothing, rate_ppm stays empty and a SAC or
  // Price input is refused here.
  if (in.amortization != Amortization::None) {
    if (!in.total_installments) throw invalid_input("informe o total de parcelas para montar a tabela SAC ou Price");
    if (!v.rate_ppm) throw invalid_input("informe os juros ao mês para montar a tabela SAC ou Price");
  }
  if (in.due_day && (*in.due_day < 1 || *in.due_day > 31)) {
    throw invalid_input("o dia de vencimento deve estar entre 1 e 31");
  }
  // The responsible member is checked last, so every cheaper check fails first.
  v.responsible_user_id = check_responsible_member(db, std::string(family_id), in.responsible_user_id);
  v.total_installments = in.total_installments;
  v.due_day = in.due_day;
  v.paid_installments = in.paid_installments;
  v.type = in.type;
  v.amortization = in.amortization;
  return v;
}

}  // namespace valmora::services::liabilities
