// The test hook on what volumes say of themselves, shared by every platform's lookups.
#include <atomic>

#include "platform.h"

namespace plat {
namespace {

volumehook& thehook() {
    static volumehook hook;
    return hook;
}

std::atomic<unsigned> changes{0};

}  // namespace

void setvolumehook(volumehook hook) {
    thehook() = std::move(hook);
    ++changes;
}

void callvolumehook(volumeanswer& answer) {
    if (const volumehook& hook = thehook()) hook(answer);
}

unsigned volumehookchanges() { return changes.load(); }

}  // namespace plat
