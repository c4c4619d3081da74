// Item records built by hand for tests of the plan commands, and a session over a real editor.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "plan.h"
#include "platform.h"
#include "session.h"
#include "testhost.h"

// A record as collection would make it from a url: 1 for a file, 0 for a folder.
inline fileinfo record(std::u16string_view url, int type = 1) {
    fileinfo f;
    f.url = url;
    f.path = plat::dirpart(url);
    f.type = type;
    f.setname(plat::namepart(url).size(), type == 1 ? plat::extpart(url).size() : 0);
    return f;
}

// A fresh session with its own editor; the lists are filled as collection would fill them.
struct planbench {
    testhost h;
    session s{h};

    void collect(std::initializer_list<std::pair<std::u16string_view, int>> items) {
        s.filelist.clear();
        for (const auto& [url, type] : items) s.filelist.append(record(url, type));
        s.showlist.copyfrom(s.filelist);
    }
};
