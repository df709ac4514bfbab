// The argument reader's refusals, word for word, and the records it fills.
#include "src/commands/args.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "src/commands/json_out.h"

namespace valmora::commands {

// The test enums take their JSON names from the EnumText specializations below, and a refusal
// lists those names in kNames order, as the `gift` case shows with `income`, `expense`,
// `transfer`.
enum class Kind { income, expense, transfer };
// With only two names the refusal reads "esperado `left` ou `right`" instead of the "um de" list
// given for Kind's three.
enum class Side { left, right };

// Names are matched exactly as written in kNames, so "Income" is refused although "income" is
// read.
template <>
struct EnumText<Kind> {
  static constexpr EnumName<Kind> kNames[] = {
      {Kind::income, "income"}, {Kind::expense, "expense"}, {Kind::transfer, "transfer"}};
};
template <>
struct EnumText<Side> {
  static constexpr EnumName<Side> kNames[] = {{Side::left, "left"}, {Side::right, "right"}};
};

namespace {

// Shaped like remove_budget's arguments.
struct MonthArgs {
  // Year is a signed 32-bit field, so 3000000000 is refused as out of range, while -1 is read (see
  // the `b` case below).
  std::int32_t year = 0;
  // Month is unsigned 32-bit, so -1 is refused with "valor inválido", not "tipo inválido".
  std::uint32_t month = 0;
  std::string categoryId;
  static constexpr auto describe() {
    return record("Args", field("year", &MonthArgs::year), field("month", &MonthArgs::month),
                  field("categoryId", &MonthArgs::categoryId));
  }
};

// The record is named "AccountInput" in describe, so refusals about the nested value say "registro
// AccountInput", and its four fields make the array form exactly four elements long.
struct Input {
  std::string name;
  std::int64_t amount = 0;
  Kind kind = Kind::income;
  // Being optional, note accepts both absence and null, including a null in the array form.
  std::optional<std::string> note;
  static constexpr auto describe() {
    return record("AccountInput", field("name", &Input::name), field("amount", &Input::amount),
                  field("kind", &Input::kind), field("note", &Input::note));
  }
};

// The nested Input is read whole when its key is visited, so a field missing inside it is reported
// before the outer missing id.
struct InputArgs {
  std::string id;
  Input input;
  static constexpr auto describe() {
    return record("Args", field("id", &InputArgs::id), field("input", &InputArgs::input));
  }
};

// Covers a list, a boolean, a 64-bit integer, an optional enum, a map and a field with a default
// in one record.
struct MixedArgs {
  std::vector<std::string> ids;
  bool flag = false;
  std::int64_t big = 0;
  std::optional<Side> side;
  std::map<std::string, std::string> groups;
  // Filled through field_or_default, keep stays 5 when the key is absent, yet an explicit null is
  // refused, unlike the optional side.
  std::uint32_t keep = 5;
  static constexpr auto describe() {
    return record("Args", field("ids", &MixedArgs::ids), field("flag", &MixedArgs::flag), field("big", &MixedArgs::big),
                  field("side", &MixedArgs::side), field("groups", &MixedArgs::groups),
                  field_or_default("keep", &MixedArgs::keep));
  }
};

struct RawArgs {
  // A raw json field is taken as given, except that keys given twice inside it collapse to the
  // later value with no duplicate mark.
  json filter;
  static constexpr auto describe() { return record("Args", field("filter", &RawArgs::filter)); }
};

// Parses the text, reads T, and answers the AppError message; "(read)" means reading succeeded.
template <class T>
std::string refusal(std::string_view text) {
  try {
    (void)read_args<T>(parse_request_json(text));
  } catch (const AppError& e) {
    // Every refusal must come as InvalidInput; the text is streamed so a failing case names
    // itself.
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput) << text;
    return e.message();
  }
  return "(read)";
}

TEST(ArgReader, RefusalsWordForWord) {
  struct Case {
    std::string_view args;
    std::string_view reason;
  };
  // With "year":3.0, a number written with a fraction part is refused even when its value is
  // whole. In ["2025",3] the first element's type is refused before the short length is reported.
  const Case month_cases[] = {
      {R"({})", "falta o campo `year`"},
      {R"({"month":3,"categoryId":"c"})", "falta o campo `year`"},
      {R"({"year":2025,"categoryId":"c"})", "falta o campo `month`"},
      {R"({"year":"2025","month":3,"categoryId":"c"})", R"(tipo inválido: texto "2025", esperado número inteiro (i32))"},
      {R"({"year":2025,"month":1.5,"categoryId":"c"})", "tipo inválido: número com fração `1.5`, esperado número inteiro (u32)"},
      {R"({"year":2025,"month":3.0,"categoryId":"c"})", "tipo inválido: número com fração `3.0`, esperado número inteiro (u32)"},
      {R"({"year":2025,"month":-1,"categoryId":"c"})", "valor inválido: inteiro `-1`, esperado número inteiro (u32)"},
      {R"({"year":3000000000,"month":1,"categoryId":"c"})", "valor inválido: inteiro `3000000000`, esperado número inteiro (i32)"},
      {R"({"year":2025,"month":3,"categoryId":null})", "tipo inválido: nulo, esperado texto"},
      {R"({"year":2025,"month":3,"categoryId":["c"]})", "tipo inválido: lista, esperado texto"},
      {R"({"year":2025,"month":3,"categoryId":{"a":1}})", "tipo inválido: objeto, esperado texto"},
      {R"({"year":2025,"month":true,"categoryId":"c"})", "tipo inválido: booleano `true`, esperado número inteiro (u32)"},
      // Keys are visited in byte order: categoryId, then month, then year.
      {R"({"year":"a","month":"b","categoryId":5})", "tipo inválido: inteiro `5`, esperado texto"},
      {R"({"year":"a","month":"b","categoryId":"c"})", R"(tipo inválido: texto "b", esperado número inteiro (u32))"},
      // A wrong value is found before a missing field.
      {R"({"month":"x"})", R"(tipo inválido: texto "x", esperado número inteiro (u32))"},
      {R"({"year":2025,"month":3,"categoryId":"c","year":2026})", "campo repetido `year`"},
      {R"([2025,3])", "tamanho inválido 2, esperado registro Args com 3 elementos"},
      {R"([])", "tamanho inválido 0, esperado registro Args com 3 elementos"},
      {R"([2025,3,"c","x"])", "tamanho inválido 4, esperado menos elementos na lista"},
      {R"(["2025",3])", R"(tipo inválido: texto "2025", esperado número inteiro (i32))"},
      {R"("x")", R"(tipo inválido: texto "x", esperado registro Args)"},
      {R"(5)", "tipo inválido: inteiro `5`, esperado registro Args"},
      {R"(-5)", "tipo inválido: inteiro `-5`, esperado registro Args"},
      {R"(2.5)", "tipo inválido: número com fração `2.5`, esperado registro Args"},
      {R"(true)", "tipo inválido: booleano `true`, esperado registro Args"},
      {R"(null)", "tipo inválido: nulo, esperado registro Args"},
      {R"({"year":"a\"b\\c\nd","month":3,"categoryId":"c"})", R"(tipo inválido: texto "a\"b\\c\nd", esperado número inteiro (i32))"},
      // A NUL anywhere in a text is refused: it would cut the text short further on.
      {R"({"year":2025,"month":3,"categoryId":"abc\u0000def"})",
       R"(valor inválido: texto "abc\0def", esperado texto sem o caractere U+0000)"},
      {R"({"year":2025,"month":3,"categoryId":"\u0000"})",
       R"(valor inválido: texto "\0", esperado texto sem o caractere U+0000)"},
  };
  // Each reason gets the shared "argumentos inválidos: " prefix from read_args.
  for (const auto& c : month_cases) {
    EXPECT_EQ(refusal<MonthArgs>(c.args), "argumentos inválidos: " + std::string(c.reason)) << c.args;
  }

