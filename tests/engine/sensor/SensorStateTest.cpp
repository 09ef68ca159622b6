// The sensor state file beside the feed folder: its name, its text form, the rule that a state
// of a process that is gone counts as closed, and what the virtual sensor publishes in it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "engine/base/EngineCodes.h"
#include "engine/sensor/SensorState.h"
#include "engine/sensor/VirtualSensor.h"
#include "tests/support/process/DeadPid.h"
#include "tests/support/qt/GuiApplication.h"

using namespace lumo::engine;
namespace fs = std::filesystem;

using lumo::test::deadPid;

// Each case pairs a feed folder with its state path: ".state" is appended to the folder's last
// name, so a trailing slash is dropped ("/tmp/x/feed/" gives "/tmp/x/feed.state") and a dot in the
// name is kept rather than read as an extension ("my.feed" gives "my.feed.state").
TEST(SensorState, FileLiesBesideTheFeedFolder) {
    const struct {
        const char* feed;
        const char* state;
    } cases[] = {{"/run/user/1000/lumo-sensor/feed", "/run/user/1000/lumo-sensor/feed.state"},
                 {"/tmp/x/feed/", "/tmp/x/feed.state"},
                 {"/tmp/a.b/my.feed", "/tmp/a.b/my.feed.state"},
                 {"relative/feed", "relative/feed.state"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feed);
        EXPECT_EQ(sensorStateFile(c.feed), fs::path(c.state));
    }
}

// Formatting and then parsing must give back an equal state, both open and closed and with two
// different signal patterns, so every field survives the text form.
TEST(SensorState, TextRoundTripAndDamagedText) {
    SensorState s;
    s.pid = 4711;
    s.startTime = 987654321;
    s.open = true;
    s.sensorSignals = {true, false, true};
    EXPECT_EQ(parseSensorState(formatSensorState(s)), s);
    s.open = false;
    s.sensorSignals = {false, true, false};
    EXPECT_EQ(parseSensorState(formatSensorState(s)), s);

    // Unknown lines, CRLF and a garbled number are skipped; no pid is no state.
    const auto lenient =
        parseSensorState("future=7\r\npid=12\r\nopen=1\r\nred=1\r\nstart=x\r\nnoise\r\n");
    ASSERT_TRUE(lenient.has_value());
    EXPECT_EQ(lenient->pid, 12);
    EXPECT_TRUE(lenient->open);
    // "red=1" sets only the middle flag, because the signals are ordered green light, red light,
    // beeper, as the step table further down shows.
    EXPECT_EQ(lenient->sensorSignals, (SensorSignals{false, true, false}));
    // "start=x" is not a number, so the start time keeps its default of 0 and the rest of the
    // parse still succeeds.
    EXPECT_EQ(lenient->startTime, 0u);
    // Without a pid line there is no state, even when the other lines are valid.
    EXPECT_FALSE(parseSensorState("open=1\ngreen=1\n").has_value());
    // A negative pid is rejected in the same way.
    EXPECT_FALSE(parseSensorState("pid=-3\nopen=1\n").has_value());
    EXPECT_FALSE(parseSensorState("").has_value());
}

TEST(SensorState, WrittenAtomicallyAndReadBack) {
    QTemporaryDir temp;
    const fs::path file = fs::path(temp.path().toStdString()) / "sub" / "feed.state";
    // The state carries this process's pid and a nonzero start time, with the given open flag and
    // signals.
    const SensorState own = ownSensorState(true, {false, true, false});
    EXPECT_EQ(own.pid, ::getpid());
    EXPECT_NE(own.startTime, 0u);
    // The "sub" folder does not exist yet.
    writeSensorState(file, own);  // makes the folder
    EXPECT_EQ(readSensorState(file), own);
    // The writer is this running process, so liveSensorState hands the state back unchanged.
    EXPECT_EQ(liveSensorState(file), own);
    // No temporary file is left behind.
    int entries = 0;
    // A single entry, the state file itself, shows that the temporary file used for the atomic
    // write was renamed or removed.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(readSensorState(file.parent_path() / "missing.state").has_value());
    // A missing file reads as no state, while liveSensorState turns it into a default SensorState.
    EXPECT_EQ(liveSensorState(file.parent_path() / "missing.state"), SensorState{});
}

