#pragma once
// Projects: cost centres of the family (a renovation, a trip) that group entries under an
// optional budget and period, with what was spent, received and is still planned, by category
// and by month. Entries point at a project through `transactions.project_id`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::projects {

inline constexpr std::int64_t kMaxProjectBudget = 100000000000;

// One project with its totals. Every entry counts with its whole amount.
struct ProjectSummary {
  std::string id;
  std::string name;
  std::optional<std::string> color;
  std::optional<std::int64_t> budget;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> notes;
  bool active = true;
  std::int64_t spent = 0;     // confirmed expenses
  std::int64_t received = 0;  // confirmed income
  std::int64_t planned = 0;   // pending expenses
  std::optional<std::int64_t> remaining;  // budget − spent; none without a budget
  std::optional<std::int64_t> used_bp;    // spent × 10000 ÷ budget, truncated; none without a budget
  std::int64_t count = 0;                 // entries of any type that are not cancelled
};

struct ProjectInput {
  std::string name;
  std::optional<std::string> color;
  std::optional<std::int64_t> budget;  // 0 means none
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> notes;
};

// The checked values ready to store (a cleared field is none).
struct ValidatedProject {
  std::string name;
  std::optional<std::string> color;
  std::optional<std::int64_t> budget;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> notes;
};

struct LabelAmount {
  std::string label;
  std::int64_t amount = 0;
};

struct ProjectDetail {
  ProjectSummary project;
  std::vector<LabelAmount> by_category;  // the entry's or part's own category, largest first
  std::vector<LabelAmount> by_month;     // "YYYY-MM", ascending, months with spending only
  std::vector<transactions::TransactionView> transactions;
};

// The family's project. Throws NotFound "projeto não encontrado".
[[nodiscard]] ProjectSummary load_project(db::Db& db, std::string_view family_id, std::string_view project_id);

// The current family's projects: active first, then by name (NOCASE), then id.
[[nodiscard]] std::vector<ProjectSummary> load_project_summaries(db::Db& db);

// Checks, in order: name, unique active name (skipping `editing_id`), budget, start date, end
// date, their order, color (a name of the categories' palette, else "cor inválida"), notes.
// Throws the first refusal (InvalidInput).
[[nodiscard]] ValidatedProject validate_project_input(db::Db& db, std::string_view family_id, const ProjectInput& input,
                                                      std::optional<std::string_view> editing_id);

// The commands' work; each answers the project list after its change (read after the commit).
[[nodiscard]] std::vector<ProjectSummary> create_project(db::Db& db, const ProjectInput& input);
[[nodiscard]] std::vector<ProjectSummary> update_project(db::Db& db, std::string_view id, const ProjectInput& input);
// Reactivating needs a free active name ("já existe um projeto ativo chamado {}").
[[nodiscard]] std::vector<ProjectSummary> set_project_active(db::Db& db, std::string_view id, bool active);
// The caller has checked the owner. Refuses a project that any entry (cancelled ones too) or
// recurring rule points at: "{name} tem lançamentos; arquive-o para escondê-lo sem perder o
// histórico".
[[nodiscard]] std::vector<ProjectSummary> delete_project(db::Db& db, std::string_view id);
// Gives the listed entries of the current family the project (none clears it), one UPDATE per
// listed id, in one database transaction; answers the rows changed (an id listed twice counts
// twice; ids that are not the family's entries count nothing). An archived project is refused
// with "o projeto {name} está arquivado" and nothing changes.
[[nodiscard]] std::int64_t assign_project(db::Db& db, const std::vector<std::string>& transaction_ids,
                                          const std::optional<std::string>& project_id);
[[nodiscard]] ProjectDetail get_project(db::Db& db, std::string_view id);

}  // namespace valmora::services::projects