  // Errors inside the nested record carry the nested record's own names and counts, and a text or
  // object is expected where kind got the number 3.
  const Case input_cases[] = {
      {R"({"id":"a","input":{"name":"n","amount":1,"kind":"gift"}})",
       "valor desconhecido `gift`, esperado um de `income`, `expense`, `transfer`"},
      {R"({"id":"a","input":{"name":"n","amount":1,"kind":"Income"}})",
       "valor desconhecido `Income`, esperado um de `income`, `expense`, `transfer`"},
      {R"({"id":"a","input":{"name":"n","amount":1,"kind":3}})", "tipo inválido: inteiro `3`, esperado texto ou objeto"},
      {R"({"id":"a","input":{"name":"n"}})", "falta o campo `amount`"},
      {R"({"id":"a","input":"x"})", R"(tipo inválido: texto "x", esperado registro AccountInput)"},
      {R"({"id":"a","input":{"name":"n","name":"m","amount":1,"kind":"income"}})", "campo repetido `name`"},
      {R"({"id":"a","input":["n",1]})", "tamanho inválido 2, esperado registro AccountInput com 4 elementos"},
      {R"({"id":"a","input":{"name":"n","amount":1.25,"kind":"income"}})",
       "tipo inválido: número com fração `1.25`, esperado número inteiro (i64)"},
      // The nested record is read whole when its key comes, before the outer missing field.
      {R"({"input":{"amount":1,"kind":"income"}})", "falta o campo `name`"},
      {R"({"input":{"name":"n","amount":1,"kind":"income"}})", "falta o campo `id`"},
  };
  for (const auto& c : input_cases) {
    EXPECT_EQ(refusal<InputArgs>(c.args), "argumentos inválidos: " + std::string(c.reason)) << c.args;
  }

