// When the engine starts the virtual scanner window: the decision table of the ScannerWindow
// setting and the Qt platform, the request it makes (through a recording starter, so no
// process is ever started here), once per process, and the new settings' defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/runtime/EngineSettings.h"
#include "engine/runtime/FPEngine.h"
#include "engine/runtime/ScannerWindowStarter.h"
#include "platform/registry/Registry.h"

using namespace lumo::engine;
namespace fs = std::filesystem;

namespace {

// Creates a QGuiApplication once per process, when none exists yet. argc and argv are static
// because Qt keeps referring to them for the application's whole life, and the object is never
// deleted.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_engine_scanner_starter";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// SetUp puts in a starter that records each request and reports success, so no window process is
// run. It keeps the previous starter so TearDown can restore it.
class Starter : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        m_before = setScannerWindowStarter([this](const ScannerWindowRequest& r) {
            requests.push_back(r);
            return true;
        });
        // The feed path handed to the window lies under the temporary folder.
        settings.sensorFeed = (fs::path(temp.path().toStdString()) / "feed").string();
        // The program is looked for beside the library holding the engine, which
        // LUMO_SYSTEM_DIR names here: a stand-in that is never run.
        programFolder = fs::path(temp.path().toStdString()) / "bin";
        fs::create_directories(programFolder);
        program = programFolder / "lumoscanner";
        std::ofstream(program) << "#!/bin/sh\nexit 0\n";
        // The file exists and its owner may run it. MissingProgramIsSkippedQuietly breaks exactly
        // these two conditions.
        fs::permissions(program, fs::perms::owner_all);
        ::setenv("LUMO_SYSTEM_DIR", programFolder.c_str(), 1);
    }
    void TearDown() override {
        setScannerWindowStarter(m_before);
        ::unsetenv("LUMO_SYSTEM_DIR");
    }

    // Returns the item after option in the request's arguments, or "" when option is absent or is
    // the last item.
    std::string argument(const ScannerWindowRequest& r, const std::string& option) const {
        auto it = std::find(r.arguments.begin(), r.arguments.end(), option);
        return it != r.arguments.end() && it + 1 != r.arguments.end() ? *(it + 1) : "";
    }

    QTemporaryDir temp;
    fs::path programFolder;
    fs::path program;
    EngineSettings settings;
    std::vector<ScannerWindowRequest> requests;

private:
    ScannerWindowStarterFunction m_before;
};

}  // namespace

// Read from the table: the setting is trimmed and compared without letter case. "show" always
// wants the window and "hide" and "off" never do. Anything else, empty included, acts as "auto",
// which wants it on xcb and wayland but not on offscreen, minimal, minimalegl or an empty platform
// name.
TEST(ScannerWindowDecision, SettingAndPlatform) {
    const struct {
        const char* setting;
        const char* platform;
        bool wanted;
    } cases[] = {
        {"auto", "xcb", true},
        {"auto", "wayland", true},
        {"auto", "offscreen", false},
        {"auto", "minimal", false},
        {"auto", "minimalegl", false},
        {"auto", "", false},
        {"", "xcb", true},
        {"", "offscreen", false},
        {"  AUTO ", "xcb", true},
        {"something else", "xcb", true},
        {"something else", "offscreen", false},
        {"show", "xcb", true},
        {"show", "offscreen", true},
        {"Show", "minimal", true},
        {"hide", "xcb", false},
        {"hide", "offscreen", false},
        {"off", "xcb", false},
        {" OFF", "wayland", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " on " + c.platform);
        EXPECT_EQ(scannerWindowWanted(c.setting, c.platform), c.wanted);
    }
}

// One StartEngine under "show" gives exactly one request, whose arguments carry the feed, the
// gallery, the card shelf and this process's id.
TEST_F(Starter, ShowMakesOneRequestPerProcess) {
    settings.scannerWindow = "show";
    settings.scannerGallery = "/data/fingers";
    settings.cardShelf = "shelf";
    FPEngine engine([this] { return settings; });
    ASSERT_EQ(engine.StartEngine(), StartOk);
    ASSERT_EQ(requests.size(), 1u);
    const ScannerWindowRequest& r = requests[0];
    EXPECT_EQ(argument(r, "--feed"), settings.sensorFeed);
    EXPECT_EQ(argument(r, "--gallery"), "/data/fingers");
    // A relative card shelf is resolved against the current folder, while the absolute gallery is
    // passed on unchanged.
    EXPECT_EQ(argument(r, "--cards"), (fs::current_path() / "shelf").string());
    EXPECT_EQ(argument(r, "--parent-pid"), std::to_string(::getpid()));
    // The tests run offscreen: the window gets the environment without the platform variable.
    EXPECT_TRUE(r.dropPlatformVariable);
    // The program is the one found in the folder named by LUMO_SYSTEM_DIR.
    EXPECT_EQ(r.program, program.string());

    // Stopped and started again, or a second engine: the window is not started again (the user
    // may have closed it).
    engine.StopEngine();
    ASSERT_EQ(engine.StartEngine(), StartOk);
    FPEngine second([this] { return settings; });
    ASSERT_EQ(second.StartEngine(), StartOk);
    // The once-only state belongs to the process, not to an engine: neither a restart nor a second
    // engine adds a request.
    EXPECT_EQ(requests.size(), 1u);
}

