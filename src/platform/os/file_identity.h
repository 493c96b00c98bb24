// Whether two names lead to one file, however they are written: the same name once tidied
// ("./job.pcx" and "job.pcx"), or, for files that exist, the same file on the disk (a link).
#pragma once

#include <string>

namespace platform {

bool names_same_file(const std::string& first, const std::string& second);

}  // namespace platform
