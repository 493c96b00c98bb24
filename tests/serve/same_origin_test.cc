// Which Origin and Host headers may save views: the server's own page only, never another site
// and never a name rebound to the server's address.
#include "serve/same_origin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

struct Case {
  std::string_view bound;
  unsigned port;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> host;
  bool same;
};

constexpr auto none = std::nullopt;

TEST(SameOrigin, OnlyTheServersOwnPageAndCommandLineClients) {
  const Case cases[] = {
      {"127.0.0.1", 8080, "http://127.0.0.1:8080", "127.0.0.1:8080", true},
      {"127.0.0.1", 8080, "http://localhost:8080", "localhost:8080", true},
      {"127.0.0.1", 8080, "http://localhost:8080", none, true},
      {"127.0.0.1", 8080, none, "127.0.0.1:8080", true},  // curl
      {"127.0.0.1", 8080, none, "localhost:8080", true},
      {"127.0.0.1", 8080, none, none, false},
      // DNS rebinding: evil.example resolves to 127.0.0.1, the browser sends its own name
      {"127.0.0.1", 8080, "http://evil.example:8080", "evil.example:8080", false},
      {"127.0.0.1", 8080, none, "evil.example:8080", false},
      {"127.0.0.1", 8080, "http://127.0.0.1:8080", "evil.example:8080", false},
      {"127.0.0.1", 8080, "http://evil.example:8080", "127.0.0.1:8080", false},  // cross-site
      {"127.0.0.1", 8080, "null", "127.0.0.1:8080", false},
      {"127.0.0.1", 8080, "", "127.0.0.1:8080", false},
      {"127.0.0.1", 8080, "https://127.0.0.1:8080", "127.0.0.1:8080", false},
      {"127.0.0.1", 8080, "http://127.0.0.1:8081", "127.0.0.1:8080", false},
      {"127.0.0.1", 8080, "http://127.0.0.1", "127.0.0.1:8080", false},
      {"127.0.0.1", 8080, "http://127.0.0.1:8080/", "127.0.0.1:8080", false},
      {"127.0.0.1", 8080, "http://127.0.0.1:8080.evil.example", none, false},
      {"127.0.0.1", 8080, "http://user@127.0.0.1:8080", none, false},
      {"127.0.0.1", 8080, "http://LOCALHOST:8080", none, false},  // browsers write it in lower case
      {"127.0.0.1", 8080, "http://localhost.:8080", none, false},
      {"127.0.0.1", 8080, none, "127.0.0.1", false},
      {"127.0.0.1", 8080, none, "127.0.0.1:08080", false},
      // port 80 is left out by browsers
      {"127.0.0.1", 80, "http://127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", 80, "http://localhost:80", "localhost:80", true},
      {"127.0.0.1", 80, "http://evil.example", "evil.example", false},
      // another address: localhost is not it
      {"192.168.1.5", 8080, "http://192.168.1.5:8080", "192.168.1.5:8080", true},
      {"192.168.1.5", 8080, "http://localhost:8080", "localhost:8080", false},
      {"192.168.1.5", 8080, "http://127.0.0.1:8080", none, false},
      // IPv6 in brackets
      {"::1", 8080, "http://[::1]:8080", "[::1]:8080", true},
      {"::1", 8080, "http://localhost:8080", none, true},
      {"::1", 8080, "http://::1:8080", none, false},
      {"::1", 8080, none, "::1:8080", false},
      // bound to every address, no one name is the server's: saving needs a bound address
      {"0.0.0.0", 8080, "http://192.168.1.5:8080", "192.168.1.5:8080", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bound << ":" << c.port << " origin " << c.origin.value_or("(none)")
                 << " host " << c.host.value_or("(none)"));
    EXPECT_EQ(serve::same_origin(c.origin, c.host, c.bound, c.port), c.same);
  }
}

}  // namespace
