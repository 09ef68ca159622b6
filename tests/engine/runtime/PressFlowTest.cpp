// Presses through the engine: sensor start codes, the order of events, enrollment counting
// with poor presses and presses of other fingers, captures, presses from the feed folder,
// presses from files, presses arriving while a handler runs, and the sensor's signals.
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "RuntimeTestSupport.h"
#include "engine/image/ImageLoader.h"
#include "engine/sensor/SensorFeed.h"
#include "engine/sensor/VirtualSensor.h"
#include "engine/template/TemplateForms.h"

using namespace lumo::engine;
using namespace lumo::test;

namespace {

// An all-white 300 x 300 image; the tests below show that a press of it gives "image valid" then
// "feature 1", and neither a capture nor an enrollment step.
GrayImage blankImage() {
    GrayImage g;
    g.width = 300;
    g.height = 300;
    g.pixels.assign(300 * 300, 255);
    return g;
}

// Each test gets a fresh temporary folder, settings whose feed is temp/feed, an engine and an
// event log. Members are built in declaration order, so temp must stay above settings, which is
// made from it.
class PressFlow : public ::testing::Test {
protected:
    // The log's handlers go in before any press, so a test that assigns its own handler replaces
    // the recorder for that one event only.
    void SetUp() override {
        ensureGuiApplication();
        events.attach(engine);
    }
    // Starts the engine on first use and expects code 0. Later calls find it active and reuse the
    // same virtual sensor, so a test may call this before every press.
    VirtualSensor& sensor() {
        if (!engine.Active()) {
            EXPECT_EQ(engine.StartEngine(), 0);
        }
        VirtualSensor* s = engine.virtualSensor();
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Loads the named print from the tall set and hands it to the sensor together with its name.
    void press(const std::string& name) { sensor().press(loadImage(print(name)), name); }

    TempFolder temp;
    // virtualSettings fills only the feed and the card dump. The tests change other fields
    // (sensor, sensorSN, sensorFeed) before StartEngine, and the engine sees them then.
    EngineSettings settings = virtualSettings(temp / "feed");
    // The engine calls this lambda for its settings, so it reads the fixture's settings as they
    // are at that moment, not as they were at construction.
    FPEngine engine{[this] { return settings; }};
    EventLog events;
};

// Each case pairs a sensor setting with its StartEngine code, whether the engine is then active,
// and whether it holds a virtual sensor; only "virtual" starts with code 0.
TEST_F(PressFlow, StartCodesFollowTheSensorSetting) {
    const struct {
        const char* sensor;
        int code;
        bool active;
    } cases[] = {
        {"none", 2, false},
        {"nodriver", 1, false},
#ifdef LUMO_HAVE_LIBFPRINT
        // libfprint limited to its virtual image driver, with no virtual device: no scanner.
        {"libfprint", 2, false},
#else
        {"libfprint", 1, false},
#endif
        {"virtual", 0, true}};
    ::setenv("FP_DRIVERS_WHITELIST", "virtual_image", 1);
    ::unsetenv("FP_VIRTUAL_IMAGE");
    // Every case, failed or not, ends with StopEngine, so the next case starts from a stopped
    // engine.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        settings.sensor = c.sensor;
        EXPECT_EQ(engine.StartEngine(), c.code);
        EXPECT_EQ(engine.Active(), c.active);
        EXPECT_EQ(engine.virtualSensor() != nullptr, c.active);
        engine.StopEngine();
        EXPECT_FALSE(engine.Active());
    }
    // A setting that names no known sensor is not a return code: it is an EngineError whose
    // message carries the value as written.
    settings.sensor = "virtaul";
    try {
        engine.StartEngine();
        ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("virtaul"), std::string::npos);
    }
    // A feed folder that cannot be made is a start failure with the reason.
    settings.sensor = "virtual";
    // A plain file at temp/file means the folder temp/file/feed can never be created; StartEngine
    // reports this by throwing SensorError and leaves the engine inactive.
    std::ofstream(temp / "file") << "x";
    settings.sensorFeed = (temp / "file" / "feed").string();
    EXPECT_THROW(engine.StartEngine(), SensorError);
    EXPECT_FALSE(engine.Active());
}

