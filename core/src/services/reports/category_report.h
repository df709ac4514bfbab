#pragma once
// Where the money of a period went, or came from: the confirmed expenses or income summed by
// main category, each with its share of the whole and, when any of its rows sits on a
// subcategory, the split by the category actually used. Reads only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/reports/period.h"

namespace valmora::services::reports {

struct SubcategoryShare {
  std::string category_id;
  std::string name;
  bool direct = false;  // the rows booked on the main category itself
  std::int64_t amount = 0;
  std::int64_t share_bp = 0;  // of the main category's amount
  std::uint32_t count = 0;
};

struct CategoryShare {
  std::optional<std::string> category_id;  // none for the rows without category
  std::string name;                        // "Sem categoria" for those
  std::optional<std::string> color;
  std::int64_t amount = 0;
  std::int64_t share_bp = 0;  // of the report total
  std::uint32_t count = 0;    // rows, one per category part
  std::vector<SubcategoryShare> subcategories;
};

struct CategoryReport {
  std::int64_t total = 0;
  std::vector<CategoryShare> categories;  // largest first; ties by name ignoring case, then id
};

// The sums of category_report, fed one row at a time (the rows of a period read once for
// several reports).
class CategorySums {
 public:
  // Adds one row: its category and that category's parent as for_each_category_part gives them.
  // Throws the money-sum error.
  void add(const ReportRef* category, const ReportRef* parent, std::int64_t amount);
  // The report of the rows added; throws the money-sum error.
  [[nodiscard]] CategoryReport report();

 private:
  struct Item {
    std::string name;
    std::int64_t amount = 0;
    std::uint32_t count = 0;
  };
  struct Group {
    std::optional<std::string> id;
    std::string name;
    std::optional<std::string> color;
    std::int64_t amount = 0;
    std::uint32_t count = 0;
    std::map<std::pair<std::string, bool>, Item> items;  // (category id, direct)
  };
  std::vector<Group> groups_;
  std::map<std::string, std::size_t, std::less<>> by_id_;
  std::optional<std::size_t> uncategorised_;
};

// Checks the filter (resolve_report_period), reads the rows of `kind` and sums them by main
// category. Throws the filter's errors and "soma monetária excedeu o limite".
[[nodiscard]] CategoryReport category_report(db::Db& db, const ReportFilter& filter, ReportKind kind);

}  // namespace valmora::services::reports
