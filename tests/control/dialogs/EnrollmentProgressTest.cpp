// The enrollment dialog's progress without widgets: marks, lights, count, hints, the status
// string and the template tables through whole enrollments.
#include <gtest/gtest.h>

#include "control/dialogs/EnrollmentProgress.h"
#include "engine/IFPEngine.h"

namespace lumo::dialogs {
namespace {

using language::MsgKey;

class EnrollmentProgressTest : public ::testing::Test {
protected:
    // The tables are first filled with "old" so that the opening test can see open() empty them.
    // takeRepaints then drains open()'s repaints so each test sees only its own.
    EnrollmentProgressTest() {
        tables.registration[4] = "old";
        tables.verification[9] = "old";
        progress.open();
        progress.takeRepaints();
    }

    // Picks a finger and takes the four good presses of an enrollment (EnrollIndex 4 to 1).
    void enrollPresses(int finger) {
        // ASSERT in a void helper only returns from the helper. The enrolled flag false is what
        // lets the pick start an enrollment.
        ASSERT_TRUE(progress.pick(finger, false));
        progress.enrollmentStarted(4);
        for (int index = 4; index >= 1; --index) progress.goodPress(index);
    }

    // Declared before progress, so it is constructed first. progress writes the templates into
    // this same object.
    control::FingerTemplateTables tables;
    EnrollmentProgress progress{tables};
};

TEST_F(EnrollmentProgressTest, OpeningEmptiesTheTablesAndHidesTheProgress) {
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(tables.registration[size_t(n)], "");
        EXPECT_EQ(tables.verification[size_t(n)], "");
    }
    EXPECT_EQ(progress.ledStage(), 0);
    EXPECT_FALSE(progress.progressShown());
    EXPECT_FALSE(progress.imageShown());
    EXPECT_FALSE(progress.hint().has_value());
    EXPECT_FALSE(progress.canAccept());
    EXPECT_EQ(progress.fingerIndex(), 0);
}

// Each row is {index, quality, left, stage}. Start: 4 left, stage 1. Index 4 gives 3/2. The poor
// press (quality 7) changes neither. Index 3 gives 2/3, index 2 gives 1/4, and index 1 gives 0/5.
TEST_F(EnrollmentProgressTest, PressesMoveCountAndLightsAndAPoorOneOnlyTheHint) {
    ASSERT_TRUE(progress.pick(3, false));
    progress.enrollmentStarted(4);
    EXPECT_EQ(progress.mark(3), FingerMark::Enrolling);
    EXPECT_EQ(progress.takeRepaints(), std::vector<int>{3});
    EXPECT_EQ(progress.hint(), MsgKey::sPressFinger);
    EXPECT_EQ(progress.pressesLeft(), 4);
    EXPECT_EQ(progress.ledStage(), 1);
    EXPECT_TRUE(progress.progressShown());
    EXPECT_TRUE(progress.imageShown());

    const struct {
        int index;
        int quality;
        int left;
        int stage;
    } presses[] = {{4, 0, 3, 2}, {3, 7, 3, 2}, {3, 0, 2, 3}, {2, 0, 1, 4}, {1, 0, 0, 5}};
    for (const auto& p : presses) {
        // The trace label joins index and quality, e.g. 37 for the poor press.
        SCOPED_TRACE(p.index * 10 + p.quality);
        if (EnrollmentProgress::isPoor(p.quality)) {
            progress.poorPress();
            EXPECT_EQ(progress.hint(), MsgKey::sFingerprintQualityIsPoor);
        } else {
            EXPECT_TRUE(progress.goodPress(p.index));
            EXPECT_EQ(progress.hint(), MsgKey::sPressFinger);
        }
        EXPECT_EQ(progress.pressesLeft(), p.left);
        EXPECT_EQ(progress.ledStage(), p.stage);
        EXPECT_EQ(EnrollmentProgress::morePressesFollow(p.index), p.index > 1);
    }
    // An index that would leave the light table moves the count only.
    EXPECT_FALSE(progress.goodPress(0));
    // The count drops from 0 to -1 while the stage stays at 5.
    EXPECT_EQ(progress.pressesLeft(), -1);
    EXPECT_EQ(progress.ledStage(), 5);
}

TEST_F(EnrollmentProgressTest, SuccessesFillStatusTablesAndTemplate) {
    // A two-character status that the successes below lengthen.
    progress.showFlags("01");
    progress.takeRepaints();
    int verificationAsked = 0;
    for (int finger : {7, 3}) {
        SCOPED_TRACE(finger);
        enrollPresses(finger);
        progress.enrollmentSucceeded();
        EXPECT_EQ(progress.hint(), MsgKey::sRegisterSuccess);
        EXPECT_EQ(progress.mark(finger), FingerMark::Enrolled);
        // Each success repaints its finger twice.
        EXPECT_EQ(progress.takeRepaints(), (std::vector<int>{finger, finger}));
        const std::string text = "T" + std::to_string(finger);
        // The callback runs once per kept template and supplies the verification text stored
        // beside the registration text.
        progress.keepTemplate(text, [&] {
            ++verificationAsked;
            return "v-" + text;
        });
        EXPECT_EQ(progress.templateText(), text);
        EXPECT_TRUE(progress.canAccept());
        EXPECT_EQ(progress.ledStage(), 0);
        EXPECT_FALSE(progress.progressShown());
        EXPECT_FALSE(progress.imageShown());
    }
    // The short status is filled up to the seventh finger, then marked in place.
    EXPECT_EQ(progress.fingerFlags(), "0110001");
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        // Finger n lives at table slot n-1.
        EXPECT_EQ(tables.registration[size_t(n - 1)], n == 3 ? "T3" : n == 7 ? "T7" : "");
        EXPECT_EQ(tables.verification[size_t(n - 1)], n == 3 ? "v-T3" : n == 7 ? "v-T7" : "");
    }
    EXPECT_EQ(verificationAsked, 2);
    progress.dropTemplate();
    EXPECT_EQ(progress.templateText(), "");
}

