// Reading statement files: OFX by content, CSV with a layout, and the refusals.
#include "core/src/services/importer/statement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/services/importer/test_statements.h"

namespace valmora::services::importer {
namespace {

using testing::bank_csv;
using testing::eight_block_ofx;
using testing::write_file;
using Rows = std::vector<StatementRow>;
using Unreadable = std::vector<UnreadableLine>;

// Runs `fn` and returns the kind of the AppError it throws as a number, a space and the message,
// or "no error" when it returns normally; any other exception passes through.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AppError& e) {
    return std::to_string(static_cast<int>(e.kind())) + " " + e.message();
  }
  return "no error";
}
// Builds the expected error_of text for a refusal of the input, so a test compares the kind and
// the message together.
std::string invalid(std::string_view message) { return "6 " + std::string(message); }
// Builds the expected error_of text for a file error, with the "erro de arquivo: " prefix that
// read_statement_bytes puts before the system's description.
std::string io(std::string_view message) { return "1 erro de arquivo: " + std::string(message); }

// A layout with the amount in one column and no credit, debit or sign column, the one
// amount-column choice that every refusal check accepts.
CsvLayout amount_layout(std::size_t date, std::size_t description, std::size_t amount, bool header = false) {
  CsvLayout layout;
  layout.has_header = header;
  layout.date_column = date;
  layout.description_column = description;
  layout.amount_column = amount;
  return layout;
}

// Each test gets its own temporary folder, so files of the same name in different tests never
// meet.
class ReadStatement : public ::testing::Test {
 protected:
  // Writes `bytes` under `name` in the test's folder and returns its path, overwriting any file
  // already there.
  std::filesystem::path file(std::string_view name, std::string_view bytes) {
    const auto path = dir_.file(name);
    write_file(path, bytes);
    return path;
  }
  db::TempDir dir_;
};

TEST_F(ReadStatement, Windows1252SgmlOfxOfEightBlocks) {
  const auto path = file("extrato.ofx", eight_block_ofx());
  const auto contents = read_statement(path, std::nullopt);
  EXPECT_EQ(contents.rows, (Rows{
                               {"2025-03-03", "SALÁRIO ACME LTDA", 450000, 1},
                               {"2025-03-05", "PADARIA PÃO QUENTE", -12345, 2},
                               {"2025-03-06", "COMPRA CARTÃO DÉBITO – FARMÁCIA SÃO JOÃO", -8990, 3},
                               {"2025-03-10", "PAGTO FATURA CARTAO VISA", -125000, 5},
                               {"2025-03-12", "TARIFA ISENTA", 0, 7},
                               {"2025-03-13", "PIX RECEBIDO MARIA", 15000, 8},
                           }));
  // Blocks 4 and 6 give no row and keep their block numbers, so the rows jump from 3 to 5 and from
  // 5 to 7.
  EXPECT_EQ(contents.unreadable, (Unreadable{{4, "data não reconhecida"}, {6, "valor não reconhecido"}}));
  // The layout of an OFX file is not used, whatever it says.
  CsvLayout wrong = amount_layout(9, 9, 9);
  wrong.debit_column = 1;
  // The file is named .csv and the layout sets both the amount and debit columns, which CSV
  // reading would refuse; the rows still match because OFX is found by content and the layout is
  // never checked.
  EXPECT_EQ(read_statement(file("extrato.csv", eight_block_ofx()), wrong).rows, contents.rows);
}

TEST_F(ReadStatement, Windows1252CsvWithCrLf) {
  const auto path = file("extrato.csv", bank_csv());
  const auto contents = read_statement(path, amount_layout(0, 1, 2, true));
  EXPECT_EQ(contents.rows, (Rows{
                               {"2025-03-03", "SALÁRIO ACME LTDA", 450000, 2},
                               {"2025-03-05", "PADARIA \"PÃO QUENTE\"; CENTRO", -12345, 3},
                               {"2025-03-06", "COMPRA FARMÁCIA", -8990, 5},
                               {"2025-03-10", "PAGTO FATURA CARTAO", -125000, 7},
                               {"2025-03-12", "PIX RECEBIDO", 15000, 9},
                           }));
  EXPECT_EQ(contents.unreadable, (Unreadable{{6, "data não reconhecida"}, {8, "valor não reconhecido"}}));
}

