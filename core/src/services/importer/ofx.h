#pragma once
// OFX statements, in the SGML form (elements without end tags) and the XML form alike. Only the
// transaction blocks are read: the header, the account and the balances are ignored, and the
// sign of TRNAMT alone tells money in from money out. Every row is in reais: a transaction in
// another currency is converted by its own rate or listed as unreadable.
#include <optional>
#include <string>
#include <string_view>

#include "core/src/services/importer/statement.h"

namespace valmora::services::importer {

// Whether the first 2000 characters of the text, upper-cased, hold "OFXHEADER" or "<OFX>".
[[nodiscard]] bool looks_like_ofx(std::string_view text);

// The rows of every "<STMTTRN>" block (ASCII letters in any case), numbered from 1 in order. A
// block runs to the first "</STMTTRN>" after its start, else to the next block's start, else to
// the end of the text. A block gives the date of DTPOSTED ("data não reconhecida" when absent or
// unreadable), the amount of TRNAMT ("valor não reconhecido"), and the description of MEMO, else
// NAME, else "". A block with a <CURRENCY> of its own whose <CURSYM> is not BRL has its amount
// in that currency: it is converted with convert_ofx_amount by its <CURRATE>, and without a
// readable rate above zero the block is unreadable, the reason naming the currency ("valor em
// USD sem taxa de conversão para reais"). Never fails; a text without blocks gives two empty
// lists. Linear in the text's length: every marker and tag is found in one pass.
[[nodiscard]] StatementContents parse_ofx(std::string_view text);

// Refuses, with AppError{InvalidInput}, a file that cannot go into one account in reais: a
// <CURDEF> other than BRL ("o arquivo está em USD; só lançamentos em reais podem ser
// importados"), or transactions under more than one account (statements <STMTRS>/<CCSTMTRS>
// holding transactions whose <BANKACCTFROM>/<CCACCTFROM> name different <ACCTID>s), the
// message naming those accounts.
void check_ofx_account_and_currency(std::string_view text);

// The trimmed text after the first "<TAG>" of the block (ASCII letters in any case, nothing else
// inside the brackets) up to the next "<" or the block's end, with its character references
// (&amp;, &lt;, &#233; ...) decoded and a CDATA section read as text; absent when the tag is
// missing or its value is empty.
[[nodiscard]] std::optional<std::string> ofx_tag_value(std::string_view block, std::string_view tag);

}  // namespace valmora::services::importer
