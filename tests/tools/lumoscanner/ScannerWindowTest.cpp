// The virtual scanner window on the offscreen platform: where thumbnails lie, presses by mouse
// and keyboard landing in the feed folder, the lights and "not in use" following the sensor
// state file, the card buttons, and a whole round with the real engine in this process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>

#include "engine/IFPEngine.h"
#include "engine/extract/ImageQuality.h"
#include "engine/runtime/FPEngine.h"
#include "engine/sensor/SensorState.h"
#include "platform/registry/Registry.h"
#include "tests/support/process/DeadPid.h"
#include "tests/support/qt/WidgetApplication.h"
#include "tools/lumoscanner/ScannerWindow.h"
#include "tools/lumoscanner/SignalLamp.h"

using namespace lumo::scanner;
using namespace lumo::engine;
namespace fs = std::filesystem;

// Fontconfig keeps a cache of patterns for the life of the process, which the leak checker of
// sanitizer builds reports when the process ends; it is not ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // Each line of the returned text is one suppression rule, and the trailing newline ends the
    // only rule.
    return "leak:libfontconfig\n";
}

namespace {

using Bytes = std::vector<char>;

using lumo::test::ensureWidgetApplication;

// Reads the whole file as raw bytes, so a feed file can be compared with its gallery image byte
// for byte. A file that cannot be opened yields an empty vector.
Bytes readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lists the feed folder without its dot files, sorted by name. The tests take that order as press
// order, so files[1] is the second press. A missing folder sets the error code and gives an empty
// list.
std::vector<fs::path> feedFiles(const fs::path& feed) {
    std::vector<fs::path> files;
    std::error_code ec;
    // increment(ec) is used instead of ++ so that a read error ends the loop rather than throwing.
    for (fs::directory_iterator it(feed, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string()[0] != '.') files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

using lumo::test::deadPid;

// Each test gets its own temporary root holding the feed, fingers, cards and registry folders.
// QTemporaryDir deletes it when the fixture is destroyed, so nothing carries over between tests.
class Window : public ::testing::Test {
protected:
    // LUMO_REGISTRY is pointed under the temporary root before any window is built, so the
    // CardDump values the card tests read live in this test's folder.
    void SetUp() override {
        ensureWidgetApplication();
        ::setenv("LUMO_REGISTRY", (root() / "registry").c_str(), 1);
    }
    fs::path root() const { return temp.path().toStdString(); }
    // The order is feed, fingers, cards.
    ScannerFolders folders() const {
        return {root() / "feed", root() / "fingers", root() / "cards"};
    }

    // Small grey images, count per finger.
    void makeGallery(const std::vector<std::pair<std::string, int>>& fingers) {
        // grey goes up by 7 before each fill, so no two images are alike. With ten images the
        // fills run 27, 34, … 90, and the byte comparisons can tell them apart.
        int grey = 20;
        for (const auto& [label, count] : fingers) {
            // The folder name is the label in the form "Name - finger". The window shows it split
            // into lines, for example "Ben\nleft thumb\nimpression 1".
            fs::create_directories(root() / "fingers" / label);
            for (int i = 1; i <= count; ++i) {
                QImage image(120, 120, QImage::Format_Grayscale8);
                image.fill(grey += 7);
                const fs::path file =
                    root() / "fingers" / label / ("imp" + std::to_string(i) + ".png");
                // An ASSERT inside a void helper returns only from the helper, and the calling
                // test goes on.
                ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
            }
        }
    }
    // Writes the sensor state file in the feed folder. The holder pid defaults to this process, so
    // the holder counts as alive. A start time is recorded only for this process, and any other
    // pid gets 0, as in the "holder crashed" step that passes a dead pid.
    void setState(bool open, SensorSignals lights = {}, long pid = ::getpid()) {
        SensorState s;
        s.pid = pid;
        s.startTime = pid == ::getpid() ? processStartTime(pid) : 0;
        s.open = open;
        s.sensorSignals = lights;
        writeSensorState(sensorStateFile(root() / "feed"), s);
    }
    // Timers that never fire during a test: the test refreshes by hand.
    static ScannerWindow::Intervals still() { return {1000000, 1000000, 1000000}; }

    // Looks a widget up by its object name. EXPECT is used rather than ASSERT so the helper can
    // still return a value: a missing name is reported and null comes back.
    template <typename T>
    static T* child(ScannerWindow& w, const char* name) {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // thumbnailCentre gives a point in window coordinates, but a QListWidget takes its mouse
    // events on its viewport, so the point is mapped into the viewport first.
    static void clickThumbnail(ScannerWindow& w, int index) {
        auto* gallery = child<QListWidget>(w, "gallery");
        const QPoint inViewport =
            gallery->viewport()->mapFrom(&w, ScannerWindow::thumbnailCentre(index));
        QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, inViewport);
    }

    QTemporaryDir temp;
};

}  // namespace

TEST_F(Window, ThumbnailsLieWhereTheHeaderSays) {
    makeGallery({{"Anna - right index", 3}, {"Ben - left thumb", 3}, {"Chris - right middle", 4}});
    ScannerWindow w(folders(), still());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), QSize(420, 520));
    EXPECT_EQ(w.windowTitle(), "Virtual scanner");
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Masking with WindowType_Mask compares only the window type bits, leaving out hints such as
    // stays-on-top.
    EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);

    // The centres step 96 across and 120 down, four to a row: x is 56, 152, 248, 344, and index 4
    // starts the second row at y 216.
    const QPoint documented[] = {{56, 96}, {152, 96}, {248, 96}, {344, 96}, {56, 216}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ScannerWindow::thumbnailCentre(i), documented[i]) << i;

    auto* gallery = child<QListWidget>(w, "gallery");
    ASSERT_EQ(gallery->count(), 10);
    // With four to a row, indexes 0 to 7 fill the two visible rows, and items 8 and 9 lie below
    // them.
    for (int i = 0; i < 8; ++i) {  // the two rows in view
        SCOPED_TRACE(i);
        const QPoint centre = gallery->viewport()->mapFrom(&w, ScannerWindow::thumbnailCentre(i));
        EXPECT_EQ(gallery->indexAt(centre).row(), i);
        // The point lies on the picture, not on the caption.
        const QRect item = gallery->visualItemRect(gallery->item(i));
        EXPECT_LT(centre.y(), item.top() + ScannerWindow::kThumbnailSide + 4);
    }
    // Anna has three images (rows 0 to 2), so Ben's first impression is row 3.
    EXPECT_EQ(gallery->item(3)->text(), "Ben\nleft thumb\nimpression 1");
    // Every direct child widget except scroll bars must carry both an object name and an
    // accessible name.
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        if (qobject_cast<QScrollBar*>(widget) || widget->parentWidget() != &w) continue;
        EXPECT_FALSE(widget->objectName().isEmpty()) << widget->metaObject()->className();
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
    }
}