TEST_F(ReadStatement, CsvAmountColumns) {
  const std::string csv =
      "01/02/2024;a;10,00;;\n"    // 1: credit only
      "02/02/2024;b;;-5,00\n"     // 2: debit read without its sign
      "03/02/2024;c;10,00;2,50\n"  // 3: both: the difference
      "04/02/2024;d\n"            // 4: both cells missing: 0
      "05/02/2024;e;x;1\n"        // 5: unreadable credit
      "06/02/2024;f;1;(2)\n";     // 6
  CsvLayout both = amount_layout(0, 1, 0);
  both.amount_column.reset();
  both.credit_column = 2;
  both.debit_column = 3;
  const auto contents = read_statement(file("cd.csv", csv), both);
  EXPECT_EQ(contents.rows, (Rows{{"2024-02-01", "a", 1000, 1},
                                 {"2024-02-02", "b", -500, 2},
                                 {"2024-02-03", "c", 750, 3},
                                 {"2024-02-04", "d", 0, 4},
                                 {"2024-02-06", "f", -100, 6}}));
  EXPECT_EQ(contents.unreadable, (Unreadable{{5, "valor não reconhecido"}}));

  // Credit alone with the sign inverted: money out on every line.
  CsvLayout credit = both;
  credit.debit_column.reset();
  credit.invert_sign = true;
  // Credit is read without its sign, so "-10,00" gives 1000, and invert_sign then makes it -1000.
  const auto inverted = read_statement(file("c.csv", "01/02/2024;a;-10,00\n02/02/2024;b;3\n"), credit);
  EXPECT_EQ(inverted.rows, (Rows{{"2024-02-01", "a", -1000, 1}, {"2024-02-02", "b", -300, 2}}));

  // Debit alone: money out; a missing amount cell with an amount column is unreadable.
  CsvLayout debit = both;
  debit.credit_column.reset();
  // The debit cell "7" becomes 700 centavos of money out: -700.
  EXPECT_EQ(read_statement(file("d.csv", "01/02/2024;a;;7\n"), debit).rows, (Rows{{"2024-02-01", "a", -700, 1}}));
  // (The third line has a date and an amount, in other columns: the file is a statement.)
  const auto short_lines =
      read_statement(file("s.csv", "01/02/2024;a\n;b;1\nc;01/02/2024;1\n"), amount_layout(0, 1, 2));
  EXPECT_TRUE(short_lines.rows.empty());
  EXPECT_EQ(short_lines.unreadable, (Unreadable{{1, "valor não reconhecido"}, {2, "data não reconhecida"},
                                                {3, "data não reconhecida"}}));
  // An amount column that is beyond the line and a description column beyond it too.
  EXPECT_EQ(read_statement(file("w.csv", "1;01/02/2024;-3\n"), amount_layout(1, 7, 2)).rows,
            (Rows{{"2024-02-01", "", -300, 1}}));
}

TEST_F(ReadStatement, HeaderSkipsTheFirstNonBlankLine) {
  const auto path = file("h.csv", "\n  \nData;Valor\n01/02/2024;5\n");
  // Date and description share column 0, so the description is the date text as written.
  const auto contents = read_statement(path, amount_layout(0, 0, 1, true));
  EXPECT_EQ(contents.rows, (Rows{{"2024-02-01", "01/02/2024", 500, 4}}));
  EXPECT_TRUE(contents.unreadable.empty());
  // An empty file gives two empty lists, not the refusal of a file with no statement lines.
  const auto nothing = read_statement(file("e.csv", ""), amount_layout(0, 1, 2, true));
  EXPECT_TRUE(nothing.rows.empty());
  EXPECT_TRUE(nothing.unreadable.empty());
}

TEST_F(ReadStatement, Refusals) {
  const auto csv = file("x.csv", "01/02/2024;a;1\n");
  const auto empty = file("empty.csv", "");
  EXPECT_EQ(error_of([&] { (void)read_statement(csv, std::nullopt); }), invalid("escolha as colunas do arquivo CSV"));

  const std::string choose = invalid("escolha a coluna de valor, ou as colunas de crédito e débito");
  CsvLayout amount_and_debit = amount_layout(0, 1, 2);
  amount_and_debit.debit_column = 3;
  CsvLayout amount_and_credit = amount_layout(0, 1, 2);
  amount_and_credit.credit_column = 3;
  CsvLayout no_amount = amount_layout(0, 1, 2);
  no_amount.amount_column.reset();
  for (const auto& layout : {amount_and_debit, amount_and_credit, no_amount}) {
    EXPECT_EQ(error_of([&] { (void)read_statement(csv, layout); }), choose);
    // The empty file gets the same refusal, which shows the layout is checked before any line is
    // read.
    EXPECT_EQ(error_of([&] { (void)read_statement(empty, layout); }), choose);  // before any line
  }

  // A file that cannot be read: the file error comes first, with or without a layout.
  const auto missing = dir_.file("nada.ofx");
  // The system's description of the missing file comes in the test machine's language.
  EXPECT_EQ(error_of([&] { (void)read_statement(missing, std::nullopt); }), io("arquivo ou pasta não encontrado"));
  // A layout that would be refused still yields the file error, since the file is read before the
  // layout is checked.
  EXPECT_EQ(error_of([&] { (void)read_statement(missing, amount_and_debit); }), io("arquivo ou pasta não encontrado"));
  // An empty path fails like a missing file.
  EXPECT_EQ(error_of([&] { (void)read_statement("", std::nullopt); }), io("arquivo ou pasta não encontrado"));
}

TEST_F(ReadStatement, RefusesWhatIsNotARegularFileWithoutWaiting) {
  // A named pipe with no writer would block a plain open; a device would never end.
  const auto fifo = dir_.file("pipe.csv");
  // mkfifo is POSIX, so this test needs a system that has named pipes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused = io("o caminho não é um arquivo comum");
  EXPECT_EQ(error_of([&] { (void)read_statement(fifo, amount_layout(0, 1, 2)); }), refused);
  EXPECT_EQ(error_of([&] { (void)read_statement("/dev/zero", std::nullopt); }), refused);
  // A folder is refused with the same message as a pipe or a device.
  EXPECT_EQ(error_of([&] { (void)read_statement(dir_.path(), std::nullopt); }), refused);
  // A link to a regular file is read.
  const auto target = file("real.csv", "01/02/2024;a;1\n");
  const auto link = dir_.file("link.csv");
  // The link itself is not a regular file; the check follows it to its target.
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(read_statement(link, amount_layout(0, 1, 2)).rows.size(), 1u);
}

}  // namespace
}  // namespace valmora::services::importer
