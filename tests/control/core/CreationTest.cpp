/*
 * Checks what constructing the control does: the property defaults it starts with, the two engine
 * settings it writes, that an engine error during construction ends in a box instead of a failed
 * creation, that each engine role must be supplied, and that creation needs an existing
 * QApplication. Most cases build the control through Fresh, which passes only the scripted roles
 * and no presenter. Creation failures reach the test as a ComError carrying an HRESULT.
 */
#include <utility>

#include "ControlFixture.h"
#include "control/base/FingerTemplateTables.h"
#include "platform/com/ComError.h"

using lumo::com::Bstr;
using lumo::com::ComPtr;
using lumo::control::TLumoMain;
using lumo::test::ScriptedEngine;
using lumo::test::scriptedRoles;

namespace {

// A control made outside ControlFixture. Unlike the fixture, it does not clear the engine's call
// record, so the calls made during construction stay visible.
struct Fresh {
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    ComPtr<TLumoMain> control;
    Fresh() {
        lumo::test::ensureApplication();
        // ensureApplication has to come before makeObject, because without a QApplication creation
        // throws E_UNEXPECTED.
        control = lumo::com::makeObject<TLumoMain>(scriptedRoles(engine));
    }
};

// attach takes ownership of the out BSTR and frees it, so each out value must pass through here
// exactly once.
std::string str(BSTR b) { return Bstr::attach(b).toUtf8(); }

}  // namespace

TEST(CreationTest, FreshControlHasItsDefaults) {
    Fresh f;
    ILumoMain* c = f.control.get();
    LONG n = -1;
    VARIANT_BOOL b = VARIANT_TRUE;
    BSTR s = nullptr;

    ASSERT_EQ(c->get_VerifyCount(&n), S_OK);
    // The defaults read back are VerifyCount 3, EnrollCount 4 and OneToOneThreshold 10. The
    // numeric defaults not listed are 0, and the string defaults are empty except CheckFinger.
    EXPECT_EQ(n, 3);
    ASSERT_EQ(c->get_CheckFinger(&s), S_OK);
    EXPECT_EQ(str(s), "0000000000");
    ASSERT_EQ(c->get_DefaultRegFinger(&n), S_OK);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(c->get_DefaultWindowClose(&n), S_OK);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(c->get_IsAutoRegister(&b), S_OK);
    EXPECT_EQ(b, VARIANT_FALSE);
    ASSERT_EQ(c->get_FingerIndex(&n), S_OK);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(c->get_RegisterTemplate(&s), S_OK);
    EXPECT_EQ(str(s), "");
    ASSERT_EQ(c->get_VerifyTemplate(&s), S_OK);
    EXPECT_EQ(str(s), "");
    ASSERT_EQ(c->get_SetVerHint(&s), S_OK);
    EXPECT_EQ(str(s), "");
    ASSERT_EQ(c->get_EnrollCount(&n), S_OK);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(c->get_OneToOneThreshold(&n), S_OK);
    EXPECT_EQ(n, 10);
    // The engine version was written during construction; it matches the setFPEngineVersion(9)
    // call recorded in the next test.
    EXPECT_EQ(f.engine->version, "9");
    ASSERT_EQ(c->get_Caption(&s), S_OK);
    EXPECT_EQ(str(s), "LUMO 3.0.0");

    // The stored card key starts with every byte 0xFF, while the new card key is a
    // value-initialized CardKey, so the two differ.
    lumo::engine::CardKey ff;
    ff.fill(0xFF);
    EXPECT_EQ(f.control->cardKey(), ff);
    EXPECT_EQ(f.control->newCardKey(), lumo::engine::CardKey{});
    ASSERT_FALSE(f.control->systemDirectory().empty());
    // The directory ends in '/', so a file name can be appended to it directly.
    EXPECT_EQ(f.control->systemDirectory().back(), '/');
}

TEST(CreationTest, CreationSetsEngineSettingsAndStartsNothing) {
    Fresh f;
    // Construction writes exactly these two settings, in this order, and never makes the engine
    // active.
    EXPECT_EQ(f.engine->calls(),
              (std::vector<std::string>{"setEnrollCount(4)", "setFPEngineVersion(9)"}));
    EXPECT_FALSE(f.engine->active);
}

TEST(CreationTest, AnEngineErrorDuringCreationIsShownAndTheControlStillComesUp) {
    lumo::test::ensureApplication();
    auto engine = std::make_shared<ScriptedEngine>();
    // setEnrollCount is the first call made during creation. When it throws, the control shows the
    // message through the presenter and finishes constructing with its defaults.
    engine->willThrow("setEnrollCount", "engine busy");
    auto boxes = std::make_shared<lumo::test::RecordingPresenter>();
    auto control = lumo::com::makeObject<TLumoMain>(scriptedRoles(engine), boxes);
    EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"engine busy"}));
    BSTR s = nullptr;
    ASSERT_EQ(control->get_CheckFinger(&s), S_OK);
    EXPECT_EQ(str(s), "0000000000");
    EXPECT_FALSE(engine->active);
}

TEST(CreationTest, ControlWithoutSinkHasNoEventConnection) {
    Fresh f;
    EXPECT_FALSE(f.control->hasEventSink());
}

TEST(CreationTest, EveryEngineRoleIsNeeded) {
    lumo::test::ensureApplication();
    auto engine = std::make_shared<ScriptedEngine>();
    using Roles = lumo::engine::EngineRoles;
    const std::pair<const char*, void (*)(Roles&)> cases[] = {
        {"capture", [](Roles& r) { r.capture = nullptr; }},
        {"templates", [](Roles& r) { r.templates = nullptr; }},
        {"identification", [](Roles& r) { r.identification = nullptr; }},
        {"card module", [](Roles& r) { r.cardModule = nullptr; }},
    };
    // Each pass removes one role from a fresh set of roles, so exactly one role is missing at a
    // time. Creation must then throw ComError with E_POINTER.
    for (const auto& [role, drop] : cases) {
        SCOPED_TRACE(role);
        Roles roles = scriptedRoles(engine);
        drop(roles);
        try {
            lumo::com::makeObject<TLumoMain>(roles);
            ADD_FAILURE() << "created without the role";
        } catch (const lumo::com::ComError& e) {
            EXPECT_EQ(e.hresult(), E_POINTER);
        }
    }
    // Across all four cases the engine was never called, so the role check comes before any
    // setting is written.
    EXPECT_TRUE(engine->calls().empty());
}

// CTest runs every case in a process of its own, where no other case has made the application.
TEST(CreationWithoutApplicationTest, ControlNeedsTheHostsApplicationAndMakesNoneItself) {
    // Only a process where nothing has made the application can test this; this case never calls
    // ensureApplication.
    if (QApplication::instance())
        GTEST_SKIP() << "another test of this process created the application";
    auto engine = std::make_shared<ScriptedEngine>();
    try {
        lumo::com::makeObject<TLumoMain>(scriptedRoles(engine));
        ADD_FAILURE() << "created without an application";
    } catch (const lumo::com::ComError& e) {
        EXPECT_EQ(e.hresult(), E_UNEXPECTED);
        // The error text names QApplication, which tells the host what it lacks.
        EXPECT_NE(std::string(e.what()).find("QApplication"), std::string::npos);
    }
    // The failed creation did not leave an application behind.
    EXPECT_EQ(QApplication::instance(), nullptr);
    EXPECT_TRUE(engine->calls().empty());
}
