// lyapunov-serve's tiles as a browser fetches them: exact crops of lyapunov-export's picture at
// the level's size, edge tiles smaller, cache headers that follow the job, and refusals.
#include <gtest/gtest.h>

#include <thread>

#include "export/export_fixture.h"
#include "serve_fixture.h"

namespace {

using export_testing::read_png;
using export_testing::run_export;
using serve_testing::ServerProcess;
using testing_support::TemporaryDirectory;

// Few iterations: level 3 is 5120 x 3840 pixels, rendered whole by the export to crop from.
const std::vector<std::string> kJob = {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "8"};

export_testing::Picture crop(const export_testing::Picture& picture, std::uint32_t left,
                             std::uint32_t top, std::uint32_t width, std::uint32_t height) {
  export_testing::Picture part{width, height, {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) part.pixels.push_back(picture.at(left + x, top + y));
  }
  return part;
}

std::optional<export_testing::Picture> decoded(const TemporaryDirectory& directory,
                                               const std::string& png) {
  testing_support::write_file(directory.file("tile.png"), png);
  const auto contents = read_png(directory.file("tile.png"));
  if (!contents) return std::nullopt;
  return contents->picture;
}

TEST(TileServerTest, TilesAreTheExportsCropsEdgeTilesIncluded) {
  TemporaryDirectory directory;
  serve_testing::write_job(directory.file("sample.dta"), kJob);
  ServerProcess server(directory.path());
  ASSERT_NE(server.port(), 0) << server.errors();
  httplib::Client client = server.client();
  struct Case {
    std::uint32_t level, x, y, width, height;
    std::string query;                        // the tile's colour options
    std::vector<std::string> export_colours;  // the same for the export
  };
  const Case cases[] = {
      {0, 0, 0, 256, 256, "", {}},
      {0, 2, 1, 128, 224, "", {}},  // the corner: smaller both ways
      {0, 1, 1, 256, 224, "?palette=fire&range=-2:0.5", {"--palette", "fire", "--range=-2:0.5"}},
      {1, 4, 3, 256, 192, "", {}},
      {1,
       2,
       1,
       256,
       256,
       "?palette=grey&range=-1:1&background=ff0000",
       {"--palette", "grey", "--range=-1:1", "--background", "ff0000"}},
      {3, 0, 0, 256, 256, "", {}},
      {3, 11, 7, 256, 256, "", {}},
      {3, 19, 14, 256, 256, "", {}},
  };
  std::map<std::string, export_testing::Picture> exports;
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " tile " + std::to_string(c.x) + "," +
                 std::to_string(c.y) + c.query);
    const std::string size =
        std::to_string(640u << c.level) + "x" + std::to_string(480u << c.level);
    std::string key = size;
    for (const std::string& word : c.export_colours) key += " " + word;
    if (exports.count(key) == 0) {
      std::vector<std::string> arguments = {"sample", "--size", size, "-o", "level.png"};
      arguments.insert(arguments.end(), c.export_colours.begin(), c.export_colours.end());
      ASSERT_EQ(run_export(directory, arguments).exit_code, 0);
      exports[key] = read_png(directory.file("level.png"))->picture;
    }
    const auto reply =
        client.Get("/tiles/sample/" + std::to_string(c.level) + "/" + std::to_string(c.x) + "/" +
                   std::to_string(c.y) + ".png" + c.query);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
    const auto tile = decoded(directory, reply->body);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->width, c.width);
    EXPECT_EQ(tile->height, c.height);
    EXPECT_TRUE(*tile == crop(exports[key], 256 * c.x, 256 * c.y, c.width, c.height));
  }
}

