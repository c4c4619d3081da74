// Applying the plan. (placeholder)
#include "apply.h"
void applyplan(session&) {}
