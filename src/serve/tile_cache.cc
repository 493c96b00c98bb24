/*
 * Keeps the entries in a list ordered by use, with a map from each key to its place in the list.
 * bytes_ is the sum of the keys' and PNGs' sizes in the list, and the methods here take the mutex
 * before touching any of these.
 */
#include "serve/tile_cache.h"

std::optional<std::string> TileCache::find(const std::string& key) {
  const std::lock_guard lock(mutex_);
  const auto found = by_key_.find(key);
  if (found == by_key_.end()) return std::nullopt;
  // splice moves the entry to the front without copying it, and the iterator in by_key_ stays
  // valid. The PNG is returned as a copy, made under the lock, so a later eviction cannot touch
  // it.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void TileCache::keep(const std::string& key, const std::string& png) {
  const std::size_t size = key.size() + png.size();
  // A tile larger than the whole cache would push out everything, itself included.
  if (size > capacity_) return;
  const std::lock_guard lock(mutex_);
  // Two threads may have rendered the same tile; the first copy stays, and its size is not counted
  // twice.
  if (by_key_.count(key) != 0) return;
  entries_.emplace_front(key, png);
  by_key_[key] = entries_.begin();
  bytes_ += size;
  // Since the new entry fits by itself and stands at the front, the loop ends before reaching it.
  while (bytes_ > capacity_) {
    const Entry& last = entries_.back();
    bytes_ -= last.first.size() + last.second.size();
    // The key is read from the list's entry, so the map is cleared before pop_back destroys it.
    by_key_.erase(last.first);
    entries_.pop_back();
  }
}

std::size_t TileCache::bytes() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}
