// The program killed (SIGKILL) at random moments of its runs: during the scan, and inside each
// step of its save, found by watching the staging files appear and go. After every kill the job
// must be either a new one (no parameter file was ever completed) or resumable from files that
// agree with each other, and once finished it must give the files of a run never interrupted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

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

// True once the child has ended; it is left for run_program to collect.
bool has_ended(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == child;
}

// Acts out one round on the running child, watching the staging files all along (a job near
// its end may reach its save before the key); returns the moment of the kill, if it killed.
std::optional<Moment> act(const Round& round, const Watcher& watcher, pid_t child, int input) {
  const auto start = Clock::now();
  const auto key_time =
      start + std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(round.seconds_before_key_or_kill));
  const auto extra = std::chrono::microseconds(round.extra_microseconds);
  const auto deadline = start + std::chrono::seconds(30);
  bool key_sent = false, picture_seen = false;
  const auto kill_now = [&](bool picture_was_staged) {
    const Moment moment = watcher.moment(picture_was_staged);
    kill(child, SIGKILL);
    return moment;
  };
  while (Clock::now() < deadline && !has_ended(child)) {
    const auto now = Clock::now();
    if (round.plan == Plan::kKillInScan) {
      if (now >= key_time) return kill_now(false);
      continue;
    }
    if (!key_sent && now >= key_time) {
      const ssize_t ignored = ::write(input, "x", 1);
      (void)ignored;
      key_sent = true;
      if (round.plan == Plan::kKeyOnly) return std::nullopt;
    }
    if (round.plan == Plan::kKillSoonAfterKey) {
      if (key_sent && now >= key_time + extra) return kill_now(false);
      continue;
    }
    const bool parameters = watcher.parameters_staged(), picture = watcher.picture_staged();
    picture_seen = picture_seen || picture;
    const bool due = (round.plan == Plan::kKillAtParameterStage && parameters) ||
                     (round.plan == Plan::kKillInPictureStage && picture) ||
                     (round.plan == Plan::kKillAtRenames && picture_seen && !picture);
    if (due) {
      std::this_thread::sleep_for(extra);
      return kill_now(picture_seen);
    }
  }
  return std::nullopt;  // the save went by unseen; the run ended by itself
}

// The rounds are the same on every run unless another seed is asked for: LYAPUNOV_TEST_SEED=N
// plays seed N, LYAPUNOV_TEST_SEED=random a fresh one. A failure names the seed it played.
constexpr unsigned kDefaultSeed = 20261224;

unsigned test_seed() {
  const char* text = std::getenv("LYAPUNOV_TEST_SEED");
  if (text == nullptr || *text == '\0') return kDefaultSeed;
  if (std::string_view(text) == "random") return std::random_device{}();
  return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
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
                0.03 + static_cast<double>(random() % 200) / 1000.0,
                static_cast<int>(random() % 3000)};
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

    // Only the job's files, their staging files and the lock file a kill leaves, never anything
    // else.
    const std::string names = command_output("ls -A " + shell_quoted(directory.path()));
    for (std::size_t start = 0, end; start < names.size(); start = end + 1) {
      end = names.find('\n', start);
      const std::string name = names.substr(start, end - start);
      EXPECT_TRUE(name == "job.dta" || name == "job.pcx" || name == "job.dta.new" ||
                  name == "job.pcx.new" || (name == ".job.lock" && result.signal == SIGKILL))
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

  // Then on to the end without interruption, at least one run, which also clears the staging
  // files a kill left behind.
  for (int run = 0; run < 3 && (run == 0 || previous_done < long{kWidth} * kHeight); ++run) {
    const ProcessResult result = run_job(directory.path(), kLongAnswers);
    ASSERT_EQ(result.exit_code, 0) << result.errors;
    previous_done = pixels_done(*read_parameter_file(directory.file("job.dta")));
  }
  EXPECT_EQ(read_file(directory.file("job.dta")), reference.parameters);
  EXPECT_TRUE(read_file(directory.file("job.pcx")) == reference.picture);
  EXPECT_FALSE(file_exists(directory.file("job.dta.new")));
  EXPECT_FALSE(file_exists(directory.file("job.pcx.new")));
  EXPECT_FALSE(file_exists(directory.file(".job.lock")));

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
