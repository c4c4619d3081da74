// The plan checked as it is edited, shown in the plan editor: a mark in the margin and a wavy line
// under each line that would fail, what a line will do on hover, keys to the next and the previous
// problem, and the counts by kind in the window's title. The same for every port: each only hands
// on the editor's notifications and runs tick() when woken.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "check.h"
#include "session.h"

class planwatch {
public:
    explicit planwatch(session& s);

    // The editor's set-up for the marks: markers, indicators, the hover delay, and the
    // notifications of typed text.
    void configure();
    // The plan or the disk may have changed as a whole (a command ran): a full check is started.
    void restart();
    // An SCN_MODIFIED notification: text inserted or deleted (other kinds are passed over).
    void modified(int type, std::intptr_t position, std::intptr_t linesadded);
    // SCN_DWELLSTART and SCN_DWELLEND: what the line under the pointer does, in a call tip.
    void dwell(std::intptr_t position);
    void dwellend();
    // Moves the caret to the next or the previous line with a problem, and tells why there.
    void gotoproblem(bool forward);
    // Does the waiting work for a few tens of milliseconds; true while more remains (the port
    // then calls it again soon, from its event loop).
    bool tick();

    // Arms the port's timer that calls tick(); the title's text with the counts.
    std::function<void()> wake;
    std::function<void(std::u16string_view)> showstatus;
    // The window's title, which the counts follow.
    std::u16string title;

    const plancheck& check() const { return *checker; }

private:
    void begin();
    void paint(std::size_t from, std::size_t to);
    void paintline(std::size_t line);
    void status();
    std::u16string lineat(std::size_t line);
    void tipat(std::size_t line, std::intptr_t position);

    session& s;
    std::unique_ptr<plancheck> checker;
    enum class want { nothing, full, edits, paint } work = want::nothing;
    bool restartpending = false;
    std::size_t painted = 0;   // lines painted of a full check's result
    std::size_t dirtyfirst = 0, dirtylast = 0;  // lines edited since the last tick
    bool dirty = false;
    std::intptr_t netlines = 0;
    std::u16string shown;      // the counts last shown
};
