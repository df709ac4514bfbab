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

enum class Kind { income, expense, transfer };
enum class Side { left, right };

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
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::string categoryId;
  static constexpr auto describe() {
    return record("Args", field("year", &MonthArgs::year), field("month", &MonthArgs::month),
                  field("categoryId", &MonthArgs::categoryId));
  }
};

struct Input {
  std::string name;
  std::int64_t amount = 0;
  Kind kind = Kind::income;
  std::optional<std::string> note;
  static constexpr auto describe() {
    return record("AccountInput", field("name", &Input::name), field("amount", &Input::amount),
                  field("kind", &Input::kind), field("note", &Input::note));
  }
};

struct InputArgs {
  std::string id;
  Input input;
  static constexpr auto describe() {
    return record("Args", field("id", &InputArgs::id), field("input", &InputArgs::input));
  }
};

struct MixedArgs {
  std::vector<std::string> ids;
  bool flag = false;
  std::int64_t big = 0;
  std::optional<Side> side;
  std::map<std::string, std::string> groups;
  std::uint32_t keep = 5;
  static constexpr auto describe() {
    return record("Args", field("ids", &MixedArgs::ids), field("flag", &MixedArgs::flag), field("big", &MixedArgs::big),
                  field("side", &MixedArgs::side), field("groups", &MixedArgs::groups),
                  field_or_default("keep", &MixedArgs::keep));
  }
};

struct RawArgs {
  json filter;
  static constexpr auto describe() { return record("Args", field("filter", &RawArgs::filter)); }
};

struct IdArgs {
  std::string id;
  static constexpr auto describe() { return record("Args", field("id", &IdArgs::id)); }
};

