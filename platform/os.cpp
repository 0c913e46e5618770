#include "platform/os.h"

#include <atomic>

namespace prx::os {

namespace {
// The calls a ReplaceCalls put in place; none while the platform's serve.
std::atomic<const Calls*> g_replaced{nullptr};
}  // namespace

const Calls& calls() {
  const Calls* replaced = g_replaced.load(std::memory_order_acquire);
  return replaced ? *replaced : system_calls();
}

ReplaceCalls::ReplaceCalls(const Calls& with)
    : before_(g_replaced.exchange(&with, std::memory_order_acq_rel)) {}

ReplaceCalls::~ReplaceCalls() { g_replaced.store(before_, std::memory_order_release); }

}  // namespace prx::os
