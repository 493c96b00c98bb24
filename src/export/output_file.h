// The export's output: written under a staging name beside its target (the name + ".new") and
// renamed into place only once it is whole, so that the target's name never shows a part of a
// picture. Until then a signal that ends the program removes the staging file.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with a message naming the target and the reason, when the staging file cannot be
  // created or the target may not be replaced (a directory, a read-only file).
  bool create(const std::string& target, std::string& error);
  platform::RawFile& file() { return *file_; }
  // Flushes the file to the disk, closes it and renames it onto the target.
  bool commit(std::string& error);
  // Removes the staging file; nothing is left of the output.
  void abandon();

 private:
  std::string target_;
  std::string stage_;
  std::unique_ptr<platform::RawFile> file_;
};
