// The export's output: written under a staging name beside its target (the name + ".new") and
// renamed into place only once it is whole, so that the target's name never shows a part of a
// picture. Until then a signal that ends the program removes the staging file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/os/file_failure.h"
#include "platform/os/files.h"

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The failure, naming the target, when the staging file cannot be created or the target may
  // not be replaced (a directory, a read-only file).
  std::optional<platform::FileFailure> create(const std::string& target);
  platform::RawFile& file() { return *file_; }
  // Flushes the file to the disk, closes it and renames it onto the target; the failure names
  // the target.
  std::optional<platform::FileFailure> commit();
  // Removes the staging file; nothing is left of the output.
  void abandon();

 private:
  std::string target_;
  std::string stage_;
  std::unique_ptr<platform::RawFile> file_;
};