template <class T>
std::string refusal(std::string_view text) {
  try {
    (void)read_args<T>(parse_request_json(text));
  } catch (const AppError& e) {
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
  const Case month_cases[] = {
      {R"({})", "missing field `year`"},
      {R"({"month":3,"categoryId":"c"})", "missing field `year`"},
      {R"({"year":2025,"categoryId":"c"})", "missing field `month`"},
      {R"({"year":"2025","month":3,"categoryId":"c"})", R"(invalid type: string "2025", expected i32)"},
      {R"({"year":2025,"month":1.5,"categoryId":"c"})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"year":2025,"month":3.0,"categoryId":"c"})", "invalid type: floating point `3.0`, expected u32"},
      {R"({"year":2025,"month":-1,"categoryId":"c"})", "invalid value: integer `-1`, expected u32"},
      {R"({"year":3000000000,"month":1,"categoryId":"c"})", "invalid value: integer `3000000000`, expected i32"},
      {R"({"year":2025,"month":3,"categoryId":null})", "invalid type: null, expected a string"},
      {R"({"year":2025,"month":3,"categoryId":["c"]})", "invalid type: sequence, expected a string"},
      {R"({"year":2025,"month":3,"categoryId":{"a":1}})", "invalid type: map, expected a string"},
      {R"({"year":2025,"month":true,"categoryId":"c"})", "invalid type: boolean `true`, expected u32"},
      // Keys are visited in byte order: categoryId, then month, then year.
      {R"({"year":"a","month":"b","categoryId":5})", "invalid type: integer `5`, expected a string"},
      {R"({"year":"a","month":"b","categoryId":"c"})", R"(invalid type: string "b", expected u32)"},
      // A wrong value is found before a missing field.
      {R"({"month":"x"})", R"(invalid type: string "x", expected u32)"},
      {R"({"year":2025,"month":3,"categoryId":"c","year":2026})", "duplicate field `year`"},
      {R"([2025,3])", "invalid length 2, expected struct Args with 3 elements"},
      {R"([])", "invalid length 0, expected struct Args with 3 elements"},
      {R"([2025,3,"c","x"])", "invalid length 4, expected fewer elements in array"},
      {R"(["2025",3])", R"(invalid type: string "2025", expected i32)"},
      {R"("x")", R"(invalid type: string "x", expected struct Args)"},
      {R"(5)", "invalid type: integer `5`, expected struct Args"},
      {R"(-5)", "invalid type: integer `-5`, expected struct Args"},
      {R"(2.5)", "invalid type: floating point `2.5`, expected struct Args"},
      {R"(true)", "invalid type: boolean `true`, expected struct Args"},
      {R"(null)", "invalid type: null, expected struct Args"},
      {R"({"year":"a\"b\\c\nd","month":3,"categoryId":"c"})", R"(invalid type: string "a\"b\\c\nd", expected i32)"},
      // A NUL anywhere in a text is refused: it would cut the text short further on.
      {R"({"year":2025,"month":3,"categoryId":"abc\u0000def"})",
       R"(invalid value: string "abc\0def", expected a string without the character U+0000)"},
      {R"({"year":2025,"month":3,"categoryId":"\u0000"})",
       R"(invalid value: string "\0", expected a string without the character U+0000)"},
  };
  for (const auto& c : month_cases) {
    EXPECT_EQ(refusal<MonthArgs>(c.args), "argumentos inválidos: " + std::string(c.reason)) << c.args;
  }

  const Case input_cases[] = {
      {R"({"id":"a","input":{"name":"n","amount":1,"kind":"gift"}})",
       "unknown variant `gift`, expected one of `income`, `expense`, `transfer`"},
      {R"({"id":"a","input":{"name":"n","amount":1,"kind":"Income"}})",
       "unknown variant `Income`, expected one of `income`, `expense`, `transfer`"},
      {R"({"id":"a","input":{"name":"n","amount":1,"kind":3}})", "invalid type: integer `3`, expected string or map"},
      {R"({"id":"a","input":{"name":"n"}})", "missing field `amount`"},
      {R"({"id":"a","input":"x"})", R"(invalid type: string "x", expected struct AccountInput)"},
      {R"({"id":"a","input":{"name":"n","name":"m","amount":1,"kind":"income"}})", "duplicate field `name`"},
      {R"({"id":"a","input":["n",1]})", "invalid length 2, expected struct AccountInput with 4 elements"},
      {R"({"id":"a","input":{"name":"n","amount":1.25,"kind":"income"}})",
       "invalid type: floating point `1.25`, expected i64"},
      // The nested record is read whole when its key comes, before the outer missing field.
      {R"({"input":{"amount":1,"kind":"income"}})", "missing field `name`"},
      {R"({"input":{"name":"n","amount":1,"kind":"income"}})", "missing field `id`"},
  };
  for (const auto& c : input_cases) {
    EXPECT_EQ(refusal<InputArgs>(c.args), "argumentos inválidos: " + std::string(c.reason)) << c.args;
  }

  const Case mixed_cases[] = {
      {R"({"ids":"x","flag":true,"big":1,"groups":{}})", R"(invalid type: string "x", expected a sequence)"},
      {R"({"ids":["a",2],"flag":true,"big":1,"groups":{}})", "invalid type: integer `2`, expected a string"},
      {R"({"ids":[],"flag":1,"big":1,"groups":{}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"ids":[],"flag":true,"big":18446744073709551615,"groups":{}})",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"ids":[],"flag":true,"big":1e20,"groups":{}})", "invalid type: floating point `1e20`, expected i64"},
      {R"({"ids":[],"flag":true,"big":1,"side":"up","groups":{}})", "unknown variant `up`, expected `left` or `right`"},
      {R"({"ids":[],"flag":true,"big":1,"groups":[]})", "invalid type: sequence, expected a map"},
      {R"({"ids":[],"flag":true,"big":1,"groups":{},"keep":null})", "invalid type: null, expected u32"},
      {R"({"ids":null,"flag":true,"big":1,"groups":{}})", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : mixed_cases) {
    EXPECT_EQ(refusal<MixedArgs>(c.args), "argumentos inválidos: " + std::string(c.reason)) << c.args;
  }

  EXPECT_EQ(refusal<IdArgs>("[]"), "argumentos inválidos: invalid length 0, expected struct Args with 1 element");
  EXPECT_EQ(refusal<IdArgs>(R"(["a","b"])"),
            "argumentos inválidos: invalid length 2, expected fewer elements in array");
  EXPECT_EQ(refusal<NoArgs>("[1]"), "argumentos inválidos: invalid length 1, expected fewer elements in array");
  EXPECT_EQ(refusal<NoArgs>(R"("x")"), R"(argumentos inválidos: invalid type: string "x", expected struct Args)");
}