TEST_F(Window, PressesOnlyWhileTheScannerIsInUse) {
    makeGallery({{"Anna - right index", 2}, {"Ben - left thumb", 2}});
    ScannerWindow w(folders(), still());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* gallery = child<QListWidget>(w, "gallery");
    auto* poor = child<QPushButton>(w, "poorPressButton");
    auto* status = child<QLabel>(w, "statusLabel");

    // No state file: nobody holds the sensor.
    EXPECT_EQ(status->text(), "Scanner not in use");
    EXPECT_FALSE(gallery->isEnabled());
    EXPECT_FALSE(poor->isEnabled());
    // With the gallery disabled, neither a click nor a direct pressImage call may write to the
    // feed.
    clickThumbnail(w, 2);
    EXPECT_FALSE(w.pressImage(2));
    EXPECT_TRUE(feedFiles(root() / "feed").empty());

    setState(true);
    w.refreshSensor();
    EXPECT_EQ(status->text(), "Scanner in use");
    EXPECT_TRUE(gallery->isEnabled());
    EXPECT_TRUE(poor->isEnabled());       // the first image is selected
    EXPECT_EQ(w.focusWidget(), gallery);  // the keys press at once

    // Anna has only two images here, so row 2 is Ben's first impression.
    clickThumbnail(w, 2);  // Ben, impression 1
    auto files = feedFiles(root() / "feed");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readFile(files[0]), readFile(root() / "fingers" / "Ben - left thumb" / "imp1.png"));
    EXPECT_EQ(gallery->currentRow(), 2);
    EXPECT_EQ(child<QLabel>(w, "pressMessage")->text(), "Pressed Ben - left thumb, impression 1");

    // Keyboard: right arrow, Enter.
    gallery->setFocus();
    // Right moves the selection to row 3, Ben's second impression, and Return presses it.
    QTest::keyClick(gallery, Qt::Key_Right);
    QTest::keyClick(gallery, Qt::Key_Return);
    files = feedFiles(root() / "feed");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(readFile(files[1]), readFile(root() / "fingers" / "Ben - left thumb" / "imp2.png"));

    // A poor press is a different picture of the same size.
    poor->click();
    files = feedFiles(root() / "feed");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[2].extension(), ".png");
    EXPECT_NE(files[2].filename().string().find("-500dpi"), std::string::npos);
    const QImage smudged(QString::fromStdString(files[2].string()));
    EXPECT_EQ(smudged.size(), QSize(120, 120));

    // The program took one press, then closed its sensor: the presses it left are removed, so
    // the next program does not get them.
    fs::remove(files[0]);
    setState(false);
    w.refreshSensor();
    EXPECT_EQ(status->text(), "Scanner not in use");
    EXPECT_FALSE(gallery->isEnabled());
    EXPECT_FALSE(poor->isEnabled());
    EXPECT_TRUE(feedFiles(root() / "feed").empty());
}

