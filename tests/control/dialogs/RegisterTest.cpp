// The enrollment dialog driven by the scripted engine's events, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "control/dialogs/HandMap.h"
#include "control/dialogs/LedLamp.h"
#include "control/dialogs/Register.h"
#include "tests/control/dialogs/DialogFixture.h"

namespace lumo::dialogs {
namespace {

using language::MsgKey;
using test::Sound;

// Drives the finger enrollment dialog offscreen through the fixture's scripted engine, recording
// presenter, sound and delay fakes, and checks its layout, hand-picture colours, LED progress,
// hint texts, sound cues and the shared template tables. The fixture builds one dialog on the
// shared engine. prepare() runs PrepareEngine and clears the fakes. click() picks a finger by its
// hand-map seed point. press() and enroll() fire image, feature and enroll events in the order an
// enrollment produces them. The four colours are the ones read back from the pictures: white for
// unenrolled, yellow for selected, lime for enrolled, and silver for a failed finger and for the
// frame's border.
const QColor kWhite(255, 255, 255), kYellow(255, 255, 0), kLime(0, 255, 0), kSilver(192, 192, 192);

class RegisterTest : public test::DialogFixture {
protected:
    RegisterTest() {
        // Entries left by an earlier dialog must be emptied by the next one's creation.
        control::fingerTemplateTables().registration[4] = "old";
        // The dialog reports boxes to the fixture's presenter, and setEngine receives the same
        // scripted engine in both of its two roles.
        dialog = std::make_unique<TFMRegister>(nullptr, boxes);
        dialog->setEngine(&engine, &engine);
    }

    // The engine started and the events connected, as Register does before showing.
    void prepare() {
        engine.active = true;
        ASSERT_TRUE(dialog->PrepareEngine());
        // All ten fingers start unenrolled, so clicking any of them begins an enrollment.
        dialog->ShowFingerFlags("0000000000");
        // isRegister is set only after PrepareEngine, so events fired later count as
        // enrollment-mode events. Clearing calls and sounds keeps setup traffic out of each test's
        // expectations.
        engine.isRegister = true;
        engine.clearCalls();
        sounds->clear();
    }

    // Reads the pixel at the finger's seed point, the spot the dialog fills with that finger's
    // state colour.
    QColor fingerColour(int finger) const {
        return dialog->ImgFinger()->Picture().pixelColor(HandMap::seed(finger));
    }
    void click(int finger) { clickFinger(dialog->ImgFinger(), HandMap::seed(finger)); }

    // One press of the running enrollment with EnrollIndex `index`, judged good or poor.
    void press(int index, int quality = 0) {
        engine.enrollIndex = index;
        // The image event comes first and the feature event second. The feature event carries the
        // quality that decides whether the count advances: 0 is good, and any nonzero value is
        // poor, as the press table shows.
        engine.fireImageReceived(true);
        engine.fireFeatureInfo(quality);
    }
    // A whole good enrollment of a finger whose template will be `templateText`.
    void enroll(int finger, const std::string& templateText) {
        click(finger);
        // Indexes run down from 4 to 1, which drives lblCount through 3, 2, 1 and 0.
        for (int index = 4; index >= 1; --index) press(index);
        // Replies are scripted before the enroll event because the success handler asks the engine
        // for the registration text and its verification form. The tables test expects the
        // verification form to carry the v- prefix.
        engine.willReturn("LastTemplateAsText", templateText);
        engine.willReturn("TemplateToText", "v-" + templateText);
        engine.fireEnroll(true, {});
    }

    enum class Led { Hidden, Off, On, Blinking };
    Led led(int n) const {
        LedLamp* l = dialog->Led(n);
        // Hidden outranks blinking and blinking outranks lit, so a hidden lamp reads Hidden
        // whatever its other flags say.
        if (l->isHidden()) return Led::Hidden;
        if (l->isBlinking()) return Led::Blinking;
        return l->isLit() ? Led::On : Led::Off;
    }
    std::vector<Led> leds() const { return {led(1), led(2), led(3), led(4)}; }

