// The counting of where a batch's time goes (platform.h, "Where a batch's time goes").
#include <atomic>
#include <chrono>

#include "platform.h"

namespace plat {

namespace {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> parts[4];

std::int64_t clocknow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void countmovetimes(bool on) {
    for (auto& p : parts) p = 0;
    counting = on;
}

movetimes countedmovetimes() { return {parts[0], parts[1], parts[2], parts[3]}; }

bool countingmoves() { return counting.load(std::memory_order_relaxed); }

void addmovetime(movepart part, std::int64_t nanoseconds) {
    parts[static_cast<int>(part)].fetch_add(nanoseconds, std::memory_order_relaxed);
}

movetimer::movetimer(movepart part) : part(part), started(countingmoves() ? clocknow() : 0) {}

movetimer::~movetimer() {
    if (started != 0) addmovetime(part, clocknow() - started);
}

}  // namespace plat
