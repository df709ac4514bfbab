#pragma once
// Builds a realistic ten-year family database for the ledger benchmark: one family (owner and a
// member), 8 accounts, a category tree, tags, and about 120,000 entries from 2015 to 2024 with
// splits, tags, notes, transfers, pending and cancelled entries and card purchases. Entries are
// written through the ledger's own services (insert_transaction, cancel_transaction); the
// categories, tags and card purchases, whose services belong to other parts of the program,
// are written as rows. Deterministic: the same seed gives the same database.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace valmora::bench {

struct GeneratedLedger {
  std::int64_t entries = 0;
  std::int64_t splits = 0;
  std::int64_t tagged = 0;
  std::int64_t transfers = 0;
  std::int64_t pending = 0;
  std::int64_t cancelled = 0;
  std::int64_t card_purchases = 0;
};

// Creates (overwriting) the database at `path` and fills it. Prints progress to stderr.
GeneratedLedger generate_ledger_database(const std::filesystem::path& path, std::uint64_t seed = 42);

// The command line of a benchmark: --db FILE, --regenerate, --runs N. Anything else prints the
// usage line for `program` and answers nothing.
struct BenchOptions {
  std::filesystem::path db;
  bool regenerate = false;
  int runs = 1;
};
std::optional<BenchOptions> read_bench_options(int argc, char** argv, std::string_view program, BenchOptions defaults);

// Generates the database at `options.db` when it is missing or a regeneration was asked for,
// printing the time taken and what it holds.
void ensure_bench_database(const BenchOptions& options);

}  // namespace valmora::bench