TEST_F(Window, LightsFollowTheStateFile) {
    ScannerWindow w(folders(), still());
    auto* green = child<SignalLamp>(w, "greenLamp");
    auto* red = child<SignalLamp>(w, "redLamp");
    auto* beeper = child<SignalLamp>(w, "beeperLamp");
    const long dead = deadPid();
    // Each step writes the state file, refreshes by hand and compares the window with the expected
    // use and lamps. Steps where the sensor is closed, or where the holder pid is dead, must show
    // no lamp at all, whatever lights the file asks for.
    const struct {
        const char* what;
        bool open;
        SensorSignals lights;
        long pid;
        bool inUse;
        SensorSignals shown;
    } steps[] = {
        {"green", true, {true, false, false}, ::getpid(), true, {true, false, false}},
        {"red and beeper", true, {false, true, true}, ::getpid(), true, {false, true, true}},
        {"all", true, {true, true, true}, ::getpid(), true, {true, true, true}},
        {"holder crashed", true, {true, true, true}, dead, false, {}},
        {"open again", true, {false, false, true}, ::getpid(), true, {false, false, true}},
        {"closed", false, {true, true, true}, ::getpid(), false, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        setState(s.open, s.lights, s.pid);
        w.refreshSensor();
        EXPECT_EQ(w.scannerInUse(), s.inUse);
        EXPECT_EQ(green->isLit(), s.shown.greenLight);
        EXPECT_EQ(red->isLit(), s.shown.redLight);
        EXPECT_EQ(beeper->isLit(), s.shown.beeper);
        EXPECT_EQ(green->accessibleDescription(), s.shown.greenLight ? "on" : "off");
    }
    // A state file that is gone entirely also reads as not in use.
    fs::remove(sensorStateFile(root() / "feed"));
    w.refreshSensor();
    EXPECT_FALSE(w.scannerInUse());
}

TEST_F(Window, EmptyGalleryAndShelfSayWhatToDo) {
    ScannerWindow w(folders(), still());
    w.show();
    auto* hint = child<QLabel>(w, "galleryHint");
    EXPECT_TRUE(hint->isVisible());
    // The hint names the fingers folder, so the user knows where to put images.
    EXPECT_TRUE(hint->text().contains(QString::fromStdString((root() / "fingers").string())));
    // With an empty shelf and no card on the reader, only the new card button can do anything.
    EXPECT_FALSE(child<QPushButton>(w, "putCardButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "takeCardButton")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(w, "newCardButton")->isEnabled());
    EXPECT_EQ(child<QLabel>(w, "cardOnReaderLabel")->text(), "No card on the reader");

    // Images arriving later show on the next look.
    makeGallery({{"Dana - left ring", 1}});
    w.refreshGallery();
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(child<QListWidget>(w, "gallery")->count(), 1);
}

TEST_F(Window, CardButtonsPutTakeAndMakeCards) {
    ScannerWindow w(folders(), still());
    w.show();
    auto* shelf = child<QListWidget>(w, "cardShelf");
    auto* put = child<QPushButton>(w, "putCardButton");
    auto* take = child<QPushButton>(w, "takeCardButton");
    auto* onReader = child<QLabel>(w, "cardOnReaderLabel");

    // A new card is a file in the cards folder, placed on the shelf and selected.
    child<QPushButton>(w, "newCardButton")->click();
    ASSERT_EQ(w.shelfCards().size(), 1u);
    const fs::path first = w.shelfCards()[0].file;
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(first.parent_path(), root() / "cards");
    EXPECT_EQ(shelf->currentRow(), 0);  // the new card is selected
    EXPECT_TRUE(put->isEnabled());
    EXPECT_FALSE(take->isEnabled());

    // Putting a card stores its path as CardDump under the engine key in LocalMachine. The label
    // then shows the card's file stem and its uid.
    put->click();
    EXPECT_EQ(lumo::registry::readValue(lumo::registry::Root::LocalMachine,
                                        EngineSettings::kRegistryKey, "CardDump"),
              first.string());
    EXPECT_TRUE(onReader->text().startsWith("On the reader: " +
                                            QString::fromStdString(first.stem().string())));
    EXPECT_TRUE(onReader->text().contains(QString::fromStdString(uidText(*w.shelfCards()[0].uid))));
    EXPECT_FALSE(put->isEnabled());  // it lies there already
    EXPECT_TRUE(take->isEnabled());

    // The second card is not on the reader, so put is enabled again, and putting it replaces the
    // stored path.
    const fs::path second = w.newBlankCard();
    ASSERT_EQ(w.shelfCards().size(), 2u);
    EXPECT_TRUE(put->isEnabled());
    put->click();
    EXPECT_EQ(fs::path(lumo::registry::readValue(lumo::registry::Root::LocalMachine,
                                                 EngineSettings::kRegistryKey, "CardDump")
                           .value_or("")),
              second);

    // Taking the card leaves CardDump as an empty string, not a missing value, and the label
    // returns to "No card on the reader".
    take->click();
    EXPECT_EQ(lumo::registry::readValue(lumo::registry::Root::LocalMachine,
                                        EngineSettings::kRegistryKey, "CardDump"),
              std::string());
    EXPECT_EQ(onReader->text(), "No card on the reader");
    EXPECT_FALSE(take->isEnabled());

    // A card whose dump went away: the reader sees none, and the window says so.
    putCardOnReader(root() / "cards" / "gone.mfd");
    w.refreshCards();
    EXPECT_TRUE(onReader->text().contains("gone.mfd"));
    EXPECT_TRUE(take->isEnabled());
}

TEST_F(Window, RoundWithTheRealEngine) {
    const fs::path finger = root() / "fingers" / "Eve - right index";
    fs::create_directories(finger);
    for (const char* name : {"101_1.png", "101_2.png"}) {
        fs::copy_file(std::string(LUMO_TEST_PRINTS_DIR) + "/tall/" + name, finger / name);
    }
    EngineSettings settings;
    settings.sensorFeed = (root() / "feed").string();
    settings.scannerWindow = "off";
    // The engine reads its settings through this lambda, which captures settings by reference.
    FPEngine engine([&] { return settings; });
    std::vector<int> qualities;
    engine.OnFeatureInfo = [&](int quality) { qualities.push_back(quality); };

    // The test makes no refreshSensor call in this round, so the 50 ms first interval is what
    // picks up the engine opening and closing the sensor.
    ScannerWindow w(folders(), {50, 1000000, 1000000});
    w.show();
    EXPECT_FALSE(w.scannerInUse());
    ASSERT_EQ(engine.StartEngine(), StartOk);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.scannerInUse(); }, 5000));

    // Row 1 is the second copied print, 101_2.png. A good press must be reported with quality 0,
    // and extraction is given up to 30 seconds.
    clickThumbnail(w, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qualities.size() == 1; }, 30000));
    EXPECT_EQ(qualities[0], 0);
    child<QPushButton>(w, "poorPressButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qualities.size() == 2; }, 30000));
    // The poor press must still count as an image: its quality is nonzero but not Empty.
    EXPECT_NE(qualities[1], 0);
    EXPECT_NE(qualities[1], static_cast<int>(ImageQuality::Empty));

    // The red light set by the engine must reach the lamp. After StopEngine the window must show
    // the scanner free again and the lamp dark.
    engine.SignalSensor(SignalRedLight, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<SignalLamp>(w, "redLamp")->isLit(); }, 5000));
    engine.StopEngine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.scannerInUse(); }, 5000));
    EXPECT_FALSE(child<SignalLamp>(w, "redLamp")->isLit());
}

TEST_F(Window, EscapeAndCloseEndTheWindow) {
    ScannerWindow w(folders(), still());
    int closed = 0;
    QObject::connect(&w, &ScannerWindow::closed, [&] { ++closed; });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Escape on the gallery must close the window and emit closed once. A later close() emits it a
    // second time, so the count reaches 2.
    QTest::keyClick(child<QListWidget>(w, "gallery"), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w.isVisible());
    w.show();
    w.close();
    EXPECT_EQ(closed, 2);
}
