/*
 * Start and cancel both clear the collected presses and advance the epoch, so any ticket taken
 * earlier stops being current. addPress appends and counts down; only the last press hands the
 * presses out and returns to Idle through the same reset.
 */
#include "engine/runtime/Enrollment.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace lumo::engine {

void Enrollment::start(int target) {
    if (target < 1) {
        throw std::logic_error("Enrollment::start: an enrollment needs at least one press, not " +
                               std::to_string(target));
    }
    m_state = State::Collecting;
    m_target = target;
    m_remaining = target;
    m_presses.clear();
    ++m_epoch;
}

void Enrollment::cancel() { becomeIdle(); }

std::optional<std::vector<FeatureSet>> Enrollment::addPress(FeatureSet press) {
    if (m_state != State::Collecting) {
        throw std::logic_error("Enrollment::addPress: no enrollment is running");
    }
    m_presses.push_back(std::move(press));
    if (--m_remaining > 0) return std::nullopt;
    // The presses are moved out before becomeIdle, whose clear would otherwise drop them.
    std::vector<FeatureSet> presses = std::move(m_presses);
    becomeIdle();
    return presses;
}

void Enrollment::becomeIdle() {
    m_state = State::Idle;
    m_target = 0;
    m_remaining = 0;
    m_presses.clear();
    ++m_epoch;
}

}  // namespace lumo::engine