// Open survives liveSensorState only for a running pid whose start time matches or is 0; otherwise
// open and all signals are cleared, but the pid is kept.
TEST(SensorState, StateOfAProcessThatIsGoneCountsAsClosed) {
    QTemporaryDir temp;
    const fs::path file = fs::path(temp.path().toStdString()) / "feed.state";
    const long self = ::getpid();
    // The real start time, so the first case matches and selfStart + 12345 in the last case does
    // not.
    const unsigned long long selfStart = processStartTime(self);
    const struct {
        const char* what;
        long pid;
        unsigned long long start;
        bool open;
        bool liveOpen;
    } cases[] = {
        {"this process, open", self, selfStart, true, true},
        {"this process, no start time", self, 0, true, true},
        {"this process, closed", self, selfStart, false, false},
        {"a process that ended", deadPid(), 0, true, false},
        // The pid is ours, but started at another time: an earlier process of that id.
        {"a reused pid", self, selfStart + 12345, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SensorState s;
        s.pid = c.pid;
        s.startTime = c.start;
        s.open = c.open;
        s.sensorSignals = {true, true, true};
        writeSensorState(file, s);
        const SensorState live = liveSensorState(file);
        EXPECT_EQ(live.open, c.liveOpen);
        EXPECT_EQ(live.sensorSignals,
                  c.liveOpen ? (SensorSignals{true, true, true}) : SensorSignals{});
        EXPECT_EQ(live.pid, c.pid);
    }
    // Neither 0 nor -1 counts as a live process.
    EXPECT_FALSE(processAlive(0));
    EXPECT_FALSE(processAlive(-1));
}

TEST(SensorState, VirtualSensorPublishesOpenSignalsAndClose) {
    lumo::test::ensureGuiApplication();
    QTemporaryDir temp;
    const fs::path feed = fs::path(temp.path().toStdString()) / "feed";
    const fs::path file = sensorStateFile(feed);
    {
        // The sensor derives its state file from the feed folder the same way sensorStateFile
        // does.
        VirtualSensor sensor(VirtualSensor::Options{feed, "", 20});
        EXPECT_EQ(sensor.stateFile(), file);
        EXPECT_FALSE(fs::exists(file));  // nothing before the sensor opens
        ASSERT_EQ(sensor.open(), StartOk);
        auto s = readSensorState(file);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->pid, ::getpid());
        EXPECT_TRUE(s->open);
        EXPECT_EQ(s->sensorSignals, SensorSignals{});

        // Each step switches one signal and gives the whole expected set afterwards, in the order
        // green, red, beeper; for example, beeper off after the earlier steps leaves only red on.
        const struct {
            int code;
            bool on;
            SensorSignals after;
        } steps[] = {{SignalGreenLight, true, {true, false, false}},
                     {SignalBeeper, true, {true, false, true}},
                     {SignalRedLight, true, {true, true, true}},
                     {SignalGreenLight, false, {false, true, true}},
                     {SignalBeeper, false, {false, true, false}}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.code);
            EXPECT_EQ(sensor.signal(step.code, step.on), 1);
            // The file is rewritten after every signal change, not only on open and close.
            s = readSensorState(file);
            ASSERT_TRUE(s.has_value());
            EXPECT_EQ(s->sensorSignals, step.after);
            EXPECT_TRUE(s->open);
        }
        // Closing keeps the file but writes it as closed, with every signal cleared.
        sensor.close();
        s = readSensorState(file);
        ASSERT_TRUE(s.has_value());
        EXPECT_FALSE(s->open);
        EXPECT_EQ(s->sensorSignals, SensorSignals{});

        // Opened again, then destroyed while open: the state says closed.
        ASSERT_EQ(sensor.open(), StartOk);
        EXPECT_TRUE(readSensorState(file)->open);
    }
    // Destroying a sensor that is still open also writes the closed state.
    EXPECT_FALSE(readSensorState(file)->open);
}

TEST(SensorState, ClosingLeavesTheStateOfAnotherLiveProgram) {
    lumo::test::ensureGuiApplication();
    QTemporaryDir temp;
    const fs::path feed = fs::path(temp.path().toStdString()) / "feed";
    VirtualSensor sensor(VirtualSensor::Options{feed, "", 20});
    ASSERT_EQ(sensor.open(), StartOk);
    // Another program (here: our parent, which runs) opened a sensor on the same folder since.
    SensorState other;
    // The parent process stands in for a live other program; its real start time lets the live
    // check accept it.
    other.pid = ::getppid();
    other.startTime = processStartTime(other.pid);
    other.open = true;
    other.sensorSignals.redLight = true;
    writeSensorState(sensor.stateFile(), other);
    // Because that program is alive, closing leaves its state untouched instead of writing our
    // own.
    sensor.close();
    EXPECT_EQ(readSensorState(sensor.stateFile()), other);

    // A dead program's open state is replaced.
    ASSERT_EQ(sensor.open(), StartOk);
    // A pid that has ended, with start 0, so the state counts as a dead program's.
    other.pid = deadPid();
    other.startTime = 0;
    writeSensorState(sensor.stateFile(), other);
    sensor.close();
    // This time closing overwrites the file with this process's own closed state.
    EXPECT_EQ(readSensorState(sensor.stateFile())->pid, ::getpid());
    EXPECT_FALSE(readSensorState(sensor.stateFile())->open);
}

TEST(SensorState, UnwritableStateDoesNotStopTheSensor) {
    lumo::test::ensureGuiApplication();
    QTemporaryDir temp;
    const fs::path feed = fs::path(temp.path().toStdString()) / "feed";
    // A folder where the state file should be: it cannot be replaced by a file.
    fs::create_directories(sensorStateFile(feed));
    VirtualSensor sensor(VirtualSensor::Options{feed, "", 20});
    std::vector<SensorPress> presses;
    sensor.onPress = [&](const SensorPress& p) { presses.push_back(p); };
    ASSERT_EQ(sensor.open(), StartOk);
    // The signal still succeeds even though its state cannot be written.
    EXPECT_EQ(sensor.signal(SignalGreenLight, true), 1);
    GrayImage image;
    image.width = image.height = 100;
    image.pixels.assign(100 * 100, 128);
    // The press reaches onPress before press returns, since the count is checked right after.
    EXPECT_TRUE(sensor.press(image));
    EXPECT_EQ(presses.size(), 1u);
    sensor.close();
}