// "auto" asks for nothing here because the tests run offscreen. "show" asks for nothing when the
// sensor is "none" or "nodriver", and the loop ignores the StartEngine codes of those two.
TEST_F(Starter, AutoOffscreenHideOffAndNoSensorMakeNoRequest) {
    const struct {
        const char* window;
        const char* sensor;
    } cases[] = {{"auto", "virtual"},
                 {"hide", "virtual"},
                 {"off", "virtual"},
                 {"show", "none"},
                 {"show", "nodriver"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " with sensor " + c.sensor);
        // The recording starter goes in again for every case, and each case uses a new engine.
        setScannerWindowStarter([this](const ScannerWindowRequest& r) {
            requests.push_back(r);
            return true;
        });
        settings.scannerWindow = c.window;
        settings.sensor = c.sensor;
        FPEngine engine([this] { return settings; });
        engine.StartEngine();
        EXPECT_TRUE(requests.empty());
    }
}

// The first case removes the program; the second replaces it with a text file its owner may not
// run.
TEST_F(Starter, MissingProgramIsSkippedQuietly) {
    settings.scannerWindow = "show";
    const struct {
        const char* what;
        bool remove;
        fs::perms perms;
    } cases[] = {{"no such file", true, fs::perms::none},
                 {"not executable", false, fs::perms::owner_read | fs::perms::owner_write}};
    // PATH is saved so it can be restored after the loop.
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    ::setenv("PATH", programFolder.c_str(), 1);  // nothing else to find
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.remove)
            fs::remove(program);
        else {
            std::ofstream(program) << "not a program\n";
            fs::permissions(program, c.perms);
        }
        setScannerWindowStarter([this](const ScannerWindowRequest& r) {
            requests.push_back(r);
            return true;
        });
        FPEngine engine([this] { return settings; });
        // The engine still starts with StartOk; a missing window program is not a start error.
        EXPECT_EQ(engine.StartEngine(), StartOk);
        // Asked directly with this program path, startScannerWindowOnce reports false and records
        // no request.
        EXPECT_FALSE(startScannerWindowOnce(settings, program));
        EXPECT_TRUE(requests.empty());
    }
    ::setenv("PATH", savedPath.c_str(), 1);
}

// The defaults are "auto" and the folders fingers and cards under the current folder. From the
// registry, the window setting is trimmed and lowercased and an absolute gallery is kept. A
// relative card shelf is resolved and normalised, so "my cards/../cards2" becomes cards2 under the
// current folder.
TEST(ScannerSettings, DefaultsAndRegistryValues) {
    const EngineSettings defaults;
    EXPECT_EQ(defaults.scannerWindow, "auto");
    EXPECT_EQ(defaults.galleryFolder(), fs::current_path() / "fingers");
    EXPECT_EQ(defaults.cardShelfFolder(), fs::current_path() / "cards");

    using namespace lumo::registry;
    const std::string key = EngineSettings::kRegistryKey;
    writeValue(Root::LocalMachine, key, "ScannerWindow", " Hide ");
    writeValue(Root::LocalMachine, key, "ScannerGallery", "/srv/prints");
    writeValue(Root::LocalMachine, key, "CardShelf", "my cards/../cards2");
    EngineSettings s = EngineSettings::fromRegistry();
    EXPECT_EQ(s.scannerWindow, "hide");
    EXPECT_EQ(s.galleryFolder(), fs::path("/srv/prints"));
    EXPECT_EQ(s.cardShelfFolder(), fs::current_path() / "cards2");
    // Once the values are deleted, fromRegistry returns to the defaults.
    deleteValue(Root::LocalMachine, key, "ScannerWindow");
    deleteValue(Root::LocalMachine, key, "ScannerGallery");
    deleteValue(Root::LocalMachine, key, "CardShelf");
    s = EngineSettings::fromRegistry();
    EXPECT_EQ(s.scannerWindow, "auto");
    EXPECT_EQ(s.galleryFolder(), fs::current_path() / "fingers");
}

#ifdef LUMO_HAVE_LIBFPRINT
// With a real scanner (libfprint's virtual image device) the engine uses it, under "auto" as
// under "libfprint", and the virtual scanner's window stays away; without one, "auto" is the
// virtual sensor and its window.
TEST_F(Starter, AutoTakesARealScannerWithoutTheWindow) {
    // With FP_VIRTUAL_IMAGE set, libfprint finds its virtual image device, and under "auto" and
    // "libfprint" alike the engine uses it. It then has no virtual sensor, reports a serial
    // starting with "virtual_image:", and makes no window request even under "show".
    settings.scannerWindow = "show";
    ::setenv("FP_DRIVERS_WHITELIST", "virtual_image", 1);
    ::setenv("FP_VIRTUAL_IMAGE", (fs::path(temp.path().toStdString()) / "scanner").c_str(), 1);
    for (const char* sensor : {"auto", "libfprint"}) {
        SCOPED_TRACE(sensor);
        settings.sensor = sensor;
        FPEngine engine([this] { return settings; });
        ASSERT_EQ(engine.StartEngine(), StartOk);
        EXPECT_EQ(engine.virtualSensor(), nullptr);
        // rfind from position 0 checks for the prefix only.
        EXPECT_EQ(engine.SensorSN().rfind("virtual_image:", 0), 0u) << engine.SensorSN();
        engine.StopEngine();
    }
    EXPECT_TRUE(requests.empty());

    ::unsetenv("FP_VIRTUAL_IMAGE");
    // Without the device, "auto" falls back to the virtual sensor, and the test expects one window
    // request.
    settings.sensor = "auto";
    FPEngine engine([this] { return settings; });
    ASSERT_EQ(engine.StartEngine(), StartOk);
    EXPECT_NE(engine.virtualSensor(), nullptr);
    EXPECT_EQ(requests.size(), 1u);
}
#endif
