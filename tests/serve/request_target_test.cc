// Routes from raw targets: what each path serves, every way a name could leave the folder, the
// tile numbers, the methods, the query's fields and colour options, and the download's values.
#include "serve/request_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/job_name_check.h"

namespace {

using namespace serve;

// Indexed by Route::index(), so the names must stand in the order of the variant's alternatives.
// They serve the failure messages only; the comparisons themselves use the index.
constexpr const char* kRouteNames[] = {"Page",       "Asset",           "Jobs",     "Thumbnail",
                                       "Tile",       "SaveView",        "Download", "NotFound",
                                       "BadRequest", "MethodNotAllowed"};
// Catches an alternative added or removed without its name here. It compares counts only: two
// names swapped would still compile and mislabel failures.
static_assert(std::size(kRouteNames) == std::variant_size_v<Route>);

// Turns a route type into its index in the variant by wrapping a default-made T, so a table can
// hold the expected route as a plain number. T must be default constructible and an alternative of
// Route.
template <typename T>
std::size_t kind() {
  return Route(T{}).index();
}

// The reason is added for BadRequest because many different faults end in that one route, and a
// failure message should tell which of them was met.
std::string name_of(const Route& route) {
  std::string name = kRouteNames[route.index()];
  if (const auto* bad = std::get_if<BadRequest>(&route)) name += " (" + bad->reason + ")";
  return name;
}

// The expected index comes from kind<T>().
struct Case {
  std::string target;
  std::size_t expected;
};

// Compares only which alternative comes back, not its fields; tests that care about fields read
// them with std::get. EXPECT_EQ does not stop the loop, so one wrong row does not hide the others.
void expect_routes(const std::string& method, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Route route = route_request(method, c.target);
    EXPECT_EQ(route.index(), c.expected) << method << " " << c.target << " gave " << name_of(route)
                                         << ", not " << kRouteNames[c.expected];
  }
}

// A complete, acceptable view, so that a refusal in a test using it comes from the part under
// test. It has no '&' at either end; whoever joins it to other fields must add one.
const std::string kView = "amin=3.1&amax=3.2&bmin=3.6&bmax=3.675";

