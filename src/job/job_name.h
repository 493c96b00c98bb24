// The job's name as the user gives it, on the command line or at the prompt: the name the job's
// two files are formed from.
#pragma once

#include <optional>
#include <string>

// The name given, with a trailing ".dta" or ".pcx" (in any case) taken off when the name is an
// existing file and no job of the name given has a parameter file: `lyapunov sample.dta`, as a
// shell completes it, is the job sample, while a job really named sample.dta keeps its name.
std::string job_name_meant(const std::string& given);

// Whether the name's last part can name a job: not empty, "." or "..", which would give hidden
// files such as pics/.dta or ..dta that belong to no job the user could name.
bool names_a_job(const std::string& name);

// The job's name from the command line or, without one, asked for at the console until a line
// names a job (an empty line, pics/ or . is asked again with the reason). Nothing when the
// command line's name names no job; refusal then says why.
std::optional<std::string> job_name_from(const std::optional<std::string>& command_line_name,
                                         std::string& refusal);