  // The number 18446744073709551615 does not fit a signed 64-bit field, and 1e20 is refused as a
  // fraction-form number even though its value is whole.
  const Case mixed_cases[] = {
      {R"({"ids":"x","flag":true,"big":1,"groups":{}})", R"(tipo inválido: texto "x", esperado lista)"},
      {R"({"ids":["a",2],"flag":true,"big":1,"groups":{}})", "tipo inválido: inteiro `2`, esperado texto"},
      {R"({"ids":[],"flag":1,"big":1,"groups":{}})", "tipo inválido: inteiro `1`, esperado booleano"},
      {R"({"ids":[],"flag":true,"big":18446744073709551615,"groups":{}})",
       "valor inválido: inteiro `18446744073709551615`, esperado número inteiro (i64)"},
      {R"({"ids":[],"flag":true,"big":1e20,"groups":{}})", "tipo inválido: número com fração `1e20`, esperado número inteiro (i64)"},
      {R"({"ids":[],"flag":true,"big":1,"side":"up","groups":{}})", "valor desconhecido `up`, esperado `left` ou `right`"},
      {R"({"ids":[],"flag":true,"big":1,"groups":[]})", "tipo inválido: lista, esperado objeto"},
      {R"({"ids":[],"flag":true,"big":1,"groups":{},"keep":null})", "tipo inválido: nulo, esperado número inteiro (u32)"},
      {R"({"ids":null,"flag":true,"big":1,"groups":{}})", "tipo inválido: nulo, esperado lista"},
  };
  for (const auto& c : mixed_cases) {
    EXPECT_EQ(refusal<MixedArgs>(c.args), "argumentos inválidos: " + std::string(c.reason)) << c.args;
  }

  // A one-field record uses the singular "elemento".
  EXPECT_EQ(refusal<IdArgs>("[]"), "argumentos inválidos: tamanho inválido 0, esperado registro Args com 1 elemento");
  EXPECT_EQ(refusal<IdArgs>(R"(["a","b"])"),
            "argumentos inválidos: tamanho inválido 2, esperado menos elementos na lista");
  EXPECT_EQ(refusal<NoArgs>("[1]"), "argumentos inválidos: tamanho inválido 1, esperado menos elementos na lista");
  EXPECT_EQ(refusal<NoArgs>(R"("x")"), R"(argumentos inválidos: tipo inválido: texto "x", esperado registro Args)");
}

