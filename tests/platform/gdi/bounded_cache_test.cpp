// CBoundedCache: a bounded map that forgets the least recently used entry.

#include "platform/gdi/bounded_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BoundedCacheTest, ForgetsTheLeastRecentlyUsedEntryToStayWithinItsCapacity) {
  // A capacity of two entries.
  CBoundedCache<std::string, int> cache(2);
  cache.Insert("a", 1);
  cache.Insert("b", 2);
  ASSERT_EQ(cache.Find("a"), 1);  // "b" is now the least recently used
  // The cache is full, so inserting "c" evicts "b", the least recently used entry.
  cache.Insert("c", 3);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Find("a"), 1);
  EXPECT_EQ(cache.Find("b"), std::nullopt);
  EXPECT_EQ(cache.Find("c"), 3);
}

TEST(BoundedCacheTest, TheFirstValueKeptUnderAKeyStays) {
  CBoundedCache<std::string, int> cache(4);
  // Insert returns the value that is kept. A second insert under "a" gives back the first value,
  // 1, and replaces nothing.
  EXPECT_EQ(cache.Insert("a", 1), 1);
  EXPECT_EQ(cache.Insert("a", 2), 1);
  EXPECT_EQ(cache.Find("a"), 1);
  cache.Erase("a");
  EXPECT_EQ(cache.Find("a"), std::nullopt);
  // After Erase the key is free again, so the new value is kept.
  EXPECT_EQ(cache.Insert("a", 2), 2);
  EXPECT_EQ(cache.Size(), 1u);
}

TEST(BoundedCacheTest, AValueForgottenWhileHeldLivesOnWithItsHolder) {
  CBoundedCache<int, std::shared_ptr<const std::string>> cache(1);
  // The returned shared_ptr keeps the value alive. Inserting key 2 into a cache of one drops only
  // the cache's own copy.
  const std::shared_ptr<const std::string> held = cache.Insert(1, std::make_shared<const std::string>("kept"));
  cache.Insert(2, std::make_shared<const std::string>("other"));
  EXPECT_EQ(cache.Find(1), std::nullopt);
  EXPECT_EQ(*held, "kept");
}

// Every thread that inserts under one key ends up with the same value, and
// the cache never holds more than its capacity.
TEST(BoundedCacheTest, ThreadsAgreeOnTheValueOfAKey) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 64;
  // The capacity equals the number of keys, so no entry is evicted during the test; an eviction
  // would let a later thread insert a different value.
  CBoundedCache<int, std::shared_ptr<const int>> cache(kKeys);
  std::vector<std::vector<const int*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int key = 0; key < kKeys; ++key) {
        std::optional<std::shared_ptr<const int>> found = cache.Find(key);
        // Between Find and Insert another thread may insert the same key. Because Insert returns
        // the value already kept, the losing thread takes the winner's value.
        const std::shared_ptr<const int> value = found ? *found : cache.Insert(key, std::make_shared<const int>(key));
        seen[t].push_back(value.get());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(cache.Size(), static_cast<std::size_t>(kKeys));
  // Comparing raw addresses shows that every thread got the very same objects, not merely equal
  // numbers.
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
}

}  // namespace
