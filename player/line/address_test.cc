// SPDX-License-Identifier: GPL-3.0-or-later
// Names on the command line: files stay files, and each board's address
// is read or refused in one line.
#include "player/line/address.h"

#include <gtest/gtest.h>

namespace glidebar::player {
namespace {

// Feeds names to IsUrl and whole URLs to ParseBoardUrl, one table entry for each form. Accepted
// URLs are compared field by field, defaults included, and refused ones by the exact text left in
// `error`, so rewording a message in the parser means changing its rows here.
TEST(AddressTest, UrlsAndFiles) {
  for (const char* url : {"raw://h:1", "telnet://bbs.example", "ssh://me@h", "RAW://h:1", "x+y.z-w://q"})
    EXPECT_TRUE(IsUrl(url)) << url;
  // Each breaks one rule: no "://" at all, a single slash, no scheme, a digit first, and a slash
  // or a space inside the scheme.
  for (const char* file : {"art.rip", "raw:/h:1", "://h", "1raw://h:1", "dir/raw://h", "a b://c", ""})
    EXPECT_FALSE(IsUrl(file)) << file;
}

TEST(AddressTest, Boards) {
  using Kind = BoardAddress::Kind;
  const struct {
    const char* url;
    Kind kind;
    const char* host;
    const char* port;
    const char* user;
  } kGood[] = {
      {"raw://127.0.0.1:2323", Kind::kRaw, "127.0.0.1", "2323", ""},
      {"raw://[::1]:23/", Kind::kRaw, "::1", "23", ""},
      {"telnet://bbs.example.org", Kind::kTelnet, "bbs.example.org", "23", ""},
      {"Telnet://bbs:2323", Kind::kTelnet, "bbs", "2323", ""},
      {"ssh://sysop@bbs:2222", Kind::kSsh, "bbs", "2222", "sysop"},
      {"ssh://bbs", Kind::kSsh, "bbs", "22", ""},
  };
  for (const auto& g : kGood) {
    std::string error;
    const std::optional<BoardAddress> a = ParseBoardUrl(g.url, &error);
    // Must end the test on failure, because the lines below look into `a`.
    ASSERT_TRUE(a) << g.url << ": " << error;
    EXPECT_EQ(a->kind, g.kind) << g.url;
    EXPECT_EQ(a->host, g.host) << g.url;
    EXPECT_EQ(a->port, g.port) << g.url;
    EXPECT_EQ(a->user, g.user) << g.url;
    EXPECT_EQ(a->name, g.url);
  }
  const struct {
    const char* url;
    const char* error;
  } kBad[] = {
      {"raw://host", "raw:// needs a port: raw://HOST:PORT"},
      {"raw://:23", "no host"},
      {"raw://h:0", "the port is not a number from 1 to 65535"},
      {"raw://h:65536", "the port is not a number from 1 to 65535"},
      {"raw://h:2x", "the port is not a number from 1 to 65535"},
      {"raw://[::1", "an IPv6 address without its ']'"},
      {"raw://[::1]x", "unexpected text after the host"},
      {"raw://a/b:1", "a host name out of shape"},
      {"raw://a\x1b]0;x:1", "a host name out of shape"},
      {"http://example.org", "not a board's address: ripview calls raw://, telnet:// and ssh://"},
  };
  // Ports 0 and 65536 lie just outside the range at either end, and the host with an escape byte
  // is refused as a control character.
  for (const auto& b : kBad) {
    std::string error;
    EXPECT_FALSE(ParseBoardUrl(b.url, &error)) << b.url;
    EXPECT_EQ(error, b.error) << b.url;
  }
}

}  // namespace
}  // namespace glidebar::player
