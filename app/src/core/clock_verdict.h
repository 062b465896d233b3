#pragma once

#include <QString>

namespace pos {

// What is wrong with the device clock, in this order.
enum class ClockProblem { none, skewed, wentBackwards, jumped };

// The clock guard's answer. offset is the server offset for `skewed`, the
// recorded amount for `wentBackwards` and `jumped` (milliseconds), 0 for none.
class ClockVerdict {
public:
    ClockVerdict(ClockProblem problem, qint64 offsetMs) : m_problem(problem), m_offsetMs(offsetMs) {}

    // The shared verdict for a trusted clock.
    static const ClockVerdict& ok();

    ClockProblem problem() const { return m_problem; }
    qint64 offsetMs() const { return m_offsetMs; }

    // |offset| in whole minutes, rounded half away from zero, at least 1.
    qint64 minutes() const;
    // What the till tells the cashier; empty for none.
    QString messageAr() const;
    QString messageEn() const;
    QString message(bool arabic) const { return arabic ? messageAr() : messageEn(); }

    bool operator==(const ClockVerdict& other) const = default;

private:
    ClockProblem m_problem;
    qint64 m_offsetMs;
};

} // namespace pos
