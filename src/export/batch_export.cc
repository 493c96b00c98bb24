/*
 * Runs the exports listed in a text file, one command line per line. The whole file is split into
 * words first, so a quote left open is reported before any export starts; the other lines then go
 * in order through the option parser and the export driver, in this process. A line that fails
 * does not stop those after it, and the result is the exit code of the first failure reported.
 */
#include "export/batch_export.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "export/export_driver.h"
#include "platform/os/exit_codes.h"
#include "platform/os/file_failure.h"
#include "platform/os/files.h"

namespace {

// The batch file's lines, or nullopt when it cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string& name) {
  std::unique_ptr<platform::RawFile> file =
      platform::file_system().open(name, platform::OpenMode::read);
  if (!file) return std::nullopt;
  std::string text;
  char block[4096];
  for (std::size_t got; (got = file->read(block, sizeof block)) > 0;) text.append(block, got);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Blank lines are kept, so that index + 1 is the line's number in the file. A newline at the
  // very end adds no further line, and a last line without one still counts.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The quotes are gone by now, so this text is for messages only and cannot be split again into the
// same words.
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

}  // namespace

// Splits like a simple shell, without expansions. in_word is kept apart from the word's text so
// that '' yields an empty word instead of none.
std::optional<std::vector<std::string>> batch_line_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) {
        // A closing quote does not end the word: a"b c"d is the one word "ab cd".
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
        // Between double quotes a backslash makes whichever character follows literal; between
        // single quotes it is an ordinary character.
        word += line[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      // A moved-from string has no specified content, so it is emptied before the next word.
      word.clear();
      in_word = false;
      continue;
    }
    // Only a # that starts a word opens a comment, so a#b stays whole. Quotes after it are not
    // looked at and cannot be left open.
    if (c == '#' && !in_word) break;
    in_word = true;
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else {
      // A backslash that ends the line also lands here and is kept as itself.
      word += c;
    }
  }
  if (quote != 0) return std::nullopt;
  if (in_word) words.push_back(std::move(word));
  return words;
}

int run_batch(const ExportOptions& options) {
  const std::optional<std::vector<std::string>> lines = read_lines(options.batch_file);
  if (!lines) {
    std::fprintf(
        stderr, "lyapunov-export: %s\n",
        platform::failure_of_latest_operation(options.batch_file, "cannot open").to_text().c_str());
    return platform::kExportJobFile;
  }
  // The number is the line's place in the file, which differs from its place in the list once
  // blank or comment lines are dropped.
  struct Line {
    std::size_t number;
    std::vector<std::string> words;
  };
  std::vector<Line> exports;
  int first_failure = platform::kExportWritten;
  unsigned failed = 0;
  // Counts each failure but keeps only the first exit code. Lines with an open quote count too, so
  // the first progress message may already show failures.
  const auto report = [&](std::size_t number, const std::string& what, int exit_code) {
    std::fprintf(stderr, "lyapunov-export: %s:%zu: %s\n", options.batch_file.c_str(), number,
                 what.c_str());
    ++failed;
    if (first_failure == platform::kExportWritten) first_failure = exit_code;
  };
  for (std::size_t i = 0; i < lines->size(); ++i) {
    std::optional<std::vector<std::string>> words = batch_line_words((*lines)[i]);
    if (!words) {
      report(i + 1, "a quote is left open", platform::kExportMalformedCommandLine);
    } else if (!words->empty()) {
      exports.push_back({i + 1, std::move(*words)});
    }
  }
  unsigned skipped_lines = 0;
  for (std::size_t k = 0; k < exports.size(); ++k) {
    const Line& line = exports[k];
    std::fprintf(
        stderr, "lyapunov-export: batch line %zu (%zu of %zu, %u skipped, %u failed): %s\n",
        line.number, k + 1, exports.size(), skipped_lines, failed, joined(line.words).c_str());
    // The first entry stands where a program's name would. The others point into line.words, which
    // stays unchanged while the line runs.
    std::vector<const char*> arguments = {"lyapunov-export"};
    for (const std::string& word : line.words) arguments.push_back(word.c_str());
    const ParsedCommandLine parsed =
        parse_export_options(static_cast<int>(arguments.size()), arguments.data());
    // The parser's own code stands when it returns no options.
    int exit_code = parsed.exit_code;
    bool skipped = false;
    // Refused because a batch file that names itself would otherwise run without end.
    if (parsed.options && parsed.options->mode == ExportMode::kBatch) {
      exit_code = platform::kExportMalformedCommandLine;
      std::fprintf(stderr, "lyapunov-export: a batch line cannot run another batch\n");
    } else if (parsed.options) {
      exit_code = run_export_options(*parsed.options, &skipped);
    }
    // A line counts as skipped only if it also ended with kExportWritten, so no line is both
    // failed and skipped.
    if (exit_code != platform::kExportWritten) {
      report(line.number, "failed with exit code " + std::to_string(exit_code), exit_code);
    } else if (skipped) {
      ++skipped_lines;
    }
  }
  std::fprintf(stderr, "lyapunov-export: batch %s: %zu lines, %u skipped as done, %u failed\n",
               options.batch_file.c_str(), exports.size(), skipped_lines, failed);
  return first_failure;
}
