// The job's name as given: a job file's name taken for its job, and names without a last
// part refused or asked again.
#include "job/job_name.h"

#include <string_view>

#include "job_files/job_files.h"
#include "platform/console/console.h"
#include "platform/os/files.h"

namespace {

constexpr std::string_view kJobFileExtensions[] = {".dta", ".pcx"};
constexpr std::string_view kNamePrompt = "Please input the filename : \n";

// Whether a job of this name would resume: its parameter file exists as the job's files are
// found. Several files that differ from it only in case count too; the start refuses the job then.
bool has_parameter_file(const std::string& job_name) {
  JobFileNames names;
  if (find_job_files(job_name, names)) return true;
  return platform::file_system().find_file(names.parameter_file);
}

// Why the name given names no job, in a few words.
std::string refusal_of(const std::string& given) {
  if (given.empty()) return "a job needs a name";
  return "a job needs a name, not \"" + given + "\"";
}

}  // namespace

std::string job_name_meant(const std::string& given) {
  for (const std::string_view extension : kJobFileExtensions) {
    if (given.size() < extension.size()) continue;
    const std::string_view ending = std::string_view(given).substr(given.size() - extension.size());
    if (!platform::same_name_ignoring_case(ending, extension)) continue;
    if (platform::file_system().find_file(given) && !has_parameter_file(given)) {
      return given.substr(0, given.size() - extension.size());
    }
  }
  return given;
}

bool names_a_job(const std::string& name) {
  const std::string_view last_part =
      std::string_view(name).substr(platform::directory_part(name).size());
  return !last_part.empty() && last_part != "." && last_part != "..";
}

std::optional<std::string> job_name_from(const std::optional<std::string>& command_line_name,
                                         std::string& refusal) {
  if (command_line_name) {
    const std::string name = job_name_meant(*command_line_name);
    if (names_a_job(name)) return name;
    refusal = refusal_of(*command_line_name);
    return std::nullopt;
  }
  platform::Console& console = platform::console();
  console.write(kNamePrompt);
  for (;;) {
    const std::string typed = console.read_line();
    const std::string name = job_name_meant(typed);
    if (names_a_job(name)) return name;
    console.write(refusal_of(typed) + "\n");
    console.write(kNamePrompt);
  }
}
