// Work spread over the machine's cores: a loop over [0, n) cut into contiguous parts in order,
// each part run on a thread of its own while the caller waits for all of them. A caller that
// keeps one result per part and joins the results in part order gets exactly what one loop from
// 0 to n would give; the parts must only not write what another part reads.
//
// The threads take no interruption: Ctrl-C and its kin reach the run's own thread, which takes the
// run's files away and ends the process, its threads with it, as it ends a run of one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace prx {

// How many threads a spread loop uses at most: the cores the system offers, no more than 16 (past
// that the memory, not the cores, sets the pace of these loops), at least 1.
unsigned workers();

// The least records a part of a loop over a table's records takes: fewer are not worth a thread,
// and a table of a few hundred thousand records still keeps every core at work.
inline constexpr size_t kRecordsPart = size_t(1) << 14;

// The parts spread() cuts [0, n) into: as many as workers() allows with each part at least
// `grain` long (one part when n is smaller), every part of the same length except the last.
struct Parts {
  size_t n = 0;
  size_t size = 0;   // the length of every part but the last
  size_t count = 0;  // 0 only when n is 0
  size_t begin(size_t part) const { return part * size; }
  size_t end(size_t part) const { return part + 1 == count ? n : (part + 1) * size; }
};
Parts parts_of(size_t n, size_t grain);

// Runs work(part, begin, end) for every part of parts_of(n, grain), on the calling thread and on
// the threads the spread loops share, and returns when all have ended. An exception a
// part throws is thrown again here once every part has ended (the first part's, by part order).
void spread(size_t n, size_t grain, const std::function<void(size_t, size_t, size_t)>& work);

// spread() for work that gives each part a result: work(begin, end) for every part, the results
// in part order (one per part of parts_of(n, grain)). Each part's result is made where it runs and
// stored once, at its end.
template <class Result, class Work>
std::vector<Result> spread_results(size_t n, size_t grain, Work work) {
  std::vector<Result> results(parts_of(n, grain).count);
  spread(n, grain,
         [&](size_t part, size_t begin, size_t end) { results[part] = work(begin, end); });
  return results;
}

// A piece of work run on a thread of its own beside the caller's, taking no interruption either:
// wait() returns once it has ended and throws again what it threw. Destroyed unwaited (the
// caller's own work failed), it is waited for and what it threw is dropped.
class Background {
 public:
  explicit Background(std::function<void()> work);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  void wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace prx
