// Whether two names lead to one file, however they are written: the same name once tidied
// ("./job.pcx" and "job.pcx"), or, for files that exist, the same file on the disk (a link).
#pragma once

#include <string>

namespace platform {

bool names_same_file(const std::string& first, const std::string& second);

// Whether the name leads to something that exists and is neither a regular file nor a directory:
// a device, a pipe, a socket. Writing a file and renaming it onto such a name would put a regular
// file in its place (for /dev/null, under a user who may write /dev).
bool names_a_special_file(const std::string& name);

}  // namespace platform
