// Saving during the scan: a save made at a checkpoint holds exactly the files that a key at that
// pixel leaves, saves come once per interval, and a save that fails stops nothing.
#include "job/autosave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scan.h"
#include "job_files/job_files.h"
#include "platform/os/files.h"
#include "record/picture_size.h"
#include "support/failure_text.h"
#include "support/fake_clock.h"
#include "support/fake_console.h"
#include "support/memory_file_system.h"
#include "vesa/vesa.h"

namespace {

using testing_support::FakeConsole;
using testing_support::MemoryFileSystem;

// A cheap stand-in engine with colours that differ from pixel to pixel, and some points that
// write no pixel.
float patterned_exponent(float a, float b) { return std::fmod(a * 7.0f + b * 3.0f, 7.5f) - 2.0f; }

FractalParams small_job(std::uint16_t cur_x, std::uint16_t cur_y) {
  FractalParams params;
  params.amin = 2.5L;
  params.amax = 3.4L;
  params.bmin = 3.4L;
  params.bmax = 4.0L;
  params.cur_x = cur_x;
  params.cur_y = cur_y;
  params.sequenz = "AB";
  params.growth_rate = 0.5f;
  params.iterations = 3;
  return params;
}

class AutosaveTest : public testing::Test {
 protected:
  void SetUp() override { use_files(files_); }

  // Puts the files in place for the scan and for the copies taken after each save.
  void use_files(MemoryFileSystem& files) {
    platform::set_file_system(&files);
    files_in_use_ = &files;
  }

  // A scan from the given position with saves every interval, stopped by a key after `polls`
  // key tests (never if negative); the screen starts with an earlier picture on it. Time moves
  // on by step_per_checkpoint_ms at every checkpoint, and the files are copied after every save.
  FractalParams scan(std::uint16_t cur_x, std::uint16_t cur_y, std::int64_t interval_ms,
                     long polls) {
    EXPECT_TRUE(vesa_init(kMode640x480TrueColour));
    for (int x = 0; x < kPictureWidth; x += 7) vesa_put_pixel(x, 300, 9, 99, 199);
    autosave_.emplace(names_, std::chrono::milliseconds(interval_ms), clock_);
    FractalParams params = small_job(cur_x, cur_y);
    if (polls >= 0) console_.press_keys_after_polls(polls, "k");
    ScanOptions options;
    options.stand_in = &patterned_exponent;
    options.hooks.checkpoint = [this](const FractalParams& at) { checkpoint(at); };
    render_picture(params, options);
    return params;
  }

  void checkpoint(const FractalParams& params) {
    clock_.advance(std::chrono::milliseconds(step_per_checkpoint_ms));
    const int saves_before = autosave_->saves_done();
    autosave_->checkpoint(params);
    if (autosave_->saves_done() == saves_before) return;
    std::map<std::string, std::string> files;
    for (const std::string& name : files_in_use_->file_names())
      files[name] = files_in_use_->contents(name);
    saved_files.push_back(files);
    saved_records.push_back(params);
  }
  MemoryFileSystem files_;
  MemoryFileSystem* files_in_use_ = nullptr;
  FakeConsole console_;
  testing_support::FakeClock clock_;
  std::optional<Autosave> autosave_;
  const JobFileNames names_ = job_file_names("job");
  std::int64_t step_per_checkpoint_ms = 0;
  std::vector<std::map<std::string, std::string>> saved_files;
  std::vector<FractalParams> saved_records;
};

TEST_F(AutosaveTest, ASaveHoldsTheFilesAKeyAtThatPixelLeaves) {
  struct Start {
    std::uint16_t x, y;
  };
  // From the start, and resumed in the middle of a row and past a row's end.
  for (const Start start : {Start{0, 0}, Start{500, 299}, Start{700, 12}}) {
    SCOPED_TRACE(testing::Message() << "from (" << start.x << ", " << start.y << ")");
    step_per_checkpoint_ms = 1000;
    saved_files.clear();
    saved_records.clear();
    scan(start.x, start.y, 3000, 64 * 20);  // a key later on: saves at checkpoints 3, 6, ...
    ASSERT_GE(saved_files.size(), 3u);
    const auto autosaved = saved_files;
    const auto positions = saved_records;

    for (std::size_t i = 0; i < autosaved.size(); ++i) {
      SCOPED_TRACE(i);
      // Checkpoint 3(i + 1) comes after pixel 64 * 3(i + 1) of this run, counted from 1.
      const long pixel = 64L * 3 * static_cast<long>(i + 1);
      std::map<std::string, std::string> files;
      FractalParams stopped;
      {
        MemoryFileSystem key_files;
        use_files(key_files);
        stopped = scan(start.x, start.y, 0, pixel);
        ASSERT_EQ(testing_support::failure_text(save_job_files(names_, stopped)), "");
        for (const std::string& name : key_files.file_names()) {
          files[name] = key_files.contents(name);
        }
      }
      use_files(files_);
      EXPECT_EQ(stopped.cur_x, positions[i].cur_x);
      EXPECT_EQ(stopped.cur_y, positions[i].cur_y);
      EXPECT_TRUE(files == autosaved[i]) << "the saved files differ from a key's";
    }
  }
}

TEST_F(AutosaveTest, SavesComeOncePerIntervalAndNeverWhenTurnedOff) {
  struct Case {
    std::int64_t interval_ms;
    std::int64_t step_ms;
    int expected_saves;
  };
  // A whole picture has 4800 checkpoints.
  for (const Case c : {Case{0, 1000, 0}, Case{-5, 1000, 0}, Case{1000, 1, 4}, Case{50, 10, 960},
                       Case{30000, 1, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << c.interval_ms << " ms, " << c.step_ms << " ms per checkpoint");
    MemoryFileSystem files;
    use_files(files);
    saved_files.clear();
    step_per_checkpoint_ms = c.step_ms;
    const FractalParams end = scan(0, 0, c.interval_ms, -1);
    EXPECT_EQ(end.cur_y, 480);
    EXPECT_EQ(autosave_->saves_done(), c.expected_saves);
    EXPECT_EQ(files.exists("job.dta"), c.expected_saves > 0);
  }
}

TEST_F(AutosaveTest, AFailedSaveKeepsTheEarlierFilesAndTheScanGoesOn) {
  files_.add_file("job.dta", "earlier parameters");
  files_.add_file("job.pcx", "earlier picture");
  files_.fail_writes_from(1);
  step_per_checkpoint_ms = 1000;
  const FractalParams end = scan(0, 0, 1000, -1);
  EXPECT_EQ(end.cur_y, 480) << "the scan ran to its end";
  EXPECT_EQ(autosave_->saves_done(), 0);
  EXPECT_EQ(testing_support::failure_text(autosave_->failure()),
            "job.dta: cannot write: No space left on device");
  EXPECT_EQ(files_.file_names(), (std::vector<std::string>{"job.dta", "job.pcx"}));
  EXPECT_EQ(files_.contents("job.dta"), "earlier parameters");
  EXPECT_EQ(files_.contents("job.pcx"), "earlier picture");
}

}  // namespace
