// The control's own SetLanguageFile call at creation and its messages.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ControlFixture.h"
#include "control/core/ControlMessages.h"
#include "control/language/IniLang.h"
#include "control/language/LangStr.h"

namespace fs = std::filesystem;
using lumo::com::Bstr;
using lumo::com::ComPtr;
using lumo::control::TLumoMain;

namespace {

// Makes the control only when a test calls create(), so files can be written into a fresh system
// directory first; creation reads lumo.en from that directory.
class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumo::test::ensureApplication();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/lumo-sysdir-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        // The control takes its system directory from this variable; the last argument replaces
        // any value already set.
        setenv("LUMO_SYSTEM_DIR", m_dir.c_str(), 1);
        // Language state and messages are global, so they are reset here and again in TearDown to
        // keep one test's loaded file out of the next.
        lumo::language::resetLanguageState();
        lumo::language::resetMessages();
    }

    void TearDown() override {
        unsetenv("LUMO_SYSTEM_DIR");
        lumo::language::resetLanguageState();
        lumo::language::resetMessages();
        fs::remove_all(m_dir);
    }

    void writeLanguageFile(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement, before create()
        // can read the file.
        std::ofstream(m_dir / name) << text;
    }

    ComPtr<TLumoMain> create() {
        return lumo::com::makeObject<TLumoMain>(lumo::test::scriptedRoles(engine), boxes);
    }

    fs::path m_dir;
    std::shared_ptr<lumo::test::ScriptedEngine> engine =
        std::make_shared<lumo::test::ScriptedEngine>();
    std::shared_ptr<lumo::test::RecordingPresenter> boxes =
        std::make_shared<lumo::test::RecordingPresenter>();
};

}  // namespace

TEST_F(LanguageTest, CreationLoadsLumoEnFromTheSystemDirectory) {
    writeLanguageFile(
        "lumo.en",
        "[MSGResource]\nsNotConnectSensor=Kein Sensor!\n[LumoMain]\nLumoMain.Caption=LUMO DE\n");
    auto control = create();
    // The directory comes back with a trailing slash added.
    EXPECT_EQ(control->systemDirectory(), m_dir.string() + "/");
    // A key present in lumo.en replaces the default text, while a key absent from it keeps its
    // built-in default.
    EXPECT_EQ(lumo::control::controlMessage("sNotConnectSensor"), "Kein Sensor!");
    EXPECT_EQ(lumo::control::controlMessage("sNotInstallDriver"),
              "Install fingerprint sensor driver");
    BSTR caption = nullptr;
    ASSERT_EQ(control->get_Caption(&caption), S_OK);
    EXPECT_EQ(Bstr::attach(caption).toUtf8(), "LUMO DE");

    // The box uses the loaded text, not the default.
    engine->setAnswer("StartEngine", 2);
    EXPECT_FALSE(control->EnsureEngine());
    EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"Kein Sensor!"}));
}

TEST_F(LanguageTest, WithoutLanguageFilesEveryMessageIsItsDefault) {
    auto control = create();
    VARIANT_BOOL loaded = VARIANT_TRUE;
    // A missing file gives S_OK with loaded false, and no box.
    ASSERT_EQ(control->SetLanguageFile(Bstr("lumo.xx").get(), &loaded), S_OK);
    EXPECT_EQ(loaded, VARIANT_FALSE);
    for (const char* key : {"sNotInstallDriver", "sNotConnectSensor", "sInitializationFailed",
                            "sFPDataErr", "sBtnOK"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(lumo::control::controlMessage(key), lumo::control::controlMessageDefault(key));
    }
    EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(LanguageTest, SetLanguageFileReportsARejectedEscapeAsAFailure) {
    auto control = create();
    // This escape is rejected, so SetLanguageFile fails with E_UNEXPECTED and the escape error as
    // its description.
    writeLanguageFile("bad.lng", "[MSGResource]\nsBtnOK=\\777\n");
    VARIANT_BOOL loaded = VARIANT_TRUE;
    EXPECT_EQ(control->SetLanguageFile(Bstr("bad.lng").get(), &loaded), E_UNEXPECTED);
    EXPECT_EQ(lumo::com::takeErrorDescription(), "Numeric constant too large.");
}

// The same bad escape in lumo.en during creation is shown as a box instead of failing creation.
// Later setup still runs: CheckFinger holds ten zeros and the card key is all 0xFF.
TEST_F(LanguageTest, ABadLumoEnIsReportedAndCreationStillCompletes) {
    writeLanguageFile("lumo.en", "[MSGResource]\nsBtnOK=\\777\n");
    auto control = create();
    // Reported like an error of a form's creation handler ...
    EXPECT_EQ(boxes->texts(), (std::vector<std::string>{"Numeric constant too large."}));
    // ... and the later steps ran all the same.
    BSTR fingers = nullptr;
    ASSERT_EQ(control->get_CheckFinger(&fingers), S_OK);
    EXPECT_EQ(Bstr::attach(fingers).toUtf8(), "0000000000");
    lumo::engine::CardKey ff;
    ff.fill(0xFF);
    EXPECT_EQ(control->cardKey(), ff);
}
