// The program killed (SIGKILL) at random moments of its runs: during the scan, and inside each
// step of its save, found by watching the staging files appear and go. After every kill the job
// must be either a new one (no parameter file was ever completed) or resumable from files that
// agree with each other, and once finished it must give the files of a run never interrupted.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "job_fixture.h"
#include "tmux_session.h"

namespace reliability {
namespace {

using testing_support::file_exists;
using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::TemporaryDirectory;

using Clock = std::chrono::steady_clock;

// What the job's directory showed at the moment of the kill.
enum class Moment { kScan, kParametersStaged, kPictureStaging, kBetweenRenames, kCount };
const char* const kMomentNames[] = {"scan", "parameters staged", "picture being written",
                                    "between the renames"};

// How a round ends the run.
enum class Plan {
  kKillInScan,
  kKillAtParameterStage,
  kKillInPictureStage,
  kKillAtRenames,
  kKillSoonAfterKey,
  kKeyOnly,
  kCount
};

struct Round {
  Plan plan;
  double seconds_before_key_or_kill;
  int extra_microseconds;
};

class Watcher {
 public:
  explicit Watcher(std::string directory) : directory_(std::move(directory)) {}
  bool parameters_staged() const { return regular_file_exists(directory_ + "/job.dta.new"); }
  bool picture_staged() const { return regular_file_exists(directory_ + "/job.pcx.new"); }
  Moment moment(bool picture_was_staged) const {
    const bool parameters = parameters_staged(), picture = picture_staged();
    if (picture) return Moment::kPictureStaging;
    if (parameters) return picture_was_staged ? Moment::kBetweenRenames : Moment::kParametersStaged;
    return Moment::kScan;
  }

