// The counting of where a batch's time goes (platform.h, "Where a batch's time goes").
#include <atomic>
#include <chrono>

#include "platform.h"

namespace plat {

namespace {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> parts[5];
std::atomic<std::int64_t> first{0}, last{0};

std::int64_t clocknow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void countmovetimes(bool on) {
    for (auto& p : parts) p = 0;
    first = last = 0;
    counting = on;
}

movetimes countedmovetimes() { return {parts[0], parts[1], parts[2], parts[3], parts[4], first, last}; }

bool countingmoves() { return counting.load(std::memory_order_relaxed); }

void addmovetime(movepart part, std::int64_t nanoseconds) {
    parts[static_cast<int>(part)].fetch_add(nanoseconds, std::memory_order_relaxed);
}

movetimer::movetimer(movepart part) : part(part), started(countingmoves() ? clocknow() : 0) {}

movetimer::~movetimer() {
    if (started == 0) return;
    const std::int64_t now = clocknow();
    addmovetime(part, now - started);
    if (part != movepart::renames) return;
    std::int64_t none = 0;
    first.compare_exchange_strong(none, started, std::memory_order_relaxed);
    last.store(now, std::memory_order_relaxed);
}

}  // namespace plat
