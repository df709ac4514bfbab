#pragma once
// Builds realistic Brazilian bank statements for the statement-reading benchmark, as the banks
// export them: OFX 1.02 in the SGML form, in Windows-1252, with CR LF endings, DTPOSTED carrying
// a time and a zone, accented payees, and MEMO-only blocks among NAME blocks (some with both);
// and CSV with ";" cells, "dd/mm/yyyy" dates and "1.234,56" amounts, in Windows-1252 too.
// Deterministic: the same seed and count give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

namespace valmora::bench {

// An OFX statement of `transactions` blocks.
[[nodiscard]] std::string generate_ofx_statement(std::size_t transactions, std::uint64_t seed = 42);

// A CSV statement of a header line and `transactions` lines: Data;Histórico;Documento;Valor;Saldo.
[[nodiscard]] std::string generate_csv_statement(std::size_t transactions, std::uint64_t seed = 42);

}  // namespace valmora::bench
