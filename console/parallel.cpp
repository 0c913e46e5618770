#include "console/parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "console/interrupt.h"

namespace prx {

unsigned workers() {
  static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return count;
}

Parts parts_of(size_t n, size_t grain) {
  Parts p;
  p.n = n;
  if (n == 0) return p;
  const size_t most = std::max<size_t>(1, n / std::max<size_t>(grain, 1));
  p.count = std::min<size_t>(workers(), most);
  p.size = (n + p.count - 1) / p.count;
  p.count = (n + p.size - 1) / p.size;  // rounding up the size may leave a part empty
  return p;
}

void spread(size_t n, size_t grain, const std::function<void(size_t, size_t, size_t)>& work) {
  const Parts p = parts_of(n, grain);
  if (p.count == 0) return;
  std::vector<std::exception_ptr> failed(p.count);
  auto run = [&](size_t part) {
    try {
      work(part, p.begin(part), p.end(part));
    } catch (...) {
      failed[part] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(p.count - 1);
  size_t started = 1;
  {
    // Made while the interruptions wait, the threads inherit that: only this thread takes them.
    interrupt::Deferred held;
    try {
      for (; started < p.count; ++started) threads.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No more threads to be had: the parts left run here.
    }
  }
  run(0);
  for (size_t part = started; part < p.count; ++part) run(part);
  for (auto& t : threads) t.join();
  for (auto& e : failed)
    if (e) std::rethrow_exception(e);
}

}  // namespace prx
