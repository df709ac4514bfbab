// Recognising OFX and reading its transaction blocks and tag values.
#include "core/src/services/importer/ofx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/services/importer/fields.h"

namespace valmora::services::importer {
namespace {

using Rows = std::vector<StatementRow>;
using Unreadable = std::vector<UnreadableLine>;

// Wraps the given tags in a block that has its end marker. Tests that need a block left open write
// "<STMTTRN>" by hand instead.
std::string block(std::string_view inside) { return "<STMTTRN>" + std::string(inside) + "</STMTTRN>\n"; }

// The marker is upper-cased before matching, so "<ofx>" counts. It must also be whole: "<OFX"
// without its ">" is no marker.
TEST(LooksLikeOfx, OnlyTheFirst2000CharactersCount) {
  EXPECT_TRUE(looks_like_ofx("OFXHEADER:100\nDATA:OFXSGML"));
  EXPECT_TRUE(looks_like_ofx("<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?>"));
  EXPECT_TRUE(looks_like_ofx("data;valor\n<ofx>"));
  EXPECT_TRUE(looks_like_ofx("ofxheader"));
  EXPECT_FALSE(looks_like_ofx("Data;Valor\n01/02/2024;10,00"));
  EXPECT_FALSE(looks_like_ofx("<OFX"));
  EXPECT_FALSE(looks_like_ofx(""));

  // 1995 characters of two bytes each, then the marker: it still starts within the first 2000
  // characters only when it fits whole.
  std::string accents;
  for (int i = 0; i < 1995; ++i) accents += "\xC3\xA9";
  // 1995 accented characters take 3990 bytes but only 1995 characters. The five characters of
  // "<OFX>" then fill characters 1996 to 2000, so the limit is counted in characters and not in
  // bytes.
  EXPECT_TRUE(looks_like_ofx(accents + "<OFX>"));
  EXPECT_FALSE(looks_like_ofx(accents + "x<OFX>"));
  // With 2000 plain characters before it, the marker starts at character 2001 and is not seen.
  EXPECT_FALSE(looks_like_ofx(std::string(2000, ';') + "<OFX>"));
}

// The tag name matches in any case on both sides, and the first occurrence wins, as with "<Memo>x"
// before "<MEMO>y". A value of blanks and line breaks only is absent. A bracket with anything
// besides the name, or a longer name such as MEMOS, does not match.
TEST(OfxTagValue, ReadsBothFormsAndIgnoresCase) {
  EXPECT_EQ(ofx_tag_value("<STMTTRN><TRNAMT> -10.00 \n<FITID>1", "TRNAMT"), "-10.00");
  EXPECT_EQ(ofx_tag_value("<stmttrn><trnamt>-10.00</trnamt>", "TRNAMT"), "-10.00");
  EXPECT_EQ(ofx_tag_value("<Memo>x<MEMO>y", "memo"), "x");
  EXPECT_EQ(ofx_tag_value("<MEMO>last to the end \r\n", "MEMO"), "last to the end");
  EXPECT_EQ(ofx_tag_value("<MEMO>\r\n<NAME>n", "MEMO"), std::nullopt);
  EXPECT_EQ(ofx_tag_value("<MEMO >x", "MEMO"), std::nullopt);
  EXPECT_EQ(ofx_tag_value("<MEMO a=1>x", "MEMO"), std::nullopt);
  EXPECT_EQ(ofx_tag_value("<MEMOS>x", "MEMO"), std::nullopt);
  EXPECT_EQ(ofx_tag_value("", "MEMO"), std::nullopt);
}

// Line numbers count blocks, not lines of text, and rows and unreadable lines share that
// numbering. Amounts become cents: "-10.50" gives -1050 and "+20" gives 2000. Only the first eight
// digits of DTPOSTED are the date, so the time and "[-3:BRT]" drop out. A zero amount is still a
// row here. MEMO wins over NAME in block 5.
TEST(ParseOfx, ReadableAndUnreadableBlocks) {
  const std::string text = "OFXHEADER:100\n<OFX><BANKTRANLIST>\n" +
                           block("<DTPOSTED>20240105<TRNAMT>-10.50<MEMO>A") +  //
                           block("<TRNAMT>-1.00<MEMO>sem data") +              //
                           block("<DTPOSTED>20240107120000[-3:BRT]<TRNAMT>+20<NAME>C") +
                           block("<DTPOSTED>20240108<TRNAMT>dez<MEMO>D") +  //
                           block("<DTPOSTED>20240109<TRNAMT>0<MEMO>E<NAME>nome") + "</BANKTRANLIST></OFX>";
  const auto contents = parse_ofx(text);
  EXPECT_EQ(contents.rows,
            (Rows{{"2024-01-05", "A", -1050, 1}, {"2024-01-07", "C", 2000, 3}, {"2024-01-09", "E", 0, 5}}));
  EXPECT_EQ(contents.unreadable, (Unreadable{{2, "data não reconhecida"}, {4, "valor não reconhecido"}}));
}

// A transaction with a <CURRENCY> of its own is in that currency: converted to reais by its
// rate, or unreadable naming the currency; one in reais, or already converted (<ORIGCURRENCY>),
// stays as written.
TEST(ParseOfx, TransactionInAnotherCurrency) {
  const std::string text =
      "<OFX><CURDEF>BRL<BANKTRANLIST>\n" +
      block("<DTPOSTED>20250705<TRNAMT>-50.00<CURRENCY><CURRATE>5.50<CURSYM>USD</CURRENCY><MEMO>LOJA US") +
      block("<DTPOSTED>20250706<TRNAMT>-20.00<CURRENCY>\n<CURSYM>EUR\n<MEMO>SEM TAXA") +
      block("<DTPOSTED>20250707<TRNAMT>-10.00<CURRENCY><CURRATE>1.00<CURSYM>BRL</CURRENCY><MEMO>EM REAIS") +
      block("<DTPOSTED>20250708<TRNAMT>-30.00<ORIGCURRENCY><CURRATE>5.00<CURSYM>USD</ORIGCURRENCY><MEMO>JA") +
      block("<DTPOSTED>20250709<trnamt>-10.005<currency><currate>5,5<cursym>gbp</currency><memo>MINUSCULAS") +
      block("<DTPOSTED>20250710<TRNAMT>-5.00<CURRENCY><CURRATE>0<CURSYM>US$</CURRENCY><MEMO>TAXA ZERO") +
      block("<DTPOSTED>20250711<TRNAMT>-5.00<CURRENCY><CURRATE>5<CURSYM>usd</CURRENCY><MEMO>OUTRO") +
      "</BANKTRANLIST></OFX>";
  // -50.00 times 5.50 is -275.00, or -27500 cents. "-10.005" times "5,5" (a comma rate, lower-case
  // tags and code) is -55.0275, kept as -5503. "usd" at rate 5 turns -5.00 into -2500. BRL with
  // rate 1 and the <ORIGCURRENCY> block stay as written (-1000 and -3000).
  const auto contents = parse_ofx(text);
  EXPECT_EQ(contents.rows, (Rows{{"2025-07-05", "LOJA US", -27500, 1},
                                 {"2025-07-07", "EM REAIS", -1000, 3},
                                 {"2025-07-08", "JA", -3000, 4},
                                 {"2025-07-09", "MINUSCULAS", -5503, 5},
                                 {"2025-07-11", "OUTRO", -2500, 7}}));
  // Block 2 has a code but no <CURRATE> and is named by its code. Block 6 has rate 0 and the
  // symbol "US$"; its reason says "outra moeda" instead of naming the symbol.
  ASSERT_EQ(contents.unreadable.size(), 2u);
  EXPECT_EQ(contents.unreadable[0].line, 2u);
  EXPECT_EQ(contents.unreadable[0].reason, "valor em EUR sem taxa de conversão para reais");
  EXPECT_EQ(contents.unreadable[1].line, 6u);
  EXPECT_EQ(contents.unreadable[1].reason, "valor em outra moeda sem taxa de conversão para reais");
}

// The SGML memo holds two spaces between its words and the expected row has one, so a run of
// blanks inside the description comes out as a single space. "-5" gives -500 cents in both forms.
TEST(ParseOfx, LowerCaseAndClosedElementsReadTheSame) {
  const std::string sgml = "<OFX>" + block("\n<TRNTYPE>DEBIT\n<DTPOSTED>20240105\n<TRNAMT>-5\n<MEMO>Mercado  Bom\n");
  const std::string xml =
      "<ofx><stmttrn><trntype>DEBIT</trntype><dtposted>20240105</dtposted><trnamt>-5</trnamt>"
      "<memo>Mercado Bom</memo></stmttrn></ofx>";
  const Rows expected = {{"2024-01-05", "Mercado Bom", -500, 1}};
  EXPECT_EQ(parse_ofx(sgml).rows, expected);
  EXPECT_EQ(parse_ofx(xml).rows, expected);
  EXPECT_TRUE(parse_ofx(xml).unreadable.empty());
}

TEST(ParseOfx, BlockEnds) {
  // Without end markers each block runs to the next one; the last to the end of the text (which
  // closes the file: a file that ends inside its last block is cut short, see below).
  const auto open = parse_ofx("<STMTTRN><DTPOSTED>20240101<TRNAMT>1<STMTTRN><DTPOSTED>20240102<NAME>x</OFX>");
  EXPECT_EQ(open.rows, (Rows{{"2024-01-01", "", 100, 1}}));
  EXPECT_EQ(open.unreadable, (Unreadable{{2, "valor não reconhecido"}}));

  // A block whose end marker is missing runs on to the end marker of a later block, and its tags
  // are looked up from its own start.
  const auto runs_on = parse_ofx(
      "<STMTTRN><DTPOSTED>20240101<NAME>first"
      "<STMTTRN><DTPOSTED>20240102<TRNAMT>2<MEMO>second</STMTTRN>"
      "<STMTTRN><DTPOSTED>20240103<TRNAMT>3</STMTTRN><MEMO>outside");
  // The first block's end is the second block's "</STMTTRN>", so it takes the second block's
  // TRNAMT and MEMO. Its date is still its own, found first from its start. The MEMO after the
  // third block's end marker belongs to no block, so that row's description is "".
  EXPECT_EQ(runs_on.rows, (Rows{{"2024-01-01", "second", 200, 1}, {"2024-01-02", "second", 200, 2},
                                {"2024-01-03", "", 300, 3}}));
  EXPECT_TRUE(runs_on.unreadable.empty());

  // "<STMTTRNRS>" is not a block.
  const auto none = parse_ofx("<OFX><STMTTRNRS><DTPOSTED>20240101<TRNAMT>1</STMTTRNRS></OFX>");
  // The block tag must match exactly, so the longer STMTTRNRS neither opens a block nor yields
  // rows.
  EXPECT_TRUE(none.rows.empty());
  EXPECT_TRUE(none.unreadable.empty());
}

TEST(ParseOfx, AgreesWithTagValuesOnEveryBlock) {
  // The one-pass reading finds the same values as looking each tag up in its block.
  std::string text = "<OFX>";
  // Of the 300 blocks, every eleventh (i % 11 == 0) is left open. A third of the dates read
  // 2024013X, days 31 to 39, most of them unreadable. Every seventh block lacks TRNAMT. Amounts
  // use a decimal comma ("-150,5").
  for (int i = 0; i < 300; ++i) {
    std::string inside = "<DTPOSTED>202401" + std::string(i % 3 == 0 ? "3" : "1") + std::to_string(i % 9 + 1);
    if (i % 7 != 0) inside += "<TRNAMT>" + std::to_string(i - 150) + ",5";
    if (i % 2 == 0) inside += "<MEMO>memo " + std::to_string(i);
    if (i % 5 != 0) inside += "<NAME>name " + std::to_string(i);
    text += i % 11 == 0 ? "<STMTTRN>" + inside : block(inside);
  }
  const auto contents = parse_ofx(text);
  // Each block ends up either a row or an unreadable line, never both and never neither.
  EXPECT_EQ(contents.rows.size() + contents.unreadable.size(), 300u);
  std::size_t from = 0;
  std::vector<std::size_t> starts;
  while ((from = text.find("<STMTTRN>", from)) != std::string::npos) starts.push_back(from++);
  for (const auto& row : contents.rows) {
    // The index is row.line - 1 because lines count blocks from 1.
    const std::size_t start = starts[row.line - 1];
    std::size_t end = text.find("</STMTTRN>", start);
    // This is the header's rule rebuilt: the first end marker after the start, else the next
    // block's start (starts[row.line] is the next one since lines are 1-based), else the end of
    // the text.
    if (end == std::string::npos) end = row.line < starts.size() ? starts[row.line] : text.size();
    const std::string_view b = std::string_view(text).substr(start, end - start);
    const auto memo = ofx_tag_value(b, "MEMO");
    EXPECT_EQ(row.description, memo ? *memo : ofx_tag_value(b, "NAME").value_or("")) << row.line;
    EXPECT_EQ(parse_import_amount(ofx_tag_value(b, "TRNAMT").value_or("")), row.amount) << row.line;
  }
}

TEST(OfxTagValue, EntitiesAndCdata) {
  // The five named references decode. So do decimal and hex numeric ones, written out as UTF-8:
  // 233 becomes the bytes C3 A9.
  EXPECT_EQ(ofx_tag_value("<MEMO>AT&amp;T &lt;BR&gt; &quot;x&quot; &apos;y&apos;</MEMO>", "MEMO"),
            "AT&T <BR> \"x\" 'y'");
  // A reference without its ";", an unknown name or a bare "&" stays as written.
  EXPECT_EQ(ofx_tag_value("<MEMO>Caf&#233; &#xE9; &#233 &foo; R&D", "MEMO"), "Caf\xC3\xA9 \xC3\xA9 &#233 &foo; R&D");
  // Inside CDATA, "<" does not end the value and "&amp;" is not decoded. Text around a CDATA
  // section joins it, and a blank CDATA is trimmed to nothing, so the value is absent.
  EXPECT_EQ(ofx_tag_value("<MEMO><![CDATA[Padaria <Centro> & Cia]]></MEMO>", "MEMO"), "Padaria <Centro> & Cia");
  EXPECT_EQ(ofx_tag_value("<MEMO> Pix <![CDATA[a&amp;b]]> fim\n<NAME>n", "MEMO"), "Pix a&amp;b fim");
  EXPECT_EQ(ofx_tag_value("<MEMO><![CDATA[  ]]></MEMO><NAME>n", "MEMO"), std::nullopt);
}

// Builds a bank statement (<STMTRS> with <BANKACCTFROM>) or, for kind "CC", a card statement
// (<CCSTMTRS> with <CCACCTFROM>), holding the currency and the account's ACCTID.
std::string statement(std::string_view kind, std::string_view account, std::string_view currency,
                      std::string_view transactions) {
  const bool card = kind == "CC";
  return fmt::format("<{0}STMTRS><CURDEF>{1}<{2}ACCTFROM><BANKID>341<ACCTID>{3}</{2}ACCTFROM>"
                     "<BANKTRANLIST>{4}</BANKTRANLIST></{0}STMTRS>",
                     card ? "CC" : "", currency, card ? "CC" : "BANK", account, transactions);
}

TEST(CheckOfxAccountAndCurrency, OneAccountInReais) {
  const std::string one = block("<DTPOSTED>20240105<TRNAMT>-10.50<MEMO>A");
  const std::string transfer = block("<DTPOSTED>20240105<TRNAMT>-1<BANKACCTTO><ACCTID>999</BANKACCTTO>");
  // "" means the check threw nothing, so the text is accepted.
  const auto refusal = [](const std::string& text) -> std::string {
    try {
      check_ofx_account_and_currency("<OFX>" + text + "</OFX>");
    } catch (const AppError& e) {
      return e.message();
    }
    return "";
  };
  // The BANKACCTTO inside a transaction names the receiving account and is not counted as a second
  // account. "brl" is accepted in lower case, and the same account twice is still one account.
  EXPECT_EQ(refusal(statement("", "1234-5", "BRL", one + transfer)), "");
  EXPECT_EQ(refusal(statement("", "1234-5", "brl", one) + statement("", "1234-5", "BRL", one)), "");
  // A second account without any transaction does not count.
  EXPECT_EQ(refusal(statement("", "1234-5", "BRL", one) + statement("", "9", "BRL", "")), "");
  // A bank account and a card are two accounts, listed in the order they appear.
  EXPECT_EQ(refusal(statement("", "1234-5", "BRL", one) + statement("CC", "4111", "BRL", one)),
            "o arquivo tem lançamentos de mais de uma conta (1234-5, 4111); exporte do banco um arquivo por "
            "conta e importe cada um");
  EXPECT_EQ(refusal(statement("", "1234-5", "USD", one)),
            "o arquivo está em USD; só lançamentos em reais podem ser importados");
  EXPECT_EQ(refusal(one), "");  // no statement aggregate at all
}

}  // namespace
}  // namespace valmora::services::importer
