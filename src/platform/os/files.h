// Files as the program sees them: a directory search for one name, and raw files read
// and written in blocks, with a status for every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The file layer uses at most this many characters of a file name.
inline constexpr std::size_t kMaxFileNameChars = 79;
std::string file_layer_name(std::string_view name);

enum class OpenMode { read, read_write };

// Whether two names are equal when the case of ASCII letters is ignored.
bool same_name_ignoring_case(std::string_view a, std::string_view b);
// The directory part of a name, its final slash included ("" for none), and the rest.
std::string_view directory_part(std::string_view name);

class RawFile {
 public:
  virtual ~RawFile() = default;
  // Reads up to count bytes; fewer at the end of the file. Returns the bytes read (0 on error).
  virtual std::size_t read(void* buffer, std::size_t count) = 0;
  // Writes all count bytes; false on any failure, a short write included.
  virtual bool write(const void* data, std::size_t count) = 0;
  virtual bool seek(std::uint64_t position) = 0;
  // Flushes the file's data to the disk.
  virtual bool sync() = 0;
  // sync begun for a caller with other work to do meanwhile, and its result waited for, with the
  // system's reason for a failure as the latest. Nothing else may be done with the file in
  // between. By default the whole sync is done when it is waited for.
  virtual void start_sync() {}
  virtual bool finish_sync() { return sync(); }
  virtual bool close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Directory search with attributes 27h: true for any existing non-directory (read-only and
  // hidden files count); false for a directory or on any failure of the search.
  virtual bool find_file(const std::string& name) = 0;
  virtual bool directory_exists(const std::string& name) = 0;
  // The other non-directory files in name's directory whose names differ from its last part
  // only in the case of ASCII letters (OLDJOB.DTA beside oldjob.dta), sorted, with name's
  // directory in front: the files a search that ignores case, as DOS did, would also find.
  virtual std::vector<std::string> files_differing_in_case(const std::string& name) = 0;
  // A file nobody may write, whoever runs the program (root included): the read-only attribute.
  // When true, last_error() tells why.
  virtual bool is_read_only(const std::string& name) = 0;
  // Opens an existing file; nullptr on failure.
  virtual std::unique_ptr<RawFile> open(const std::string& name, OpenMode mode) = 0;
  // Creates a file for writing, emptying an existing one; nullptr on failure.
  virtual std::unique_ptr<RawFile> create(const std::string& name) = 0;
  // Replaces `to` by `from` in one step.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool remove(const std::string& name) = 0;
  // The system's text for the latest failure, for messages such as "Permission denied".
  virtual std::string last_error() const = 0;
};

// The file system in use: the real one unless a test has put another in its place.
// Names are used as given: the driver forms each job file name with file_layer_name once, so
// that a staging name beside it (the name plus a suffix) is not cut back onto the name itself.
FileSystem& file_system();
void set_file_system(FileSystem* replacement);

}  // namespace platform
