#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace prx {
namespace {

// The parts cover the loop exactly once, in order and contiguous, each at least the grain long
// (but the last), and no more of them than there are threads to run them.
TEST(Spread, PartsCoverTheLoopOnceInOrder) {
  for (const size_t n : {size_t(0), size_t(1), size_t(7), size_t(1000), size_t(100003)}) {
    for (const size_t grain : {size_t(1), size_t(64), size_t(5000)}) {
      SCOPED_TRACE(std::to_string(n) + " by " + std::to_string(grain));
      const Parts p = parts_of(n, grain);
      EXPECT_LE(p.count, workers());
      std::vector<int> seen(n, 0);
      std::vector<std::pair<size_t, size_t>> ranges(p.count);
      spread(n, grain, [&](size_t part, size_t from, size_t to) {
        ranges[part] = {from, to};
        for (size_t i = from; i < to; ++i) ++seen[i];
      });
      EXPECT_EQ(std::vector<int>(n, 1), seen);
      size_t next = 0;
      for (size_t part = 0; part < p.count; ++part) {
        EXPECT_EQ(ranges[part].first, next);
        EXPECT_EQ(ranges[part], std::make_pair(p.begin(part), p.end(part)));
        if (part + 1 < p.count) {
          EXPECT_GE(ranges[part].second - ranges[part].first, grain);
        }
        next = ranges[part].second;
      }
      EXPECT_EQ(next, n);
      // The same parts give their results in part order.
      EXPECT_EQ((spread_results<std::pair<size_t, size_t>>(
                    n, grain, [](size_t from, size_t to) { return std::make_pair(from, to); })),
                ranges);
    }
  }
}

// What a part throws reaches the caller once every part has ended: the first part's, by order.
// Loops inside loops, and loops started beside the caller, all end.
TEST(Spread, FailuresAndLoopsInLoopsReachTheCaller) {
  std::atomic<int> ended{0};
  try {
    spread(8000, 1000, [&](size_t part, size_t, size_t) {
      ++ended;
      if (part % 2 == 1) throw std::runtime_error("part " + std::to_string(part));
    });
    ADD_FAILURE() << "no failure came through";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "part 1");
  }
  EXPECT_EQ(ended.load(), static_cast<int>(parts_of(8000, 1000).count));

  std::atomic<size_t> inner{0};
  auto nested = [&] {
    spread(64, 1, [&](size_t, size_t from, size_t to) {
      spread(1000 * (to - from), 10, [&](size_t, size_t a, size_t b) { inner += b - a; });
    });
  };
  Background beside(nested);
  nested();
  beside.wait();
  EXPECT_EQ(inner.load(), 2u * 64 * 1000);

  Background failing([] { throw std::runtime_error("beside"); });
  EXPECT_THROW(failing.wait(), std::runtime_error);
}

}  // namespace
}  // namespace prx
