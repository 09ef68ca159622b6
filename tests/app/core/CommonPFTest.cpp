/*
 * Tests the settings functions over a temporary registry. OpenSettingsKey opens a root key as
 * process-wide state, ReadSetting and WriteSetting work on a named subkey and value beneath it,
 * and CloseSettingsKey ends that state. Reading returns the caller's default without creating the
 * subkey, while writing creates it, and values persist across close and reopen. Calls made while
 * no key is open throw SettingsError, and a registry folder that cannot be created surfaces as
 * RegistryError from OpenSettingsKey.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/core/CommonPF.h"
#include "tests/support/registry/TempRegistry.h"

using lumo::test::TempRegistry;

using namespace lumo::app;
using lumo::registry::Root;

namespace {

class CommonPFTest : public ::testing::Test {
protected:
    // The open key is shared state, so closing it here keeps it from leaking into the next test.
    void TearDown() override { CloseSettingsKey(); }
    TempRegistry m_registry;
};

// Each of the three value names yields whichever default the caller passes, so nothing was stored.
TEST_F(CommonPFTest, ReadOnEmptyMachineGivesDefaultsAndCreatesOnlyTheOpenedKey) {
    OpenSettingsKey("SOFTWARE");
    for (const char* ident : {kPasswordValue, kLanguageValue, kCardKeyValue}) {
        SCOPED_TRACE(ident);
        EXPECT_EQ(ReadSetting("LUMO", ident, "0"), "0");
        EXPECT_EQ(ReadSetting("LUMO", ident, "other"), "other");
    }
    // After closing, SOFTWARE exists because it was opened, while LUMO was never created because
    // the code only read from it.
    CloseSettingsKey();
    EXPECT_TRUE(lumo::registry::keyExists(Root::LocalMachine, "SOFTWARE"));
    EXPECT_FALSE(lumo::registry::keyExists(Root::LocalMachine, "SOFTWARE\\LUMO"));
}

// The written value is visible through ReadSetting at once and in the registry after close, under
// SOFTWARE\LUMO.
TEST_F(CommonPFTest, WriteCreatesTheSubkeyAndReadsBackUnderHklmSoftwareLumo) {
    OpenSettingsKey("SOFTWARE");
    WriteSetting("LUMO", "Language", "/opt/kestrel/Chinese Simplified.ini");
    EXPECT_EQ(ReadSetting("LUMO", "Language", "0"), "/opt/kestrel/Chinese Simplified.ini");
    CloseSettingsKey();
    EXPECT_EQ(TempRegistry::lumoValue("Language"), "/opt/kestrel/Chinese Simplified.ini");
}

// A value written before closing is read after reopening, and a second write to the same name
// replaces it.
TEST_F(CommonPFTest, ValuesSurviveReopeningAndOverwrite) {
    OpenSettingsKey("SOFTWARE");
    WriteSetting("LUMO", "FPCardKey", "123");
    CloseSettingsKey();
    OpenSettingsKey("SOFTWARE");
    EXPECT_EQ(ReadSetting("LUMO", "FPCardKey", "0"), "123");
    WriteSetting("LUMO", "FPCardKey", "000000");
    EXPECT_EQ(ReadSetting("LUMO", "FPCardKey", "0"), "000000");
}

// SettingsKeyIsOpen follows open and close exactly; it is false both before the first open and
// after the close.
TEST_F(CommonPFTest, UseWithoutOpenKeyIsAnError) {
    EXPECT_FALSE(SettingsKeyIsOpen());
    EXPECT_THROW(ReadSetting("LUMO", "Password", "0"), SettingsError);
    EXPECT_THROW(WriteSetting("LUMO", "Password", "x"), SettingsError);
    OpenSettingsKey("SOFTWARE");
    EXPECT_TRUE(SettingsKeyIsOpen());
    CloseSettingsKey();
    EXPECT_FALSE(SettingsKeyIsOpen());
}

TEST_F(CommonPFTest, UnwritableRegistryFolderReachesTheCaller) {
    // A file where the registry folder should be makes every write fail.
    const QString blocked = QString::fromStdString(m_registry.path().string()) + "/blocked";
    {
        // Creates an empty plain file named blocked, so no folder can be made below it.
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ::setenv("LUMO_REGISTRY", (blocked + "/sub").toUtf8().constData(), 1);
    // With LUMO_REGISTRY pointing below that file, opening the settings key cannot create its
    // folder and throws.
    EXPECT_THROW(OpenSettingsKey("SOFTWARE"), lumo::registry::RegistryError);
}

}  // namespace