TEST(TileServerTest, CacheHeadersFollowTheJobOnDisk) {
  TemporaryDirectory directory;
  serve_testing::write_job(directory.file("sample.dta"), kJob);
  ServerProcess server(directory.path());
  httplib::Client client = server.client();
  const auto version_of = [&] {
    const auto jobs = client.Get("/api/jobs");
    const std::size_t at = jobs->body.find("\"version\": \"");
    return jobs->body.substr(at + 12, 16);
  };
  const std::string version = version_of();
  const auto first = client.Get("/tiles/sample/0/0/0.png?v=" + version);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
  const std::string etag = first->get_header_value("ETag");
  EXPECT_FALSE(etag.empty());
  const auto again = client.Get("/tiles/sample/0/0/0.png?v=" + version, {{"If-None-Match", etag}});
  EXPECT_EQ(again->status, 304);
  const auto stale = client.Get("/tiles/sample/0/0/0.png?v=0000000000000000");
  EXPECT_EQ(stale->get_header_value("Cache-Control"), "no-cache");
  // The job changed on disk: another version, another ETag, other pixels.
  std::vector<std::string> changed = kJob;
  changed[1] = "3.3";
  serve_testing::write_job(directory.file("sample.dta"), changed);
  EXPECT_NE(version_of(), version);
  const auto after = client.Get("/tiles/sample/0/0/0.png", {{"If-None-Match", etag}});
  ASSERT_EQ(after->status, 200);
  EXPECT_NE(after->get_header_value("ETag"), etag);
  EXPECT_NE(after->body, first->body);
}

TEST(TileServerTest, RequestsOutsideThePyramidOrTheFolderAreRefused) {
  TemporaryDirectory directory;
  serve_testing::write_job(directory.file("sample.dta"), kJob);
  testing_support::write_file(directory.file("secret.txt"), "not for the web");
  ServerProcess server(directory.path());
  httplib::Client client = server.client();
  struct Case {
    const char* target;
    int status;
  };
  const Case cases[] = {
      {"/tiles/sample/0/3/0.png", 400},
      {"/tiles/sample/0/0/2.png", 400},
      {"/tiles/sample/13/0/0.png", 400},
      {"/tiles/sample/21/0/0.png", 400},
      {"/tiles/sample/0/-1/0.png", 400},
      {"/tiles/sample/0/99999999999/0.png", 400},
      {"/tiles/nosuch/0/0/0.png", 404},
      {"/tiles/..%2Fsecret.txt/0/0/0.png", 404},
      {"/tiles/%2e%2e/0/0/0.png", 404},
      {"/thumbs/..%2fsecret.txt.png", 404},
      {"/tiles/sample/0/0/0.png?palette=/etc/passwd", 400},
      {"/tiles/sample/0/0/0.png?palette=fire&equalize=1&range=0:1", 400},
      {"/assets/../secret.txt", 404},
      {"/secret.txt", 404},
  };
  for (const Case& c : cases) {
    const auto reply = client.Get(c.target);
    ASSERT_TRUE(reply) << c.target;
    EXPECT_EQ(reply->status, c.status) << c.target << ": " << reply->body;
    EXPECT_EQ(reply->body.find("not for the web"), std::string::npos) << c.target;
  }
}

TEST(TileServerTest, EachEndingSignalStopsItCleanly) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    TemporaryDirectory directory;
    ServerProcess server(directory.path());
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(server.stop(signal_number), 0) << server.errors();
    EXPECT_NE(server.errors().find("lyapunov-serve: stopped by"), std::string::npos);
  }
}

TEST(TileServerTest, MoreRequestsThanAllowedAreAnswered503) {
  TemporaryDirectory directory;
  // Tiles that take a while: many iterations, deep in the picture.
  serve_testing::write_job(directory.file("heavy.dta"), {"2.5", "3.4", "3.4", "4", "0", "0",
                                                         "ABBABAABBAABABBABAAB", "0.5", "3000"});
  ServerProcess server(directory.path(), {"--max-requests", "1"});
  std::vector<int> statuses(6, 0);
  std::vector<std::string> retry(6);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < 6; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client client = server.client();
      const auto reply = client.Get("/tiles/heavy/2/" + std::to_string(i) + "/3.png");
      if (reply) {
        statuses[i] = reply->status;
        retry[i] = reply->get_header_value("Retry-After");
      }
    });
  }
  for (std::thread& client : clients) client.join();
  int busy = 0, served = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    if (statuses[i] == 503) {
      ++busy;
      EXPECT_EQ(retry[i], "1");
    }
    if (statuses[i] == 200) ++served;
  }
  EXPECT_GE(busy, 1);
  EXPECT_GE(served, 1);
}

