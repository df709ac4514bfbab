// The request head reader of the loopback host's server.
#include "src/host/http_server.h"

#include <gtest/gtest.h>

namespace valmora::host {
namespace {

// The head text ends after its last header line, and HttpLimits{} holds the defaults; a refusal of
// 0 means the head was accepted.
TEST(HttpHead, ReadsTheRequestLineHeadersAndQuery) {
  const auto parsed = parse_request_head(
      "POST /ipc/list%5Fbackups?token=a%2Bb+c&x HTTP/1.1\r\nHost: 127.0.0.1:9\r\nContent-Length: 12\r\n"
      "X-Valmora-Token:   abc  \r\n",
      HttpLimits{});
  ASSERT_EQ(parsed.refusal, 0);
  EXPECT_EQ(parsed.request.method, "POST");
  // The path is percent-decoded, so %5F becomes an underscore.
  EXPECT_EQ(parsed.request.path, "/ipc/list_backups");
  // In the query, %2B decodes to a plus while a bare plus becomes a space; a name with no '='
  // gives an empty value, and an absent name gives nothing.
  EXPECT_EQ(parsed.request.query_param("token"), "a+b c");
  EXPECT_EQ(parsed.request.query_param("x"), "");
  EXPECT_FALSE(parsed.request.query_param("y"));
  // Header names match in any case, and values lose the surrounding blanks.
  EXPECT_EQ(parsed.request.header("x-valmora-token"), "abc");
  EXPECT_EQ(parsed.request.header("HOST"), "127.0.0.1:9");
  EXPECT_EQ(parsed.content_length, 12u);
  EXPECT_TRUE(parsed.keep_alive);
  EXPECT_FALSE(parse_request_head("GET / HTTP/1.0\r\n", HttpLimits{}).keep_alive);
  EXPECT_FALSE(parse_request_head("GET / HTTP/1.1\r\nConnection: Close\r\n", HttpLimits{}).keep_alive);
}

TEST(HttpHead, RefusesWhatItCannotServeSafely) {
  HttpLimits limits;
  // With a 64-byte line limit, the 80-character path gives 414 and the 80-character header value
  // gives 431.
  limits.max_line_bytes = 64;
  struct Case {
    std::string head;
    int status;
  };
  const Case cases[] = {
      {"GET /\r\n", 400},
      {"GET / HTTP/2\r\n", 400},
      {"GET sem-barra HTTP/1.1\r\n", 400},
      {"GET  / HTTP/1.1\r\n", 400},
      {"GET /" + std::string(80, 'a') + " HTTP/1.1\r\n", 414},
      {"GET / HTTP/1.1\r\nX: " + std::string(80, 'a') + "\r\n", 431},
      {"GET / HTTP/1.1\r\nSem dois pontos\r\n", 400},
      {"GET / HTTP/1.1\r\n: vazio\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", 501},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n", 400},
  };
  // The head is streamed into the failure message so the failing case is named.
  for (const auto& c : cases) EXPECT_EQ(parse_request_head(c.head, limits).refusal, c.status) << c.head;
}

TEST(HttpHead, PercentDecoding) {
  // With the flag true, plus becomes a space and the truncated %2 stays as text; with it false,
  // plus stays and %zz is kept.
  EXPECT_EQ(percent_decode("%41b+c%2", true), "Ab c%2");
  EXPECT_EQ(percent_decode("a+b%zz", false), "a+b%zz");
}

}  // namespace
}  // namespace valmora::host