    std::unique_ptr<TFMRegister> dialog;
};

TEST_F(RegisterTest, CreationSetsTextsAndHidesTheProgress) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), text(MsgKey::sRegisterTitle));
    EXPECT_EQ(dialog->BitBtnOK()->text().toStdString(), text(MsgKey::sBtnOK));
    EXPECT_EQ(dialog->BitBtnCancel()->text().toStdString(), text(MsgKey::sBtnCancel));
    EXPECT_EQ(dialog->lblMsg()->text().toStdString(), text(MsgKey::sEnrollMessage));
    EXPECT_EQ(
        dialog->fcLblHint()->text(),
        QStringLiteral("Please place your finger on the Vantor scanner to start registration."));
    // Fixed pixel layout. The four LEDs sit 20 pixels apart, from x 245 for lamp 1 to x 305 for
    // lamp 4, on the message label's row.
    EXPECT_EQ(dialog->size(), QSize(617, 431));
    EXPECT_EQ(dialog->ImgFinger()->geometry(), QRect(50, 210, 257, 150));
    EXPECT_TRUE(dialog->ImgFinger()->Transparent());
    EXPECT_EQ(dialog->ImgEllipse()->geometry(), QRect(419, 168, 150, 208));
    EXPECT_EQ(dialog->BitBtnOK()->geometry(), QRect(413, 385, 80, 25));
    EXPECT_EQ(dialog->BitBtnCancel()->geometry(), QRect(496, 385, 80, 25));
    EXPECT_EQ(dialog->lblMsg()->pos(), QPoint(20, 166));
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(dialog->Led(n)->pos(), QPoint(225 + 20 * n, 166));
    EXPECT_FALSE(dialog->BitBtnOK()->isEnabled());
    EXPECT_TRUE(dialog->ImgEllipse()->isHidden());
    EXPECT_TRUE(dialog->lblMsg()->isHidden());
    EXPECT_TRUE(dialog->lblCount()->isHidden());
    EXPECT_EQ(leds(), std::vector<Led>(4, Led::Hidden));
    EXPECT_EQ(dialog->FingerIndex(), 0);
    EXPECT_TRUE(dialog->TemplateText().empty());
    // Emptied by creation, although the fixture put "old" at index 4 just before.
    EXPECT_EQ(control::fingerTemplateTables().registration[4], "");
    // The empty frame has the same size as ImgEllipse's geometry, 150 by 208.
    EXPECT_EQ(dialog->framePicture().size(), QSize(150, 208));
}

