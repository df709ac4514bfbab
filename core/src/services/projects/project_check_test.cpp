/*
 * Checks ensure_project_active on a migrated temporary database: family f1's active and archived
 * projects answer true and false, while another family's project, an unknown id and an empty id
 * each throw NotFound with the project message.
 */
#include "core/src/services/projects/project_check.h"

#include <gtest/gtest.h>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"

namespace valmora::services::projects {
namespace {

TEST(EnsureProjectActive, AnswersTheFlagOfTheFamilysProject) {
  db::Db db = db::open_migrated_temp_db();
  db.exec_script(R"sql(
    INSERT INTO families (id, name) VALUES ('f1', 'Casa'), ('f2', 'Outra');
    INSERT INTO projects (id, family_id, name, active) VALUES ('obra', 'f1', 'Obra', 1), ('festa', 'f1', 'Festa', 0),
                                                              ('viagem', 'f2', 'Viagem', 1);
  )sql");
  EXPECT_TRUE(ensure_project_active(db, "f1", "obra"));
  EXPECT_FALSE(ensure_project_active(db, "f1", "festa"));

  // "viagem" exists but belongs to f2, so the family match refuses it as if it were absent.
  for (const char* id : {"viagem", "nenhum", ""}) {
    try {
      (void)ensure_project_active(db, "f1", id);
      ADD_FAILURE() << id;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::NotFound) << id;
      EXPECT_EQ(e.message(), "projeto não encontrado") << id;
    }
  }
}

}  // namespace
}  // namespace valmora::services::projects
