// The engine's events as the capture role raises them, and the scripted engine double that the
// tests of the control stand on.
#include <gtest/gtest.h>

#include "engine/base/EngineError.h"
#include "tests/support/engine/ScriptedEngine.h"

using lumo::engine::EngineError;
using lumo::engine::TemplateValue;

TEST(EngineEventsTest, HandlerMayDisconnectItselfWhileRunning) {
    lumo::test::ScriptedEngine engine;
    int calls = 0;
    engine.OnEnroll = [&](bool success, const TemplateValue& value) {
        ++calls;
        engine.OnEnroll = nullptr;  // destroys the stored handler while it runs
        EXPECT_TRUE(success);
        EXPECT_EQ(value.size(), 2u);
    };
    engine.fireEnroll(true, {1, 2});
    engine.fireEnroll(true, {1, 2});
    EXPECT_EQ(calls, 1);
}

TEST(ScriptedEngineTest, RecordsCallsAndAnswersFromScript) {
    lumo::test::ScriptedEngine engine;
    engine.willReturn("StartEngine", 2);
    engine.willThrow("StopEngine", "broken");
    EXPECT_FALSE(engine.Active());
    EXPECT_EQ(engine.StartEngine(), 2);
    EXPECT_THROW(engine.StopEngine(), EngineError);
    engine.StopEngine();
    EXPECT_EQ(engine.StartEngine(), 0);
    EXPECT_TRUE(engine.active);
    EXPECT_EQ(engine.calls(), (std::vector<std::string>{"Active", "StartEngine()", "StopEngine()",
                                                        "StopEngine()", "StartEngine()"}));
}
