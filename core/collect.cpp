// Collecting items from paths. (placeholder until the walk lands)
#include "collect.h"
void collectitems(session& s, std::u16string_view) { s.filelist.clear(); s.showlist.clear(); }
