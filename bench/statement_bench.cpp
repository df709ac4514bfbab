// The statement-reading benchmark: read_statement on generated bank statements
// (bench/statement_generator.h) of 10,000 and 100,000 transactions, OFX and CSV, beside the
// reading of the file's bytes and their decoding alone (the floor). It prints the medians.
// Usage:
//   statement_bench [--runs N] [--dir FOLDER]
// The files are written to FOLDER (default: the working folder) on every run.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "bench/statement_generator.h"
#include "core/src/services/importer/statement.h"
#include "core/src/services/importer/statement_text.h"

namespace {

namespace fs = std::filesystem;
namespace importer = valmora::services::importer;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double time_ms(F&& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  fs::path dir = fs::current_path();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::cerr << "uso: statement_bench [--runs N] [--dir PASTA]\n";
      return 2;
    }
  }

  importer::CsvLayout layout;
  layout.delimiter = U';';
  layout.has_header = true;
  layout.date_column = 0;
  layout.description_column = 1;
  layout.amount_column = 3;

  struct Case {
    std::string name;
    std::size_t transactions;
    bool ofx;
  };
  const Case cases[] = {
      {"OFX", 10000, true}, {"OFX", 100000, true}, {"CSV", 10000, false}, {"CSV", 100000, false}};

  fmt::print("read_statement, medians of {} runs\n", runs);
  fmt::print("| file | transactions | MB | read_statement ms | floor ms |\n|---|---|---|---|---|\n");
  for (const auto& c : cases) {
    const std::string bytes = c.ofx ? valmora::bench::generate_ofx_statement(c.transactions)
                                    : valmora::bench::generate_csv_statement(c.transactions);
    const fs::path path = dir / fmt::format("extrato_{}.{}", c.transactions, c.ofx ? "ofx" : "csv");
    write_file(path, bytes);
    const std::optional<importer::CsvLayout> given = c.ofx ? std::nullopt : std::optional(layout);

    // Every transaction must come out as a row: the timing is of real work.
    const auto check = importer::read_statement(path, given);
    if (check.rows.size() != c.transactions || !check.unreadable.empty()) {
      std::cerr << fmt::format("{} {}: {} linhas e {} ilegíveis\n", c.name, c.transactions, check.rows.size(),
                               check.unreadable.size());
      return 1;
    }

    std::vector<double> read_ms;
    std::vector<double> floor_ms;
    std::size_t sink = 0;
    for (int i = 0; i < runs + 2; ++i) {  // the first two warm the caches and are not counted
      const double r = time_ms([&] { sink += importer::read_statement(path, given).rows.size(); });
      const double f = time_ms([&] { sink += importer::read_statement_text(path).size(); });
      if (i >= 2) {
        read_ms.push_back(r);
        floor_ms.push_back(f);
      }
    }
    fmt::print("| {} | {} | {:.1f} | {:.1f} | {:.1f} |\n", c.name, c.transactions,
               static_cast<double>(bytes.size()) / 1e6, median(read_ms), median(floor_ms));
    if (sink == 0) std::cerr << "\n";
    fs::remove(path);
  }
  return 0;
}