// The serial is empty while stopped and the virtual sensor's default once started. After a restart
// it is settings.sensorSN, because the settings are read again at each start.
TEST_F(PressFlow, SerialNumberOfTheOpenSensor) {
    EXPECT_EQ(engine.SensorSN(), "");
    sensor();
    EXPECT_EQ(engine.SensorSN(), VirtualSensor::kDefaultSerialNumber);
    engine.StopEngine();
    settings.sensorSN = "VS-42";
    sensor();
    EXPECT_EQ(engine.SensorSN(), "VS-42");
    EXPECT_EQ(engine.StartEngine(), 0);  // already started
}

// OnCapture already sees the new template stored: the text recorded inside the handler equals
// LastTemplateAsText afterwards, and it decodes from the value the handler received.
TEST_F(PressFlow, ACaptureOutsideAnEnrollment) {
    press("102_1");
    EXPECT_EQ(events.lines, (std::vector<std::string>{"image valid", "feature 0", "capture ok"}));
    EXPECT_FALSE(events.textDuringCapture.empty());
    EXPECT_EQ(events.textDuringCapture, engine.LastTemplateAsText());
    EXPECT_EQ(TemplateForms::toText(TemplateForms::decode(events.lastCaptureTemplate)),
              events.textDuringCapture);
    // A poor press makes no capture.
    events.lines.clear();
    // The blank press reaches OnFeatureInfo with quality 1 but raises no capture, and the last
    // template stays the one from 102_1.
    sensor().press(blankImage());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"image valid", "feature 1"}));
    EXPECT_EQ(engine.LastTemplateAsText(), events.textDuringCapture);
}

// With a count of 4, EnrollIndex starts at 4 and drops by one per good press. The log reads it
// inside OnFeatureInfo before the drop, so 103_1 logs 4, the blank logs 3 and leaves it at 3, and
// 103_2, 103_3 and 103_4 log 3, 2 and 1.
TEST_F(PressFlow, FourGoodPressesEnrollAndAPoorOneDoesNotCount) {
    engine.setEnrollCount(4);
    sensor();
    engine.StartEnrollment();
    EXPECT_TRUE(engine.IsRegister());
    EXPECT_EQ(engine.EnrollIndex(), 4);
    press("103_1");
    sensor().press(blankImage());
    press("103_2");
    press("103_3");
    // Three good presses out of four leave 4 - 3 = 1; the blank between them did not count.
    EXPECT_EQ(engine.EnrollIndex(), 1);
    press("103_4");
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"image valid", "feature 0 index 4", "image valid",
                                        "feature 1 index 3", "image valid", "feature 0 index 3",
                                        "image valid", "feature 0 index 2", "image valid",
                                        "feature 0 index 1", "enroll ok"}));
    // The fourth good press ends the enrollment: IsRegister is false, the index is 0, and the
    // stored template is the one OnEnroll saw.
    EXPECT_FALSE(engine.IsRegister());
    EXPECT_EQ(engine.EnrollIndex(), 0);
    ASSERT_FALSE(events.textDuringEnroll.empty());
    EXPECT_EQ(engine.LastTemplateAsText(), events.textDuringEnroll);
    EXPECT_EQ(engine.LastTemplateValue(), events.lastEnrollTemplate);
    // The registration knows its finger and no other.
    std::string reg = events.textDuringEnroll;
    bool changed = false;
    const std::optional<std::string> sameFinger =
        engine.VerTemplateFromImageFile(print("103_6"), 0);
    ASSERT_TRUE(sameFinger.has_value());
    // The registration matches another print of finger 103 and not one of finger 107. Learning is
    // off here, so reg is not rewritten.
    EXPECT_TRUE(engine.MatchTemplateStrings(reg, *sameFinger, false, changed));
    const std::optional<std::string> otherFinger =
        engine.VerTemplateFromImageFile(print("107_1"), 0);
    ASSERT_TRUE(otherFinger.has_value());
    EXPECT_FALSE(engine.MatchTemplateStrings(reg, *otherFinger, false, changed));
    // Beside the consolidated features it keeps the other three presses as they are.
    const Template stored = TemplateForms::decodeText(reg);
    // Each of the three kept views must hold at least eight minutiae.
    ASSERT_EQ(stored.views.size(), 3u);
    for (const FeatureSet& view : stored.views) EXPECT_GE(view.minutiae.size(), 8u);
    // After the enrollment a press is a capture again.
    events.lines.clear();
    press("105_1");
    EXPECT_EQ(events.lines.back(), "capture ok");
}

