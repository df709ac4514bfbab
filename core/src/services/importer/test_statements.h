#pragma once
// Statement files for the tests of the import: an encoder to Windows-1252 and two small bank
// statements as a Brazilian bank exports them. Not used by the program itself.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valmora::services::importer::testing {

// The UTF-8 text as Windows-1252 bytes: Latin-1 characters as their byte, the dashes and quotes
// of 0x91..0x97 as theirs. Throws for anything else.
inline std::string to_cp1252(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    char32_t c = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      len = 4, c = b & 0x07;
    } else if (b >= 0xE0) {
      len = 3, c = b & 0x0F;
    } else if (b >= 0xC0) {
      len = 2, c = b & 0x1F;
    }
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
    } else if (c == 0x2013) {
      out.push_back('\x96');
    } else if (c == 0x2014) {
      out.push_back('\x97');
    } else if (c == 0x2018 || c == 0x2019) {
      out.push_back(c == 0x2018 ? '\x91' : '\x92');
    } else {
      throw std::invalid_argument("not in the Windows-1252 subset of the tests");
    }
  }
  return out;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An OFX 1.02 SGML statement of eight blocks, in Windows-1252: blocks 4 (no DTPOSTED) and 6
// (empty TRNAMT) cannot be read; block 3's memo has runs of blanks and an en dash (byte 0x96);
// block 8's memo is empty, so its NAME describes it.
inline std::string eight_block_ofx() {
  return to_cp1252(
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
      "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
      "<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20250331</SONRS>"
      "</SIGNONMSGSRSV1>\r\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STMTRS><CURDEF>BRL\r\n"
      "<BANKACCTFROM><BANKID>0341<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
      "<BANKTRANLIST><DTSTART>20250301<DTEND>20250331\r\n"
      "<STMTTRN>\r\n<TRNTYPE>CREDIT\r\n<DTPOSTED>20250303000000[-3:BRT]\r\n<TRNAMT>4500.00\r\n<FITID>1\r\n"
      "<MEMO>SALÁRIO ACME LTDA\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20250305\r\n<TRNAMT>-123.45\r\n<FITID>2\r\n"
      "<NAME>PADARIA PÃO QUENTE\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20250306\r\n<TRNAMT>-89,90\r\n<FITID>3\r\n"
      "<MEMO>  COMPRA   CARTÃO DÉBITO – FARMÁCIA SÃO JOÃO\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<TRNAMT>-10.00\r\n<FITID>4\r\n<MEMO>SEM DATA\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20250310\r\n<TRNAMT>-1250.00\r\n<FITID>5\r\n"
      "<MEMO>PAGTO FATURA CARTAO VISA\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>20250311\r\n<TRNAMT>\r\n<FITID>6\r\n<MEMO>SEM VALOR\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>OTHER\r\n<DTPOSTED>20250312\r\n<TRNAMT>0.00\r\n<FITID>7\r\n"
      "<MEMO>TARIFA ISENTA\r\n</STMTTRN>\r\n"
      "<STMTTRN>\r\n<TRNTYPE>CREDIT\r\n<DTPOSTED>20250313\r\n<TRNAMT>150.00\r\n<FITID>8\r\n<MEMO>\r\n"
      "<NAME>PIX RECEBIDO MARIA\r\n</STMTTRN>\r\n"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>3036.65<DTASOF>20250331</LEDGERBAL></STMTRS></STMTTRNRS>"
      "</BANKMSGSRSV1>\r\n</OFX>\r\n");
}

// A CSV statement in Windows-1252 with CR LF endings: a header, a quoted description holding
// doubled quotes and the delimiter, a line of three blanks (line 4), an impossible date (line 6)
// and an amount of letters (line 8).
inline std::string bank_csv() {
  return to_cp1252(
      "Data;Histórico;Valor (R$);Saldo\r\n"
      "03/03/2025;SALÁRIO ACME LTDA;4.500,00;5.100,00\r\n"
      "05/03/2025;\"PADARIA \"\"PÃO QUENTE\"\"; CENTRO\";-123,45;4.976,55\r\n"
      "   \r\n"
      "06/03/2025;COMPRA FARMÁCIA;\"R$ 89,90 D\";4.886,65\r\n"
      "31/02/2025;DATA ERRADA;-10,00;4.876,65\r\n"
      "10/03/2025;PAGTO FATURA CARTAO;-1.250,00;3.636,65\r\n"
      "10/03/2025;TARIFA;\"abc\";3.636,65\r\n"
      "12/03/25;PIX RECEBIDO;150,00;3.786,65\r\n");
}

}  // namespace valmora::services::importer::testing