TEST(ArgReader, ReadsObjectsAndArrays) {
  // The array form fills year, month and categoryId in declaration order.
  const auto a = read_args<MonthArgs>(parse_request_json(R"([2025, 3, "cat"])"));
  EXPECT_EQ(a.year, 2025);
  EXPECT_EQ(a.month, 3u);
  EXPECT_EQ(a.categoryId, "cat");

  // Unknown keys are skipped whatever they hold, twice-given ones included.
  const auto b = read_args<MonthArgs>(
      parse_request_json(R"({"categoryId":"c","month":12,"year":-1,"extra":{"x":[1,{}]},"other":1,"other":2})"));
  // Read despite the unknown "extra" and the twice-given "other": only fields of the record are
  // checked for repeats.
  EXPECT_EQ(b.year, -1);
  EXPECT_EQ(b.month, 12u);

  // The array form of Input takes null for the optional note, leaving it empty.
  const auto c = read_args<InputArgs>(parse_request_json(R"({"id":"x","input":["n",-7,"expense",null]})"));
  EXPECT_EQ(c.input.amount, -7);
  EXPECT_EQ(c.input.kind, Kind::expense);
  EXPECT_FALSE(c.input.note.has_value());

  // Optional: absent and null are the same; a default stays when absent; a map keeps the later value.
  const auto d = read_args<MixedArgs>(
      parse_request_json(R"({"ids":["a","b"],"flag":false,"big":-9,"side":null,"groups":{"k":"1","k":"2"}})"));
  EXPECT_EQ(d.ids, (std::vector<std::string>{"a", "b"}));
  // The optional side given as null ends up empty, the same as if it were absent.
  EXPECT_FALSE(d.side.has_value());
  EXPECT_EQ(d.keep, 5u);
  // The map keeps the later of the two "k" values, "2", rather than refusing the repeat.
  EXPECT_EQ(d.groups, (std::map<std::string, std::string>{{"k", "2"}}));
  const auto e =
      read_args<MixedArgs>(parse_request_json(R"({"ids":[],"flag":true,"big":0,"side":"right","groups":{},"keep":9})"));
  EXPECT_EQ(e.side, Side::right);
  EXPECT_EQ(e.keep, 9u);

  // Values built in code (signed integers for non-negative numbers) read the same.
  const auto f = read_args<MonthArgs>(json{{"year", 2025}, {"month", 3}, {"categoryId", "c"}});
  // A json built in code stores 3 as a signed integer, and it is still accepted for the unsigned
  // month.
  EXPECT_EQ(f.month, 3u);
  // An empty record reads from any object, whatever keys it holds.
  EXPECT_EQ(refusal<NoArgs>("{}"), "(read)");
  EXPECT_EQ(refusal<NoArgs>(R"({"anything":1})"), "(read)");
}

TEST(ArgReader, RawValuesComeWithoutDuplicateMarks) {
  const auto a = read_args<RawArgs>(parse_request_json(R"({"filter":{"a":1,"a":2,"b":[{"c":1,"c":3}]}})"));
  // The comparison against a plain parse of the collapsed text shows no duplicate marks remain in
  // the raw value.
  EXPECT_EQ(a.filter, json::parse(R"({"a":2,"b":[{"c":3}]})"));
  // A raw json field is still required when absent.
  EXPECT_EQ(refusal<RawArgs>("{}"), "argumentos inválidos: falta o campo `filter`");
}

TEST(ArgReader, ParseKeepsDocumentAndRefusesBadText) {
  // A document with no repeated keys parses to the same value as a plain parse.
  const json doc = parse_request_json(R"({"a":[1,{"b":null}],"c":"x","d":1.5,"e":-2,"f":true})");
  EXPECT_EQ(doc, json::parse(R"({"a":[1,{"b":null}],"c":"x","d":1.5,"e":-2,"f":true})"));
  // The three cases are an unclosed object, trailing text after a value, and empty text.
  EXPECT_THROW((void)parse_request_json("{"), JsonSyntaxError);
  EXPECT_THROW((void)parse_request_json(R"({"a":1} x)"), JsonSyntaxError);
  EXPECT_THROW((void)parse_request_json(""), JsonSyntaxError);
}

// Answers the parse error's message, or "no error" when the text parses.
std::string syntax_error_of(const std::string& text) {
  try {
    (void)parse_request_json(text);
  } catch (const JsonSyntaxError& e) {
    return e.what();
  }
  return "no error";
}

