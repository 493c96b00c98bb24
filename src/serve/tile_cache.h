// The tiles made lately, kept in memory up to a number of bytes: the least recently used go
// first. Shared by the server's threads.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class TileCache {
 public:
  explicit TileCache(std::size_t capacity_bytes) : capacity_(capacity_bytes) {}
  std::optional<std::string> find(const std::string& key);
  void keep(const std::string& key, const std::string& png);
  std::size_t bytes() const;

 private:
  using Entry = std::pair<std::string, std::string>;  // key, PNG
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> by_key_;
  std::size_t bytes_ = 0;
};
