/*
 * Puts an EnrollmentProgress on widgets and drives the engine for one enrollment dialog. Each
 * handler first calls the matching progress step, then copies the result out through showHint,
 * repaintFingers and showLights. Finally it does what needs the GUI or the engine: start or cancel
 * an enrollment, draw into the image area, play a cue or pause. A finger click starts the cycle,
 * and the engine's image, feature and enroll events, connected by PrepareEngine, carry it on until
 * DoEnroll hides the progress again. OK and Cancel end the dialog with done.
 */
#include "control/dialogs/Register.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QStyle>
#include <cmath>
#include <exception>

#include "control/base/FingerTemplateTables.h"
#include "control/dialogs/ImgFinger.h"
#include "control/dialogs/LedLamp.h"
#include "control/dialogs/Sound.h"
#include "control/language/IniLang.h"
#include "control/language/LangStr.h"

namespace lumo::dialogs {

using language::MsgKey;

namespace {

QString msg(MsgKey key) { return QString::fromStdString(language::langStr(key)); }

// Plain and any other value fall back to the plain colour.
const QColor& markColour(FingerMark mark) {
    switch (mark) {
        case FingerMark::Enrolling:
            return TFMRegister::kEnrolling;
        case FingerMark::Enrolled:
            return TFMRegister::kEnrolled;
        case FingerMark::Failed:
            return TFMRegister::kFailed;
        case FingerMark::Plain:
            break;
    }
    return TFMRegister::kPlain;
}

CaptureFrame registerFrame() {
    CaptureFrame frame;
    frame.objectName = QStringLiteral("FMRegister");
    frame.clientSize = QSize(617, 431);
    frame.background = QStringLiteral("RegisterBG");
    frame.backgroundRect = QRect(0, 0, 617, 425);
    frame.noticeRect = QRect(112, 416, 372, 13);
    frame.noticeAlignment = Qt::AlignHCenter | Qt::AlignTop;
    frame.hintRect = QRect(16, 86, 337, 41);
    frame.hintPixels = 13;
    frame.hintAlignment = Qt::AlignLeft | Qt::AlignBottom;
    frame.ellipseRect = QRect(419, 168, 150, 208);
    return frame;
}

}  // namespace

const QColor TFMRegister::kPlain(255, 255, 255);
const QColor TFMRegister::kEnrolling(255, 255, 0);
const QColor TFMRegister::kEnrolled(0, 255, 0);
const QColor TFMRegister::kFailed(192, 192, 192);
const QColor TFMRegister::kSelection(0x00, 0x66, 0xCC);

// FormCreate runs last because it sets texts and positions on the labels and buttons made above.
TFMRegister::TFMRegister(QWidget* owner, control::MessagePresenter& presenter)
    : CaptureDialog(owner, presenter, registerFrame()),
      m_progress(control::fingerTemplateTables()) {
    m_hint->setText(
        QStringLiteral("Please place your finger on the Vantor scanner to start registration."));

    m_msg = new QLabel(this);
    m_msg->setObjectName(QStringLiteral("lblMsg"));
    m_msg->setGeometry(20, 166, 221, 32);
    m_msg->setFont(pixelFont("Verdana", 13));
    m_msg->setWordWrap(true);

    // Four lamps serve stages 1 to 5: stage 5 turns all four on with none blinking.
    for (int i = 0; i < 4; ++i) {
        auto* led = new LedLamp(this);
        led->setObjectName(QStringLiteral("Led%1").arg(i + 1));
        led->setGeometry(245 + 20 * i, 166, 17, 17);
        led->setLitColor(QColor(0, 255, 0));
        led->setUnlitColor(QColor(255, 0, 0));
        led->setBlinkPeriod(200);
        m_leds[size_t(i)] = led;
    }

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_count->setGeometry(328, 166, 24, 20);
    m_count->setFont(pixelFont("MS Sans Serif", 16, true));
    m_count->setStyleSheet(QStringLiteral("color: blue;"));

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("BitBtnOK"));
    m_ok->setGeometry(413, 385, 80, 25);
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // A small glyph leaves the 80-pixel buttons room for their words ("Cancel", "Cancelar").
    m_ok->setIconSize(QSize(12, 12));
    // Stays disabled until DoEnroll enables it from canAccept after a kept template.
    m_ok->setEnabled(false);
    m_ok->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFMRegister::BitBtnOKClick);

    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("BitBtnCancel"));
    m_cancel->setGeometry(496, 385, 80, 25);
    m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    m_cancel->setIconSize(QSize(12, 12));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &TFMRegister::BitBtnCancelClick);

    FormCreate();
}

