// What the Windows files of the platform layer share.
#pragma once

#include <string>
#include <string_view>

#include "platform.h"

namespace plat::win {

// The path as the system's wide text; false when it cannot name an item (a NUL or a wildcard).
bool syspath(std::u16string_view path, std::wstring& out);

// The item's volume and file index: the same item, whatever name reaches it. own: the item the
// path names itself (a link, not what it leads to). False when it cannot be opened.
bool fileid(const std::wstring& path, itemid& id, bool own);

}  // namespace plat::win
