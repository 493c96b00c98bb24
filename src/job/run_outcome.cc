/*
 * Puts a job's scan position into words: a row at or past the picture's height is complete, any
 * other position is named with the command that goes on from it.
 */
#include "job/run_outcome.h"

#include "engine/scan_geometry.h"

bool job_complete(const FractalParams& params) { return params.cur_y >= kPictureHeight; }

std::string job_outcome(const FractalParams& params) {
  if (job_complete(params)) return "complete";
  return "stopped at row " + std::to_string(params.cur_y) + ", column " +
         std::to_string(params.cur_x);
}

std::string shell_word(std::string_view text) {
  constexpr std::string_view kLiteral =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+.,/:@%";
  // An empty text is quoted too, as '', since without quotes it would vanish from the command.
  if (!text.empty() && text.find_first_not_of(kLiteral) == std::string_view::npos)
    return std::string(text);
  // For example, it's becomes 'it'\''s', which the shell reads back as it's.
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";  // a quote ends the quoted part, is escaped, and quoting goes on
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string end_of_run_line(std::string_view job_name, const FractalParams& params) {
  std::string line = std::string(job_name) + ": " + job_outcome(params);
  if (!job_complete(params)) line += "; to go on: lyapunov " + shell_word(job_name);
  return line;
}
