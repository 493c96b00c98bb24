// lyapunov-export --batch FILE: one export per line, each line the arguments of one
// lyapunov-export call ("#" starts a comment), outputs already made with the same texts skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/export_options.h"

// Runs every line, a failing one said with its line number and the rest run all the same. The
// exit code is 0 when every line succeeded, and otherwise the first failing line's.
int run_batch(const ExportOptions& options);

// A line's arguments: words apart by blanks, where '...' and "..." hold blanks and a backslash
// takes the next character as it is; from an unquoted # on, the line is a comment. Nullopt for a
// quote left open.
std::optional<std::vector<std::string>> batch_line_words(std::string_view line);
