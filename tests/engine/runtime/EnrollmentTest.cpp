// The enrollment state machine on its own: its legal transitions, the epochs that tell a press
// its enrollment went away, and misuse that must throw and change nothing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/runtime/Enrollment.h"

using lumo::engine::Enrollment;
using lumo::engine::FeatureSet;
using State = Enrollment::State;

namespace {

// Only quality is set; the tests use it as a tag to check that presses come back in the order
// given.
FeatureSet press(int quality) {
    FeatureSet f;
    f.quality = quality;
    return f;
}

TEST(EnrollmentTest, CollectsItsPressesAndEndsWithTheLast) {
    Enrollment e;
    EXPECT_EQ(e.state(), State::Idle);
    EXPECT_EQ(e.remaining(), 0);
    e.start(3);
    EXPECT_EQ(e.state(), State::Collecting);
    EXPECT_EQ(e.target(), 3);
    for (int i = 0; i < 2; ++i) {
        // Each ticket is taken before its press; a press that is not the last keeps that ticket
        // current.
        const auto ticket = e.ticket();
        EXPECT_FALSE(e.addPress(press(i)).has_value());
        EXPECT_EQ(e.remaining(), 2 - i);
        EXPECT_TRUE(e.current(ticket)) << "a press that is not the last keeps the epoch";
    }
    const auto ticket = e.ticket();
    // The third press completes a target of 3: it returns every press in order and resets to Idle
    // with a new epoch.
    const auto presses = e.addPress(press(2));
    ASSERT_TRUE(presses.has_value());
    ASSERT_EQ(presses->size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*presses)[i].quality, i);
    EXPECT_EQ(e.state(), State::Idle);
    EXPECT_EQ(e.remaining(), 0);
    EXPECT_EQ(e.target(), 0);
    EXPECT_TRUE(e.presses().empty());
    EXPECT_FALSE(e.current(ticket));
}

TEST(EnrollmentTest, TransitionsThatBeginANewEpoch) {
    const struct {
        const char* name;
        bool startCollecting;
        void (*step)(Enrollment&);
        State after;
        int remaining;
    } cases[] = {
        {"start from idle", false, [](Enrollment& e) { e.start(2); }, State::Collecting, 2},
        {"restart drops the presses", true, [](Enrollment& e) { e.start(4); }, State::Collecting,
         4},
        {"cancel", true, [](Enrollment& e) { e.cancel(); }, State::Idle, 0},
        {"cancel when idle", false, [](Enrollment& e) { e.cancel(); }, State::Idle, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Enrollment e;
        // One press is made first, so the restart and cancel cases show that collected presses are
        // dropped.
        if (c.startCollecting) {
            e.start(3);
            e.addPress(press(0));
        }
        const auto ticket = e.ticket();
        c.step(e);
        EXPECT_EQ(e.state(), c.after);
        EXPECT_EQ(e.remaining(), c.remaining);
        EXPECT_TRUE(e.presses().empty());
        EXPECT_FALSE(e.current(ticket));
    }
}

TEST(EnrollmentTest, MisuseThrowsAndChangesNothing) {
    Enrollment idle;
    const auto idleTicket = idle.ticket();
    // A misused call throws without starting a new epoch, so the idle ticket stays current.
    EXPECT_THROW(idle.addPress(press(0)), std::logic_error);
    EXPECT_EQ(idle.state(), State::Idle);
    EXPECT_TRUE(idle.current(idleTicket));

    Enrollment running;
    running.start(2);
    running.addPress(press(0));
    const auto ticket = running.ticket();
    // Restarting while collecting is legal, as the restart case above shows, so these throws come
    // from a target of 0 or less; state, remaining count, presses and ticket all stay as they
    // were.
    for (int target : {0, -1}) {
        SCOPED_TRACE(target);
        EXPECT_THROW(running.start(target), std::logic_error);
        EXPECT_EQ(running.state(), State::Collecting);
        EXPECT_EQ(running.remaining(), 1);
        EXPECT_EQ(running.presses().size(), 1u);
        EXPECT_TRUE(running.current(ticket));
    }
    // A finished enrollment takes no further press.
    ASSERT_TRUE(running.addPress(press(1)).has_value());
    EXPECT_THROW(running.addPress(press(2)), std::logic_error);
}

}  // namespace