TEST(TileServerTest, AViewIsSavedOnlyFromTheServersOwnPageAndRunsAsAJob) {
  TemporaryDirectory directory;
  serve_testing::write_job(directory.file("sample.dta"), kJob);
  ServerProcess server(directory.path());
  httplib::Client client = server.client();
  const std::string own = "http://127.0.0.1:" + std::to_string(server.port());
  const std::string body =
      R"({"job": "sample", "amin": "3.0", "amax": "3.1", "bmin": "3.6", "bmax": "3.675"})";
  struct Refused {
    httplib::Headers headers;
    int status;
  };
  const Refused refused[] = {
      {{{"Origin", "http://evil.example"}}, 403},
      {{{"Origin", "http://127.0.0.1:1"}}, 403},
      {{{"Host", "evil.example:" + std::to_string(server.port())}}, 403},  // DNS rebinding
  };
  for (const Refused& r : refused) {
    const auto reply = client.Post("/api/views", r.headers, body, "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, r.status) << reply->body;
  }
  EXPECT_FALSE(testing_support::file_exists(directory.file("sample-1.dta")));
  const auto saved = client.Post("/api/views", {{"Origin", own}}, body, "application/json");
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 201) << saved->body;
  EXPECT_NE(saved->body.find("\"name\": \"sample-1\""), std::string::npos) << saved->body;
  const auto second = client.Post("/api/views", {{"Origin", own}}, body, "application/json");
  EXPECT_NE(second->body.find("sample-2"), std::string::npos) << second->body;
  // The new job's file holds the view with the job's own sequence, start value and iterations,
  // and lyapunov computes it to the picture the export gives of that rectangle.
  EXPECT_EQ(testing_support::read_file(directory.file("sample-1.dta")),
            " 3.00000000000000E+0000\r\n 3.10000000000000E+0000\r\n 3.60000000000000E+0000\r\n"
            " 3.67500000000000E+0000\r\n0\r\n0\r\nAB\r\n 5.00000000000000E-0001\r\n8\r\n");
  testing_support::ProcessOptions run;
  run.directory = directory.path();
  run.arguments = {"sample-1"};
  run.environment = {{"LYAPUNOV_DISPLAY", "none"}};
  ASSERT_EQ(testing_support::run_program(run).exit_code, 0);
  ASSERT_EQ(run_export(directory, {"sample-1", "-o", "scanned.png"}).exit_code, 0);
  ASSERT_EQ(run_export(directory, {"--job", "3.0,3.1,3.6,3.675,AB,0.5,8", "--size", "640x480", "-o",
                                   "rendered.png"})
                .exit_code,
            0);
  EXPECT_TRUE(read_png(directory.file("scanned.png"))->picture ==
              read_png(directory.file("rendered.png"))->picture);
  // A download of the view is the export of that rectangle at the size asked for.
  const auto download =
      client.Get("/download/sample.png?width=320&height=240&amin=3.0&amax=3.1&bmin=3.6&bmax=3.675");
  ASSERT_TRUE(download);
  ASSERT_EQ(download->status, 200) << download->body;
  ASSERT_EQ(run_export(directory, {"--job", "3.0,3.1,3.6,3.675,AB,0.5,8", "--size", "320x240", "-o",
                                   "small.png"})
                .exit_code,
            0);
  EXPECT_EQ(download->get_header_value("Content-Disposition"),
            "attachment; filename=\"sample-view.png\"");
  const auto picture = decoded(directory, download->body);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(*picture == read_png(directory.file("small.png"))->picture);
}

}  // namespace