TFMRegister::~TFMRegister() = default;

void TFMRegister::FormCreate() {
    language::applyLanguageCharset(*m_hint);
    const bool spanish = language::applyLanguageCharset(*m_msg);
    language::applyLanguageCharset(*this);
    // The charset call's result moves the message label up from 166 to 158 pixels.
    m_msg->move(20, spanish ? 158 : 166);
    m_progress.open();
    hideProgress();
    m_ellipse->hide();
    setWindowTitle(msg(MsgKey::sRegisterTitle));
    m_msg->setText(msg(MsgKey::sEnrollMessage));
    m_ok->setText(msg(MsgKey::sBtnOK));
    m_cancel->setText(msg(MsgKey::sBtnCancel));

    // A click on the picture runs ImgFingerClick through guarded, while SelectDefaultFinger calls
    // it directly.
    auto* finger = new TImgFinger(this);
    finger->move(50, 210);
    connect(finger, &TImgFinger::clicked, this, [this] { guarded([this] { ImgFingerClick(); }); });
    finger->LoadHand();
    finger->setTransparent(true);
    m_imgFinger = finger;
}

void TFMRegister::ResetProgress() {
    m_progress.resetProgress();
    hideProgress();
}

void TFMRegister::hideProgress() {
    showLights(0);
    m_msg->hide();
    m_count->hide();
}

void TFMRegister::SetLedStage(int stage) {
    if (m_progress.setLedStage(stage)) showLights(stage);
}

// Stage 0 hides and deactivates every lamp, and stage 1 shows them all again first. Worked: stage
// 3 turns lamps 1 and 2 on, makes lamp 3 blink and turns lamp 4 off.
void TFMRegister::showLights(int stage) {
    if (stage == 0) {
        for (LedLamp* led : m_leds) {
            led->setActive(false);
            led->hide();
        }
        return;
    }
    if (stage == 1)
        for (LedLamp* led : m_leds) led->show();
    // Lights before the stage's one are on, the stage's light blinks, the later ones are off.
    for (int i = 1; i <= 4; ++i) {
        LedLamp* led = m_leds[size_t(i - 1)];
        if (i < stage)
            led->setActive(true);
        else if (i == stage)
            led->setBlinking(true);
        else
            led->setActive(false);
    }
}

void TFMRegister::showHint() {
    // With no key, the hint label keeps whatever text it has.
    if (const auto key = m_progress.hint()) setHint(language::langStr(*key));
}

void TFMRegister::repaintFingers() {
    // Only fingers whose marks changed are painted, each in the colour of its current mark.
    for (int finger : m_progress.takeRepaints())
        paintFinger(finger, markColour(m_progress.mark(finger)));
}

void TFMRegister::paintFinger(int finger, const QColor& color) {
    if (m_imgFinger) m_imgFinger->PaintFinger(finger, color);
}

// Starts the engine only when it is not active. A start code with a hint shows that hint and an
// error box and makes the result false. Any code other than StartOk also disables the finger
// picture and OK and stops the engine, even when the result stays true. Afterwards a still-active
// engine gets the pick-a-finger hint, any running enrollment is cancelled and the event handlers
// are connected.
bool TFMRegister::PrepareEngine() {
    bool result = true;
    if (!Engine->Active()) {
        try {
            const int code = Engine->StartEngine();
            if (const auto box = m_progress.engineStartFailed(code)) {
                showHint();
                errorBox(language::langStr(*box));
                result = false;
            }
            if (code != engine::StartOk) {
                if (m_imgFinger) m_imgFinger->setEnabled(false);
                m_ok->setEnabled(false);
                Engine->StopEngine();
            }
        } catch (const std::exception&) {
            const MsgKey box = m_progress.engineStartThrew();
            showHint();
            errorBox(language::langStr(box));
            result = false;
        }
    }
    if (Engine->Active()) {
        m_progress.engineReady();
        showHint();
    }
    Engine->CancelEnrollment();
    connectEvents();
    return result;
}

