#pragma once
// The texts of the fourteen schema migrations, one file per migration (mNN_<name>.cpp).
// Released scripts are frozen: their SHA-256 is stored in every database that applied them, and
// migrations_test.cpp pins each one. Change the schema only by adding a new migration.
#include <string_view>

namespace valmora::db::schema {

extern const std::string_view kInitialSchema;       // 1 initial_schema
extern const std::string_view kPatrimonySnapshots;  // 2 patrimony_snapshots
extern const std::string_view kV1_1;                // 3 v1_1 (foreign keys off)
extern const std::string_view kV1_2;                // 4 v1_2
extern const std::string_view kV1_3;                // 5 v1_3
extern const std::string_view kV1_4;                // 6 v1_4
extern const std::string_view kV1_5;                // 7 v1_5
extern const std::string_view kV1_6;                // 8 v1_6
extern const std::string_view kV1_7;                // 9 v1_7 (foreign keys off)
extern const std::string_view kV1_7_1;              // 10 v1_7_1 (foreign keys off)
extern const std::string_view kV1_8_1;              // 11 v1_8_1
extern const std::string_view kV1_9;                // 12 v1_9
extern const std::string_view kV1_9_1;              // 13 v1_9_1
extern const std::string_view kV1_9_2;              // 14 v1_9_2 (foreign keys off)

}  // namespace valmora::db::schema
