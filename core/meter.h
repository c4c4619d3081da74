// The progress of one long stage: the host is asked whether to go on once every few thousand items.
#pragma once

#include <cstddef>

#include "session.h"

class meter {
public:
    meter(session& s, stage what, std::size_t all = 0) : ui(s.ui), what(what), all(all), step(s.progressstep ? s.progressstep : 1) {}

    // Called with the number of items done so far; true once the host has asked to stop. Between
    // two reports it is one comparison.
    bool stop(std::size_t done) { return done >= next && ask(done); }
    // The same report, for work that goes on whatever the answer.
    void tell(std::size_t done) {
        if (done >= next) ask(done);
    }

private:
    bool ask(std::size_t done) {
        next = done + step;
        return ui.progress(what, done, all);
    }

    host& ui;
    stage what;
    std::size_t all;
    std::size_t step;
    std::size_t next = 0;
};