TEST(RequestTarget, EachRouteFromItsPath) {
  // The path is matched after decoding and without its query: %61 is 'a', so /assets/%61pp.css is
  // app.css.
  expect_routes("GET", {{"/", kind<Page>()},
                        {"/?anything=1", kind<Page>()},
                        {"/assets/leaflet.js", kind<Asset>()},
                        {"/assets/leaflet.css", kind<Asset>()},
                        {"/assets/app.js?v=2", kind<Asset>()},
                        {"/assets/app.css", kind<Asset>()},
                        {"/assets/%61pp.css", kind<Asset>()},
                        {"/api/jobs", kind<Jobs>()},
                        {"/thumbs/sample.png", kind<Thumbnail>()},
                        {"/tiles/sample/0/0/0.png", kind<Tile>()},
                        {"/download/sample.png?width=800&height=600&" + kView, kind<Download>()}});
  expect_routes("POST", {{"/api/views", kind<SaveView>()}, {"/api/views?x=1", kind<SaveView>()}});
  expect_routes("HEAD", {{"/", kind<Page>()}, {"/tiles/sample/1/2/3.png", kind<Tile>()}});

  const Route asset = route_request("GET", "/assets/app.js");
  EXPECT_EQ(std::get<Asset>(asset).name, "app.js");
  // The job is what is left once the escapes are decoded and the .png at the end is taken off:
  // my%20job-1.png gives "my job-1".
  const Route thumbnail = route_request("GET", "/thumbs/my%20job-1.png");
  EXPECT_EQ(std::get<Thumbnail>(thumbnail).job, "my job-1");
  // '+' in a path is the plus sign; names of any case are taken as they are.
  EXPECT_EQ(std::get<Thumbnail>(route_request("GET", "/thumbs/a+b.png")).job, "a+b");
  EXPECT_EQ(std::get<Thumbnail>(route_request("GET", "/thumbs/OLDJOB.png")).job, "OLDJOB");
  // Only the last .png is the route's own; the one before it belongs to the job's name.
  EXPECT_EQ(std::get<Thumbnail>(route_request("GET", "/thumbs/x.png.png")).job, "x.png");
  // The expected literal is split before the 'e' because a hex escape takes every hex digit that
  // follows: "\x9Fe" would be read as one number too large for a char.
  EXPECT_EQ(std::get<Thumbnail>(route_request("GET", "/thumbs/Gr%C3%BC%C3%9Fe.png")).job,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
}

TEST(RequestTarget, PathsOfNoRoute) {
  // Matching is exact: case counts, a slash too many or too few makes another path, and an escaped
  // slash does not separate segments, so /api%2Fjobs is not /api/jobs.
  expect_routes("GET", {{"/index.html", kind<NotFound>()},
                        {"/assets/", kind<NotFound>()},
                        {"/assets/evil.js", kind<NotFound>()},
                        {"/assets/app.js/", kind<NotFound>()},
                        {"/assets/APP.JS", kind<NotFound>()},
                        {"/assets/..%2Fapp.js", kind<NotFound>()},
                        {"/api/jobs/", kind<NotFound>()},
                        {"/api//jobs", kind<NotFound>()},
                        {"/api%2Fjobs", kind<NotFound>()},
                        {"//", kind<NotFound>()},
                        {"//api/jobs", kind<NotFound>()},
                        {"/thumbs/sample", kind<NotFound>()},
                        {"/thumbs/sample.PNG", kind<NotFound>()},
                        {"/thumbs/sample.png/", kind<NotFound>()},
                        {"/tiles/sample/0/0/0", kind<NotFound>()},
                        {"/tiles/sample/0/0.png", kind<NotFound>()},
                        {"/tiles/sample/0/0/0/0.png", kind<NotFound>()},
                        {"/download/sample", kind<NotFound>()}});
  // The path is judged before the method: an unknown path is NotFound even with a method that no
  // route here takes.
  expect_routes("PUT", {{"/nowhere", kind<NotFound>()}});
  // A target that does not begin with '/' has no path to look up, so it is a bad request and not
  // merely an unknown path.
  expect_routes("GET", {{"", kind<BadRequest>()},
                        {"*", kind<BadRequest>()},
                        {"http://127.0.0.1:8080/", kind<BadRequest>()},
                        {"?v=1", kind<BadRequest>()}});
}

// Every way of putting a name outside the folder, a hidden file or a control byte into the job's
// place of each route that names a job: none reaches a file.
TEST(RequestTarget, NamesThatLeaveTheFolderAreNotFound) {
  // Written as they stand in the target, still escaped. The last is one byte over the longest name
  // allowed; the longest itself is taken in NamesAreDecodedOnceAndKeptWhole.
  const std::string names[] = {
      "..",
      "%2e%2e",
      "%2E%2E",
      ".%2e",
      "..%2F..%2Fetc%2Fpasswd",
      "%2F",
      "a%2Fb",
      "%2Fetc%2Fpasswd",
      "a%5Cb",
      "..%5C..%5Cx",
      "%5C",
      ".hidden",
      "%2Ehidden",
      "-h",
      "%2Dh",
      "a%00b",
      "%00",
      "a%0Ab",
      "a%0D%0AX-Injected:%201",
      "%09",
      "%7F",
      "%C2%85",
      "%C0%AE%C0%AE",
      "%C0%AF",
      "%E0%80%AE%E0%80%AE",
      "%C0",
      "%ED%A0%80",
      "%FF",
      std::string(kMaxServedJobNameBytes + 1, 'a'),
  };
  // Everything around NAME is acceptable, the download's size and view included, so the name alone
  // can be the cause of the refusal.
  const std::string routes[] = {"/thumbs/NAME.png", "/tiles/NAME/0/0/0.png",
                                "/download/NAME.png?width=8&height=6&" + kView};
  for (const std::string& name : names) {
    for (const std::string& route : routes) {
      std::string target = route;
      // The 4 is the length of the placeholder NAME.
      target.replace(target.find("NAME"), 4, name);
      const Route got = route_request("GET", target);
      // A refused name looks just like an unknown path. This holds for bytes that are no valid
      // UTF-8 too: %C0 is a well-formed escape, so it is NotFound, while a broken escape such as
      // %zz is BadRequest.
      EXPECT_TRUE(std::holds_alternative<NotFound>(got)) << target << " gave " << name_of(got);
    }
  }
  // Raw dots and slashes split the path into other segments, which no route has.
  expect_routes("GET", {{"/thumbs/../x.png", kind<NotFound>()},
                        {"/thumbs/../../etc/passwd.png", kind<NotFound>()},
                        {"/tiles/../0/0/0.png", kind<NotFound>()},
                        {"/assets/../api/jobs", kind<NotFound>()},
                        {"/thumbs/.png", kind<NotFound>()},
                        {"/tiles//0/0/0.png", kind<NotFound>()}});
}

TEST(RequestTarget, NamesAreDecodedOnceAndKeptWhole) {
  // Double encoding gives the literal name "%2e%2e" (a file %2e%2e.dta), never "..".
  EXPECT_EQ(std::get<Thumbnail>(route_request("GET", "/thumbs/%252e%252e.png")).job, "%2e%2e");
  // One decoding turns %252F into the three characters %2F; a second would make a slash of them.
  EXPECT_EQ(std::get<Tile>(route_request("GET", "/tiles/%252F/0/0/0.png")).job, "%2F");
  const std::string longest(kMaxServedJobNameBytes, 'a');
  EXPECT_EQ(std::get<Thumbnail>(route_request("GET", "/thumbs/" + longest + ".png")).job, longest);
}

TEST(RequestTarget, MalformedEscapesAreBadRequests) {
  // Escapes are checked before the route is looked up: "/%" matches no route and is still a bad
  // request. In a%2.png the second hex digit is missing, as '.' follows the 2. The query is held
  // to the same rule, in keys as in values.
  expect_routes("GET", {{"/thumbs/%zz.png", kind<BadRequest>()},
                        {"/thumbs/a%2.png", kind<BadRequest>()},
                        {"/tiles/a/0/0/0%.png", kind<BadRequest>()},
                        {"/%", kind<BadRequest>()},
                        {"/api/jobs?x=%", kind<BadRequest>()},
                        {"/api/jobs?%G0=1", kind<BadRequest>()}});
}

TEST(RequestTarget, TileNumbers) {
  // Leading zeros are allowed within nine digits: 000000009 is row 9.
  const Route tile = route_request("GET", "/tiles/sample/3/17/000000009.png");
  ASSERT_TRUE(std::holds_alternative<Tile>(tile));
  EXPECT_EQ(std::get<Tile>(tile).job, "sample");
  EXPECT_EQ(std::get<Tile>(tile).level, 3u);
  EXPECT_EQ(std::get<Tile>(tile).column, 17u);
  EXPECT_EQ(std::get<Tile>(tile).row, 9u);
  // Nine digits are the most a number may have, and 999999999 fits in 32 bits. Level 20 has only
  // 2621440 columns, yet the route is still a Tile: routing checks the form of column and row, and
  // tile_on_level checks whether they exist.
  EXPECT_EQ(std::get<Tile>(route_request("GET", "/tiles/s/20/999999999/0.png")).column, 999999999u);
  // Digits may be escaped as well: %32 is '2' and %31 is '1'.
  EXPECT_EQ(std::get<Tile>(route_request("GET", "/tiles/s/%32/%31/0.png")).level, 2u);

  // 1234567890 would fit in 32 bits but has ten digits, so length decides and not only value. The
  // empty string gives targets such as /tiles/s//0/0.png: a missing number is a bad request,
  // whereas a missing job name is NotFound.
  const std::string bad_numbers[] = {"",           "-1",         "+1",
                                     "%2B1",       "%2D1",       " 1",
                                     "1 ",         "%201",       "1%20",
                                     "0x1",        "1e3",        "1.0",
                                     "1,0",        "1a",         "a",
                                     "١",          "%EF%BC%91",  // Arabic and full-width digits
                                     "1234567890", "4294967296", "99999999999999999999",
                                     "%00",        "1%00"};
  for (const std::string& number : bad_numbers) {
    // Each bad number is tried as level, column and row in turn, with good numbers in the other
    // two places.
    for (const std::string& target :
         {"/tiles/s/" + number + "/0/0.png", "/tiles/s/0/" + number + "/0.png",
          "/tiles/s/0/0/" + number + ".png"}) {
      const Route got = route_request("GET", target);
      EXPECT_TRUE(std::holds_alternative<BadRequest>(got)) << target << " gave " << name_of(got);
    }
  }
  // Levels beyond the deepest any job has.
  expect_routes("GET", {{"/tiles/s/20/0/0.png", kind<Tile>()},
                        {"/tiles/s/21/0/0.png", kind<BadRequest>()},
                        {"/tiles/s/999999999/0/0.png", kind<BadRequest>()}});
}

TEST(RequestTarget, TilesLieInTheirLevel) {
  // max_level is the deepest level of the job, which tile_on_level gets beside the tile, since a
  // target does not carry it.
  struct TileCase {
    std::uint32_t level, column, row, max_level;
    bool on_level;
  };
  // Tiles are 256 pixels square and each level doubles the picture: 640 / 256 = 2.5 gives 3
  // columns at level 0, and 1280 / 256 = 5 at level 1. Columns and rows count from 0, so the first
  // refused column equals the number of columns. The last row shows that level 20 is the limit
  // even for a job said to go to 25.
  const TileCase cases[] = {
      // 640 x 480: 3 columns (the last 128 wide), 2 rows (the last 224 high)
      {0, 0, 0, 0, true},
      {0, 2, 1, 0, true},
      {0, 3, 0, 0, false},
      {0, 0, 2, 0, false},
      // 1280 x 960: 5 columns, 4 rows
      {1, 4, 3, 1, true},
      {1, 5, 0, 1, false},
      {1, 0, 4, 1, false},
      {1, 0, 0, 0, false},  // beyond the job's deepest level
      // 640*2^20 x 480*2^20: 2621440 columns and 1966080 rows exactly
      {20, 2621439, 1966079, 20, true},
      {20, 2621440, 0, 20, false},
      {20, 0, 1966080, 20, false},
      {20, 999999999, 999999999, 20, false},
      {21, 0, 0, 25, false},
  };
  // The tile is filled in by hand, without a route, so that level 21 can be tested too;
  // route_request would refuse it before it became a Tile.
  for (const TileCase& c : cases) {
    Tile tile;
    tile.level = c.level;
    tile.column = c.column;
    tile.row = c.row;
    EXPECT_EQ(tile_on_level(tile, c.max_level), c.on_level)
        << c.level << "/" << c.column << "/" << c.row << " max " << c.max_level;
  }
}

TEST(RequestTarget, MethodsEachRouteTakes) {
  // Methods are compared with their case: "get" is refused like any unknown method.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH", "get", ""}) {
    SCOPED_TRACE(method);
    for (const std::string target : {"/", "/assets/app.js", "/api/jobs", "/thumbs/s.png",
                                     "/tiles/s/0/0/0.png", "/download/s.png"}) {
      // /download/s.png lacks its required size and view, yet the answer concerns the method: that
      // is checked before the query's fields.
      const Route got = route_request(method, target);
      // ASSERT, because std::get on another alternative would throw.
      ASSERT_TRUE(std::holds_alternative<MethodNotAllowed>(got)) << target << " " << name_of(got);
      EXPECT_EQ(std::get<MethodNotAllowed>(got).allow, "GET, HEAD");
    }
  }
  // HEAD is refused here along with GET, as the route takes POST alone.
  for (const char* method : {"GET", "HEAD", "PUT", "post", ""}) {
    const Route got = route_request(method, "/api/views");
    ASSERT_TRUE(std::holds_alternative<MethodNotAllowed>(got)) << method;
    EXPECT_EQ(std::get<MethodNotAllowed>(got).allow, "POST");
  }
}

