/*
 * Turns the enrollment dialog's events into display state. Each step sets the hint, the press
 * count, the light stage and the finger marks, and the dialog reads them back afterwards. Marks
 * live in a ten-slot array indexed by finger minus one. Every accepted mark change also queues
 * that finger for repaint until takeRepaints hands the queue over. Light stages pass through
 * setLedStage, so a stage outside 0 to 5 never reaches the state. The per-finger tables are held
 * by reference and written only in keepTemplate, after enrollmentSucceeded has updated the status
 * string.
 */
#include "control/dialogs/EnrollmentProgress.h"

#include "engine/base/EngineCodes.h"

namespace lumo::dialogs {

using language::MsgKey;

EnrollmentProgress::EnrollmentProgress(control::FingerTemplateTables& tables) : m_tables(tables) {
    m_marks.fill(FingerMark::Plain);
}

FingerMark EnrollmentProgress::mark(int finger) const {
    return isFinger(finger) ? m_marks[size_t(finger - 1)] : FingerMark::Plain;
}

std::vector<int> EnrollmentProgress::takeRepaints() {
    std::vector<int> repaints;
    // Swapping hands over the queue and leaves it empty, so each change is reported once; a finger
    // set twice between calls appears twice.
    repaints.swap(m_repaints);
    return repaints;
}

void EnrollmentProgress::setMark(int finger, FingerMark mark) {
    if (!isFinger(finger)) return;
    m_marks[size_t(finger - 1)] = mark;
    m_repaints.push_back(finger);
}

void EnrollmentProgress::open() {
    m_templateText.clear();
    m_tables.clear();
    resetProgress();
    m_imageShown = false;
}

void EnrollmentProgress::showFlags(const std::string& flags) {
    // Stops at ten characters. A string shorter than ten leaves the later fingers' marks as they
    // were, and any character but '1' means plain.
    for (size_t i = 0; i < flags.size() && i < size_t(kFingers); ++i)
        setMark(int(i) + 1, flags[i] == '1' ? FingerMark::Enrolled : FingerMark::Plain);
    m_flags = flags;
}

std::optional<MsgKey> EnrollmentProgress::engineStartFailed(int code) {
    if (code == engine::StartNoDriver)
        m_hint = MsgKey::sNotInstallDriver;
    else if (code == engine::StartNoSensor)
        m_hint = MsgKey::sNotConnectSensor;
    else
        return std::nullopt;
    return m_hint;
}

MsgKey EnrollmentProgress::engineStartThrew() {
    m_hint = MsgKey::sInitializationFailed;
    return *m_hint;
}

void EnrollmentProgress::engineReady() { m_hint = MsgKey::sSelectFingerToRegister; }

void EnrollmentProgress::enrollmentCancelled() { setMark(m_fingerIndex, FingerMark::Plain); }

bool EnrollmentProgress::pick(int finger, bool markedEnrolled) {
    m_imageShown = false;
    resetProgress();
    // Finger 0 returns before the index is stored, so the previously picked finger stays the one
    // later steps mark.
    if (finger == 0) return false;
    m_fingerIndex = finger;
    return !markedEnrolled;
}

void EnrollmentProgress::enrollmentStarted(int enrollCount) {
    m_hint = MsgKey::sPressFinger;
    m_pressesLeft = enrollCount;
    setMark(m_fingerIndex, FingerMark::Enrolling);
    m_imageShown = true;
    m_progressShown = true;
    setLedStage(1);
}

void EnrollmentProgress::poorPress() { m_hint = MsgKey::sFingerprintQualityIsPoor; }

bool EnrollmentProgress::goodPress(int enrollIndex) {
    m_hint = MsgKey::sPressFinger;
    m_pressesLeft = enrollIndex - 1;
    // Worked: enrollIndex 1 gives 0 presses left and stage 5 (true); enrollIndex 7 gives stage -1,
    // so the lights stay and false comes back.
    return setLedStage(6 - enrollIndex);
}

void EnrollmentProgress::enrollmentFailed() {
    m_imageShown = false;
    m_hint = MsgKey::sRegisterFailed;
    setMark(m_fingerIndex, FingerMark::Failed);
    resetProgress();
}

void EnrollmentProgress::enrollmentSucceeded() {
    m_imageShown = false;
    m_hint = MsgKey::sRegisterSuccess;
    setMark(m_fingerIndex, FingerMark::Enrolled);
    if (!isFinger(m_fingerIndex)) return;
    // A host's status string shorter than the finger's position is filled up with '0'.
    if (m_flags.size() < size_t(m_fingerIndex)) m_flags.resize(size_t(m_fingerIndex), '0');
    m_flags[size_t(m_fingerIndex - 1)] = '1';
}

void EnrollmentProgress::keepTemplate(const std::string& registrationText,
                                      const std::function<std::string()>& verificationText) {
    m_templateText = registrationText;
    if (isFinger(m_fingerIndex)) {
        m_tables.registration[size_t(m_fingerIndex - 1)] = m_templateText;
        m_tables.verification[size_t(m_fingerIndex - 1)] = verificationText();
    }
    // Set even when the finger index is outside 1 to 10 and nothing was written to the tables.
    m_canAccept = true;
    resetProgress();
}

void EnrollmentProgress::resetProgress() {
    setLedStage(0);
    m_progressShown = false;
}

bool EnrollmentProgress::setLedStage(int stage) {
    if (stage < 0 || stage > 5) return false;
    m_ledStage = stage;
    return true;
}

}  // namespace lumo::dialogs
