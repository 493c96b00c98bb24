/*
 * Finds the parameter files of one folder and loads them by job name. Nothing but the folder's
 * path is kept between calls, so each call sees the disk as it is. load() goes from the name to
 * its files, then to their parameters, and last to a version hashed from those parameters.
 */
#include "serve/job_directory.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "param_file/param_file.h"
#include "param_file/real_format.h"
#include "serve/job_name_check.h"

namespace {

std::string version_of(const FractalParams& params) {
  std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a, 64 bits
  const auto add_byte = [&hash](char c) {
    // Through unsigned char, as a negative char would be sign-extended and change the upper bits
    // of the hash too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  };
  const auto add = [&](const std::string& text) {
    for (const char c : text) add_byte(c);
    // The line end keeps neighbouring values apart: "12", "3" and "1", "23" would otherwise hash
    // alike.
    add_byte('\n');
  };
  for (const long double value : {params.amin, params.amax, params.bmin, params.bmax}) {
    add(value_text(value));
  }
  add(params.sequenz);
  add(value_text(params.growth_rate));
  add(std::to_string(params.iterations));
  // Sixteen hexadecimal digits, leading zeros kept, and the closing NUL.
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

bool ends_with_dta(const std::string& name) {
  // A file called just ".dta" has no job name in front of the ending.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".dta";
}

}  // namespace

std::string value_text(long double value) {
  std::string text = real_form(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

// With an empty folder name path_of would give "/NAME", a file at the root, so the current folder
// stands in.
JobDirectory::JobDirectory(std::string directory)
    : directory_(directory.empty() ? std::string(".") : std::move(directory)) {}

std::string JobDirectory::path_of(const std::string& file_name) const {
  return directory_ + "/" + file_name;
}

std::vector<std::string> JobDirectory::job_names() const {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory_.c_str()), ::closedir);
  // A folder that cannot be opened gives an empty list, not a failure.
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string file = entry->d_name;
    if (!ends_with_dta(file)) continue;
    const std::string name = file.substr(0, file.size() - 4);
    if (serve::acceptable_job_name(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  // "a.dta" and "a.DTA" both give "a", which is listed once; unique only drops neighbours, hence
  // the sort before it.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<ServedJob> JobDirectory::load(const std::string& name,
                                            platform::FileFailure* failure) const {
  ServedJob job;
  job.name = name;
  // A value here is the failure; an empty result means job.files has been filled in.
  if (auto found = find_job_files(path_of(name), job.files)) {
    if (failure != nullptr) *failure = *found;
    return std::nullopt;
  }
  platform::FileFailure load_failure;
  if (load_params(job.files.parameter_file, job.params, &load_failure) != 0) {
    if (failure != nullptr) *failure = load_failure;
    return std::nullopt;
  }
  job.version = version_of(job.params);
  return job;
}
