// Filtering. (placeholder)
#include "filter.h"
void applyfilter(session&) {}
