// The verification dialog driven by the scripted engine's events, offscreen.
#include <gtest/gtest.h>

#include <QLabel>

#include "control/dialogs/Check.h"
#include "tests/control/dialogs/DialogFixture.h"

namespace lumo::dialogs {
namespace {

using language::MsgKey;
using test::Sound;

// The dialog gets a null parent and the fixture's recording presenter, so any message box it
// raises is recorded rather than shown.
class CheckTest : public test::DialogFixture {
protected:
    CheckTest() {
        dialog = std::make_unique<TFMCheck>(nullptr, boxes);
        dialog->setEngine(&engine, &engine);
        // With the engine already active, PrepareEngine takes the "already started" path and does
        // not call StartEngine.
        engine.active = true;
    }

    // Matching mode against "REG" with the given attempts, as Verify sets it up.
    void matching(int tries) {
        // PrepareEngine runs first, as in the Verify setup, and sets the select-finger hint. The
        // WaitFor.wav it requests is cleared below, so each test sees only the sounds that its
        // presses cause.
        dialog->PrepareEngine();
        dialog->TriesLeft = tries;
        dialog->RegTemplate = "REG";
        dialog->VerifyMode = true;
        // ConnectEvents sets the engine's OnCapture, OnImageReceived and OnFeatureInfo handlers,
        // so the events fired by press() only reach the dialog after this call.
        dialog->ConnectEvents();
        sounds->clear();
    }
    // One press: image, good feature, capture with template text `capture`.
    void press(const std::string& capture) {
        // A quality of 0 is a good press. The scripted LastTemplateAsText reply is queued before
        // the capture fires, because the capture handler reads it as the verification template.
        engine.fireImageReceived(true);
        engine.fireFeatureInfo(0);
        engine.willReturn("LastTemplateAsText", capture);
        engine.fireCapture(true, {});
    }
    std::string hint() const { return dialog->fcLblHint()->text().toStdString(); }

