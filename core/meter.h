// The progress of one long stage: the host hears from it by the clock, whatever one item costs.
#pragma once

#include <chrono>
#include <cstddef>

#include "session.h"

// The clock is read every few items, the gap between two readings growing while items are cheap
// (a filter's pattern test) and falling back to every item as soon as one span took long (a move
// on a slow stick). The host is asked whether to go on when the stage meets its first item and
// then whenever a report is due by the clock; a stage that the host has asked to stop stays
// stopped.
class meter {
public:
    using clock = std::chrono::steady_clock;
    // The least time between two reports of a stage. The clock is read every millisecond or two
    // of work, so the host hears from a stage about this often.
    static constexpr clock::duration interval = std::chrono::milliseconds(50);

    meter(session& s, stage what, std::size_t all = 0) : ui(s.ui), what(what), all(all), step(s.progressstep) {}

    // Called with the number of items done so far; true once the host has asked to stop, and from
    // then on. Between two clock readings it is one comparison.
    bool stop(std::size_t done) { return done >= next && check(done, true); }
    // The same report, for work that goes on whatever the answer.
    void tell(std::size_t done) {
        if (done >= next) check(done, false);
    }
    // The clock is read at the next call: the item just done may have taken long on its own.
    void lap() {
        if (step == 0) next = 0;
    }
    // A reading now, from inside one long item (a copy that calls in as it goes); true once the
    // host has asked to stop.
    bool poll(std::size_t done) { return check(done, true); }

private:
    // Cheap items: the gap doubles while a span between two readings stays under a tenth of a
    // millisecond, up to this many items.
    static constexpr std::size_t widest = 1024;

    bool check(std::size_t done, bool heed) {
        if (halted) return true;
        if (!started) {
            started = true;
            last = reported = clock::now();
            next = done + (step ? step : 1);
            return ask(done, heed);
        }
        // Tests ask for a report every so many items, whatever the clock says.
        if (step) {
            next = done + step;
            return ask(done, heed);
        }
        const clock::time_point now = clock::now();
        const clock::duration span = now - last;
        last = now;
        if (span < std::chrono::microseconds(100)) {
            if (gap < widest) gap *= 2;
        } else if (span > std::chrono::milliseconds(2)) {
            gap = 1;
        }
        next = done + gap;
        if (now - reported < interval) return false;
        reported = now;
        return ask(done, heed);
    }
    // A stop that is heeded holds: every later call answers it at once.
    bool ask(std::size_t done, bool heed) {
        const bool answer = ui.progress(what, done, all);
        if (answer && heed) {
            halted = true;
            next = 0;
        }
        return answer;
    }

    host& ui;
    stage what;
    std::size_t all;
    std::size_t step;  // 0: by the clock
    std::size_t next = 0;
    std::size_t gap = 1;
    bool started = false;
    bool halted = false;
    clock::time_point last, reported;
};
