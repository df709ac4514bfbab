/*
 * Builds synthetic bank statements from a seeded `std::mt19937_64`: `EntryMaker` draws each
 * entry's date, payee and signed amount in cents, `cp1252` re-encodes the payee, and the two
 * generators lay entries out as OFX blocks or CSV lines while keeping a running balance. Every
 * random draw happens in a fixed order per entry (the `next` call, then the format's own `pick`),
 * so a seed and count fix the bytes; the two formats draw differently and so do not get the same
 * entries.
 */
#include "bench/statement_generator.h"

#include <fmt/format.h>

#include <array>
#include <random>
#include <string_view>

namespace valmora::bench {
namespace {

// Payees and memos as a Brazilian bank prints them (UTF-8 here, written out as Windows-1252).
constexpr std::array<std::string_view, 24> kExpenses = {
    "PADARIA PÃO DOCE",
    "SUPERMERCADO SÃO JOÃO",
    "FARMÁCIA DROGA RAIA",
    "POSTO IPIRANGA AV BRASIL",
    "AÇOUGUE BOI GORDO",
    "COMPRA CARTÃO DÉBITO – HORTIFRUTI",
    "UBER *TRIP",
    "IFOOD *RESTAURANTE SABOR",
    "CONTA DE LUZ CEMIG",
    "CONTA DE ÁGUA COPASA",
    "TARIFA PACOTE SERVIÇOS",
    "PAGTO FATURA CARTAO VISA",
    "PIX ENVIADO JOSÉ DA SILVA",
    "NETFLIX.COM",
    "DROGARIA SÃO PAULO",
    "LOJAS AMERICANAS 03/10",
    "MAGAZINE LUIZA PARC 2 DE 6",
    "CONDOMÍNIO RESIDENCIAL IPÊ",
    "ESCOLA MONTEIRO LOBATO",
    "ACADEMIA CORPO & SAÚDE",
    "PEDÁGIO SEM PARAR",
    "CAFÉ DA ESQUINA",
    "SAQUE 24H BANCO24HORAS",
    "IOF S/ OPERAÇÃO CAMBIAL",
};
constexpr std::array<std::string_view, 6> kIncomes = {
    "SALÁRIO ACME LTDA",        "PIX RECEBIDO MARIA JOSÉ", "TED RECEBIDA CONCEIÇÃO",
    "RENDIMENTO POUPANÇA",      "ESTORNO COMPRA",          "REEMBOLSO PLANO DE SAÚDE",
};

// The UTF-8 text as Windows-1252 bytes (Latin-1 characters and the en dash).
std::string cp1252(std::string_view utf8) {
  // Decodes two-byte UTF-8 into its code point, which for U+0080..U+00FF is the Latin-1 byte, e.g.
  // "Ã" = C3 83 → (0x03 << 6) | 0x03 = 0xC3; this holds only for text like the tables', with
  // Latin-1 letters and the en dash as the sole three-byte character.
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
    } else if (b < 0xE0) {
      out.push_back(static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
      i += 2;
    } else {
      out.push_back('\x96');  // the only three-byte character used: the en dash
      i += 3;
    }
  }
  return out;
}

struct Entry {
  int year, month, day, hour, minute, second;
  std::int64_t centavos;
  std::string_view payee;
};

class EntryMaker {
 public:
  explicit EntryMaker(std::uint64_t seed) : rng_(seed) {}

  Entry next(std::size_t i, std::size_t count) {
    // Spread over ten years from 2015, in order.
    const std::int64_t day_index = static_cast<std::int64_t>(i * 3650 / (count ? count : 1));
    Entry e{};
    e.year = 2015 + static_cast<int>(day_index / 365);
    const int in_year = static_cast<int>(day_index % 365);
    // The month is `in_year / 31 + 1` capped at 12 (`in_year` 364 gives 12). The day is `in_year %
    // 28 + 1`, always 1..28 and so valid in every month, but it wraps apart from the month, so
    // dates need not rise within a month.
    e.month = in_year / 31 + 1 > 12 ? 12 : in_year / 31 + 1;
    e.day = in_year % 28 + 1;
    e.hour = pick(24);
    e.minute = pick(60);
    e.second = pick(60);
    // One entry in ten is income, from 50.00 to 9,049.99.
    if (pick(10) == 0) {
      e.payee = kIncomes[pick(kIncomes.size())];
      e.centavos = 5000 + pick(900000);
    } else {
      e.payee = kExpenses[pick(kExpenses.size())];
      // Mostly small purchases, now and then a large bill.
      e.centavos = -(pick(20) == 0 ? 100000 + pick(400000) : 150 + pick(30000));
    }
    return e;
  }

