// The test hook inside moves, shared by every platform's moves.
#include "platform.h"

namespace plat {
namespace {

movehook& thehook() {
    static movehook hook;
    return hook;
}

}  // namespace

void setmovehook(movehook hook) { thehook() = std::move(hook); }

bool hasmovehook() { return static_cast<bool>(thehook()); }

void callmovehook(movestep step, std::u16string_view first, std::u16string_view second) {
    if (const movehook& hook = thehook()) hook(step, first, second);
}

}  // namespace plat