TEST_F(RegisterTest, PrepareEngineByStartCode) {
    // Each row pairs the engine's state and StartEngine reply with the outcome. Code 0 succeeds.
    // Codes 1 and 2 fail with an error box and a StopEngine. Any other code still returns true but
    // stops the engine and leaves the picture disabled. A throw fails with the initialization box
    // and does not stop the engine.
    const struct {
        const char* what;
        bool active;
        std::optional<int> code;  // none: StartEngine throws
        bool result;
        std::optional<MsgKey> box;
        bool pictureEnabled;
        bool stopped;
    } cases[] = {
        {"already started", true, 0, true, std::nullopt, true, false},
        {"started now", false, 0, true, std::nullopt, true, false},
        {"no driver", false, 1, false, MsgKey::sNotInstallDriver, false, true},
        {"no sensor", false, 2, false, MsgKey::sNotConnectSensor, false, true},
        {"other code", false, 7, true, std::nullopt, false, true},
        {"start error", false, std::nullopt, false, MsgKey::sInitializationFailed, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine, presenter and dialog for each row, so calls and boxes do not carry over
        // between rows.
        test::ScriptedEngine e;
        test::RecordingPresenter b;
        TFMRegister d(nullptr, b);
        d.setEngine(&e, &e);
        e.active = c.active;
        if (c.code)
            e.willReturn("StartEngine", *c.code);
        else
            e.willThrow("StartEngine", "driver crashed");
        // Kept so the "other code" row can show that the hint was left unchanged.
        const QString before = d.fcLblHint()->text();
        EXPECT_EQ(d.PrepareEngine(), c.result);
        EXPECT_EQ(e.callsNamed({"StartEngine"}).size(), c.active ? 0u : 1u);
        EXPECT_EQ(e.callsNamed({"StopEngine"}).size(), c.stopped ? 1u : 0u);
        EXPECT_EQ(d.FingerPictureEnabled(), c.pictureEnabled);
        if (c.box) {
            ASSERT_EQ(b.boxes().size(), 1u);
            EXPECT_EQ(b.boxes()[0].text, text(*c.box));
            EXPECT_EQ(b.boxes()[0].icon, control::MessageIcon::Error);
            EXPECT_EQ(d.fcLblHint()->text().toStdString(), text(*c.box));
        } else {
            EXPECT_TRUE(b.boxes().empty());
            // Only the code-0 rows get the select-finger hint. Code 7 leaves the hint text as it
            // was.
            if (c.code == 0)
                EXPECT_EQ(d.fcLblHint()->text().toStdString(),
                          text(MsgKey::sSelectFingerToRegister));
            else
                EXPECT_EQ(d.fcLblHint()->text(), before);
        }
        // The events are connected in every case, after a CancelEnrollment.
        EXPECT_EQ(e.callsNamed({"CancelEnrollment"}).size(), 1u);
        EXPECT_TRUE(e.OnEnroll && e.OnFeatureInfo && e.OnImageReceived);
        EXPECT_FALSE(e.OnCapture);
    }
}

TEST_F(RegisterTest, DestroyingTheDialogDisconnectsIt) {
    // Code 2 makes PrepareEngine fail, yet the events are still connected, so the checks below
    // show that destruction alone clears them.
    engine.willReturn("StartEngine", 2);
    EXPECT_FALSE(dialog->PrepareEngine());
    dialog.reset();
    EXPECT_FALSE(engine.OnEnroll);
    EXPECT_FALSE(engine.OnFeatureInfo);
    EXPECT_FALSE(engine.OnImageReceived);
    engine.fireEnroll(true, {});  // nobody listens: no crash
}

TEST_F(RegisterTest, ShowFingerFlagsMarksEnrolledFingers) {
    // A '1' at positions 2, 7 and 9 marks those fingers lime. The 'x' at position 8 and the absent
    // tenth character both count as not enrolled.
    dialog->ShowFingerFlags("0100001x1");
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(fingerColour(n), (n == 2 || n == 7 || n == 9) ? kLime : kWhite);
    }
    // The string is stored verbatim, odd characters and short length included.
    EXPECT_EQ(dialog->FingerFlags(), "0100001x1");
    // A longer string is stored whole. Finger 2 turns back to white, so each call redraws from the
    // new flags alone.
    dialog->ShowFingerFlags("0000000000111");
    EXPECT_EQ(fingerColour(2), kWhite);
    EXPECT_EQ(dialog->FingerFlags(), "0000000000111");
}

