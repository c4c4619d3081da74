// The tests' one seam into the platform layer: the points inside a move where another program may
// act, and what a volume says of itself when the layer first meets it. Production code only calls
// through it; nothing is set outside the tests.
#include <atomic>

#include "platform.h"

namespace plat {
namespace {

movehook& themovehook() {
    static movehook hook;
    return hook;
}

volumehook& thevolumehook() {
    static volumehook hook;
    return hook;
}

std::atomic<unsigned> volumechanges{0};

}  // namespace

void setmovehook(movehook hook) { themovehook() = std::move(hook); }

bool hasmovehook() { return static_cast<bool>(themovehook()); }

void callmovehook(movestep step, std::u16string_view first, std::u16string_view second) {
    if (const movehook& hook = themovehook()) hook(step, first, second);
}

void setvolumehook(volumehook hook) {
    thevolumehook() = std::move(hook);
    ++volumechanges;
}

void callvolumehook(volumeanswer& answer) {
    if (const volumehook& hook = thevolumehook()) hook(answer);
}

unsigned volumehookchanges() { return volumechanges.load(); }

}  // namespace plat