  // Answers an int uniformly in [0, n-1]; `n` must be at least 1.
  int pick(std::size_t n) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_)); }

 private:
  std::mt19937_64 rng_;
};

// "1.234,56" with its sign.
std::string brl(std::int64_t centavos) {
  // Groups the whole part by three from the right: 123456 cents gives digits "1234", a dot before
  // the "234", so "1.234,56"; -5 gives "-0,05".
  const bool negative = centavos < 0;
  const std::int64_t v = negative ? -centavos : centavos;
  const std::string digits = std::to_string(v / 100);
  std::string whole;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) whole.push_back('.');
    whole.push_back(digits[i]);
  }
  return fmt::format("{}{},{:02}", negative ? "-" : "", whole, v % 100);
}

}  // namespace

std::string generate_ofx_statement(std::size_t transactions, std::uint64_t seed) {
  EntryMaker maker(seed);
  std::string out;
  // An estimated size per block, so appending seldom reallocates.
  out.reserve(transactions * 230 + 1024);
  out +=
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
      "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
      "<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
      "<DTSERVER>20241231235959[-3:BRT]\r\n<LANGUAGE>POR\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n"
      "<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1001\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
      "<STMTRS>\r\n<CURDEF>BRL\r\n<BANKACCTFROM>\r\n<BANKID>0341\r\n<BRANCHID>1234\r\n<ACCTID>56789-0\r\n"
      "<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>20150101000000[-3:BRT]\r\n"
      "<DTEND>20241231235959[-3:BRT]\r\n";
  std::int64_t balance = 0;
  for (std::size_t i = 0; i < transactions; ++i) {
    const Entry e = maker.next(i, transactions);
    // The running total becomes the closing `LEDGERBAL`, so it equals the sum of every `TRNAMT`.
    balance += e.centavos;
    const std::string payee = cp1252(e.payee);
    // OFX amounts use a dot decimal with no grouping, unlike the CSV; `FITID` is `i + 1` padded to
    // ten digits, unique per block.
    out += fmt::format(
        "<STMTTRN>\r\n<TRNTYPE>{}\r\n<DTPOSTED>{:04}{:02}{:02}{:02}{:02}{:02}[-3:BRT]\r\n<TRNAMT>{}{}.{:02}\r\n"
        "<FITID>{:010}\r\n<CHECKNUM>{}\r\n",
        e.centavos < 0 ? "DEBIT" : "CREDIT", e.year, e.month, e.day, e.hour, e.minute, e.second,
        e.centavos < 0 ? "-" : "", (e.centavos < 0 ? -e.centavos : e.centavos) / 100,
        (e.centavos < 0 ? -e.centavos : e.centavos) % 100, i + 1, 100000 + i);
    // This draw follows `next`, so moving it would change every later entry.
    switch (maker.pick(3)) {
      case 0: out += fmt::format("<MEMO>{}\r\n", payee); break;                          // MEMO only
      case 1: out += fmt::format("<NAME>{}\r\n", payee); break;                          // NAME only
      default: out += fmt::format("<NAME>{}\r\n<MEMO>{} {:06}\r\n", payee, payee, i);   // both
    }
    out += "</STMTTRN>\r\n";
  }
  out += fmt::format(
      "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>{}{}.{:02}\r\n<DTASOF>20241231235959[-3:BRT]\r\n</LEDGERBAL>\r\n"
      "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n",
      balance < 0 ? "-" : "", (balance < 0 ? -balance : balance) / 100, (balance < 0 ? -balance : balance) % 100);
  return out;
}

std::string generate_csv_statement(std::size_t transactions, std::uint64_t seed) {
  EntryMaker maker(seed);
  std::string out;
  out.reserve(transactions * 70 + 64);
  // The header goes through `cp1252` too, for the accented "Histórico".
  out += cp1252("Data;Histórico;Documento;Valor;Saldo\r\n");
  std::int64_t balance = 0;
  for (std::size_t i = 0; i < transactions; ++i) {
    const Entry e = maker.next(i, transactions);
    balance += e.centavos;
    const std::string payee = cp1252(e.payee);
    // Some banks quote descriptions that hold the delimiter's neighbours; quote a few.
    const bool quoted = maker.pick(8) == 0;
    // Cells: date as dd/mm/yyyy, payee (quoted for one line in eight), a document number from
    // 100000, the amount, then the balance after this entry.
    out += fmt::format("{:02}/{:02}/{:04};{}{}{};{};{};{}\r\n", e.day, e.month, e.year, quoted ? "\"" : "", payee,
                       quoted ? "\"" : "", 100000 + i, brl(e.centavos), brl(balance));
  }
  return out;
}

}  // namespace valmora::bench
