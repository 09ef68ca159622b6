// Enrollment: the state of the engine's enrollment, an explicit state machine over plain data.
//
// States and legal transitions (every other use is a programming error and throws
// std::logic_error, changing nothing):
//
//   from        event          to                                  note
//   Idle        start(n)       Collecting, n presses to go         n from 1
//   Collecting  start(n)       Collecting, n presses to go         a new enrollment: the
//                                                                  presses so far are dropped
//   Collecting  cancel()       Idle                                presses dropped
//   Idle        cancel()       Idle                                nothing to cancel
//   Collecting  addPress(f)    Collecting, one press fewer to go   not the last press
//   Collecting  addPress(f)    Idle, answers the n presses         the last press
//   Idle        addPress(f)    misuse: throws
//   any         start(n < 1)   misuse: throws
//
// Epochs. Every transition except a press that is not the last begins a new epoch. A press
// takes a ticket (ticket()) when its handling begins; while its events run, a handler may start
// or cancel an enrollment, and current(ticket) then tells the press that the enrollment it
// belonged to went away (the press then counts for nothing).
//
// Plain value type: no Qt, no events, no threads of its own.
#pragma once

#include <optional>
#include <vector>

#include "engine/template/FeatureSet.h"

namespace lumo::engine {

class Enrollment {
public:
    enum class State { Idle, Collecting };

    struct Ticket {
        unsigned epoch = 0;
    };

    State state() const { return m_state; }
    bool collecting() const { return m_state == State::Collecting; }
    // Presses still needed, counting the one being judged; 0 when Idle.
    int remaining() const { return m_remaining; }
    // The number of presses the running enrollment started with; 0 when Idle.
    int target() const { return m_target; }
    // The presses counted so far.
    const std::vector<FeatureSet>& presses() const { return m_presses; }

    Ticket ticket() const { return Ticket{m_epoch}; }
    // True while no transition other than a counted, not-last press has happened since the
    // ticket was taken.
    bool current(Ticket ticket) const { return ticket.epoch == m_epoch; }

    void start(int target);
    void cancel();
    // Counts a good press. When it was the last press the enrollment is over (Idle) and the
    // answer holds all its presses, in order; otherwise the answer is empty.
    std::optional<std::vector<FeatureSet>> addPress(FeatureSet press);

private:
    void becomeIdle();

    State m_state = State::Idle;
    int m_target = 0;
    int m_remaining = 0;
    unsigned m_epoch = 0;
    std::vector<FeatureSet> m_presses;
};

}  // namespace lumo::engine
