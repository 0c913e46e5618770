/*
 * Forwards each file service to the table of calls in force, looked up anew every time, so a
 * replacement serves from the next call on.
 */
#include "platform/os.h"

#include <atomic>

namespace prx::os {

namespace fs = std::filesystem;

namespace {
// The calls a ReplaceCalls put in place; none while the platform's serve.
std::atomic<const Calls*> g_replaced{nullptr};
}  // namespace

const Calls& calls() {
  // Acquire pairs with the release in ReplaceCalls: a thread that sees the new pointer also sees
  // the table filled before it.
  const Calls* replaced = g_replaced.load(std::memory_order_acquire);
  return replaced ? *replaced : system_calls();
}

ReplaceCalls::ReplaceCalls(const Calls& with)
    : before_(g_replaced.exchange(&with, std::memory_order_acq_rel)) {}

// Nested replacements must end in reverse order: with A, then B, B's end restores A and A's end
// the null that means the platform's.
ReplaceCalls::~ReplaceCalls() { g_replaced.store(before_, std::memory_order_release); }

std::FILE* open_file(const fs::path& p, bool write) { return calls().open(p, write); }

bool rename_file(const fs::path& from, const fs::path& to, std::error_code& ec) {
  return calls().rename(from, to, ec);
}

bool sync_file(std::FILE* f) { return calls().sync(f); }

void start_writeback(std::FILE* f, uint64_t from, uint64_t to) {
  calls().start_writeback(f, from, to);
}

int64_t read_at(std::FILE* f, uint64_t offset, char* into, size_t bytes) {
  return calls().read_at(f, offset, into, bytes);
}

std::optional<FreeSpace> free_space(const fs::path& folder) { return calls().free_space(folder); }

// Nonzero means refused, so unlike sync_file() a true result is the failure.
int write_denied(const fs::path& p) { return calls().write_denied(p); }

}  // namespace prx::os