// Two presses each of fingers 102 and 104 end in "enroll failed" with an empty template value.
// LastTemplateAsText is emptied rather than left at an earlier template.
TEST_F(PressFlow, PressesOfTwoFingersFailTheEnrollment) {
    engine.setEnrollCount(4);
    sensor();
    engine.StartEnrollment();
    for (const char* name : {"102_1", "102_2", "104_1", "104_2"}) press(name);
    EXPECT_EQ(events.lines.back(), "enroll failed");
    EXPECT_TRUE(events.lastEnrollTemplate.empty());
    EXPECT_EQ(engine.LastTemplateAsText(), "");
    EXPECT_FALSE(engine.IsRegister());
}

// CancelEnrollment clears IsRegister and the index. setIsRegister(true) starts again from the
// current count of 2, and the later setEnrollCount(3) does not reach the running enrollment, so
// two more presses finish it.
TEST_F(PressFlow, CancelAndRestartAnEnrollment) {
    engine.setEnrollCount(2);
    sensor();
    engine.StartEnrollment();
    press("103_1");
    EXPECT_EQ(engine.EnrollIndex(), 1);
    engine.CancelEnrollment();
    EXPECT_FALSE(engine.IsRegister());
    EXPECT_EQ(engine.EnrollIndex(), 0);
    engine.setIsRegister(true);  // as the control does before showing its dialog
    EXPECT_EQ(engine.EnrollIndex(), 2);
    engine.setEnrollCount(3);  // a running enrollment keeps its count
    press("103_2");
    press("103_3");
    EXPECT_EQ(events.lines.back(), "enroll ok");
}

// The handler replaces the log's OnFeatureInfo. On the first press only, it cancels and restarts
// the enrollment from inside the event.
TEST_F(PressFlow, AHandlerThatRestartsTheEnrollmentVoidsItsPress) {
    engine.setEnrollCount(2);
    sensor();
    engine.StartEnrollment();
    bool restart = true;
    engine.OnFeatureInfo = [&](int) {
        if (restart) {
            restart = false;
            engine.CancelEnrollment();
            engine.StartEnrollment();
        }
    };
    press("102_1");
    // Had 102_1 counted for the new enrollment, the index would read 1; it reads the full count of
    // 2.
    EXPECT_EQ(engine.EnrollIndex(), 2);  // the press was judged for the old enrollment
    press("102_2");
    EXPECT_EQ(engine.EnrollIndex(), 1);
}

// The handler presses a second image while the first press is still in its feature event. The
// second press is held until the first has raised its capture, so the two sets of events never
// interleave.
TEST_F(PressFlow, APressDuringAHandlerWaitsForTheFirstToFinish) {
    const GrayImage second = loadImage(print("103_1"));
    bool nested = true;
    std::vector<std::string> order;
    engine.OnImageReceived = [&](bool) { order.push_back("image"); };
    engine.OnCapture = [&](bool, const TemplateValue&) { order.push_back("capture"); };
    engine.OnFeatureInfo = [&](int) {
        order.push_back("feature");
        if (nested) {
            nested = false;
            sensor().press(second);  // as if it came from a nested event loop
            order.push_back("handler done");
        }
    };
    press("102_1");
    EXPECT_EQ(order, (std::vector<std::string>{"image", "feature", "handler done", "capture",
                                               "image", "feature", "capture"}));
    // A file press cannot start inside another press: its events would interleave.
    engine.OnFeatureInfo = [&](int) { engine.AddImageFromFile(print("102_2"), 0); };
    // The EngineError thrown by the nested AddImageFromFile leaves the handler and comes out of
    // the outer call.
    EXPECT_THROW(engine.AddImageFromFile(print("102_1"), 0), EngineError);
    engine.OnFeatureInfo = nullptr;
    // With the handler gone, the same call returns true, so the failed call left no press marked
    // as running.
    EXPECT_TRUE(engine.AddImageFromFile(print("102_1"), 0));  // the engine is not stuck
}