TEST(RequestTarget, QueryKeysStandOnceAndUnknownOnesAreIgnored) {
  // Keys are compared after decoding, so %76 is a second v. A repeat is refused even with the same
  // value, with no value, or on a key the route does not know. Empty pieces, as in "&&" or after a
  // last '&', are skipped and do not count as repeated keys.
  expect_routes("GET", {{"/tiles/s/0/0/0.png?v=1&v=2", kind<BadRequest>()},
                        {"/tiles/s/0/0/0.png?v=1&%76=1", kind<BadRequest>()},
                        {"/tiles/s/0/0/0.png?palette=fire&palette=fire", kind<BadRequest>()},
                        {"/?x=1&x=1", kind<BadRequest>()},
                        {"/api/jobs?x&x", kind<BadRequest>()},
                        {"/tiles/s/0/0/0.png?unknown=%2F..&other", kind<Tile>()},
                        {"/tiles/s/0/0/0.png?&&v=1&", kind<Tile>()}});
  // In a query '+' is a space, unlike in a path. The fields are split before they are decoded, so
  // the escaped '&' (%26) stays inside the value.
  const Route tile = route_request("GET", "/tiles/s/0/0/0.png?v=9f3a+b%26c");
  EXPECT_EQ(std::get<Tile>(tile).version, "9f3a b&c");
  // A missing v and an empty one are kept apart: no value at all against an empty string.
  EXPECT_FALSE(std::get<Tile>(route_request("GET", "/tiles/s/0/0/0.png")).version.has_value());
  EXPECT_EQ(std::get<Tile>(route_request("GET", "/tiles/s/0/0/0.png?v")).version, "");
}

