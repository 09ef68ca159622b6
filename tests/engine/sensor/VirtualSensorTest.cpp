// The virtual sensor and its feed folder: names and resolutions, atomic drops, the order in
// which files are taken, files still being written, undecodable files, signals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/image/ImageLoader.h"
#include "engine/sensor/SensorFeed.h"
#include "engine/sensor/VirtualSensor.h"
#include "tests/support/qt/GuiApplication.h"

using namespace lumo::engine;
namespace fs = std::filesystem;

namespace {

// Saves a square greyscale PNG of the given side with every pixel set to grey, and returns the
// path so the call can be nested. A failed save is recorded as a test failure, but the path is
// still returned.
fs::path writeImage(const fs::path& file, int side, int grey) {
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(grey);
    EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    return file;
}

// Fixture with a VirtualSensor on its own feed folder inside a fresh temporary directory. Every
// press the sensor delivers is appended to presses, which the tests then inspect.
class Sensor : public ::testing::Test {
protected:
    void SetUp() override {
        lumo::test::ensureGuiApplication();
        // The handler is installed before any test opens the sensor, so no press is missed; tests
        // that need other behaviour replace it later.
        sensor.onPress = [this](const SensorPress& p) { presses.push_back(p); };
    }
    fs::path dir() const { return temp.path().toStdString(); }

    QTemporaryDir temp;
    // Members are built in declaration order, and this initialiser calls dir(), which reads temp,
    // so temp must stay declared above sensor. The 20 here is the same figure
    // TheTimerWaitsForAFileToSettle uses as its lower bound in milliseconds.
    VirtualSensor sensor{VirtualSensor::Options{dir() / "feed", "", 20}};
    std::vector<SensorPress> presses;
};

// The cases show the rule: a resolution is read only from -NNNdpi or .NNNdpi, in either letter
// case, standing just before a final extension. A bare number without a separator, a missing
// number, a missing extension or a trailing .part each give 0.
TEST(SensorFeed, ResolutionInTheFileName) {
    const struct {
        const char* name;
        int dpi;
    } cases[] = {{"press-1-569dpi.tif", 569},
                 {"x.500dpi.png", 500},
                 {"x-1000DPI.bmp", 1000},
                 {"101_1.tif", 0},
                 {"500dpi.tif", 0},
                 {"x-dpi.tif", 0},
                 {"x-569dpi", 0},
                 {"x-569dpi.tif.part", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedFileDpi(c.name), c.dpi);
    }
}

TEST(SensorFeed, DefaultFolderFollowsTheRuntimeFolder) {
    // The value is copied into a string before setenv, because the pointer getenv returned may not
    // survive the change. A variable that was unset is left unset at the end.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(defaultFeedFolder(), fs::path("/run/user/4242/lumo-sensor/feed"));
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(defaultFeedFolder().filename(), "feed");
    // rfind(prefix, 0) == 0 is a starts-with test: lumo-sensor-x passes, while my-lumo-sensor-x
    // does not.
    EXPECT_EQ(defaultFeedFolder().parent_path().filename().string().rfind("lumo-sensor-", 0), 0u);
    if (saved) ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
}

// The default feed folder without a runtime folder, in a temporary folder of the test's own
// (TMPDIR) that stands for the shared one.
class DefaultFeed : public ::testing::Test {
protected:
    // Saves whichever of the two variables are set, then points TMPDIR at the test's temporary
    // directory so that the default folder lands inside it.
    void SetUp() override {
        lumo::test::ensureGuiApplication();
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        }
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", temp.path().toLocal8Bit().constData(), 1);
        feed = defaultFeedFolder();
        // The default folder must sit two levels below TMPDIR, as TMPDIR/<parent>/feed. If it does
        // not, the test stops here rather than touch a folder outside the temporary directory.
        ASSERT_EQ(feed.parent_path().parent_path(), dir());
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        // TMPDIR is unset first, so it no longer points at the temporary directory that is deleted
        // with the fixture; the saved values are then put back.
        for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
    }
    fs::path dir() const { return temp.path().toStdString(); }
    static unsigned mode(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        // lstat describes a link itself, not its target. Masking with 07777 keeps the permission,
        // set-id and sticky bits and drops the file-type bits, so an owner-only folder compares
        // equal to 0700.
        return st.st_mode & 07777;
    }
    // The SensorError of making the default folder, empty when it was made.
    std::string refusal() {
        // Only SensorError is caught; any other exception propagates and fails the test.
        try {
            ensureFeedFolder(feed);
        } catch (const SensorError& e) {
            return e.what();
        }
        return {};
    }