// A retry is a press with no image, a failed quality of 5 and an error text. The handler logs its
// own feature lines because it replaces the recorder's.
TEST_F(PressFlow, AStormOfRetriesDoesNotHoldBackThePressAfterIt) {
    SensorPress retry;
    retry.failedQuality = 5;
    retry.error = "press again";
    SensorPress good;
    good.image = loadImage(print("103_1"));
    bool nested = true;
    engine.OnFeatureInfo = [&](int quality) {
        events.lines.push_back("feature " + std::to_string(quality));
        if (!nested) return;
        nested = false;
        // While this handler pauses (a hint shown for a while), the scanner asks again and
        // again, then takes a press, then asks three more times.
        for (int i = 0; i < 100; ++i) engine.handlePress(retry);
        engine.handlePress(good);
        for (int i = 0; i < 3; ++i) engine.handlePress(retry);
    };
    press("102_1");
    // Traced from the list: the hundred retries queued before the good press raise no events, the
    // good press gives a full capture, and the three retries after it collapse into a single
    // "image invalid", "feature 5".
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"image valid", "feature 0", "capture ok", "image valid",
                                        "feature 0", "capture ok", "image invalid", "feature 5"}));
}

// File presses need no sensor: the enrollment and the image input begin on an engine that is never
// started, and every event is already in the log when AddImageFromFile returns.
TEST_F(PressFlow, AddImageFromFileDeliversTheEventsBeforeItReturns) {
    engine.setEnrollCount(1);
    engine.StartEnrollment();
    engine.BeginImageInput();
    EXPECT_TRUE(engine.AddImageFromFile(print("102_1"), 500));
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"image valid", "feature 0 index 1", "enroll ok"}));
    events.lines.clear();
    // The one-press enrollment ended with 102_1, so 103_1 is a capture.
    EXPECT_TRUE(engine.AddImageFromFile(print("103_1"), 0));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"image valid", "feature 0", "capture ok"}));
    const std::string blank = (temp / "blank.png").string();
    QImage white(300, 300, QImage::Format_Grayscale8);
    white.fill(255);
    ASSERT_TRUE(white.save(QString::fromStdString(blank)));
    // A blank image makes AddImageFromFile return false rather than throw.
    EXPECT_FALSE(engine.AddImageFromFile(blank, 0));
    EXPECT_FALSE(engine.Active());  // no sensor was needed
}

// Dropped files go into the folder set by settings.sensorFeed, and the sensor takes them in drop
// order. The test pumps the Qt event loop until "enroll ok" appears, for up to 20 seconds.
TEST_F(PressFlow, PressesFromTheFeedFolder) {
    engine.setEnrollCount(4);
    VirtualSensor& s = sensor();
    ASSERT_EQ(s.feedFolder(), temp / "feed");
    engine.StartEnrollment();
    // A poor press first, then four of one finger; they are taken in the order dropped.
    const std::string blank = (temp / "blank.png").string();
    QImage white(300, 300, QImage::Format_Grayscale8);
    white.fill(255);
    ASSERT_TRUE(white.save(QString::fromStdString(blank)));
    dropIntoFeed(s.feedFolder(), blank, 0);
    for (const char* name : {"103_1", "103_2", "103_3", "103_4"}) {
        dropIntoFeed(s.feedFolder(), print(name), 500);
    }
    ASSERT_TRUE(
        waitFor([&] { return !events.lines.empty() && events.lines.back() == "enroll ok"; }));
    // Five images arrive, the blank among them, but only the four prints count toward the four
    // presses.
    EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "image valid"), 5);
    // The blank is the first press: its feature line carries quality 1 and the untouched index 4.
    EXPECT_EQ(events.lines[1], "feature 1 index 4");
    // Every file taken is removed from the feed folder.
    EXPECT_TRUE(std::filesystem::is_empty(s.feedFolder()));
}

// A file that does not load as an image is still taken, so takeNextFeedFile returns true. It gives
// a failed press and no image is kept.
TEST_F(PressFlow, AFeedFileThatIsNoImageIsAFailedPress) {
    VirtualSensor& s = sensor();
    std::ofstream(s.feedFolder() / "broken.png") << "not an image";
    EXPECT_TRUE(s.takeNextFeedFile());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"image invalid", "feature 1"}));
    EXPECT_TRUE(engine.lastImage().empty());
}