TEST(RequestTarget, ColourOptions) {
  // The defaults are what a query without colour options must give, so a row names only what
  // differs. For a refused row the fields after taken are not looked at.
  struct ColourCase {
    std::string query;
    bool taken;
    std::string palette = "classic";
    bool range = false;
    bool equalise = false;
  };
  // equalize=0 counts as not asked for, so it may stand beside a range where equalize=1 may not.
  // In -1e308:1e308 both ends fit a double but their distance, 2e308, does not. "yellow+blue"
  // arrives as "yellow blue", which is no palette. A background takes exactly six hex digits, with
  // or without the escaped '#'.
  const ColourCase cases[] = {
      {"", true},
      {"palette=classic", true},
      {"palette=fire", true, "fire"},
      {"palette=yellow-blue&range=-1:1", true, "yellow-blue", true},
      {"palette=grey&range=-1.5e0%3A2", true, "grey", true},
      {"palette=viridis&equalize=1", true, "viridis", false, true},
      {"palette=ice&equalize=0", true, "ice"},
      {"palette=ice&equalize=0&range=0:1", true, "ice", true},
      {"background=ff8000", true},
      {"background=%23FF8000", true},
      // only built-in palettes, never a file
      {"palette=/etc/passwd", false},
      {"palette=..%2Fpalettes%2Fmine.map", false},
      {"palette=mine.map", false},
      {"palette=list", false},
      {"palette=Fire", false},
      {"palette=yellow+blue", false},
      {"palette=", false},
      {"palette=fire%00", false},
      // ranges as lyapunov-export takes them
      {"palette=fire&range=1:0", false},
      {"palette=fire&range=1:1", false},
      {"palette=fire&range=1", false},
      {"palette=fire&range=nan:1", false},
      {"palette=fire&range=-inf:1", false},
      {"palette=fire&range=-1e308:1e308", false},
      {"palette=fire&range=", false},
      {"range=-1:1", false},  // the classic palette takes no range
      {"equalize=1", false},
      {"palette=fire&equalize=1&range=-1:1", false},
      {"palette=fire&equalize=yes", false},
      {"palette=fire&equalize=", false},
      {"palette=fire&equalize", false},
      {"background=fff", false},
      {"background=ff80zz", false},
      {"background=ff80001", false},
      {"background=", false},
  };
  for (const ColourCase& c : cases) {
    // Every case runs on both routes that take colours, which must agree. An empty query leaves a
    // bare '?' or a last '&', and both are accepted.
    for (const std::string& path :
         {std::string("/tiles/s/0/0/0.png?"), "/download/s.png?width=8&height=6&" + kView + "&"}) {
      const Route got = route_request("GET", path + c.query);
      SCOPED_TRACE(path + c.query + " gave " + name_of(got));
      if (!c.taken) {
        EXPECT_TRUE(std::holds_alternative<BadRequest>(got));
        continue;
      }
      // Points into got, whichever of the two routes it holds, and stays null for any other; the
      // ASSERT then stops the test before the pointer is used.
      const ColourRequest* colour = nullptr;
      if (const auto* tile = std::get_if<Tile>(&got)) colour = &tile->colour;
      if (const auto* download = std::get_if<Download>(&got)) colour = &download->colour;
      ASSERT_NE(colour, nullptr);
      EXPECT_EQ(colour->palette, c.palette);
      // Only the presence of a range is compared here; its two values are checked after the loop.
      EXPECT_EQ(colour->range.has_value(), c.range);
      EXPECT_EQ(colour->equalise, c.equalise);
    }
  }
  const Route coloured =
      route_request("GET", "/tiles/s/0/0/0.png?palette=fire&range=-2:0.5&background=%2300ff7F");
  // A reference into coloured, which must therefore be a named variable: a temporary Route would
  // be gone by the next line.
  const ColourRequest& colour = std::get<Tile>(coloured).colour;
  // -2 and 0.5 have exact binary forms, so comparing for equality is sound.
  EXPECT_EQ(colour.range->low, -2.0);
  EXPECT_EQ(colour.range->high, 0.5);
  EXPECT_TRUE(colour.background_given);
  EXPECT_EQ(colour.background.red, 0x00);
  EXPECT_EQ(colour.background.green, 0xFF);
  EXPECT_EQ(colour.background.blue, 0x7F);
}

