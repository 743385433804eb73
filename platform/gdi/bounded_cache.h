#pragma once
// CBoundedCache: a map of at most a fixed number of entries that forgets the
// least recently used entry to make room for a new one. Every operation
// takes the cache's own lock, so one cache may serve several threads.
//
// Values are handed out by copy: keep them small (a shared_ptr to what is
// cached), so that an entry forgotten while a caller still uses its value
// lives on with that caller. Operations throw std::bad_alloc when memory
// runs out, and the cache is then unchanged.

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class CBoundedCache {
 public:
  // capacity: the most entries kept; at least 1.
  explicit CBoundedCache(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}
  CBoundedCache(const CBoundedCache&) = delete;
  CBoundedCache& operator=(const CBoundedCache&) = delete;

  // The value kept under key, which becomes the most recently used entry.
  std::optional<Value> Find(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
  }

  // Keeps value under key and returns it; when another thread kept a value
  // under key first, that value stays and is returned instead, so every
  // caller ends up with the same one.
  Value Insert(const Key& key, Value value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
      order_.splice(order_.begin(), order_, found->second);
      return found->second->second;
    }
    order_.emplace_front(key, std::move(value));
    try {
      index_.emplace(key, order_.begin());
    } catch (...) {
      order_.pop_front();
      throw;
    }
    if (order_.size() > capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return order_.front().second;
  }

  // Forgets the entry under key, if any.
  void Erase(const Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return;
    order_.erase(found->second);
    index_.erase(found);
  }

  std::size_t Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return order_.size();
  }
  std::size_t Capacity() const { return capacity_; }

 private:
  using Entries = std::list<std::pair<Key, Value>>;  // most recently used first

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  Entries order_;
  std::unordered_map<Key, typename Entries::iterator, Hash> index_;
};