TEST_F(EnrollmentProgressTest, FailureMarksTheFingerAndKeepsStatusAndTables) {
    progress.showFlags("0000000000");
    enrollPresses(4);
    progress.enrollmentFailed();
    EXPECT_EQ(progress.mark(4), FingerMark::Failed);
    EXPECT_EQ(progress.hint(), MsgKey::sRegisterFailed);
    EXPECT_EQ(progress.fingerFlags(), "0000000000");
    EXPECT_EQ(progress.ledStage(), 0);
    EXPECT_FALSE(progress.canAccept());
    EXPECT_EQ(tables.registration[3], "");
    // A failed finger is picked again like any other.
    EXPECT_TRUE(progress.pick(4, false));
}

// After a cancel, pick(0) starts nothing: the mark of finger 6 returns to Plain, but fingerIndex
// still reports 6.
TEST_F(EnrollmentProgressTest, PickingNothingOrAnEnrolledFingerStartsNothing) {
    enrollPresses(6);
    progress.takeRepaints();
    // Nothing under the pointer: the running enrollment is cancelled, the finger kept.
    progress.enrollmentCancelled();
    EXPECT_FALSE(progress.pick(0, false));
    EXPECT_EQ(progress.mark(6), FingerMark::Plain);
    EXPECT_EQ(progress.takeRepaints(), std::vector<int>{6});
    EXPECT_EQ(progress.fingerIndex(), 6);
    EXPECT_EQ(progress.ledStage(), 0);
    EXPECT_FALSE(progress.progressShown());
    EXPECT_FALSE(progress.imageShown());
    // An enrolled finger is only selected.
    EXPECT_FALSE(progress.pick(2, true));
    EXPECT_EQ(progress.fingerIndex(), 2);
    EXPECT_TRUE(progress.takeRepaints().empty());
}

TEST_F(EnrollmentProgressTest, FlagsMarkTheFirstTenFingersAndAreKeptAsGiven) {
    // Nine characters: only '1' at positions 2, 7 and 9 marks a finger, the 'x' marks nothing, and
    // one repaint is made per character given.
    progress.showFlags("0100001x1");
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(progress.mark(n),
                  (n == 2 || n == 7 || n == 9) ? FingerMark::Enrolled : FingerMark::Plain);
    }
    EXPECT_EQ(progress.takeRepaints().size(), 9u);
    // Thirteen characters are stored as given, but only the first ten fingers are repainted.
    progress.showFlags("0000000000111");
    EXPECT_EQ(progress.fingerFlags(), "0000000000111");
    EXPECT_EQ(progress.takeRepaints().size(), 10u);
    // Fingers outside 1 to 10 read as Plain.
    EXPECT_EQ(progress.mark(0), FingerMark::Plain);
    EXPECT_EQ(progress.mark(11), FingerMark::Plain);
}

TEST_F(EnrollmentProgressTest, EngineStartHints) {
    const struct {
        int code;
        std::optional<MsgKey> box;
    } cases[] = {
        {engine::StartNoDriver, MsgKey::sNotInstallDriver},
        {engine::StartNoSensor, MsgKey::sNotConnectSensor},
        {engine::StartOk, std::nullopt},
        {99, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A fresh progress per case, so no hint carries over. Codes with no message, such as 99,
        // set no hint.
        EnrollmentProgress fresh(tables);
        EXPECT_EQ(fresh.engineStartFailed(c.code), c.box);
        EXPECT_EQ(fresh.hint(), c.box);
    }
    EXPECT_EQ(progress.engineStartThrew(), MsgKey::sInitializationFailed);
    EXPECT_EQ(progress.hint(), MsgKey::sInitializationFailed);
    progress.engineReady();
    EXPECT_EQ(progress.hint(), MsgKey::sSelectFingerToRegister);
}

TEST_F(EnrollmentProgressTest, LightStagesOutsideTheTableChangeNothing) {
    // Stages 0 to 5 appear in the press tests. Here 6 and -1 are refused and leave the stage at 3.
    EXPECT_TRUE(progress.setLedStage(3));
    EXPECT_FALSE(progress.setLedStage(6));
    EXPECT_FALSE(progress.setLedStage(-1));
    EXPECT_EQ(progress.ledStage(), 3);
    progress.resetProgress();
    EXPECT_EQ(progress.ledStage(), 0);
}

}  // namespace
}  // namespace lumo::dialogs