    // It is held by unique_ptr so that a test can destroy the dialog early, either to check the
    // disconnect or to keep it off the engine while building its own dialog.
    std::unique_ptr<TFMCheck> dialog;
};

TEST_F(CheckTest, Creation) {
    EXPECT_EQ(dialog->windowTitle().toStdString(), text(MsgKey::sVerifyTitle));
    EXPECT_TRUE(dialog->VerifyMode);
    EXPECT_TRUE(dialog->VerTemplate.empty());
    EXPECT_TRUE(dialog->RegTemplate.empty());
    EXPECT_FALSE(dialog->TimerCloseWindow()->isActive());
    EXPECT_EQ(dialog->size(), QSize(389, 401));
    EXPECT_EQ(dialog->ImgEllipse()->geometry(), QRect(127, 155, 150, 208));
    EXPECT_EQ(dialog->fcLblHint()->geometry(), QRect(16, 72, 350, 57));
    // Before any image arrives, the ellipse shows the frame picture unchanged.
    EXPECT_EQ(dialog->ellipsePicture(), dialog->framePicture());
}

// A StartEngine code of 0 returns true. Codes 1 and 2 return false with a message box and a
// StopEngine call. An unknown code such as 9 returns true but leaves the hint untouched and still
// stops the engine. A throw returns false with an initialisation box and no StopEngine call.
TEST_F(CheckTest, PrepareEngineByStartCode) {
    const struct {
        const char* what;
        bool active;
        std::optional<int> code;
        bool result;
        std::optional<MsgKey> hint;  // none: unchanged
        bool box;
        std::vector<Sound> sounds;
        bool stopped;
    } cases[] = {
        {"already started",
         true,
         0,
         true,
         MsgKey::sSelectFingerToVerify,
         false,
         {{"WaitFor.wav", true}},
         false},
        {"started now",
         false,
         0,
         true,
         MsgKey::sSelectFingerToVerify,
         false,
         {{"WaitFor.wav", false}},
         false},
        {"no driver", false, 1, false, MsgKey::sNotInstallDriver, true, {}, true},
        {"no sensor", false, 2, false, MsgKey::sNotConnectSensor, true, {}, true},
        {"other code", false, 9, true, std::nullopt, false, {}, true},
        {"start error", false, std::nullopt, false, MsgKey::sInitializationFailed, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh engine and presenter, so recorded calls and boxes do not carry
        // over from earlier cases.
        test::ScriptedEngine e;
        test::RecordingPresenter b;
        TFMCheck d(nullptr, b);
        d.setEngine(&e, &e);
        e.active = c.active;
        if (c.code)
            e.willReturn("StartEngine", *c.code);
        else
            e.willThrow("StartEngine", "boom");
        sounds->clear();
        EXPECT_EQ(d.PrepareEngine(), c.result);
        // The hint label starts empty, so "unchanged" is checked as the empty string.
        EXPECT_EQ(d.fcLblHint()->text().toStdString(), c.hint ? text(*c.hint) : "");
        // ASSERT rather than EXPECT, so the box text is only read when exactly one box exists.
        ASSERT_EQ(b.boxes().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(b.boxes()[0].text, text(*c.hint));
        }
        EXPECT_EQ(sounds->requests(), c.sounds);
        EXPECT_EQ(e.callsNamed({"StopEngine"}).size(), c.stopped ? 1u : 0u);
    }
}

TEST_F(CheckTest, ThreeTriesOfNonMatchesCloseWithCancel) {
    matching(3);
    // setAnswer gives every MatchTemplateStrings call the same false reply. Trace with 3 tries: V1
    // leaves 2, V2 leaves 1, and V3 reaches 0 and closes the dialog.
    engine.setAnswer("MatchTemplateStrings", false);
    std::vector<std::string> hintsAtDelay;
    // The presses are queued to run inside exec's modal loop, so the close on the third non-match
    // is what makes exec return.
    whileShown([&] {
        press("V1");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(hint(), text(MsgKey::sSelectFingerToVerify));
        EXPECT_EQ(dialog->TriesLeft, 2);
        press("V2");
        press("V3");
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialog->VerTemplate, "V3");
    EXPECT_EQ(dialog->TriesLeft, 0);
    EXPECT_EQ(hint(), text(MsgKey::sVerifyFailed));
    EXPECT_EQ(engine.callsNamed({"MatchTemplateStrings"}),
              (std::vector<std::string>{"MatchTemplateStrings(REG, V1, false)",
                                        "MatchTemplateStrings(REG, V2, false)",
                                        "MatchTemplateStrings(REG, V3, false)"}));
    // Per press: a 1 s pause after the image; after a non-match with tries left 0.5 s.
    EXPECT_EQ(delays.requests(), (std::vector<std::uint32_t>{1000, 500, 1000, 500, 1000}));
    // Each press that leaves tries gives Acquired then WaitFor. The last press gives only
    // Acquired, for five sounds in all.
    const std::vector<Sound> retry{{"Acquired.wav", false}, {"WaitFor.wav", false}};
    std::vector<Sound> expected = retry;
    expected.insert(expected.end(), retry.begin(), retry.end());
    expected.push_back({"Acquired.wav", false});
    EXPECT_EQ(sounds->requests(), expected);
    EXPECT_FALSE(engine.OnCapture);  // disconnected on closing
}

// Two queued replies, false then true: the first press uses one try, and the second press matches
// and closes with Accepted.
TEST_F(CheckTest, MatchOnTheSecondTryClosesWithOk) {
    matching(3);
    engine.willReturn("MatchTemplateStrings", false);
    engine.willReturn("MatchTemplateStrings", true);
    whileShown([&] {
        press("V1");
        press("V2");
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(dialog->VerTemplate, "V2");
    EXPECT_EQ(hint(), text(MsgKey::sVerifySucceed));
    EXPECT_EQ(sounds->fileNames().back(), "V-OK.wav");
}

TEST_F(CheckTest, TriesOfZeroOrLessNeverRunOut) {
    // The values 0 and -2 never count down, so five non-matches leave the dialog open. The value 1
    // closes it at the first non-match.
    for (int tries : {0, -2, 1}) {
        SCOPED_TRACE(tries);
        TFMCheck d(nullptr, boxes);
        // The fixture's dialog is destroyed before d connects, so its destructor's disconnect
        // cannot clear d's handlers on the shared engine.
        dialog.reset();
        d.setEngine(&engine, &engine);
        d.TriesLeft = tries;
        d.RegTemplate = "REG";
        d.ConnectEvents();
        engine.setAnswer("MatchTemplateStrings", false);
        bool openAfterFive = false;
        whileShown([&] {
            // The loop stops once the dialog has closed. A failed capture (false) still counts as
            // a try and still stores its template.
            for (int i = 0; i < 5 && d.isVisible(); ++i) {
                engine.willReturn("LastTemplateAsText", std::string("V"));
                engine.fireCapture(false, {});
            }
            openAfterFive = d.isVisible();
            if (openAfterFive) d.close();  // the title-bar close box
        });
        EXPECT_EQ(d.exec(), QDialog::Rejected);
        EXPECT_EQ(openAfterFive, tries <= 0);
        EXPECT_EQ(d.VerTemplate, "V");
    }
}

// Without VerifyMode, the first capture closes with Accepted whether or not it succeeded, and no
// matching is asked for.
TEST_F(CheckTest, CaptureOnlyClosesWithOkAtTheFirstCapture) {
    for (bool success : {true, false}) {
        SCOPED_TRACE(success);
        TFMCheck d(nullptr, boxes);
        dialog.reset();
        d.setEngine(&engine, &engine);
        d.VerifyMode = false;
        d.ConnectEvents();
        whileShown([&] {
            engine.willReturn("LastTemplateAsText", std::string("CAP"));
            engine.fireCapture(success, {});
        });
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        EXPECT_EQ(d.VerTemplate, "CAP");
        EXPECT_TRUE(engine.callsNamed({"MatchTemplateStrings"}).empty());
    }
}

// RegTemplate is left empty, as the dialog was created. The first capture then closes with
// Rejected without calling MatchTemplateStrings, yet keeps the captured text.
TEST_F(CheckTest, MatchingWithoutAReferenceClosesWithCancel) {
    dialog->TriesLeft = 3;
    dialog->ConnectEvents();
    whileShown([&] {
        engine.willReturn("LastTemplateAsText", std::string("V"));
        engine.fireCapture(true, {});
    });
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_EQ(dialog->VerTemplate, "V");
    EXPECT_TRUE(engine.callsNamed({"MatchTemplateStrings"}).empty());
}

TEST_F(CheckTest, CloseTimerClosesWithCancel) {
    dialog->VerifyMode = false;
    dialog->ConnectEvents();
    // A 5 ms interval lets the timer close the dialog inside exec. Closing stops the timer and
    // removes the capture handler.
    dialog->TimerCloseWindow()->setInterval(5);
    dialog->TimerCloseWindow()->start();
    EXPECT_EQ(dialog->exec(), QDialog::Rejected);
    EXPECT_TRUE(dialog->VerTemplate.empty());
    EXPECT_FALSE(dialog->TimerCloseWindow()->isActive());
    EXPECT_FALSE(engine.OnCapture);
}

TEST_F(CheckTest, PoorPressAndImageHints) {
    matching(3);
    std::vector<std::string> hintsDuringPauses;
    // onDelay is called for each pause in place of waiting, so it records the hint shown during
    // that pause.
    delays.onDelay = [&](std::uint32_t) { hintsDuringPauses.push_back(hint()); };
    engine.fireImageReceived(true);
    EXPECT_EQ(engine.callsNamed({"DrawImage"}),
              (std::vector<std::string>{"DrawImage(10, 15, 130, 183)"}));
    EXPECT_EQ(dialog->ellipsePicture().pixelColor(5, 100), QColor(0x00, 0x66, 0xCC));
    // Quality 3 is poor: the poor-quality hint is shown through a 2000 ms pause and WaitFor.wav is
    // requested, after which the select-finger hint returns.
    engine.fireFeatureInfo(3);
    EXPECT_EQ(hint(), text(MsgKey::sSelectFingerToVerify));
    engine.fireFeatureInfo(0);
    EXPECT_EQ(hint(), text(MsgKey::sFeatureOk));
    EXPECT_EQ(hintsDuringPauses,
              (std::vector<std::string>{text(MsgKey::sImageReceivedOK),
                                        text(MsgKey::sVerFingerprintQualityIsPoor)}));
    EXPECT_EQ(delays.requests(), (std::vector<std::uint32_t>{1000, 2000}));
    EXPECT_EQ(sounds->requests(),
              (std::vector<Sound>{{"Acquired.wav", false}, {"WaitFor.wav", false}}));
}

TEST_F(CheckTest, DestroyingTheDialogDisconnectsIt) {
    dialog->ConnectEvents();
    EXPECT_TRUE(engine.OnCapture);
    // The verification dialog never sets OnEnroll.
    EXPECT_FALSE(engine.OnEnroll);
    dialog.reset();
    EXPECT_FALSE(engine.OnCapture);
    EXPECT_FALSE(engine.OnImageReceived);
    EXPECT_FALSE(engine.OnFeatureInfo);
}

// The event is fired outside exec. The thrown text appears as a message box, the dialog does not
// close, and TriesLeft stays at 2 because the throw happens before any try is counted.
TEST_F(CheckTest, AnEngineErrorInAHandlerIsShownAndTheDialogStays) {
    matching(2);
    engine.willThrow("MatchTemplateStrings", "bad template");
    engine.willReturn("LastTemplateAsText", std::string("V"));
    engine.fireCapture(true, {});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "bad template");
    EXPECT_EQ(dialog->TriesLeft, 2);
}

}  // namespace
}  // namespace lumo::dialogs