TEST_F(RegisterTest, FourGoodPressesAndAPoorOne) {
    prepare();
    // Clicking an unenrolled finger with the engine ready starts one enrollment. The finger turns
    // yellow, the count shows 4, the first LED blinks, the frame is shown empty and the wait cue
    // is requested with its flag set.
    click(3);
    EXPECT_EQ(dialog->FingerIndex(), 3);
    EXPECT_EQ(fingerColour(3), kYellow);
    EXPECT_EQ(dialog->fcLblHint()->text().toStdString(), text(MsgKey::sPressFinger));
    EXPECT_EQ(dialog->lblCount()->text(), QStringLiteral("4"));
    EXPECT_FALSE(dialog->lblCount()->isHidden());
    EXPECT_FALSE(dialog->lblMsg()->isHidden());
    EXPECT_FALSE(dialog->ImgEllipse()->isHidden());
    EXPECT_EQ(dialog->ellipsePicture(), dialog->framePicture());
    EXPECT_EQ(leds(), (std::vector<Led>{Led::Blinking, Led::Off, Led::Off, Led::Off}));
    EXPECT_EQ(engine.callsNamed({"StartEnrollment"}).size(), 1u);
    EXPECT_EQ(sounds->requests(), (std::vector<Sound>{{"WaitFor.wav", true}}));

    // Each press sets EnrollIndex and a quality. A good press shows a count one less than the
    // index, e.g. index 4 gives "3". A poor press keeps the previous count and lamps.
    const struct {
        int index;
        int quality;
        const char* count;
        std::vector<Led> lights;
    } presses[] = {
        {4, 0, "3", {Led::On, Led::Blinking, Led::Off, Led::Off}},
        {3, 5, "3", {Led::On, Led::Blinking, Led::Off, Led::Off}},  // poor: nothing moves
        {3, 0, "2", {Led::On, Led::On, Led::Blinking, Led::Off}},
        {2, 0, "1", {Led::On, Led::On, Led::On, Led::Blinking}},
        {1, 0, "0", {Led::On, Led::On, Led::On, Led::On}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.index * 10 + p.quality);
        sounds->clear();
        engine.enrollIndex = p.index;
        engine.clearCalls();
        // Each image is drawn with DrawImage at those fixed coordinates, and the border pixel at
        // (5,100) stays silver.
        engine.fireImageReceived(true);
        // The image is drawn into the frame on silver.
        EXPECT_EQ(engine.callsNamed({"DrawImage"}),
                  (std::vector<std::string>{"DrawImage(10, 15, 130, 183)"}));
        EXPECT_EQ(dialog->ellipsePicture().pixelColor(5, 100), kSilver);
        bool crossShown = false;
        // The delay hook samples the picture in the middle of the pause. A poor press shows a red
        // cross at the centre and the poor-quality hint during a single 2000 ms delay. Afterwards
        // the frame is emptied and the press hint returns.
        delays.onDelay = [&](std::uint32_t) {
            crossShown = dialog->ellipsePicture().pixelColor(75, 95) == QColor(255, 0, 0);
            EXPECT_EQ(dialog->fcLblHint()->text().toStdString(),
                      text(MsgKey::sFingerprintQualityIsPoor));
        };
        const size_t delaysBefore = delays.requests().size();
        engine.fireFeatureInfo(p.quality);
        delays.onDelay = nullptr;
        EXPECT_EQ(dialog->lblCount()->text(), QString::fromLatin1(p.count));
        EXPECT_EQ(leds(), p.lights);
        EXPECT_EQ(crossShown, p.quality != 0);
        EXPECT_EQ(delays.requests().size() - delaysBefore, p.quality != 0 ? 1u : 0u);
        EXPECT_EQ(dialog->fcLblHint()->text().toStdString(),
                  text(p.quality ? MsgKey::sFingerprintQualityIsPoor : MsgKey::sPressFinger));
        // Afterwards the empty frame again.
        EXPECT_EQ(dialog->ellipsePicture(), dialog->framePicture());
        std::vector<Sound> expected{{"Acquired.wav", false}};
        // The wait cue follows the acquired cue only while presses remain, so the last press at
        // index 1 plays Acquired alone.
        if (p.index > 1) expected.push_back({"WaitFor.wav", false});
        EXPECT_EQ(sounds->requests(), expected);
    }
    // Only the one poor press paused, so the whole run recorded a single 2000 ms delay.
    EXPECT_EQ(delays.requests(), (std::vector<std::uint32_t>{2000}));
}

TEST_F(RegisterTest, CrossCorners) {
    // DrawCross paints straight onto the ellipse picture without any enrollment running.
    dialog->DrawCross();
    const QImage& p = dialog->ellipsePicture();
    const QColor red(255, 0, 0);
    // Inside both bars near their ends, and the centre where they cross.
    for (QPoint inside :
         {QPoint(51, 43), QPoint(99, 43), QPoint(51, 148), QPoint(99, 148), QPoint(75, 95)}) {
        // Packs the point into one trace number, e.g. (51,43) gives 51043.
        SCOPED_TRACE(inside.x() * 1000 + inside.y());
        EXPECT_EQ(p.pixelColor(inside), red);
    }
    // Outside: left and right of the crossing, above the bars.
    for (QPoint outside : {QPoint(40, 95), QPoint(110, 95), QPoint(75, 38), QPoint(75, 155)})
        EXPECT_NE(p.pixelColor(outside), red);
}