TEST(RequestTarget, DownloadSizeAndView) {
  // The fields stand out of order, since they are found by key. In .3675E%2B1 the plus must be
  // escaped, or it would become a space and cut the number to .3675; as sent it is 3.675. The
  // space before 3.6 is skipped. The size takes both limits at once, 8192 and 1.
  const Route got = route_request(
      "GET",
      "/download/sample.png?bmax=.3675E%2B1&width=8192&amin=3.1&height=1&amax=3.2+rows"
      "&bmin=%203.6&palette=fire");
  ASSERT_TRUE(std::holds_alternative<Download>(got)) << name_of(got);
  const Download& download = std::get<Download>(got);
  EXPECT_EQ(download.job, "sample");
  EXPECT_EQ(download.size.width, 8192u);
  EXPECT_EQ(download.size.height, 1u);
  // Read as typed at the dialogue: the first word, the rest of the answer ignored.
  EXPECT_EQ(download.view.amin.value, 3.1L);
  EXPECT_EQ(download.view.amax.value, 3.2L);
  EXPECT_EQ(download.view.amax.text, "3.2 rows");
  EXPECT_EQ(download.view.bmin.value, 3.6L);
  EXPECT_EQ(download.view.bmax.value, 3.675L);
  EXPECT_EQ(download.colour.palette, "fire");

  // Each prefix is complete but for one part: sizes lacks width and height, view lacks the four
  // bounds. The rows add that part, well or badly formed.
  const std::string sizes = "/download/s.png?" + kView;
  const std::string view = "/download/s.png?width=8&height=6";
  // 4294967297 is 2^32 + 1 and would pass as 1 if cut to 32 bits. "amin=+" is a lone space, so no
  // number. The last two rows differ only in bmax, where %241 is "$1": the second shows that
  // -1e4900 and 1e-4900, far outside a double's range, are accepted, so the first is refused for
  // its bmax alone. 1e99999 is too large even for long double.
  expect_routes("GET", {{sizes + "&width=1&height=8192", kind<Download>()},
                        {sizes + "&width=0008&height=6", kind<Download>()},
                        {sizes + "&height=6", kind<BadRequest>()},
                        {sizes + "&width=8", kind<BadRequest>()},
                        {sizes + "&width=0&height=6", kind<BadRequest>()},
                        {sizes + "&width=8193&height=6", kind<BadRequest>()},
                        {sizes + "&width=8&height=4294967297", kind<BadRequest>()},
                        {sizes + "&width=%2B8&height=6", kind<BadRequest>()},
                        {sizes + "&width=-8&height=6", kind<BadRequest>()},
                        {sizes + "&width=8px&height=6", kind<BadRequest>()},
                        {sizes + "&width=&height=6", kind<BadRequest>()},
                        {sizes + "&width=8&height=6&width=8", kind<BadRequest>()},
                        {view + "&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=1&amax=1&bmin=1", kind<BadRequest>()},
                        {view + "&amin=x&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=+&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=1e99999&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=nan&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=inf&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=1,5&amax=1&bmin=1&bmax=1", kind<BadRequest>()},
                        {view + "&amin=-1e4900&amax=1e-4900&bmin=0&bmax=%241", kind<BadRequest>()},
                        {view + "&amin=-1e4900&amax=1e-4900&bmin=0&bmax=1", kind<Download>()}});
}

}  // namespace
