/*
 * Checks the engine double that has no scanner: StartEngine reports 2, the engine stays inactive,
 * the settable properties keep what their setters give them, and each template, cache, image and
 * signal call listed below throws EngineError rather than returning data. It also has no card
 * module. The last two tests exercise ScriptedEngine: a handler may clear itself from inside
 * fireEnroll, and scripted answers and throws each apply once before the defaults return, with
 * every call recorded in order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/EngineError.h"
#include "tests/support/engine/NoSensorEngine.h"
#include "tests/support/engine/ScriptedEngine.h"

using lumo::engine::EngineError;
using lumo::engine::TemplateValue;
using lumo::test::NoSensorEngine;

TEST(NoSensorEngineTest, ReportsNoSensorAndStaysInactive) {
    NoSensorEngine engine;
    EXPECT_EQ(engine.StartEngine(), 2);
    EXPECT_FALSE(engine.Active());
    // Before the setters run, the defaults are 3 enrollments and a threshold of 10.
    EXPECT_EQ(engine.EnrollCount(), 3);
    EXPECT_EQ(engine.OneToOneThreshold(), 10);
    engine.setEnrollCount(4);
    engine.setFPEngineVersion("10");
    EXPECT_EQ(engine.EnrollCount(), 4);
    EXPECT_EQ(engine.FPEngineVersion(), "10");
}

TEST(NoSensorEngineTest, TemplateOperationsRaiseInsteadOfInventingTemplates) {
    NoSensorEngine engine;
    std::string text;
    bool changed = false;
    int a = 0, b = 0;
    TemplateValue value;
    // Each entry pairs a name for the trace with one call; the locals above supply the calls'
    // output arguments.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"LastTemplateAsText", [&] { engine.LastTemplateAsText(); }},
        {"LastTemplateValue", [&] { engine.LastTemplateValue(); }},
        {"TextToTemplate", [&] { engine.TextToTemplate("x"); }},
        {"CompressTemplateText", [&] { engine.CompressTemplateText("x"); }},
        {"TemplateToText",
         [&] {
             engine.TemplateToText({1, 2});
         }},
        {"MatchTemplateStrings", [&] { engine.MatchTemplateStrings(text, "y", false, changed); }},
        {"RegTemplateFromImageFile", [&] { engine.RegTemplateFromImageFile("f", 500); }},
        {"VerTemplateFromImageFile", [&] { engine.VerTemplateFromImageFile("f", 500); }},
        {"CreateFPCacheDB", [&] { engine.CreateFPCacheDB(); }},
        {"IdentificationFromStrInFPCacheDB",
         [&] { engine.IdentificationFromStrInFPCacheDB(1, "t", a, b); }},
        {"TextToCardTemplate", [&] { value = engine.TextToCardTemplate("t"); }},
        {"SaveImageAsBitmap", [&] { engine.SaveImageAsBitmap("x.bmp"); }},
        {"SignalSensor", [&] { engine.SignalSensor(11, 1); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), EngineError);
    }
    // The failing MatchTemplateStrings left its text output untouched.
    EXPECT_TRUE(text.empty());
}

TEST(NoSensorEngineTest, HasNoCardModule) {
    NoSensorEngine engine;
    std::vector<std::uint8_t> buffer(128, 0);
    // With no card module, the query returns false even when it is given a 128-byte buffer.
    EXPECT_FALSE(engine.QueryCardModule(0, 0, buffer));
}

TEST(ScriptedEngineTest, HandlerMayDisconnectItselfWhileRunning) {
    lumo::test::ScriptedEngine engine;
    int calls = 0;
    engine.OnEnroll = [&](bool success, const TemplateValue& value) {
        ++calls;
        // fireEnroll must keep the running handler alive after the handler is cleared; the second
        // fire then finds no handler, so calls stays at 1.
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
    // The scripted throw applies once, so this StopEngine returns normally, and the next
    // StartEngine gets the default of 0.
    engine.StopEngine();
    EXPECT_EQ(engine.StartEngine(), 0);
    EXPECT_TRUE(engine.active);
    // A property read is logged by its bare name and a method call with empty parentheses, in call
    // order.
    EXPECT_EQ(engine.calls(), (std::vector<std::string>{"Active", "StartEngine()", "StopEngine()",
                                                        "StopEngine()", "StartEngine()"}));
}