// The reader's work is bounded: a request nests at most 128 levels and holds at most a million
// values, whatever its size; the reasons are the user's language.
TEST(ArgReader, ParseBoundsNestingAndValueCountAndSaysWhyInPortuguese) {
  constexpr std::string_view kNotJson = "o corpo da requisição não é um JSON válido";
  constexpr std::string_view kTooDeep = "o corpo da requisição aninha listas ou objetos em níveis demais";
  constexpr std::string_view kTooManyValues = "o corpo da requisição tem valores demais";
  // Both limits are restated here rather than taken from args.cpp, so a change there must be
  // mirrored.
  constexpr std::size_t kMaxRequestDepth = 128;
  constexpr std::size_t kMaxRequestValues = 1'000'000;
  EXPECT_EQ(syntax_error_of("{"), kNotJson);
  EXPECT_EQ(syntax_error_of(R"({"a":1} x)"), kNotJson);
  EXPECT_EQ(syntax_error_of(""), kNotJson);

  // nested(n) opens n lists and closes them, so nested(128) is within the depth limit and
  // nested(129) exceeds it.
  const auto nested = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_EQ(syntax_error_of(nested(kMaxRequestDepth)), "no error");
  EXPECT_EQ(syntax_error_of(nested(kMaxRequestDepth + 1)), kTooDeep);
  // The text is never closed, yet the depth refusal comes instead of "não é um JSON válido", so
  // depth is checked while reading rather than after.
  EXPECT_EQ(syntax_error_of(std::string(200000, '[')), kTooDeep);  // stops long before the end
  std::string objects;
  // The loop runs 129 times (i from 0 to 128), so objects nest one level past the limit just as
  // lists do.
  for (std::size_t i = 0; i <= kMaxRequestDepth; ++i) objects += R"({"a":)";
  EXPECT_EQ(syntax_error_of(objects + "1" + std::string(kMaxRequestDepth + 1, '}')), kTooDeep);

  // The text is "[0" plus values-2 copies of ",0"; for example, list(3) is "[0,0]", which is two
  // zeros plus the list, 3 values in all.
  const auto list = [](std::size_t values) {  // the list itself is one value
    std::string text = "[0";
    for (std::size_t i = 2; i < values; ++i) text += ",0";
    return text + "]";
  };
  EXPECT_EQ(syntax_error_of(list(kMaxRequestValues)), "no error");
  // One value past a million is refused with its own reason.
  EXPECT_EQ(syntax_error_of(list(kMaxRequestValues + 1)), kTooManyValues);
}

TEST(ArgReader, FloatsAreShownLikeTheReader) {
  struct Case {
    double value;
    std::string_view text;
  };
  // Whole values gain ".0"; 1e16 and up are written with an exponent while 1e15 is spelled out;
  // 1e-7 takes an exponent but 0.00001 does not.
  const Case cases[] = {{1.5, "1.5"},           {1.0, "1.0"},
                        {-2.0, "-2.0"},         {1e20, "1e20"},
                        {1e16, "1e16"},         {1e15, "1000000000000000.0"},
                        {1e-7, "1e-7"},         {0.00001, "0.00001"},
                        {0.001234, "0.001234"}, {1.2345678901234568e17, "1.2345678901234568e17"},
                        {123.456, "123.456"},   {0.0, "0.0"}};
  for (const auto& c : cases) EXPECT_EQ(detail::format_float(c.value), c.text) << c.text;
}

TEST(JsonOut, RecordsWriteSortedKeysNullsAndEmptyLists) {
  MixedArgs m;
  m.flag = true;
  m.big = -3;
  // A default MixedArgs writes its keys in sorted order, with empty groups as {}, empty ids as [],
  // keep's default 5 and the empty side as null.
  EXPECT_EQ(answer_text(to_json_value(m)), R"({"big":-3,"flag":true,"groups":{},"ids":[],"keep":5,"side":null})");
  // Aggregate initialisation follows member order: name, amount, kind, note.
  Input in{"Conta", 100, Kind::transfer, std::string("x")};
  EXPECT_EQ(answer_text(to_json_value(in)), R"({"amount":100,"kind":"transfer","name":"Conta","note":"x"})");
  EXPECT_EQ(answer_text(to_json_optional_integer(-5)), "-5");
  EXPECT_EQ(answer_text(to_json_optional_integer(std::nullopt)), "null");
  // Keys come out sorted whatever order the json was built in.
  EXPECT_EQ(answer_text(json{{"transactionId", 1}, {"id", 2}, {"createdAt", 3}}),
            R"({"createdAt":3,"id":2,"transactionId":1})");
}

TEST(JsonOut, PathsMustBeUtf8) {
  // Non-ASCII text that is valid UTF-8 passes through unchanged.
  EXPECT_EQ(to_json_path("/tmp/relatório.xlsx"), json("/tmp/relatório.xlsx"));
  try {
    (void)to_json_path(std::string("/tmp/a\xff.db"));
    ADD_FAILURE() << "a path with invalid UTF-8 was written";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(e.message(), "argumentos inválidos: path contains invalid UTF-8 characters");
  }
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xe2\x82"));      // cut short
  // Mixes two-, three- and four-byte sequences, all accepted.
  EXPECT_TRUE(is_valid_utf8("Família €𝄞"));
}

}  // namespace
}  // namespace valmora::commands