TEST(ArgReader, ReadsObjectsAndArrays) {
  const auto a = read_args<MonthArgs>(parse_request_json(R"([2025, 3, "cat"])"));
  EXPECT_EQ(a.year, 2025);
  EXPECT_EQ(a.month, 3u);
  EXPECT_EQ(a.categoryId, "cat");

  // Unknown keys are skipped whatever they hold, twice-given ones included.
  const auto b = read_args<MonthArgs>(
      parse_request_json(R"({"categoryId":"c","month":12,"year":-1,"extra":{"x":[1,{}]},"other":1,"other":2})"));
  EXPECT_EQ(b.year, -1);
  EXPECT_EQ(b.month, 12u);

  const auto c = read_args<InputArgs>(parse_request_json(R"({"id":"x","input":["n",-7,"expense",null]})"));
  EXPECT_EQ(c.input.amount, -7);
  EXPECT_EQ(c.input.kind, Kind::expense);
  EXPECT_FALSE(c.input.note.has_value());

  // Optional: absent and null are the same; a default stays when absent; a map keeps the later value.
  const auto d = read_args<MixedArgs>(
      parse_request_json(R"({"ids":["a","b"],"flag":false,"big":-9,"side":null,"groups":{"k":"1","k":"2"}})"));
  EXPECT_EQ(d.ids, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(d.side.has_value());
  EXPECT_EQ(d.keep, 5u);
  EXPECT_EQ(d.groups, (std::map<std::string, std::string>{{"k", "2"}}));
  const auto e =
      read_args<MixedArgs>(parse_request_json(R"({"ids":[],"flag":true,"big":0,"side":"right","groups":{},"keep":9})"));
  EXPECT_EQ(e.side, Side::right);
  EXPECT_EQ(e.keep, 9u);

  // Values built in code (signed integers for non-negative numbers) read the same.
  const auto f = read_args<MonthArgs>(json{{"year", 2025}, {"month", 3}, {"categoryId", "c"}});
  EXPECT_EQ(f.month, 3u);
  EXPECT_EQ(refusal<NoArgs>("{}"), "(read)");
  EXPECT_EQ(refusal<NoArgs>(R"({"anything":1})"), "(read)");
}

TEST(ArgReader, RawValuesComeWithoutDuplicateMarks) {
  const auto a = read_args<RawArgs>(parse_request_json(R"({"filter":{"a":1,"a":2,"b":[{"c":1,"c":3}]}})"));
  EXPECT_EQ(a.filter, json::parse(R"({"a":2,"b":[{"c":3}]})"));
  EXPECT_EQ(refusal<RawArgs>("{}"), "argumentos inválidos: missing field `filter`");
}

TEST(ArgReader, ParseKeepsDocumentAndRefusesBadText) {
  const json doc = parse_request_json(R"({"a":[1,{"b":null}],"c":"x","d":1.5,"e":-2,"f":true})");
  EXPECT_EQ(doc, json::parse(R"({"a":[1,{"b":null}],"c":"x","d":1.5,"e":-2,"f":true})"));
  EXPECT_THROW((void)parse_request_json("{"), JsonSyntaxError);
  EXPECT_THROW((void)parse_request_json(R"({"a":1} x)"), JsonSyntaxError);
  EXPECT_THROW((void)parse_request_json(""), JsonSyntaxError);
}

TEST(ArgReader, FloatsAreShownLikeTheReader) {
  struct Case {
    double value;
    std::string_view text;
  };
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
  EXPECT_EQ(answer_text(to_json_value(m)), R"({"big":-3,"flag":true,"groups":{},"ids":[],"keep":5,"side":null})");
  Input in{"Conta", 100, Kind::transfer, std::string("x")};
  EXPECT_EQ(answer_text(to_json_value(in)), R"({"amount":100,"kind":"transfer","name":"Conta","note":"x"})");
  EXPECT_EQ(answer_text(to_json_optional_integer(-5)), "-5");
  EXPECT_EQ(answer_text(to_json_optional_integer(std::nullopt)), "null");
  EXPECT_EQ(answer_text(json{{"transactionId", 1}, {"id", 2}, {"createdAt", 3}}),
            R"({"createdAt":3,"id":2,"transactionId":1})");
}

TEST(JsonOut, PathsMustBeUtf8) {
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
  EXPECT_TRUE(is_valid_utf8("Família €𝄞"));
}

}  // namespace
}  // namespace valmora::commands
