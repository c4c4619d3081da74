// The long-lived state of the rename plan.
#include "session.h"

#include "platform.h"

session::session(host& ui) : ui(ui), exepath(plat::exepath()) {}
