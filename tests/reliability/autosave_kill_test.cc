// A long scan saves itself as it goes: killed without warning, it leaves a job whose files agree
// with each other and that resumes to the files of a run never interrupted.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

#include "job_fixture.h"
#include "support/build_kind.h"

namespace reliability {
namespace {

using testing_support::ProcessOptions;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::TemporaryDirectory;

// Seconds of work on two threads, and a save every 50 ms: the saves the kill waits for come
// within the first tenth of the scan, so that even a machine many times faster is still in it.
// Under the sanitizers, several times slower, a lighter job does the same.
const Answers kHeavyAnswers = {
    "2.5", "3.4", "3.4", "4", "AB", "0.5", testing_support::kSanitizedBuild ? "1000" : "8000"};

TEST(AutosaveKill, AKilledScanResumesFromItsLatestSave) {
  TemporaryDirectory directory;
  std::set<long> positions_seen;
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = dialogue_input(kHeavyAnswers);
  options.keep_input_open = true;
  options.environment = job_environment();
  options.environment["LYAPUNOV_AUTOSAVE"] = "0.05";
  options.output_end = testing_support::StreamEnd::kTerminal;  // where the bell rings
  options.run_callback_after_output = "\a";                    // the scan has begun
  options.while_running = [&](pid_t child, int) {
    // The saved position moves on while the scan runs; the kill comes after a few saves.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (positions_seen.size() < 4 && std::chrono::steady_clock::now() < end) {
      if (const auto saved = read_parameter_file(directory.file("job.dta"))) {
        positions_seen.insert(pixels_done(*saved));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
  };
  const ProcessResult killed = run_program(options);
  ASSERT_EQ(killed.signal, SIGKILL);
  EXPECT_GE(positions_seen.size(), 4u) << "the job was not saved during the scan";

  // What the kill left agrees with itself: the picture holds every pixel counted as done.
  const std::optional<FractalParams> saved = read_parameter_file(directory.file("job.dta"));
  ASSERT_TRUE(saved);
  ASSERT_LT(pixels_done(*saved), long{kWidth} * kHeight) << "the scan ended before the kill";
  EXPECT_GE(pixels_done(*saved), *positions_seen.rbegin());
  const std::optional<Picture> picture = decode_picture(read_file(directory.file("job.pcx")));
  const std::optional<Picture> reference = decode_picture(reference_picture_file(kHeavyAnswers));
  ASSERT_TRUE(picture && reference);
  EXPECT_TRUE(same_pixels_before(*picture, *reference, pixels_done(*saved)));

  // Resumed, it ends with the files of an uninterrupted run, byte for byte.
  const ProcessResult resumed = run_job(directory.path(), kHeavyAnswers);
  ASSERT_EQ(resumed.exit_code, 0) << resumed.errors;
  EXPECT_EQ(read_file(directory.file("job.dta")), reference_job(kHeavyAnswers).parameters);
  EXPECT_TRUE(read_file(directory.file("job.pcx")) == reference_job(kHeavyAnswers).picture);
  EXPECT_FALSE(regular_file_exists(directory.file("job.dta.new")));
  EXPECT_FALSE(regular_file_exists(directory.file("job.pcx.new")));
}

TEST(AutosaveKill, AMalformedSettingIsRefusedBeforeAnythingIsWritten) {
  TemporaryDirectory directory;
  ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = dialogue_input(kQuickAnswers);
  options.environment = {{"LYAPUNOV_AUTOSAVE", "soon"}};
  const ProcessResult result = run_program(options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("LYAPUNOV_AUTOSAVE=soon"), std::string::npos) << result.errors;
  EXPECT_FALSE(regular_file_exists(directory.file("job.dta")));
}

}  // namespace
}  // namespace reliability
