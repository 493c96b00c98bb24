// What the whole-program reliability tests share: a quick job, reading back its two files, and
// the picture of an uninterrupted run to compare every other run against.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "param_file/param_file.h"
#include "record/fractal_params.h"
#include "support/process.h"

namespace reliability {

using Answers = std::vector<std::string>;

// The dialogue's answers, each line as typed without its end. A quick job makes one measured
// pass over a short sequence; a long one thousands, so that a key or a kill lands inside it.
inline const Answers kQuickAnswers = {"2.5", "3.4", "3.4", "4", "AB", "0.5", "1"};
inline const Answers kLongAnswers = {"2.5", "3.4", "3.4", "4", "AB", "0.5", "2000"};

inline std::string dialogue_input(const Answers& answers) {
  std::string input;
  for (const std::string& answer : answers) input += answer + "\n";
  return input + "y";
}

// Every run of the tests computes with two worker threads, so that its speed does not depend on
// how many cores the machine has free.
inline std::map<std::string, std::string> job_environment() { return {{"LYAPUNOV_THREADS", "2"}}; }

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue

// A 640 x 480 picture decoded from a picture file: rows of three run-length encoded plane rows.
struct Picture {
  std::vector<Colour> pixels = std::vector<Colour>(kWidth * kHeight);
  const Colour& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
  bool operator==(const Picture&) const = default;
};

// Nothing when the file ends before the last row.
inline std::optional<Picture> decode_picture(const std::string& file) {
  constexpr std::size_t kHeaderBytes = 128;
  if (file.size() < kHeaderBytes) return std::nullopt;
  Picture picture;
  std::size_t at = kHeaderBytes;
  for (int y = 0; y < kHeight; ++y) {
    for (int plane = 0; plane < 3; ++plane) {
      int x = 0;
      while (x < kWidth) {
        if (at >= file.size()) return std::nullopt;
        const auto code = static_cast<std::uint8_t>(file[at++]);
        int count = 1;
        std::uint8_t value = code;
        if (code > 0xC0) {
          if (at >= file.size()) return std::nullopt;
          count = code & 0x3F;
          value = static_cast<std::uint8_t>(file[at++]);
        }
        for (; count > 0 && x < kWidth; --count, ++x) {
          picture
              .pixels[static_cast<std::size_t>(y * kWidth + x)][static_cast<std::size_t>(plane)] =
              value;
        }
      }
    }
  }
  return picture;
}

inline std::optional<FractalParams> read_parameter_file(const std::string& path) {
  FractalParams params;
  if (!testing_support::file_exists(path) || load_params(path, params) != 0) return std::nullopt;
  return params;
}

inline std::optional<FractalParams> parameters_from_text(const std::string& text) {
  testing_support::TemporaryDirectory scratch;
  testing_support::write_file(scratch.file("job.dta"), text);
  return read_parameter_file(scratch.file("job.dta"));
}

// The first pixel, in row order, that the job still has to compute.
inline long pixels_done(const FractalParams& params) {
  if (params.cur_y >= kHeight) return long{kWidth} * kHeight;
  return long{params.cur_y} * kWidth + params.cur_x;
}

// The row marks that a save paints at the left edge are on the screen only, never in the file,
// so a picture file is compared in full.
inline bool same_pixels_before(const Picture& picture, const Picture& reference, long count) {
  for (long i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (picture.pixels[at] != reference.pixels[at]) return false;
  }
  return true;
}

// The job's two files from one uninterrupted run, made once per test program.
struct ReferenceJob {
  std::string parameters;
  std::string picture;
};

inline const ReferenceJob& reference_job(const Answers& answers) {
  static std::map<Answers, ReferenceJob> jobs;
  if (auto found = jobs.find(answers); found != jobs.end()) return found->second;
  testing_support::TemporaryDirectory directory;
  testing_support::ProcessOptions options;
  options.directory = directory.path();
  options.arguments = {"job"};
  options.input = dialogue_input(answers);
  options.environment = job_environment();
  const testing_support::ProcessResult result = testing_support::run_program(options);
  ReferenceJob job;
  if (result.exit_code == 0) {
    job.parameters = testing_support::read_file(directory.file("job.dta"));
    job.picture = testing_support::read_file(directory.file("job.pcx"));
  }
  return jobs[answers] = job;
}

inline const std::string& reference_picture_file(const Answers& answers) {
  return reference_job(answers).picture;
}

}  // namespace reliability

namespace reliability {

using WhileRunning = std::function<void(pid_t child, int input)>;

inline bool regular_file_exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Runs the job "job" in directory: a new job gets the dialogue's answers on its input, which
// stays open while while_running (if any) acts on the child.
inline testing_support::ProcessResult run_job(
    const std::string& directory, const Answers& answers, WhileRunning while_running = {},
    std::map<std::string, std::string> environment = {},
    testing_support::StreamEnd output_end = testing_support::StreamEnd::kPipe) {
  testing_support::ProcessOptions options;
  options.output_end = output_end;
  options.directory = directory;
  options.arguments = {"job"};
  if (!regular_file_exists(directory + "/job.dta")) options.input = dialogue_input(answers);
  options.environment = job_environment();
  options.environment.merge(environment);
  options.keep_input_open = static_cast<bool>(while_running);
  options.while_running = std::move(while_running);
  return testing_support::run_program(options);
}

// Presses a key (one byte on the input) after the given time.
inline WhileRunning key_after(double seconds) {
  return [seconds](pid_t, int input) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const ssize_t ignored = ::write(input, "x", 1);
    (void)ignored;
  };
}

// Far too heavy to finish before a key on any machine: minutes of work on two threads.
inline const Answers kFarTooHeavyAnswers = {"2.5", "3.4", "3.4", "4", "AB", "0.5", "60000"};

// Presses a key once the parameter file, saved during the scan, shows pixels done.
inline WhileRunning key_once_pixels_are_saved(std::string parameter_file) {
  return [parameter_file = std::move(parameter_file)](pid_t, int input) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < give_up) {
      const std::optional<FractalParams> saved = read_parameter_file(parameter_file);
      if (saved && pixels_done(*saved) > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const ssize_t ignored = ::write(input, "x", 1);
    (void)ignored;
  };
}

// A new job stopped by a key part way through its scan, however fast the machine is.
inline testing_support::ProcessResult job_stopped_part_way(const std::string& directory) {
  return run_job(directory, kFarTooHeavyAnswers, key_once_pixels_are_saved(directory + "/job.dta"),
                 {{"LYAPUNOV_AUTOSAVE", "0.02"}});
}

}  // namespace reliability