    QTemporaryDir temp;
    std::vector<std::pair<std::string, std::string>> saved;
    fs::path feed;
};

TEST_F(DefaultFeed, IsMadeForTheUserAlone) {
    EXPECT_EQ(refusal(), "");
    EXPECT_EQ(mode(feed.parent_path()), 0700u);
    EXPECT_EQ(mode(feed), 0700u);
    // One an earlier version made readable by all is made owner-only.
    ASSERT_EQ(::chmod(feed.parent_path().c_str(), 0755), 0);
    EXPECT_EQ(refusal(), "");
    EXPECT_EQ(mode(feed.parent_path()), 0700u);
    // The virtual sensor opens on it.
    VirtualSensor sensor{VirtualSensor::Options{}};
    EXPECT_EQ(sensor.feedFolder(), feed);
    EXPECT_EQ(sensor.open(), 0);
    sensor.close();
}

// Each case builds one shape at the default folder's parent that ensureFeedFolder must refuse, and
// names the text its error must contain. elsewhere is the target that a link would lead to.
TEST_F(DefaultFeed, AFolderAnotherUserCouldHaveMadeIsRefused) {
    const fs::path own = feed.parent_path();
    const fs::path elsewhere = dir() / "elsewhere";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a link", [&] { fs::create_directory_symlink(elsewhere, own); }, "symbolic link"},
        {"the feed a link",
         [&] {
             fs::create_directory(own);
             fs::create_directory_symlink(elsewhere, own / "feed");
         },
         "symbolic link"},
        {"world-writable",
         [&] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::all);
         },
         "other users may write"},
        {"group-writable",
         [&] {
             fs::create_directory(own);
             fs::permissions(own, fs::perms::owner_all | fs::perms::group_all);
         },
         "other users may write"},
        {"a file", [&] { std::ofstream(own) << "x"; }, "not a folder"},
        {"another owner",
         [&] {
             fs::create_directory(own);
             // The tests run as root in CI: the folder is given to nobody.
             if (::chown(own.c_str(), 65534, 65534) != 0) fs::remove(own);
         },
         "another user (user id 65534)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with nothing at own and an empty elsewhere, so a shape left by the
        // previous case cannot decide this one.
        fs::remove_all(own);
        fs::remove_all(elsewhere);
        fs::create_directory(elsewhere);
        c.make();
        // symlink_status does not follow links, so a link counts as present. Nothing is left at
        // own only when the chown above failed.
        if (!fs::exists(fs::symlink_status(own))) {
            std::cout << "(" << c.what << ": not run, only root can give a folder away)\n";
            continue;
        }
        const std::string message = refusal();
        // Every refusal carries the shared phrase and also the reason for its own case.
        EXPECT_NE(message.find("is refused"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // Nothing was made through the link.
        EXPECT_FALSE(fs::exists(elsewhere / "feed"));
        // An empty elsewhere shows that nothing at all was created through a link.
        EXPECT_TRUE(fs::is_empty(elsewhere));
        // The virtual sensor does not open on it, and says why.
        VirtualSensor sensor{VirtualSensor::Options{}};
        try {
            sensor.open();
            // open must throw; returning any value at all counts as a failure.
            ADD_FAILURE() << "opened";
        } catch (const SensorError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // A failed open leaves the sensor closed.
        EXPECT_FALSE(sensor.isOpen());
    }
    fs::remove_all(own);
}

// dropIntoFeed gives each dropped file a name that sorts after the one before it and keeps the
// source's extension. A non-zero resolution is put into the name where feedFileDpi finds it.
TEST_F(Sensor, DropsAreAtomicAndInOrder) {
    const fs::path image = writeImage(dir() / "a.png", 100, 100);
    const fs::path first = dropIntoFeed(dir() / "feed", image, 569);
    const fs::path second = dropIntoFeed(dir() / "feed", image, 0);
    // Paths compare by name, which is the order in which the sensor takes files.
    EXPECT_LT(first.filename(), second.filename());
    EXPECT_EQ(feedFileDpi(first.filename().string()), 569);
    EXPECT_EQ(first.extension(), ".png");
    int files = 0;
    // Only the two finished files may remain, and none may start with a dot.
    for (const auto& e : fs::directory_iterator(dir() / "feed")) {
        EXPECT_NE(e.path().filename().string()[0], '.') << "no part file stays";
        ++files;
    }
    EXPECT_EQ(files, 2);
    // A source that does not exist raises SensorError.
    EXPECT_THROW(dropIntoFeed(dir() / "feed", dir() / "missing.png", 0), SensorError);
}

TEST_F(Sensor, TakesFilesInNameOrderAndSkipsHiddenOnes) {
    ASSERT_EQ(sensor.open(), 0);
    EXPECT_TRUE(fs::is_directory(sensor.feedFolder()));
    writeImage(sensor.feedFolder() / "b.png", 100, 20);
    // This file is written second but named first: a-250dpi.png sorts before b.png, so it becomes
    // presses[0].
    writeImage(sensor.feedFolder() / "a-250dpi.png", 100, 10);
    // A dot-prefixed .part file is skipped and left in place, as the last checks confirm.
    writeImage(sensor.feedFolder() / ".c.png.part", 100, 30);
    EXPECT_TRUE(sensor.takeNextFeedFile());
    EXPECT_TRUE(sensor.takeNextFeedFile());
    // The third call finds only the hidden file, so it returns false and makes no press.
    EXPECT_FALSE(sensor.takeNextFeedFile());
    ASSERT_EQ(presses.size(), 2u);
    ASSERT_TRUE(presses[0].image);
    EXPECT_EQ(presses[0].image->width, 200);  // 100 pixels at 250 dpi, resampled to 500
    EXPECT_EQ(presses[0].image->at(5, 5), 10);
    ASSERT_TRUE(presses[1].image);
    EXPECT_EQ(presses[1].image->at(5, 5), 20);
    EXPECT_TRUE(fs::exists(sensor.feedFolder() / ".c.png.part"));
    // A file that has been taken is removed from the folder.
    EXPECT_FALSE(fs::exists(sensor.feedFolder() / "a-250dpi.png"));
}

TEST_F(Sensor, FeedFilesBeyondAScannerAreRefusedBeforeDecoding) {
    ASSERT_EQ(sensor.open(), 0);
    // Resolutions no scanner has would blow a few pixels up into a huge image (or shrink them
    // to nothing); a file beyond any image's size is not read at all (a sparse file here).
    writeImage(sensor.feedFolder() / "a-100dpi.png", 72, 30);
    // 100 dpi and 20000 dpi are both treated as impossible; each gives a press with an error and
    // no image.
    writeImage(sensor.feedFolder() / "b-20000dpi.png", 72, 30);
    const fs::path huge = sensor.feedFolder() / "c.png";
    std::ofstream(huge) << "\x89PNG";
    // Only the size decides this case: one byte over kMaxImageFileBytes. The content is the start
    // of a PNG signature followed by zeros.
    fs::resize_file(huge, kMaxImageFileBytes + 1);
    // Drains the folder; takeNextFeedFile returns false once nothing is left.
    while (sensor.takeNextFeedFile()) {
    }
    ASSERT_EQ(presses.size(), 3u);
    // The reasons follow the name order a, b, c, which is the order in which the presses arrive.
    const char* reasons[] = {"impossible resolution", "impossible resolution", "larger than"};
    for (std::size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(presses[i].source);
        EXPECT_FALSE(presses[i].image);
        EXPECT_NE(presses[i].error.find(reasons[i]), std::string::npos) << presses[i].error;
    }
    // Refused files are removed as well, so they are not offered again.
    for (const char* name : {"a-100dpi.png", "b-20000dpi.png", "c.png"})
        EXPECT_FALSE(fs::exists(sensor.feedFolder() / name)) << name;
}

TEST_F(Sensor, TheTimerWaitsForAFileToSettle) {
    ASSERT_EQ(sensor.open(), 0);
    // Timed from before the write: the sensor may first see the file while it is written.
    QElapsedTimer t;
    t.start();
    writeImage(sensor.feedFolder() / "p.png", 100, 50);
    // Runs the Qt event loop in 10 ms slices so the sensor's timer can fire. It gives up after 5
    // s, so a missing press fails the test instead of hanging it.
    while (presses.empty() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_GE(t.elapsed(), 20);  // at least one look to see it unchanged
    // The press names the file it came from.
    EXPECT_EQ(presses[0].source, (sensor.feedFolder() / "p.png").string());
}

TEST_F(Sensor, NoFileIsTakenWhileAPressIsDelivered) {
    ASSERT_EQ(sensor.open(), 0);
    writeImage(sensor.feedFolder() / "1.png", 100, 10);
    writeImage(sensor.feedFolder() / "2.png", 100, 20);
    int depth = 0, deepest = 0;
    // The handler tries to take another file itself, then keeps the event loop running for 100 ms
    // while still inside the delivery, which gives a timer tick the chance to deliver the second
    // file early. depth counts how many handlers are active at once.
    sensor.onPress = [&](const SensorPress& p) {
        presses.push_back(p);
        ++depth;
        deepest = std::max(deepest, depth);
        // A take from inside a delivery returns false.
        EXPECT_FALSE(sensor.takeNextFeedFile());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        --depth;
    };
    QElapsedTimer t;
    t.start();
    while (presses.size() < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(presses.size(), 2u);
    // Both files arrive, but never one inside the other.
    EXPECT_EQ(deepest, 1);
}

TEST_F(Sensor, AFileThatIsNoImageMakesAPressWithoutOne) {
    ASSERT_EQ(sensor.open(), 0);
    // Content that is not a PNG at all; its press carries an error that names the file.
    std::ofstream(sensor.feedFolder() / "junk.png") << "junk";
    // A black 10-pixel square also gives a press with an error and no image, as the loop below
    // checks.
    writeImage(sensor.feedFolder() / "small.png", 10, 0);
    EXPECT_TRUE(sensor.takeNextFeedFile());
    EXPECT_TRUE(sensor.takeNextFeedFile());
    ASSERT_EQ(presses.size(), 2u);
    for (const SensorPress& p : presses) {
        EXPECT_FALSE(p.image);
        EXPECT_FALSE(p.error.empty());
    }
    EXPECT_NE(presses[0].error.find("junk.png"), std::string::npos) << presses[0].error;
    for (const char* name : {"a-100dpi.png", "b-20000dpi.png", "c.png"})
        EXPECT_FALSE(fs::exists(sensor.feedFolder() / name)) << name;
}

TEST_F(Sensor, ClosedSensorTakesNothing) {
    // A 100 × 100 black image built in memory, without going through the feed folder.
    GrayImage g;
    g.width = g.height = 100;
    g.pixels.assign(100 * 100, 0);
    // press on a closed sensor delivers nothing and returns false.
    EXPECT_FALSE(sensor.press(g));
    ASSERT_EQ(sensor.open(), 0);
    EXPECT_TRUE(sensor.press(g));
    writeImage(sensor.feedFolder() / "p.png", 100, 50);
    // The file is written while the sensor is open, but after close neither takeNextFeedFile nor
    // pressFile touches it. Only the press made while the sensor was open is counted.
    sensor.close();
    EXPECT_FALSE(sensor.takeNextFeedFile());
    EXPECT_FALSE(sensor.pressFile(sensor.feedFolder() / "p.png"));
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_TRUE(fs::exists(sensor.feedFolder() / "p.png"));
}

TEST_F(Sensor, SignalsAndSerialNumber) {
    EXPECT_EQ(sensor.serialNumber(), VirtualSensor::kDefaultSerialNumber);
    // Returns 0 while the sensor is closed. No callback is installed yet, so nothing is recorded.
    EXPECT_EQ(sensor.signal(11, true), 0);  // closed
    ASSERT_EQ(sensor.open(), 0);
    std::vector<SensorSignals> seen;
    sensor.onSignalsChanged = [&](const SensorSignals& s) { seen.push_back(s); };
    // A known signal switched on returns 1 and reports the new state once.
    EXPECT_EQ(sensor.signal(12, true), 1);
    EXPECT_EQ(sensor.signal(12, true), 1);  // no change, no report
    // An unknown number returns 0 and reports nothing.
    EXPECT_EQ(sensor.signal(99, true), 0);
    sensor.close();  // everything goes dark
    // Two reports are expected: one when signal 12 turns on, and one from close with a
    // value-initialised SensorSignals.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (SensorSignals{false, true, false}));
    EXPECT_EQ(seen[1], SensorSignals{});
}

TEST_F(Sensor, AFolderThatCannotBeMadeFailsTheOpen) {
    // A regular file named blocker sits where a folder would have to be, so the feed folder
    // beneath it cannot be made.
    std::ofstream(dir() / "blocker") << "x";
    VirtualSensor blocked(VirtualSensor::Options{dir() / "blocker" / "feed"});
    try {
        blocked.open();
        ADD_FAILURE() << "no error";
    } catch (const SensorError& e) {
        // The error names the blocking file.
        EXPECT_NE(std::string(e.what()).find("blocker"), std::string::npos);
    }
    EXPECT_FALSE(blocked.isOpen());
}

}  // namespace
