/*
 * Builds the frame shared by the capture dialogs and wires their engine handlers. The constructor
 * lays out the background, notice, hint and image-area labels from a CaptureFrame and loads the
 * frame picture. connectEngine wraps each handler so that a std::exception it throws becomes an
 * error box while the dialog stays open. disconnectEngine clears the engine's events, and it runs
 * from the destructor and from FormCloseQuery. done() makes sure FormCloseQuery runs only once,
 * however many times the dialog is closed.
 */
#include "control/dialogs/CaptureDialog.h"

#include <QLabel>
#include <QPainter>
#include <exception>
#include <utility>

#include "control/dialogs/ImgFinger.h"

namespace lumo::dialogs {

CaptureDialog::CaptureDialog(QWidget* owner, control::MessagePresenter& presenter,
                             const CaptureFrame& frame)
    : QDialog(owner), m_presenter(presenter) {
    setObjectName(frame.objectName);
    setFixedSize(frame.clientSize);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    // The labels are children of the dialog, so Qt deletes them with it. Later siblings stack
    // above earlier ones, which is why the background is created first.
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("imgBG"));
    m_background->setGeometry(frame.backgroundRect);
    m_background->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_background->setPixmap(QPixmap::fromImage(loadPictureResource(frame.background)));

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("Label5"));
    m_notice->setGeometry(frame.noticeRect);
    m_notice->setAlignment(frame.noticeAlignment);
    m_notice->setFont(pixelFont("Verdana", 11));
    m_notice->setStyleSheet(QStringLiteral("color: #7a8796;"));
    m_notice->setText(QStringLiteral("\u00A9 2026 Vantor Systems. All rights reserved."));

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("fcLblHint"));
    m_hint->setGeometry(frame.hintRect);
    m_hint->setFont(pixelFont("Verdana", frame.hintPixels, true));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(frame.hintAlignment);

    m_ellipse = new QLabel(this);
    m_ellipse->setObjectName(QStringLiteral("ImgEllipse"));
    m_ellipse->setGeometry(frame.ellipseRect);
    // The frame picture is only loaded here; a subclass shows it through showEllipsePicture.
    m_framePicture = loadPictureResource(QStringLiteral("LUMO"));
}

CaptureDialog::~CaptureDialog() {
    // A dialog freed without being closed (after a failed engine start) must not stay connected.
    disconnectEngine();
}

template <class... Args>
std::function<void(Args...)> CaptureDialog::guardedHandler(std::function<void(Args...)> handler) {
    // An empty handler gives an empty std::function, so that engine event stays unset.
    if (!handler) return nullptr;
    // The wrapper captures this, so it must not outlive the dialog; disconnectEngine clears it
    // before destruction.
    return
        [this, handler = std::move(handler)](Args... args) { guarded([&] { handler(args...); }); };
}

void CaptureDialog::connectEngine(const EngineHandlers& handlers) {
    Engine->OnImageReceived = guardedHandler(handlers.imageReceived);
    Engine->OnFeatureInfo = guardedHandler(handlers.featureInfo);
    Engine->OnEnroll = guardedHandler(handlers.enroll);
    Engine->OnCapture = guardedHandler(handlers.capture);
    m_connected = true;
}

void CaptureDialog::disconnectEngine() {
    // Engine is null when setEngine was never called. m_connected keeps a dialog that never
    // connected from clearing events it did not set.
    if (!Engine || !m_connected) return;
    Engine->clearEvents();
    m_connected = false;
}

void CaptureDialog::guarded(const std::function<void()>& handler) {
    // Only std::exception is caught; anything else leaves the handler uncaught.
    try {
        handler();
    } catch (const std::exception& error) {
        // As the toolkit does for an error escaping an event handler: report, stay open.
        errorBox(error.what());
    }
}

void CaptureDialog::errorBox(const std::string& text) {
    m_presenter.show(this, {control::MessageIcon::Error, text, control::MessageButtons::Ok});
}

void CaptureDialog::setHint(const std::string& text) {
    m_hint->setText(QString::fromStdString(text));
}

void CaptureDialog::showEllipsePicture(const QImage& picture, bool transparent) {
    m_ellipsePicture = picture;
    m_ellipse->setPixmap(transparent ? whiteTransparent(picture) : QPixmap::fromImage(picture));
}

QImage CaptureDialog::drawCapture(const QColor& background) {
    // The picture has the image area's size; the engine's image is inset by 10 pixels on the left
    // and right, 15 at the top and 10 at the bottom. With a 150×208 area it is drawn at (10,15),
    // 130×183 in size.
    QImage bitmap(m_ellipse->size(), QImage::Format_RGB32);
    bitmap.fill(background);
    {
        QPainter painter(&bitmap);
        Engine->DrawImage(&painter, 10, 15, bitmap.width() - 20, bitmap.height() - 25);
        // The frame is drawn last so it lies over the fingerprint, with its white made
        // see-through.
        painter.drawPixmap(0, 0, whiteTransparent(m_framePicture));
    }
    return bitmap;
}

QFont CaptureDialog::pixelFont(const char* family, int pixels, bool bold) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void CaptureDialog::FormCloseQuery() { disconnectEngine(); }

void CaptureDialog::done(int result) {
    // done() can be called more than once, for example by the close timer after a capture.
    // m_closed keeps FormCloseQuery to the first call, while QDialog::done still runs every time.
    if (!m_closed) {
        m_closed = true;
        FormCloseQuery();
    }
    QDialog::done(result);
}

}  // namespace lumo::dialogs