TEST_F(RegisterTest, FingerTwoThenSevenInOneShowing) {
    prepare();
    int result = -1;
    // The steps run once the dialog is showing inside exec(), and clicking OK there is what lets
    // exec return Accepted.
    whileShown([&] {
        enroll(2, "T2");
        EXPECT_TRUE(dialog->BitBtnOK()->isEnabled());
        // Focus is only checked when the window is active, which it may not be offscreen.
        EXPECT_TRUE(dialog->BitBtnOK()->hasFocus() || !dialog->isActiveWindow());
        EXPECT_EQ(fingerColour(2), kLime);
        EXPECT_EQ(dialog->fcLblHint()->text().toStdString(), text(MsgKey::sRegisterSuccess));
        EXPECT_EQ(leds(), std::vector<Led>(4, Led::Hidden));
        EXPECT_TRUE(dialog->ImgEllipse()->isHidden());
        // A second enrollment in the same showing replaces FingerIndex and TemplateText, while
        // flags and tables keep both fingers.
        enroll(7, "T7");
        QTest::mouseClick(dialog->BitBtnOK(), Qt::LeftButton);
    });
    result = dialog->exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog->FingerFlags(), "0100001000");
    EXPECT_EQ(dialog->FingerIndex(), 7);
    EXPECT_EQ(dialog->TemplateText(), "T7");
    const auto& tables = control::fingerTemplateTables();
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(tables.registration[size_t(n - 1)], n == 2 ? "T2" : n == 7 ? "T7" : "");
        EXPECT_EQ(tables.verification[size_t(n - 1)], n == 2 ? "v-T2" : n == 7 ? "v-T7" : "");
    }
    // Closing disconnected the dialog and freed the hand picture.
    EXPECT_FALSE(engine.OnEnroll);
    EXPECT_FALSE(engine.OnImageReceived);
    // ImgFinger returns null once the dialog has closed and released the hand picture.
    EXPECT_EQ(dialog->ImgFinger(), nullptr);
    // The cues of two enrollments: start, three waits after the first three presses, success.
    std::vector<Sound> one{{"WaitFor.wav", true}};
    for (int i = 0; i < 3; ++i)
        one.insert(one.end(), {{"Acquired.wav", false}, {"WaitFor.wav", false}});
    one.insert(one.end(), {{"Acquired.wav", false}, {"RegSuc.wav", false}});
    std::vector<Sound> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(sounds->requests(), both);
    // One 500 ms pause for each of the two successes.
    EXPECT_EQ(delays.requests(), (std::vector<std::uint32_t>{500, 500}));
}

TEST_F(RegisterTest, FailedEnrollmentMarksTheFingerSilverAndCanBeRepeated) {
    prepare();
    click(4);
    press(4);
    engine.fireEnroll(false, {});
    // A failure paints the finger silver, sets the failed hint and plays the fail cue. OK stays
    // disabled, and the flags and template are unchanged.
    EXPECT_EQ(fingerColour(4), kSilver);
    EXPECT_EQ(dialog->fcLblHint()->text().toStdString(), text(MsgKey::sRegisterFailed));
    EXPECT_EQ(sounds->fileNames().back(), "RegFail.wav");
    EXPECT_FALSE(dialog->BitBtnOK()->isEnabled());
    EXPECT_EQ(dialog->FingerFlags(), "0000000000");
    EXPECT_TRUE(dialog->TemplateText().empty());
    // A silver finger starts a new enrollment.
    engine.clearCalls();
    click(4);
    EXPECT_EQ(fingerColour(4), kYellow);
    EXPECT_EQ(engine.callsNamed({"StartEnrollment"}).size(), 1u);
}

TEST_F(RegisterTest, ClickingAnEnrolledFingerOnlySelectsIt) {
    prepare();
    dialog->ShowFingerFlags("0010000000");
    // Finger 3 is already enrolled. The click only moves FingerIndex: no engine calls, no progress
    // widgets, no sound, and the finger stays lime.
    engine.isRegister = false;
    click(3);
    EXPECT_EQ(dialog->FingerIndex(), 3);
    EXPECT_TRUE(engine.callsNamed({"StartEnrollment", "CancelEnrollment"}).empty());
    EXPECT_TRUE(dialog->lblCount()->isHidden());
    EXPECT_TRUE(dialog->ImgEllipse()->isHidden());
    EXPECT_EQ(leds(), std::vector<Led>(4, Led::Hidden));
    EXPECT_TRUE(sounds->requests().empty());
    EXPECT_EQ(fingerColour(3), kLime);
}

