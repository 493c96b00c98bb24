// Helpers for the console tests: a pseudo-terminal pair, a pipe pair, and a forked child whose
// exit, fatal signal and standard error the test examines.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace console_testing {

using namespace std::chrono_literals;

// A check inside a forked child: a failure is told on standard error and ends the child with 100.
#define CHILD_CHECK(condition)                                                                 \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "%s:%d: child check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fflush(stderr);                                                                     \
      _exit(100);                                                                              \
    }                                                                                          \
  } while (0)

inline void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads what is available on fd until `wanted` has appeared in it (or, with an empty `wanted`,
// until the end of the data) or the time is up.
inline std::string read_until(int fd, std::string_view wanted,
                              std::chrono::milliseconds limit = 3000ms) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (wanted.empty() || text.find(wanted) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    struct pollfd entry = {fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Writes bytes to fd after a pause, from a thread of its own, as a user typing later would.
class LateBytes {
 public:
  LateBytes(int fd, std::string bytes, std::chrono::milliseconds pause)
      : thread_([fd, bytes = std::move(bytes), pause] {
          std::this_thread::sleep_for(pause);
          write_bytes(fd, bytes);
        }) {}
  ~LateBytes() { thread_.join(); }
  LateBytes(const LateBytes&) = delete;
  LateBytes& operator=(const LateBytes&) = delete;

 private:
  std::thread thread_;
};

// A pseudo-terminal: the console under test uses the slave side, the test types and reads the
// screen on the master side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  int master() const { return master_; }

  void type(std::string_view keys) const { write_bytes(master_, keys); }
  std::string screen_until(std::string_view wanted) const { return read_until(master_, wanted); }
  // What the screen shows within a short while.
  std::string screen_for(std::chrono::milliseconds limit) const {
    return read_until(master_, "\x01never\x01", limit);
  }

  struct termios mode() const {
    struct termios mode {};
    tcgetattr(slave_, &mode);
    return mode;
  }
  bool in_raw_mode() const {
    const struct termios current = mode();
    return (current.c_lflag & (ICANON | ECHO | ISIG)) == 0;
  }
  // Waits until a child has put the terminal into raw mode.
  bool wait_for_raw_mode() const {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (in_raw_mode()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

inline bool same_mode(const struct termios& a, const struct termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

// Both ends of a pipe.
class Pipe {
 public:
  Pipe() {
    int ends[2] = {-1, -1};
    if (pipe(ends) == 0) {
      read_end_ = ends[0];
      write_end_ = ends[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return read_end_; }
  int write_end() const { return write_end_; }
  void close_read() {
    if (read_end_ >= 0) close(read_end_);
    read_end_ = -1;
  }
  void close_write() {
    if (write_end_ >= 0) close(write_end_);
    write_end_ = -1;
  }

 private:
  int read_end_ = -1;
  int write_end_ = -1;
};

struct ChildResult {
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  std::string error_output;  // the child's standard error
};

// Forks; the child runs `body` with its standard error on a pipe and ends with 0 if the body
// returns. While the child runs, the parent runs `drive` (typing, reading, signalling).
inline ChildResult run_in_child(const std::function<void()>& body,
                                const std::function<void(pid_t)>& drive = {}) {
  ChildResult result;
  Pipe errors;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) {
    errors.close_read();
    dup2(errors.write_end(), STDERR_FILENO);
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  errors.close_write();
  if (drive) drive(child);
  result.error_output = read_until(errors.read_end(), "", 10s);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);  // a hung child fails its test instead of hanging the suite
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  result.exited = WIFEXITED(status);
  if (result.exited) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace console_testing
