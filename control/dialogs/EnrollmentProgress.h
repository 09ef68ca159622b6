// EnrollmentProgress: what the enrollment dialog (TFMRegister) shows, without widgets.
//
// One instance per showing of the dialog. It holds the finger status string, the finger being
// enrolled, the template text of the last success, the mark of each finger on the hand
// picture, the progress lights (stage 0 = hidden, 1 to 5 = the light that blinks),
// the count of presses still to come, the hint and whether the image area and the progress
// line are shown. Its steps follow the dialog's events; the dialog puts the state on its widgets
// and does what only it can do (drive the engine, draw, play sounds, pause).
//
//     EnrollmentProgress progress(tables);
//     progress.open();                       // tables emptied, progress hidden
//     progress.showFlags("0100000000");
//     if (progress.pick(3, false)) progress.enrollmentStarted(4);  // finger 3, 4 presses
//     progress.goodPress(4);                 // 3 to go, lights at stage 2
//     progress.enrollmentSucceeded();
//     progress.keepTemplate("T3", [] { return verificationText; });
//
// A success writes the finger's entries of the per-finger template tables. Fingers are
// numbered 1 to 10; a finger index outside that range is kept but marks and writes nothing.
// GUI thread only (the tables are).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/base/FingerTemplateTables.h"
#include "control/language/LangStr.h"

namespace lumo::dialogs {

enum class FingerMark { Plain, Enrolling, Enrolled, Failed };

class EnrollmentProgress {
public:
    static constexpr int kFingers = 10;
    static constexpr int kPoorPressPauseMs = 2000;
    static constexpr int kSuccessPauseMs = 500;

    explicit EnrollmentProgress(control::FingerTemplateTables& tables);

    // --- state ----------------------------------------------------------------------------
    const std::string& fingerFlags() const { return m_flags; }
    int fingerIndex() const { return m_fingerIndex; }
    const std::string& templateText() const { return m_templateText; }
    // The mark of finger 1 to 10 (Plain outside).
    FingerMark mark(int finger) const;
    // The fingers whose marks changed since the last call, in order of change, and forgets
    // them: what the hand picture has to repaint.
    std::vector<int> takeRepaints();
    // Light stage 0 to 5.
    int ledStage() const { return m_ledStage; }
    // The progress line (message and count) and the count it shows.
    bool progressShown() const { return m_progressShown; }
    int pressesLeft() const { return m_pressesLeft; }
    bool imageShown() const { return m_imageShown; }
    // The hint from the message table; none while the opening text stands.
    std::optional<language::MsgKey> hint() const { return m_hint; }
    // A finger was enrolled in this showing (OK may be pressed).
    bool canAccept() const { return m_canAccept; }

    // --- steps ----------------------------------------------------------------------------
    // The dialog is made: the template tables and the template text are emptied, the progress
    // and the image area hidden.
    void open();
    // The host's finger status: marks '1' fingers enrolled and the others plain, for the first
    // ten characters; kept as given.
    void showFlags(const std::string& flags);
    // Starting the engine: the hint for a start code the user must act on (and the text of
    // the box to show), nothing for other codes.
    std::optional<language::MsgKey> engineStartFailed(int code);
    // The engine start threw: hint and box text.
    language::MsgKey engineStartThrew();
    // The engine runs: the user picks a finger.
    void engineReady();
    // The running enrollment was cancelled: its finger goes back to plain.
    void enrollmentCancelled();
    // The user picked finger 1 to 10 (0 = none): the progress and the image area are hidden.
    // Returns true when an enrollment of it is to start; false for none and for a finger
    // marked enrolled, which is only selected.
    bool pick(int finger, bool markedEnrolled);
    // The enrollment of the picked finger started, enrollCount presses to come: the first
    // light blinks.
    void enrollmentStarted(int enrollCount);
    // Quality 0 is a good press.
    static bool isPoor(int quality) { return quality != 0; }
    // A poor press changes only the hint.
    void poorPress();
    // A good press moves the count to enrollIndex - 1 and the lights to stage 6 - enrollIndex;
    // returns whether the lights moved (a stage outside 0 to 5 leaves them).
    bool goodPress(int enrollIndex);
    // Whether another press follows the one that left enrollIndex.
    static bool morePressesFollow(int enrollIndex) { return enrollIndex > 1; }
    // The enrollment failed: the finger is marked failed, the progress hidden.
    void enrollmentFailed();
    // The enrollment succeeded: the finger is marked enrolled in the marks and in the status
    // string (a shorter string is filled up with '0'). The progress stays until the template
    // is kept.
    void enrollmentSucceeded();
    // The template of the success: templateText becomes registrationText and the tables get
    // it and verificationText() (asked only for a finger 1 to 10); OK may be pressed and the
    // progress is hidden.
    void keepTemplate(const std::string& registrationText,
                      const std::function<std::string()>& verificationText);
    // Cancel without keeping the enrollment.
    void dropTemplate() { m_templateText.clear(); }
    // Hides the lights and the progress line.
    void resetProgress();
    // Sets the light stage; numbers outside 0 to 5 change nothing and return false.
    bool setLedStage(int stage);

private:
    static bool isFinger(int finger) { return finger >= 1 && finger <= kFingers; }
    void setMark(int finger, FingerMark mark);

    control::FingerTemplateTables& m_tables;
    std::string m_flags;
    int m_fingerIndex = 0;
    std::string m_templateText;
    std::array<FingerMark, kFingers> m_marks{};
    std::vector<int> m_repaints;
    int m_ledStage = 0;
    bool m_progressShown = false;
    int m_pressesLeft = 0;
    bool m_imageShown = false;
    std::optional<language::MsgKey> m_hint;
    bool m_canAccept = false;
};

}  // namespace lumo::dialogs
