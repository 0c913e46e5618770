#include "platform/parallel.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/interrupt.h"

namespace prx {

unsigned workers() {
  static const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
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

namespace {

// The parts of one spread loop, taken one at a time by whichever thread is free: the caller's
// own thread and the pool's.
struct Job {
  size_t count = 0;
  std::function<void(size_t)> run;  // never throws
  size_t next = 0;                  // the next part not taken yet
  size_t done = 0;                  // the parts that have ended
};

// The threads that spread loops share: made on the first loop and waiting for the next one when
// there is none, so that a loop costs a wake-up instead of starting and ending threads (tens of
// microseconds each). Made while the interruptions wait, the threads inherit that: only the run's
// own thread takes them. The pool lives until the process ends, its threads asleep.
class Pool {
 public:
  static Pool& get() {
    static Pool* pool = new Pool();  // never destroyed: the threads sleep until the end
    return *pool;
  }

  // Runs every part of `job`, on this thread and on the pool's, and returns when all have ended.
  void run(Job& job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(&job);
    }
    // As many of the pool's threads woken as there are parts besides the one this thread takes:
    // a loop of a few parts does not wake every thread only for them to meet at the lock.
    for (size_t i = 1; i < job.count; ++i) wake_.notify_one();
    // This thread takes parts too, so the job ends even when every pool thread is busy.
    std::unique_lock<std::mutex> lock(mutex_);
    while (job.next < job.count) take(job, lock);
    ended_.wait(lock, [&] { return job.done == job.count; });
  }

 private:
  Pool() {
    interrupt::Deferred held;
    for (unsigned i = 1; i < workers(); ++i) {
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        break;  // fewer threads: the callers take more of the parts themselves
      }
    }
  }

  // Runs the next part of `job` (the lock held on entry and on return, not while it runs).
  void take(Job& job, std::unique_lock<std::mutex>& lock) {
    const size_t part = job.next++;
    if (job.next == job.count) std::erase(jobs_, &job);
    lock.unlock();
    job.run(part);
    lock.lock();
    if (++job.done == job.count) ended_.notify_all();
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !jobs_.empty(); });
      take(*jobs_.front(), lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, ended_;
  std::vector<Job*> jobs_;  // the jobs with parts not taken yet, oldest first
};

}  // namespace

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
  if (p.count == 1) {
    run(0);
  } else {
    Job job;
    job.count = p.count;
    job.run = run;
    Pool::get().run(job);
  }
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
