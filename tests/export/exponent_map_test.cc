// Exponent maps through the whole program: --exponents writes the engine's exponents, read back
// here by OpenImageIO and OpenEXR's own tools, not by the export's reader; --from makes of a map
// the PNG a fresh render of the same job and size makes; a file that is no map is refused. The
// reader itself, on maps written here and on hostile edits of them.
#include "export/exponent_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/exponent.h"
#include "engine/log_table.h"
#include "engine/scan_geometry.h"
#include "export/picture_shape.h"
#include "export_fixture.h"
#include "oiio_map.h"
#include "param_file/param_file.h"
#include "support/memory_file_system.h"

namespace {

using namespace export_testing;
using testing_support::command_output;
using testing_support::file_exists;
using testing_support::have_program;
using testing_support::read_file;
using testing_support::shell_quoted;
using testing_support::write_file;

// The literal engine's exponent of pixel (x, y) of the job rendered at size.
float literal_exponent_at(const FractalParams& params, PictureSize size, PictureFit fit,
                          std::uint32_t x, std::uint32_t y) {
  static const std::unique_ptr<LogTable> table = [] {
    auto built = std::make_unique<LogTable>();
    build_log_table(*built);
    return built;
  }();
  const FractalParams shown = shown_job(params, size, fit);
  const ScanSteps steps = scan_steps_for_size(shown, size.width, size.height);
  return literal_exponent(exponent_settings_for(shown), *table, column_rate_at(steps, x),
                          row_rate_at(steps, y));
}

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct MapCase {
  const char* name;
  std::vector<std::string> job_lines;  // the parameter file's nine; none: lyapunov's complete job
  std::vector<std::string> size_arguments;
  PictureSize size;
  PictureFit fit = PictureFit::kKeepShape;
};

TEST(ExponentMapTest, MapHoldsTheEnginesExponentsAndRecoloursToTheFreshPng) {
  if (!have_program("oiiotool") || !have_program("exrheader")) {
    GTEST_SKIP() << "oiiotool or exrheader is not installed";
  }
  const MapCase cases[] = {
      {"the sample, complete", {}, {}, {640, 480}},
      {"stopped mid-row",
       {"2.5", "3.4", "3.4", "4", "123", "45", "AB", "0.5", "2"},
       {},
       {640, 480}},
      {"a 2x poster",
       {"3.81", "3.87", "3.41", "3.445", "0", "0", "aBBa", "0.3", "1"},
       {"--size", "1280x960"},
       {1280, 960}},
      {"another shape, stretched",
       {"3.4", "2.5", "4", "3.4", "0", "0", "AAB", "0.5", "1"},
       {"--size", "90x20", "--stretch"},
       {90, 20},
       PictureFit::kStretch},
      {"rates out of range: +inf",
       {"4.5", "5", "4.5", "5", "0", "0", "AB", "0.5", "2"},
       {"--size", "32x24"},
       {32, 24}},
      {"no iterations: 0",
       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "0"},
       {"--size", "32x24"},
       {32, 24}},
      {"a point", {"3", "3", "3.5", "3.5", "0", "0", "A", "0.5", "2"}, {"--size", "5x3"}, {5, 3}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    if (c.job_lines.empty()) {
      ASSERT_EQ(make_job(directory, "job", JobValues{}).exit_code, 0);
    } else {
      write_parameter_file(directory.file("job.dta"), c.job_lines);
    }
    std::vector<std::string> arguments = {"job", "--exponents", "map.exr"};
    arguments.insert(arguments.end(), c.size_arguments.begin(), c.size_arguments.end());
    ProcessResult result = run_export(directory, arguments);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");

    FractalParams params;
    ASSERT_EQ(load_params(directory.file("job.dta"), params), 0);
    const std::vector<float> exponents =
        oiio_exponents(directory.file("map.exr"), directory.file("plain.exr"), c.size);
    ASSERT_EQ(exponents.size(), std::size_t{c.size.width} * c.size.height);
    // Corners, and a spread of pixels in between.
    const std::uint64_t pixels = exponents.size();
    for (std::uint64_t i = 0; i < 64; ++i) {
      const std::uint64_t pixel = i < 2 ? i * (pixels - 1) : (i * 7919 + i * i) % pixels;
      const auto x = static_cast<std::uint32_t>(pixel % c.size.width);
      const auto y = static_cast<std::uint32_t>(pixel / c.size.width);
      EXPECT_EQ(bits_of(exponents[pixel]),
                bits_of(literal_exponent_at(params, c.size, c.fit, x, y)))
          << "pixel " << x << "," << y;
    }

    const std::string header =
        command_output("exrheader " + shell_quoted(directory.file("map.exr")));
    const std::string size_text =
        std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
    for (const std::string& line :
         {std::string("L, 32-bit floating-point, sampling 1 1"), std::string("increasing y"),
          "lyapunov size (type string): \"" + size_text + "\"",
          "lyapunov scan column (type string): \"" + std::to_string(params.cur_x) + "\"",
          "lyapunov sequenz (type string): \"" + params.sequenz + "\""}) {
      EXPECT_NE(header.find(line), std::string::npos) << line << " not in\n" << header;
    }

    std::vector<std::string> fresh = {"job", "--size", size_text, "-o", "fresh.png"};
    if (c.fit == PictureFit::kStretch) fresh.push_back("--stretch");
    result = run_export(directory, fresh);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    result = run_export(directory, {"--from", "map.exr"});
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    const auto fresh_png = read_png(directory.file("fresh.png"));
    const auto from_png = read_png(directory.file("map.png"));
    ASSERT_TRUE(fresh_png && from_png);
    EXPECT_TRUE(from_png->picture == fresh_png->picture) << "the pixels differ";
    EXPECT_EQ(from_png->texts.at("source"), "exponent map map.exr");
    for (const auto& [key, value] : fresh_png->texts) {
      if (key == "Software" || key == "source") continue;
      EXPECT_EQ(from_png->texts.count(key) ? from_png->texts.at(key) : "", value) << key;
    }
    if (c.job_lines.empty()) {
      // The complete job's own picture file, too.
      ASSERT_EQ(run_export(directory, {"job"}).exit_code, 0);
      EXPECT_TRUE(read_png(directory.file("job.png"))->picture == from_png->picture);
    }
  }
}

// A map of a cheap job, and files made of it that are not maps.
TEST(ExponentMapTest, FilesThatAreNoMapsAreRefusedWithCode2AndLeaveNothing) {
  if (!have_program("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  TemporaryDirectory source;
  write_parameter_file(source.file("job.dta"),
                       {"2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "1"});
  ASSERT_EQ(run_export(source, {"job", "--exponents", "map.exr", "--size", "40x30"}).exit_code, 0);
  ASSERT_EQ(run_export(source, {"job", "--size", "40x30"}).exit_code, 0);
  const std::string map = read_file(source.file("map.exr"));
  const auto oiio = [&](const std::string& arguments, const std::string& out) {
    const std::string command = "oiiotool " + shell_quoted(source.file("map.exr")) + " " +
                                arguments + " -o " + shell_quoted(source.file(out));
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_file(source.file(out));
  };
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // after "lyapunov-export: bad.exr: "
  };
  const Case cases[] = {
      {"empty", "", "is not an OpenEXR file"},
      {"a PNG", read_file(source.file("job.png")), "is not an OpenEXR file"},
      {"magic only", map.substr(0, 4), "is a damaged OpenEXR file"},
      {"header cut short", map.substr(0, 200), "is a damaged OpenEXR file"},
      {"rows cut short", map.substr(0, map.size() - 40), "is damaged at row "},
      // A few bytes that state an attribute of 2 GiB: refused before anything is allocated.
      {"attribute longer than the file",
       map.substr(0, 8) + std::string("big\0string\0\xff\xff\xff\x7f", 16) + "x",
       "is a damaged OpenEXR file"},
      {"tiled", oiio("--tile 16 16", "tiled.exr"),
       "is not an exponent map: it is not a single-part scanline OpenEXR file"},
      {"no channel L", oiio("--chnames Y", "y.exr"), "is not an exponent map: it has no channel L"},
      {"half floats", oiio("-d half", "half.exr"),
       "is not an exponent map: its channel L is not of 32-bit floats"},
      {"no job values", oiio("--eraseattrib \"lyapunov amin\"", "noattr.exr"),
       "is not an exponent map: it has no text attribute \"lyapunov amin\""},
      {"size that is not its own", oiio("--attrib \"lyapunov size\" 41x30", "size.exr"),
       "is not an exponent map: its attribute \"lyapunov size\" says 41x30 but it holds 40x30"},
      {"moved window", oiio("--origin +3+0", "origin.exr"),
       "is not an exponent map: its data window is not 1 to 65535 pixels each way from 0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory directory;
    write_file(directory.file("bad.exr"), c.bytes);
    const ProcessResult result = run_export(directory, {"--from", "bad.exr", "-o", "out.png"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.errors.rfind(std::string("lyapunov-export: bad.exr: ") + c.message, 0), 0u)
        << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    EXPECT_EQ(listing(directory), "bad.exr\n");
  }
  TemporaryDirectory directory;
  const ProcessResult missing = run_export(directory, {"--from", "none.exr"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.errors, "lyapunov-export: none.exr: cannot open: No such file or directory\n");
  EXPECT_EQ(listing(directory), "");
}

// A map of width x height written by ExponentMapWriter, pixel (x, y) holding exponent_of(x, y),
// every job value "1" but the size, which says size_text.
float exponent_of(std::uint32_t x, std::uint32_t y) {
  return -0.25f * static_cast<float>(x) + 1.0f / static_cast<float>(y + 1);
}

std::string written_map(PictureSize size, const std::string& size_text) {
  testing_support::MemoryFileSystem files;
  std::vector<PngText> texts;
  for (const std::string& key : exponent_map_keys()) {
    texts.push_back({key, key == "size" ? size_text : "1"});
  }
  const auto file = files.create("map.exr");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return "";
  ExponentMapWriter writer(*file);
  EXPECT_TRUE(writer.start(size, texts));
  std::vector<float> row(size.width);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) row[x] = exponent_of(x, y);
    EXPECT_TRUE(writer.write_row(row.data()));
  }
  EXPECT_TRUE(writer.finish());
  EXPECT_TRUE(file->close());
  return files.contents("map.exr");
}

// The header's attributes, each a name, a type name, a 4-byte size and its bytes, end with a
// 0 byte; the offsets of the chunks follow.
std::size_t header_end(const std::string& map) {
  std::size_t at = 8;
  while (at < map.size() && map[at] != '\0') {
    at = map.find('\0', at) + 1;
    at = map.find('\0', at) + 1;
    at += 4 + little_endian_at<std::uint32_t>(map, at);
  }
  return at + 1;
}

// Where the attribute's 4-byte size is; its bytes follow.
std::size_t attribute_size_at(const std::string& map, const std::string& name,
                              const std::string& type) {
  const std::string heading = name + '\0' + type + '\0';
  const std::size_t at = map.find(heading, 8);
  EXPECT_NE(at, std::string::npos) << name;
  return at == std::string::npos ? 0 : at + heading.size();
}

template <typename T>
void put_at(std::string& bytes, std::size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// The map with an attribute added at the end of its header, and its chunks' offsets moved on.
std::string with_attribute(const std::string& map, const std::string& attribute,
                           std::size_t chunks) {
  const std::size_t end = header_end(map);
  std::string edited = map.substr(0, end - 1) + attribute + map.substr(end - 1);
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::size_t at = end + attribute.size() + 8 * i;
    put_at(edited, at, little_endian_at<std::uint64_t>(edited, at) + attribute.size());
  }
  return edited;
}

std::string int_bytes(std::int32_t value) {
  std::string bytes(4, '\0');
  put_at(bytes, 0, value);
  return bytes;
}

// Opens the map and reads its rows in order, each checked against exponent_of; the failure that
// stopped it, with the row (-1 for the opening), or none.
struct ReadOutcome {
  std::optional<platform::FileFailure> failure;
  std::int64_t row = -1;
};

ReadOutcome read_whole_map(const std::string& map) {
  ExponentMapReader reader;
  ReadOutcome outcome;
  outcome.failure = reader.open_memory(map.data(), map.size());
  if (outcome.failure) return outcome;
  const PictureSize size = reader.size();
  std::vector<float> row(size.width);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    outcome.row = y;
    outcome.failure = reader.read_row(y, row.data());
    if (outcome.failure) return outcome;
    for (std::uint32_t x = 0; x < size.width; ++x) {
      if (bits_of(row[x]) != bits_of(exponent_of(x, y))) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << row[x];
        return outcome;
      }
    }
  }
  outcome.row = size.height;
  return outcome;
}

// Rows read in any order come from the right chunk: 30 rows are two ZIP chunks, the second
// short, and each is decoded once for all its rows.
TEST(ExponentMapReaderTest, RowsInAnyOrderHoldTheirExponents) {
  const PictureSize size{7, 30};
  const std::string map = written_map(size, "7x30");
  ExponentMapReader reader;
  ASSERT_EQ(reader.open_memory(map.data(), map.size()), std::nullopt);
  EXPECT_EQ(reader.size().width, 7u);
  EXPECT_EQ(reader.size().height, 30u);
  ASSERT_EQ(reader.texts().size(), exponent_map_keys().size());
  for (std::size_t i = 0; i < reader.texts().size(); ++i) {
    EXPECT_EQ(reader.texts()[i].key, exponent_map_keys()[i]);
    EXPECT_EQ(reader.texts()[i].value, exponent_map_keys()[i] == "size" ? "7x30" : "1");
  }
  std::vector<float> row(size.width);
  for (const std::uint32_t y : {0u, 1u, 15u, 16u, 29u, 17u, 14u, 0u, 29u, 28u, 16u, 15u}) {
    SCOPED_TRACE(y);
    ASSERT_EQ(reader.read_row(y, row.data()), std::nullopt);
    for (std::uint32_t x = 0; x < size.width; ++x) {
      EXPECT_EQ(bits_of(row[x]), bits_of(exponent_of(x, y))) << "pixel " << x;
    }
  }
  const auto past = reader.read_row(30, row.data());
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->action, "has no row 30");

  const ReadOutcome whole = read_whole_map(map);
  EXPECT_EQ(whole.failure, std::nullopt);
  EXPECT_EQ(whole.row, 30);
}

// Small files whose headers state sizes far beyond them. Each is refused, at the opening or at
// the row whose chunk makes the claim, with a failure and not an allocation the size of the
// claim (which under the sanitizers would end the test).
TEST(ExponentMapReaderTest, HostileHeadersAreRefusedBeforeAnythingLargeIsAllocated) {
  const std::string huge_text = "65535x65535";
  const std::string map = written_map({40, 30}, "40x30");
  const std::string huge = written_map({40, 30}, huge_text);
  const std::size_t chunks = 2;
  const std::size_t table = header_end(map);
  const auto window_of = [&](const std::string& bytes, std::int32_t max_x, std::int32_t max_y) {
    std::string edited = bytes;
    const std::size_t at = attribute_size_at(edited, "dataWindow", "box2i") + 4;
    put_at(edited, at + 8, max_x);
    put_at(edited, at + 12, max_y);
    return edited;
  };
  const auto edited_at = [&](std::size_t offset, auto value) {
    std::string edited = map;
    put_at(edited, offset, value);
    return edited;
  };
  const auto first_chunk = little_endian_at<std::uint64_t>(map, table);
  const auto second_chunk = little_endian_at<std::uint64_t>(map, table + 8);
  const auto compression = attribute_size_at(huge, "compression", "compression") + 4;

  // The fixture itself: an attribute added the way the cases add theirs leaves a map.
  const std::string harmless =
      with_attribute(map, std::string("note\0string\0", 12) + int_bytes(2) + "hi", chunks);
  const ReadOutcome plain = read_whole_map(harmless);
  ASSERT_EQ(plain.failure, std::nullopt) << plain.failure->to_text();
  ASSERT_EQ(plain.row, 30);

  struct Case {
    const char* name;
    std::string bytes;
    std::int64_t row;    // where it is refused: -1 for the opening, 30 for none
    const char* action;  // the start of the failure's action; none when read whole
  };
  const Case cases[] = {
      {"65535x65535 pixels in a file of a few hundred bytes", window_of(huge, 65534, 65534), -1,
       "is a damaged OpenEXR file"},
      {"65535 uncompressed rows, a chunk each, with the offsets of two",
       [&] {
         std::string edited = window_of(huge, 65534, 65534);
         edited[compression] = 0;
         return edited;
       }(),
       -1, "is a damaged OpenEXR file"},
      {"a chunk count of 2^31 - 1",
       with_attribute(map,
                      std::string("chunkCount\0int\0", 15) + int_bytes(4) + int_bytes(0x7fffffff),
                      chunks),
       -1, "is a damaged OpenEXR file"},
      {"an attribute of 2 GiB",
       edited_at(attribute_size_at(map, "lyapunov amin", "string"), std::int32_t{0x7fffffff}), -1,
       "is a damaged OpenEXR file"},
      {"a channel list of 2 GiB",
       edited_at(attribute_size_at(map, "channels", "chlist"), std::int32_t{0x7fffffff}), -1,
       "is a damaged OpenEXR file"},
      {"a first chunk of 2 GiB", edited_at(first_chunk + 4, std::int32_t{0x7fffffff}), 0,
       "is damaged at row 0"},
      // The core finds the chunk whose offset points out of the file after the header.
      {"a first chunk at 2^62", edited_at(table, std::uint64_t{1} << 62), 30, nullptr},
      {"a second chunk of 2 GiB", edited_at(second_chunk + 4, std::int32_t{0x7fffffff}), 16,
       "is damaged at row 16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadOutcome outcome = read_whole_map(c.bytes);
    if (c.action == nullptr) {
      EXPECT_EQ(outcome.failure, std::nullopt) << outcome.failure->to_text();
      EXPECT_EQ(outcome.row, c.row);
      continue;
    }
    ASSERT_TRUE(outcome.failure.has_value()) << "read to row " << outcome.row;
    EXPECT_EQ(outcome.row, c.row) << outcome.failure->to_text();
    EXPECT_EQ(outcome.failure->action.rfind(c.action, 0), 0u) << outcome.failure->to_text();
    EXPECT_EQ(outcome.failure->file, "");
  }
}

}  // namespace
