// The listener that the platform's long operations call as they go, shared by every platform.
#include "platform.h"

namespace plat {
namespace {

listener& thelistener() {
    static listener heard;
    return heard;
}

}  // namespace

listening::listening(listener heard) : before(std::move(thelistener())) { thelistener() = std::move(heard); }

listening::~listening() { thelistener() = std::move(before); }

bool checkin() {
    const listener& heard = thelistener();
    return heard && heard();
}

}  // namespace plat