void TFMRegister::connectEvents() {
    EngineHandlers handlers;
    handlers.imageReceived = [this](bool valid) { DoImageReceived(valid); };
    handlers.featureInfo = [this](int quality) { DoFeatureInfo(quality); };
    handlers.enroll = [this](bool success, const engine::TemplateValue& value) {
        DoEnroll(success, value);
    };
    connectEngine(handlers);
}

void TFMRegister::ShowFingerFlags(const std::string& flags) {
    m_progress.showFlags(flags);
    repaintFingers();
}

TImgFinger* TFMRegister::ImgFinger() const { return m_imgFinger; }

bool TFMRegister::FingerPictureEnabled() const { return m_imgFinger && m_imgFinger->isEnabled(); }

void TFMRegister::CloseAfterFirstResult() {
    m_ok->hide();
    m_cancel->hide();
    m_closeAfterFirstResult = true;
}

// The selection colour differs from kEnrolled, so pick treats the finger as not enrolled and an
// enrollment starts.
void TFMRegister::SelectDefaultFinger(int finger) {
    if (!m_imgFinger) return;
    m_imgFinger->setCurFinger(finger);
    m_imgFinger->setCurColor(kSelection);
    ImgFingerClick();
}

void TFMRegister::ImgFingerClick() {
    if (!m_imgFinger) return;
    const int f = m_imgFinger->CurFinger();
    // A running enrollment is cancelled and its finger repainted plain before the new pick, so the
    // old finger does not stay in the enrolling colour.
    if (Engine->IsRegister()) {
        Engine->CancelEnrollment();
        m_progress.enrollmentCancelled();
        repaintFingers();
    }
    // The enrolled state is read from the picture's current colour. pick hides the progress in the
    // state and the next two lines hide it on screen, so a pick that starts nothing leaves it
    // hidden.
    const bool enroll = m_progress.pick(f, m_imgFinger->CurColor() == kEnrolled);
    m_ellipse->hide();
    hideProgress();
    if (!enroll) return;
    // The engine's enroll count becomes the presses left, and stage 1 makes the first lamp blink.
    m_progress.enrollmentStarted(Engine->EnrollCount());
    showHint();
    m_count->setText(QString::number(m_progress.pressesLeft()));
    repaintFingers();
    m_ellipse->show();
    m_msg->show();
    m_count->show();
    showEllipsePicture(m_framePicture, true);
    showLights(m_progress.ledStage());
    // The enrollment starts only after the progress and frame are shown; the waiting cue plays
    // asynchronously.
    Engine->StartEnrollment();
    PlaySound("WaitFor.wav", true);
}

void TFMRegister::DoImageReceived(bool) {
    // Events arriving while no enrollment runs are ignored.
    if (!Engine->IsRegister()) return;
    showEllipsePicture(drawCapture(QColor(192, 192, 192)), false);
    m_ellipse->repaint();
    PlaySound("Acquired.wav", false);
}

void TFMRegister::DrawCross() {
    // M and T are the cross's left and top margins, e is its width and f its height scaled by the
    // area's height-to-width ratio; b and c set the bars' thickness. Worked: a 150-by-208 area
    // gives e = 80 and f = round(208 / 150 * 80) = 111.
    const int M = 35, T = 40, b = 15, c = 15;
    const int e = m_ellipse->width() - 2 * M;
    const int f = int(std::lround(double(m_ellipse->height()) / m_ellipse->width() * e));
    QImage picture = m_ellipsePicture.isNull() ? m_framePicture : m_ellipsePicture;
    // RGB32 gives QPainter a format it can paint on, whatever format the source had.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::red);
        painter.setBrush(Qt::red);
        painter.drawPolygon(QPolygon({QPoint(M + c, T), QPoint(M + e, T + f - b),
                                      QPoint(M + e - c, T + f), QPoint(M, T + b)}));
        painter.drawPolygon(QPolygon({QPoint(M + e - c, T), QPoint(M + e, T + b),
                                      QPoint(M + c, T + f), QPoint(M, T + f - b)}));
    }
    showEllipsePicture(picture, false);
}

