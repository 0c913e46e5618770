#include "console/parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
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

struct Background::State {
  std::function<void()> work;
  std::exception_ptr failed;
  std::thread thread;
  void run() {
    try {
      work();
    } catch (...) {
      failed = std::current_exception();
    }
  }
};

Background::Background(std::function<void()> work) : state_(std::make_unique<State>()) {
  state_->work = std::move(work);
  {
    interrupt::Deferred held;  // as in spread(): the thread takes no interruption
    try {
      state_->thread = std::thread([s = state_.get()] { s->run(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the work is done here and now.
    }
  }
  state_->run();
}

Background::~Background() {
  if (state_->thread.joinable()) state_->thread.join();
}

void Background::wait() {
  if (state_->thread.joinable()) state_->thread.join();
  if (std::exception_ptr e = std::exchange(state_->failed, nullptr)) std::rethrow_exception(e);
}

}  // namespace prx
