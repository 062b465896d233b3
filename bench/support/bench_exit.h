#pragma once

// What a benchmark keeps for the whole run (a till with its windows, say)
// must go while the application still stands: a widget destroyed after it
// crashes the program at exit.

#include <functional>

namespace t1bench {

// Runs `done` after the last benchmark, before the application is
// destroyed; the latest registered runs first.
void atExit(std::function<void()> done);

// The one T of the run: made on first use, destroyed before the application.
template <typename T>
T& forTheRun()
{
    static T* const instance = [] {
        T* made = new T;
        atExit([made] { delete made; });
        return made;
    }();
    return *instance;
}

} // namespace t1bench