TEST_F(RegisterTest, ClickingNothingCancelsTheRunningEnrollment) {
    prepare();
    click(6);
    press(4);
    engine.clearCalls();
    const struct {
        const char* what;
        QPoint point;
    } places[] = {{"palm", {58, 112}}, {"background", {3, 3}}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        clickFinger(dialog->ImgFinger(), place.point);
        EXPECT_EQ(engine.callsNamed({"CancelEnrollment"}).size(), 1u);
        EXPECT_EQ(fingerColour(6), kWhite);
        EXPECT_EQ(dialog->FingerIndex(), 6);
        EXPECT_TRUE(dialog->lblCount()->isHidden());
        EXPECT_TRUE(dialog->ImgEllipse()->isHidden());
        EXPECT_EQ(leds(), std::vector<Led>(4, Led::Hidden));
        engine.clearCalls();
        click(6);  // start again for the next place
        engine.clearCalls();
    }
}

TEST_F(RegisterTest, EventsOutsideEnrollmentModeAreIgnored) {
    prepare();
    click(1);
    // With the engine out of registration mode, image and feature events are dropped: nothing is
    // drawn, the count stays at 4 and no sound is played.
    engine.isRegister = false;
    engine.clearCalls();
    sounds->clear();
    press(4);
    EXPECT_TRUE(engine.callsNamed({"DrawImage"}).empty());
    EXPECT_EQ(dialog->lblCount()->text(), QStringLiteral("4"));
    EXPECT_TRUE(sounds->requests().empty());
}

TEST_F(RegisterTest, CancelBeforeAndAfterASuccess) {
    // Cancel asks only after a success in this showing. Yes accepts with the new template. No
    // rejects and clears TemplateText, yet flags and tables already hold the new finger either
    // way.
    const struct {
        const char* what;
        bool enrolled;
        std::optional<control::MessageAnswer> answer;
        int result;
        const char* templateText;
    } cases[] = {
        {"before any success", false, std::nullopt, QDialog::Rejected, ""},
        {"after a success, Yes", true, control::MessageAnswer::Yes, QDialog::Accepted, "T5"},
        {"after a success, No", true, control::MessageAnswer::No, QDialog::Rejected, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingPresenter b;
        TFMRegister d(nullptr, b);
        d.setEngine(&engine, &engine);
        dialog.reset();  // the fixture's dialog must not stay connected
        engine.active = true;
        d.PrepareEngine();
        d.ShowFingerFlags("0000000000");
        engine.isRegister = true;
        // Queues the presenter's reply to the single warning box.
        if (c.answer) b.answerNext(*c.answer);
        whileShown([&] {
            if (c.enrolled) {
                clickFinger(d.ImgFinger(), HandMap::seed(5));
                engine.willReturn("LastTemplateAsText", std::string("T5"));
                engine.fireEnroll(true, {});
            }
            QTest::mouseClick(d.BitBtnCancel(), Qt::LeftButton);
        });
        EXPECT_EQ(d.exec(), c.result);
        EXPECT_EQ(b.boxes().size(), c.enrolled ? 1u : 0u);
        if (c.enrolled) {
            EXPECT_EQ(b.boxes()[0].text, text(MsgKey::sCancelFingerprintChanged));
            EXPECT_EQ(b.boxes()[0].buttons, control::MessageButtons::YesNo);
            EXPECT_EQ(b.boxes()[0].icon, control::MessageIcon::Warning);
            // Flags and tables keep the new finger either way.
            EXPECT_EQ(d.FingerFlags(), "0000100000");
            EXPECT_EQ(control::fingerTemplateTables().registration[4], "T5");
        }
        EXPECT_EQ(d.TemplateText(), c.templateText);
    }
}

TEST_F(RegisterTest, EscapeAsksLikeCancelAndTheCloseBoxDoesNot) {
    prepare();
    // Escape goes through the same question as Cancel, answered No here, so the dialog rejects and
    // the template is cleared.
    boxes.answerNext(control::MessageAnswer::No);
    whileShown([&] {
        click(2);
        engine.willReturn("LastTemplateAsText", std::string("T2"));
        engine.fireEnroll(true, {});
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(dialog->TemplateText().empty());

    // The second dialog shares the presenter, so the box count still includes the first question.
    // Closing its window rejects without asking and keeps the template.
    TFMRegister second(nullptr, boxes);
    dialog.reset();
    second.setEngine(&engine, &engine);
    second.PrepareEngine();
    second.ShowFingerFlags("0000000000");
    whileShown([&] {
        clickFinger(second.ImgFinger(), HandMap::seed(2));
        engine.willReturn("LastTemplateAsText", std::string("T2"));
        engine.fireEnroll(true, {});
        second.close();
    });
    EXPECT_EQ(second.exec(), QDialog::Rejected);
    EXPECT_EQ(boxes.boxes().size(), 1u);  // no new question
    EXPECT_EQ(second.TemplateText(), "T2");
}

TEST_F(RegisterTest, AutoRegisterClosesAfterTheFirstResult) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success);
        test::RecordingPresenter b;
        TFMRegister d(nullptr, b);
        dialog.reset();
        d.setEngine(&engine, &engine);
        engine.active = true;
        d.PrepareEngine();
        d.ShowFingerFlags("0000000100");
        // What Register does for default finger 8 with auto register on.
        ASSERT_TRUE(d.FingerPictureEnabled());
        // CloseAfterFirstResult hides both buttons. SelectDefaultFinger then starts an enrollment
        // of finger 8 even though its flag is set, and paints it in the selection colour.
        d.CloseAfterFirstResult();
        EXPECT_TRUE(d.BitBtnOK()->isHidden());
        EXPECT_TRUE(d.BitBtnCancel()->isHidden());
        engine.clearCalls();
        d.SelectDefaultFinger(8);
        EXPECT_EQ(engine.callsNamed({"StartEnrollment"}).size(), 1u);  // even though enrolled
        EXPECT_EQ(d.ImgFinger()->CurColor(), TFMRegister::kSelection);
        engine.isRegister = true;
        // The first enroll result, good or bad, closes the dialog as Rejected with no box. Only a
        // success leaves the template set.
        whileShown([&] {
            engine.willReturn("LastTemplateAsText", std::string("T8"));
            engine.fireEnroll(success, {});
        });
        EXPECT_EQ(d.exec(), QDialog::Rejected);
        EXPECT_EQ(d.TemplateText(), success ? "T8" : "");
        EXPECT_EQ(d.FingerIndex(), 8);
        EXPECT_TRUE(b.boxes().empty());
    }
}