// Stopping in the middle of an enrollment ends it, drops the virtual sensor and clears the serial.
TEST_F(PressFlow, StopEngineEndsEnrollmentAndPresses) {
    sensor();
    engine.StartEnrollment();
    engine.StopEngine();
    EXPECT_FALSE(engine.IsRegister());
    EXPECT_EQ(engine.virtualSensor(), nullptr);
    EXPECT_EQ(engine.SensorSN(), "");
}

// The sequence is a capture of 103_1 whose text is kept, then an enrollment of four with 103_2 as
// its first press (index now 3), then 103_4. During the image event of 103_4, the handler injects
// a fault and one more press.
TEST_F(PressFlow, AScannerFaultStopsTheEngineAndIsItsOwnEvent) {
    engine.setEnrollCount(4);
    sensor();
    press("103_1");
    const std::string capture = engine.LastTemplateAsText();
    engine.StartEnrollment();
    press("103_2");
    // The fault comes while a handler runs; a press that came after it is dropped with it.
    SensorPress fault;
    fault.fault = true;
    fault.error = "The scanner was unplugged.";
    bool nested = true;
    engine.OnImageReceived = [&](bool) {
        if (!nested) return;
        nested = false;
        engine.handlePress(fault);
        SensorPress later;
        later.image = loadImage(print("103_3"));
        engine.handlePress(later);
    };
    events.lines.clear();
    press("103_4");
    // 103_4 still reaches its feature event at index 3. The fault line that follows has no
    // "(active)", so the engine had stopped before OnSensorFault ran, and 103_3 raises nothing.
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"feature 0 index 3", "fault The scanner was unplugged."}));
    EXPECT_FALSE(engine.Active());
    EXPECT_FALSE(engine.IsRegister());
    EXPECT_EQ(engine.SensorSN(), "");
    // The unfinished enrollment leaves the last template at the earlier capture.
    EXPECT_EQ(engine.LastTemplateAsText(), capture);
    // Started again, the engine takes presses as before.
    engine.OnImageReceived = nullptr;
    events.lines.clear();
    press("105_1");
    EXPECT_EQ(events.lines, (std::vector<std::string>{"feature 0", "capture ok"}));
}

// The expected states show that codes 11, 12 and 13 drive the first, second and third signal, and
// that any non-zero value, 5 included, turns a signal on.
TEST_F(PressFlow, SignalsKeepTheirStateOnTheVirtualSensor) {
    EXPECT_EQ(engine.SignalSensor(SignalGreenLight, 1), 0);  // not started: nothing to signal
    VirtualSensor& s = sensor();
    int changes = 0;
    s.onSignalsChanged = [&](const SensorSignals&) { ++changes; };
    EXPECT_EQ(engine.SignalSensor(11, 1), 1);
    EXPECT_EQ(engine.SignalSensor(13, 1), 1);
    EXPECT_EQ(s.signalState(), (SensorSignals{true, false, true}));
    EXPECT_EQ(engine.SignalSensor(11, 0), 1);
    EXPECT_EQ(engine.SignalSensor(12, 5), 1);
    EXPECT_EQ(s.signalState(), (SensorSignals{false, true, true}));
    // Each of the four accepted calls raised one change notification.
    EXPECT_EQ(changes, 4);
    // Codes 0, 10 and 14, outside 11 to 13, throw EngineError.
    for (int code : {0, 10, 14}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(engine.SignalSensor(code, 1), EngineError);
    }
}

TEST_F(PressFlow, AnEngineBeingDestroyedCallsNoSensorHandler) {
    // Handlers often hold references into their owner, which may be gone by then.
    auto calls = std::make_shared<int>(0);
    {
        // A separate engine is built and destroyed inside the block. Its handler counts through a
        // shared_ptr, so the counter outlives the lambda and the sensor.
        FPEngine own{[this] { return settings; }};
        ASSERT_EQ(own.StartEngine(), 0);
        own.virtualSensor()->onSignalsChanged = [calls](const SensorSignals&) { ++*calls; };
        ASSERT_EQ(own.SignalSensor(SignalGreenLight, 1), 1);
        EXPECT_EQ(*calls, 1);
    }
    // Destroying the engine raised no further notification: the count is still 1.
    EXPECT_EQ(*calls, 1);
}

}  // namespace
