/*
 * Specialisations that tell the command layer's generic JSON reading and writing (record.h) how
 * category, categorisation rule and tag records look on the wire. EnumText pairs each enum value
 * with its exact text, and Describe lists each record's JSON keys against the member that holds
 * each value. The keys are camelCase while the members are snake_case, so renaming a key here
 * changes the interface itself: categories_test.cpp compares a Category answer's raw text key by
 * key.
 */
#pragma once
// How the records of categories, categorisation rules and tags read and write as JSON.
#include "core/src/services/categories/categories.h"
#include "core/src/services/categories/editing.h"
#include "core/src/services/rules/rules.h"
#include "core/src/services/tags/tags.h"
#include "src/commands/record.h"

namespace valmora::commands {

// These two texts are the only values a `kind` accepts; any other text is refused with a message
// naming both, as `other` is in the name checks.
template <>
struct EnumText<services::categories::CategoryKind> {
  using E = services::categories::CategoryKind;
  static constexpr EnumName<E> kNames[] = {{E::income, "income"}, {E::expense, "expense"}};
};

template <>
struct EnumText<services::categories::TaxDeduction> {
  using E = services::categories::TaxDeduction;
  // Only `health` and `education` are read; `dental`, for example, is refused with a message
  // listing these two names.
  static constexpr EnumName<E> kNames[] = {{E::health, "health"}, {E::education, "education"}};
};

template <>
struct Describe<services::categories::Category> {
  using T = services::categories::Category;
  static constexpr auto describe() {
    // A main category answers `parentId` as null, and a category without a deduction answers
    // `taxDeductible` as null, as the raw list text in the tests shows.
    return record("Category", field("id", &T::id), field("name", &T::name), field("kind", &T::kind),
                  field("parentId", &T::parent_id), field("color", &T::color), field("active", &T::active),
                  field("budgetRollover", &T::budget_rollover), field("taxDeductible", &T::tax_deductible));
  }
};

template <>
struct Describe<services::categories::NewCategory> {
  using T = services::categories::NewCategory;
  static constexpr auto describe() {
    // `name` and `kind` are required (a missing `name` is refused as a missing field), while
    // `parentId` and `color` may be left out or sent as null.
    return record("NewCategory", field("name", &T::name), field("kind", &T::kind), field("parentId", &T::parent_id),
                  field("color", &T::color));
  }
};

template <>
struct Describe<services::categories::CategoryChanges> {
  using T = services::categories::CategoryChanges;
  static constexpr auto describe() {
    // Only the name and the colour are edited here; an update that leaves `color` out or sends
    // null clears the stored colour.
    return record("CategoryChanges", field("name", &T::name), field("color", &T::color));
  }
};

template <>
struct Describe<services::categories::CategoryOptions> {
  using T = services::categories::CategoryOptions;
  static constexpr auto describe() {
    // Only `budgetRollover` takes a default: a missing key reads as false, but an explicit null is
    // refused as a type error; a missing `taxDeductible` reads as no deduction.
    return record("CategoryOptions", field_or_default("budgetRollover", &T::budget_rollover),
                  field("taxDeductible", &T::tax_deductible));
  }
};

template <>
struct Describe<services::rules::RuleInput> {
  using T = services::rules::RuleInput;
  static constexpr auto describe() {
    return record("RuleInput", field("pattern", &T::pattern), field("kind", &T::kind),
                  field("categoryId", &T::category_id));
  }
};

template <>
struct Describe<services::rules::CategoryRule> {
  using T = services::rules::CategoryRule;
  static constexpr auto describe() {
    // A rule answers its category's name and active flag along with the category id, so a rule
    // pointing at an archived category can be shown as such.
    return record("CategoryRule", field("id", &T::id), field("pattern", &T::pattern), field("kind", &T::kind),
                  field("categoryId", &T::category_id), field("categoryName", &T::category_name),
                  field("categoryActive", &T::category_active));
  }
};

template <>
struct Describe<services::tags::TagUsage> {
  using T = services::tags::TagUsage;
  static constexpr auto describe() {
    return record("TagUsage", field("id", &T::id), field("name", &T::name), field("usage", &T::usage));
  }
};

template <>
struct Describe<services::tags::TagPeriod> {
  using T = services::tags::TagPeriod;
  static constexpr auto describe() { return record("TagPeriod", field("from", &T::from), field("to", &T::to)); }
};

template <>
struct Describe<services::tags::TagReportRow> {
  using T = services::tags::TagReportRow;
  static constexpr auto describe() {
    return record("TagReportRow", field("id", &T::id), field("name", &T::name), field("income", &T::income),
                  field("expense", &T::expense), field("count", &T::count));
  }
};

}  // namespace valmora::commands
