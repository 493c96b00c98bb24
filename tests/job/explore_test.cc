// The views of one run: new ones numbered under the first job's name past the names taken, and
// Backspace walking back the way taken, each view read from its files as a start with its name
// reads it.
#include "job/explore.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "job/zoom.h"
#include "param_file/param_file.h"
#include "param_file/real_format.h"
#include "support/memory_file_system.h"
#include "support/params_printer.h"
#include "support/process.h"
#include "support/sample_params.h"

namespace {

using platform::PointerRequest;
using Kind = PointerRequest::Kind;
using testing_support::MemoryFileSystem;
using testing_support::sample_params;

// The job a run's driver keeps for a job it has scanned: its files saved as a key leaves them,
// here the parameter file alone, with the position the scan reached.
Job saved_job(const std::string& name, const JobFileNames& files, FractalParams params,
              std::uint16_t cur_x, std::uint16_t cur_y) {
  params.cur_x = cur_x;
  params.cur_y = cur_y;
  EXPECT_EQ(save_parameter_file(files, params), std::nullopt);
  return Job{name, files, params};
}

// The view taken up, which must be a job.
ViewJob view_job(NextView next) {
  if (const auto* failure = std::get_if<platform::FileFailure>(&next))
    ADD_FAILURE() << failure->to_text();
  EXPECT_TRUE(std::holds_alternative<ViewJob>(next));
  if (auto* view = std::get_if<ViewJob>(&next)) return std::move(*view);
  return {};
}

FractalParams parameter_file(const std::string& name) {
  FractalParams params;
  EXPECT_EQ(load_params(name, params), 0) << name;
  return params;
}

TEST(ViewWalk, NewViewsAreNumberedUnderTheFirstJobsNamePastTheNamesTaken) {
  MemoryFileSystem files;
  files.add_file("sample-3.dta", "");  // a view of an earlier run
  files.add_file("sample-4.pcx", "");  // a picture alone does not take a name
  ViewWalk walk("sample");
  Job job = saved_job("sample", job_file_names("sample"), sample_params(), 0, 480);
  const struct {
    PointerRequest request;
    const char* name;
    const char* line;
  } steps[] = {
      {{Kind::kZoomIn, {64, 48, 127, 95}},
       "sample-1",
       "now sample-1, zoomed in from sample (back to it: lyapunov sample)"},
      {{Kind::kWheelOut, {10, 20}},
       "sample-2",
       "now sample-2, zoomed out from sample-1 (back to it: lyapunov sample-1)"},
      {{Kind::kWheelIn, {639, 479}},
       "sample-4",
       "now sample-4, zoomed in from sample-2 (back to it: lyapunov sample-2)"},
      {{Kind::kZoomOut, {0, 0}},
       "sample-5",
       "now sample-5, zoomed out from sample-4 (back to it: lyapunov sample-4)"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    std::string line;
    const ViewJob view = view_job(walk.take_up(job, step.request, line));
    EXPECT_EQ(view.job.name, step.name);
    EXPECT_EQ(view.job.files.parameter_file, std::string(step.name) + ".dta");
    EXPECT_EQ(view.start, ViewJob::Start::kNewView);
    EXPECT_EQ(line, step.line);
    // Written at once, at the scan's start.
    const FractalParams written = parameter_file(view.job.files.parameter_file);
    EXPECT_EQ(real_form(written.amin), real_form(view.job.params.amin));
    EXPECT_EQ(real_form(written.bmax), real_form(view.job.params.bmax));
    EXPECT_EQ(written.cur_x, 0);
    EXPECT_EQ(written.cur_y, 0);
    job = saved_job(view.job.name, view.job.files, view.job.params, 0, 480);
  }
  EXPECT_EQ(files.contents("sample-3.dta"), "") << "a name taken is left alone";
}

TEST(ViewWalk, BackspaceWalksBackTheWayTakenEachViewFromItsFiles) {
  MemoryFileSystem files;
  // The first job's file as DOS found it: the way back goes to it, as a start with its name does.
  JobFileNames first_files{"SAMPLE.DTA", "SAMPLE.PCX"};
  ViewWalk walk("sample");
  const Job first = saved_job("sample", first_files, sample_params(), 12, 137);
  std::string line;
  const ViewJob one = view_job(walk.take_up(first, {Kind::kZoomIn, {0, 0, 319, 239}}, line));
  // Its scan stopped by a key at row 200, then the wheel over the waiting picture.
  const Job stopped = saved_job(one.job.name, one.job.files, one.job.params, 5, 200);
  const ViewJob two = view_job(walk.take_up(stopped, {Kind::kWheelIn, {100, 100}}, line));
  const Job second = saved_job(two.job.name, two.job.files, two.job.params, 0, 480);

  const struct {
    const Job& from;
    const char* name;
    const char* parameter_file;
    std::uint16_t cur_x, cur_y;
    const char* line;
  } steps[] = {
      {second, "sample-1", "sample-1.dta", 5, 200,
       "now sample-1, back from sample-2 (to it again: lyapunov sample-2)"},
      {stopped, "sample", "SAMPLE.DTA", 12, 137,
       "now sample, back from sample-1 (to it again: lyapunov sample-1)"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(walk.can_go_back());
    const ViewJob back = view_job(walk.take_up(step.from, {Kind::kBack, {}}, line));
    EXPECT_EQ(back.start, ViewJob::Start::kFromItsFiles);
    EXPECT_EQ(back.job.name, step.name);
    EXPECT_EQ(back.job.files.parameter_file, step.parameter_file);
    EXPECT_EQ(back.job.params, parameter_file(step.parameter_file));
    EXPECT_EQ(back.job.params.cur_x, step.cur_x);
    EXPECT_EQ(back.job.params.cur_y, step.cur_y);
    EXPECT_EQ(line, step.line);
  }

  // At the first view there is nothing to go back to.
  EXPECT_FALSE(walk.can_go_back());
  line = "unchanged";
  EXPECT_TRUE(std::holds_alternative<NoNextView>(walk.take_up(first, {Kind::kBack, {}}, line)));
  EXPECT_EQ(line, "unchanged");

  // A view made after going back comes after the names taken, and Backspace leads back from it.
  const ViewJob three = view_job(walk.take_up(first, {Kind::kZoomOut, {320, 240}}, line));
  EXPECT_EQ(three.job.name, "sample-3");
  const ViewJob again = view_job(walk.take_up(three.job, {Kind::kBack, {}}, line));
  EXPECT_EQ(again.job.name, "sample");
  EXPECT_FALSE(walk.can_go_back());
}

// A view gone back to whose parameter file cannot be read ends the run with the reason, as a
// start with its name would.
TEST(ViewWalk, AViewWhoseFileCannotBeReadIsAFailure) {
  MemoryFileSystem files;
  ViewWalk walk("sample");
  const Job first = saved_job("sample", job_file_names("sample"), sample_params(), 0, 480);
  std::string line;
  const ViewJob one = view_job(walk.take_up(first, {Kind::kZoomIn, {0, 0, 319, 239}}, line));
  files.add_file("sample.dta", "2.5x\r\n");
  const NextView back = walk.take_up(one.job, {Kind::kBack, {}}, line);
  ASSERT_TRUE(std::holds_alternative<platform::FileFailure>(back));
  EXPECT_EQ(std::get<platform::FileFailure>(back).to_text(),
            "sample.dta: line 1 holds the malformed word \"2.5x\"");
}

TEST(ViewWalk, ANewViewAnotherRunHoldsIsRefusedBeforeItsFileIsWritten) {
  MemoryFileSystem files;
  // The lock files are real: they live beside the job's files, here in a real directory.
  const testing_support::TemporaryDirectory directory;
  const std::string sample = directory.file("sample");
  JobLocks other_run;
  ASSERT_EQ(other_run.hold(sample + "-1"), std::nullopt);  // a new job, still in its dialogue
  JobLocks this_run;
  ASSERT_EQ(this_run.hold(sample), std::nullopt);
  ViewWalk walk(sample, &this_run);
  const Job job = saved_job(sample, job_file_names(sample), sample_params(), 0, 480);
  std::string line;
  const NextView next = walk.take_up(job, {Kind::kZoomIn, {64, 48, 127, 95}}, line);
  const auto* failure = std::get_if<platform::FileFailure>(&next);
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(failure->to_text().find("in use by process"), std::string::npos) << failure->to_text();
  EXPECT_FALSE(files.find_file(sample + "-1.dta"));
  EXPECT_EQ(line, "");
}

}  // namespace