void TFMRegister::DoFeatureInfo(int quality) {
    if (!Engine->IsRegister()) return;
    // A poor press draws the cross and holds it for the pause before the frame picture comes back
    // at the end.
    if (EnrollmentProgress::isPoor(quality)) {
        m_progress.poorPress();
        DrawCross();
        showHint();
        m_hint->repaint();
        Delay(EnrollmentProgress::kPoorPressPauseMs);
    } else {
        const bool lightsMoved = m_progress.goodPress(Engine->EnrollIndex());
        showHint();
        m_count->setText(QString::number(m_progress.pressesLeft()));
        if (lightsMoved) showLights(m_progress.ledStage());
    }
    m_hint->repaint();
    // Worked: EnrollIndex 1 means that press was the last, so no waiting cue plays.
    if (EnrollmentProgress::morePressesFollow(Engine->EnrollIndex()))
        PlaySound("WaitFor.wav", false);
    showEllipsePicture(m_framePicture, true);
}

void TFMRegister::DoEnroll(bool success, const engine::TemplateValue&) {
    m_ellipse->hide();
    if (success) {
        // The short pause comes before the success hint and the finger's new mark are shown.
        Delay(EnrollmentProgress::kSuccessPauseMs);
        m_progress.enrollmentSucceeded();
        showHint();
        repaintFingers();
        // The verification text is computed only for a finger 1 to 10, because keepTemplate calls
        // the function only then.
        m_progress.keepTemplate(Engine->LastTemplateAsText(), [this] {
            return Templates->TemplateToText(Engine->LastTemplateValue());
        });
        m_ok->setEnabled(m_progress.canAccept());
        if (m_ok->isVisible()) m_ok->setFocus();
        PlaySound("RegSuc.wav", false);
    } else {
        m_progress.enrollmentFailed();
        showHint();
        repaintFingers();
        PlaySound("RegFail.wav", false);
    }
    // Hidden on both paths; on success keepTemplate has already reset the state.
    hideProgress();
    if (m_closeAfterFirstResult) {
        // Auto register: close once this handler has returned.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void TFMRegister::BitBtnOKClick() { done(QDialog::Accepted); }

void TFMRegister::BitBtnCancelClick() {
    // With a finger already enrolled, answering Yes keeps the enrollments and accepts. No, or no
    // enrollment yet, rejects.
    if (m_ok->isEnabled() &&
        m_presenter.show(this, {control::MessageIcon::Warning,
                                language::langStr(MsgKey::sCancelFingerprintChanged),
                                control::MessageButtons::YesNo}) == control::MessageAnswer::Yes) {
        done(QDialog::Accepted);
        return;
    }
    // Only the template text is cleared; the per-finger tables written on each success keep their
    // entries.
    m_progress.dropTemplate();
    done(QDialog::Rejected);
}

void TFMRegister::keyPressEvent(QKeyEvent* event) {
    // Esc is the Cancel button's key, with its question; the close box closes without asking.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // In auto register Cancel is hidden, so Esc does nothing.
        if (!m_cancel->isHidden() && m_cancel->isEnabled()) BitBtnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFMRegister::FormCloseQuery() {
    CaptureDialog::FormCloseQuery();
    if (m_imgFinger) {
        m_imgFinger->hide();
        // Deleted later so that a picture event still on the stack can finish. The pointer is
        // cleared now so ImgFinger returns null and FingerPictureEnabled returns false.
        m_imgFinger->deleteLater();
        m_imgFinger = nullptr;
    }
}

}  // namespace lumo::dialogs