TEST_F(RegisterTest, AnEngineErrorInAHandlerIsShownAndTheDialogStays) {
    prepare();
    click(1);
    // An exception thrown by the engine inside the enroll handler is caught and shown as a box
    // with its message. The template stays empty and the dialog stays open.
    engine.willThrow("LastTemplateAsText", "template store full");
    engine.fireEnroll(true, {});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "template store full");
    EXPECT_TRUE(dialog->TemplateText().empty());
}

TEST_F(RegisterTest, ShortFingerStatusIsFilledUpOnSuccess) {
    prepare();
    // Flags shorter than the finger number are padded with '0' before finger 7 is set, giving
    // "0100001".
    dialog->ShowFingerFlags("01");
    click(7);
    engine.willReturn("LastTemplateAsText", std::string("T7"));
    engine.fireEnroll(true, {});
    EXPECT_EQ(dialog->FingerFlags(), "0100001");
}

TEST_F(RegisterTest, LightStagesOutsideTheTableChangeNothing) {
    // Stages 6 and -1 lie outside the table and leave stage 3's lamps untouched. Stage 1 blinks
    // only the first lamp, and stage 0 hides all four.
    dialog->SetLedStage(3);
    const auto before = leds();
    dialog->SetLedStage(6);
    dialog->SetLedStage(-1);
    EXPECT_EQ(leds(), before);
    dialog->SetLedStage(1);
    EXPECT_EQ(leds(), (std::vector<Led>{Led::Blinking, Led::Off, Led::Off, Led::Off}));
    dialog->SetLedStage(0);
    EXPECT_EQ(leds(), std::vector<Led>(4, Led::Hidden));
}

}  // namespace
}  // namespace lumo::dialogs