 private:
  std::string directory_;
};

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Acts out one round on the running child; returns the moment of the kill, if it was killed.
std::optional<Moment> act(const Round& round, const Watcher& watcher, pid_t child, int input) {
  if (round.plan == Plan::kKillInScan) {
    pause(round.seconds_before_key_or_kill);
    const Moment moment = watcher.moment(false);
    kill(child, SIGKILL);
    return moment;
  }
  pause(round.seconds_before_key_or_kill);
  const ssize_t ignored = ::write(input, "x", 1);
  (void)ignored;
  if (round.plan == Plan::kKeyOnly) return std::nullopt;
  if (round.plan == Plan::kKillSoonAfterKey) {
    std::this_thread::sleep_for(std::chrono::microseconds(round.extra_microseconds));
    const Moment moment = watcher.moment(false);
    kill(child, SIGKILL);
    return moment;
  }
  // Watches the staging files until the planned step shows, then kills a moment later.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  bool picture_seen = false;
  while (Clock::now() < deadline) {
    const bool parameters = watcher.parameters_staged(), picture = watcher.picture_staged();
    picture_seen = picture_seen || picture;
    const bool due = (round.plan == Plan::kKillAtParameterStage && parameters) ||
                     (round.plan == Plan::kKillInPictureStage && picture) ||
                     (round.plan == Plan::kKillAtRenames && picture_seen && !picture);
    if (due) {
      std::this_thread::sleep_for(std::chrono::microseconds(round.extra_microseconds));
      const Moment moment = watcher.moment(picture_seen);
      kill(child, SIGKILL);
      return moment;
    }
  }
  return std::nullopt;  // the save went by unseen; the run ends by itself
}

unsigned test_seed() {
  if (const char* text = std::getenv("LYAPUNOV_TEST_SEED")) return std::strtoul(text, nullptr, 10);
  return std::random_device{}();
}

TEST(KillTest, KilledAtRandomMomentsTheJobResumesOrStartsAfreshAndEndsAsIfUninterrupted) {
  const unsigned seed = test_seed();
  SCOPED_TRACE("LYAPUNOV_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const ReferenceJob& reference = reference_job(kLongAnswers);
  const std::optional<Picture> reference_picture = decode_picture(reference.picture);
  ASSERT_TRUE(reference_picture.has_value());

  TemporaryDirectory directory;
  const Watcher watcher(directory.path());
  constexpr int kRounds = 30;
  long previous_done = -1;  // no parameter file yet
  int kills = 0, regular_ends = 0, unseen_saves = 0;
  int kills_at[static_cast<int>(Moment::kCount)] = {};

  for (int i = 0; i < kRounds; ++i) {
    Round round{static_cast<Plan>(random() % static_cast<int>(Plan::kCount)),
                0.05 + (random() % 400) / 1000.0, static_cast<int>(random() % 3000)};
    // The parameter file and the renames take microseconds: kill as soon as they show.
    if (round.plan == Plan::kKillAtParameterStage || round.plan == Plan::kKillAtRenames) {
      round.extra_microseconds = 0;
    }
    SCOPED_TRACE("round " + std::to_string(i) + ", plan " +
                 std::to_string(static_cast<int>(round.plan)));
    std::optional<Moment> killed_at;
    const ProcessResult result = run_job(directory.path(), kLongAnswers, [&](pid_t child, int in) {
      killed_at = act(round, watcher, child, in);
    });

    if (result.signal == SIGKILL) {
      ASSERT_TRUE(killed_at.has_value());
      ++kills;
      ++kills_at[static_cast<int>(*killed_at)];
    } else {
      ASSERT_EQ(result.exit_code, 0) << result.errors;
      ++regular_ends;
      if (round.plan != Plan::kKeyOnly) ++unseen_saves;
    }

    // Only the job's files and their staging files, never anything else.
    const std::string names = command_output("ls -A " + shell_quoted(directory.path()));
    for (std::size_t start = 0, end; start < names.size(); start = end + 1) {
      end = names.find('\n', start);
      const std::string name = names.substr(start, end - start);
      EXPECT_TRUE(name == "job.dta" || name == "job.pcx" || name == "job.dta.new" ||
                  name == "job.pcx.new")
          << name;
    }

    const std::optional<FractalParams> saved = read_parameter_file(directory.file("job.dta"));
    if (previous_done >= 0) {
      ASSERT_TRUE(saved.has_value()) << "a parameter file was lost";
    }
    if (!saved) {
      ASSERT_FALSE(file_exists(directory.file("job.dta"))) << "an unreadable parameter file";
      continue;  // still a new job: the next run asks for its parameters again
    }
    const long done = pixels_done(*saved);
    EXPECT_GE(done, previous_done) << "the job went back";
    previous_done = done;
    const std::optional<Picture> picture = decode_picture(read_file(directory.file("job.pcx")));
    ASSERT_TRUE(picture.has_value()) << "the picture file is cut short";
    ASSERT_TRUE(same_pixels_before(*picture, *reference_picture, done))
        << "the picture lacks pixels its parameter file counts as done";
  }

  // Then on to the end without interruption.
  for (int run = 0; run < 3 && previous_done < long{kWidth} * kHeight; ++run) {
    const ProcessResult result = run_job(directory.path(), kLongAnswers);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    previous_done = pixels_done(*read_parameter_file(directory.file("job.dta")));
  }
  EXPECT_EQ(read_file(directory.file("job.dta")), reference.parameters);
  EXPECT_TRUE(read_file(directory.file("job.pcx")) == reference.picture);
  EXPECT_FALSE(file_exists(directory.file("job.dta.new")));
  EXPECT_FALSE(file_exists(directory.file("job.pcx.new")));

  std::string summary = std::to_string(kills) + " kills survived (";
  for (int m = 0; m < static_cast<int>(Moment::kCount); ++m) {
    summary += std::string(m ? ", " : "") + kMomentNames[m] + " " + std::to_string(kills_at[m]);
  }
  summary += "), " + std::to_string(regular_ends) + " regular ends, " +
             std::to_string(unseen_saves) + " saves too quick to catch";
  std::printf("%s\n", summary.c_str());
  RecordProperty("summary", summary);
  // The staging files of the picture stay long enough to be caught while it is written.
  EXPECT_GT(kills_at[static_cast<int>(Moment::kPictureStaging)] +
                kills_at[static_cast<int>(Moment::kParametersStaged)],
            0)
      << summary;
}

}  // namespace
}  // namespace reliability
