/*
 * Builds and drives the virtual scanner window. Three timers poll the sensor state file, the
 * gallery folder and the card shelf. Each refresh compares the new reading with the cached members
 * (m_state, m_images, m_cards, m_cardOnReader) and rebuilds widgets only when something changed.
 * Every press goes through dropPress, which records the dropped feed file in m_dropped. Sensor
 * ticks forget files that have vanished, and the rest are removed when the sensor goes from open
 * to closed, and again in the destructor. build must run before any refresh, because the refreshes
 * write to the widgets it creates.
 */
#include "tools/lumoscanner/ScannerWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <system_error>

#include "engine/image/ImageLoader.h"
#include "engine/sensor/SensorFeed.h"
#include "tools/lumoscanner/SignalLamp.h"
#include "tools/lumoscanner/Smudge.h"

namespace fs = std::filesystem;

namespace lumo::scanner {

namespace {

// Reads the string's bytes as UTF-8.
QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qs(const fs::path& path) { return QString::fromStdString(path.string()); }

// Sets the object name that tests and scripts look widgets up by, plus the accessible name, and
// returns the same pointer so that creating and naming a widget fit in one expression.
template <typename W>
W* named(W* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// Renders a 64-pixel square on white. A readable image is scaled to fit with its aspect ratio kept
// and is centred; an unreadable one gets a grey frame with "?" instead. For example, a 128 x 64
// image scales to 64 x 32 and is drawn at (0, 16). The file is read again on every gallery
// rebuild.
QIcon thumbnail(const fs::path& file) {
    const int side = ScannerWindow::kThumbnailSide;
    QImageReader reader(qs(file));
    QImage image = reader.read();
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    if (image.isNull()) {
        p.setPen(Qt::darkGray);
        p.drawRect(0, 0, side - 1, side - 1);
        p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("?"));
    } else {
        const QImage scaled =
            image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    }
    // Painting must end before the pixmap is copied into the icon, so that the icon gets the
    // finished picture.
    p.end();
    QIcon icon;
    // The same picture when disabled: the window says the scanner is not in use instead.
    icon.addPixmap(pixmap, QIcon::Normal);
    icon.addPixmap(pixmap, QIcon::Disabled);
    // Selected mode also gets the plain picture, so the style does not draw a selected thumbnail
    // differently.
    icon.addPixmap(pixmap, QIcon::Selected);
    return icon;
}

// "Anna" / "right index" / "impression 2" for "Anna - right index"; a label without " - "
// takes the first line alone. Each line is cut to the cell's width.
QString caption(const GalleryImage& image, const QFontMetrics& metrics) {
    // This leaves 90 of the cell's 96 pixels for text.
    const int width = ScannerWindow::kCellWidth - 6;
    const QString label = qs(image.label);
    const qsizetype dash = label.indexOf(QStringLiteral(" - "));
    QStringList lines;
    // dash must be above 0, so a label that starts with " - " stays whole instead of giving an
    // empty first line.
    if (dash > 0) {
        lines << label.left(dash).trimmed() << label.mid(dash + 3).trimmed();
    } else {
        lines << label;
    }
    lines << ScannerWindow::tr("impression %1").arg(image.impression);
    // Elides each line separately, so a long finger name cannot push the impression line out of
    // the cell.
    for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

// Copies row by row because QImage scan lines may be padded past width bytes, so the image needs
// at least width * height pixels. The resolution is stored as dots per metre: 500 dpi / 0.0254 =
// 19685.04, which rounds to 19685.
bool savePng(const engine::GrayImage& image, const fs::path& file) {
    QImage q(image.width, image.height, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height; ++y) {
        std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width,
                    image.width, q.scanLine(y));
    }
    const int dotsPerMeter = static_cast<int>(image.resolution / 0.0254 + 0.5);
    q.setDotsPerMeterX(dotsPerMeter);
    q.setDotsPerMeterY(dotsPerMeter);
    return q.save(qs(file), "PNG");
}

QString cardText(const ShelfCard& card) {
    // An entry without a UID is marked here, and both updateCardButtons and
    // putSelectedCardOnReader refuse it.
    if (!card.uid) return qs(card.name) + QStringLiteral(" (not a card)");
    return qs(card.name);
}

bool samePath(const fs::path& a, const fs::path& b) {
    // Empty paths never match, so an empty reader path marks no card. fs::equivalent compares the
    // files themselves and is false, with ec set, when either file is missing. The lexical
    // comparison then still matches a reader path whose file has gone.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

}  // namespace

// Delegates with the default Intervals of 150, 1000 and 2000 ms.
ScannerWindow::ScannerWindow(ScannerFolders folders, QWidget* parent)
    : ScannerWindow(std::move(folders), Intervals{}, parent) {}

ScannerWindow::ScannerWindow(ScannerFolders folders, Intervals intervals, QWidget* parent)
    : QWidget(parent), m_folders(std::move(folders)) {
    m_stateFile = engine::sensorStateFile(m_folders.feed);
    // Builds the widgets first, then refreshes each part once, so the window is filled before the
    // first timer tick.
    build();
    refreshGallery();
    refreshCards();
    refreshSensor();

    // Each timer is a child of the window, so Qt deletes it with the window, and the three periods
    // run independently.
    m_sensorTimer = new QTimer(this);
    m_sensorTimer->setInterval(intervals.sensorMs);
    connect(m_sensorTimer, &QTimer::timeout, this, &ScannerWindow::refreshSensor);
    m_sensorTimer->start();
    m_cardsTimer = new QTimer(this);
    m_cardsTimer->setInterval(intervals.cardsMs);
    connect(m_cardsTimer, &QTimer::timeout, this, &ScannerWindow::refreshCards);
    m_cardsTimer->start();
    m_galleryTimer = new QTimer(this);
    m_galleryTimer->setInterval(intervals.galleryMs);
    connect(m_galleryTimer, &QTimer::timeout, this, &ScannerWindow::refreshGallery);
    m_galleryTimer->start();
}

// A press taken since the last sensor tick is still listed in m_dropped; removing it fails quietly
// through the error-code overload.
ScannerWindow::~ScannerWindow() { removeUntakenPresses(); }

// Cells are numbered row by row. Index 5 is column 1, row 1, so x = 8 + 96 + 48 = 152 and y = 60 +
// 120 + 32 + 4 = 216. Scrolling of the gallery is not taken into account.
QPoint ScannerWindow::thumbnailCentre(int index) {
    return {kGalleryLeft + kCellWidth * (index % kColumns) + kCellWidth / 2,
            kGalleryTop + kCellHeight * (index / kColumns) + kThumbnailSide / 2 + 4};
}

void ScannerWindow::build() {
    setObjectName(QStringLiteral("ScannerWindow"));
    setWindowTitle(tr("Virtual scanner"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Appearing beside a program, it does not take the keyboard from the program's window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);

    m_status = named(new QLabel(this), "statusLabel", tr("Scanner status"));
    m_status->setGeometry(8, 8, 404, 20);
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);

    // Each entry names the member to fill, so one loop makes the three lamps, 132 px apart, and
    // their captions, whose object names add "Caption".
    struct LampPlace {
        SignalLamp** lamp;
        const char* name;
        QString accessible;
        QString caption;
        QColor colour;
        int x;
    } lamps[] = {
        {&m_green, "greenLamp", tr("Green light"), tr("Green light"), QColor(30, 200, 60), 8},
        {&m_red, "redLamp", tr("Red light"), tr("Red light"), QColor(230, 40, 40), 140},
        {&m_beeper, "beeperLamp", tr("Beeper"), tr("Beeper"), QColor(250, 190, 20), 272}};
    for (const LampPlace& place : lamps) {
        *place.lamp = named(new SignalLamp(place.colour, this), place.name, place.accessible);
        (*place.lamp)->setGeometry(place.x, 34, 16, 16);
        // The temporary std::string lives until the end of the statement, long enough for named to
        // copy the name.
        auto* caption = named(new QLabel(place.caption, this),
                              (std::string(place.name) + "Caption").c_str(), place.caption);
        caption->setGeometry(place.x + 22, 32, 104, 20);
    }

    m_gallery = named(new QListWidget(this), "gallery", tr("Finger images"));
    // Its height of 240 px shows two rows of cells; further rows scroll.
    m_gallery->setGeometry(kGalleryLeft, kGalleryTop, 404, 2 * kCellHeight);
    m_gallery->setViewMode(QListView::IconMode);
    m_gallery->setMovement(QListView::Static);
    m_gallery->setResizeMode(QListView::Fixed);
    m_gallery->setFlow(QListView::LeftToRight);
    m_gallery->setWrapping(true);
    m_gallery->setSpacing(0);
    // The grid matches the cell constants, so item positions agree with thumbnailCentre.
    m_gallery->setGridSize(QSize(kCellWidth, kCellHeight));
    m_gallery->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    m_gallery->setUniformItemSizes(true);
    m_gallery->setFrameShape(QFrame::NoFrame);
    m_gallery->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_gallery->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_gallery->setSelectionMode(QAbstractItemView::SingleSelection);
    m_gallery->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gallery->setDragEnabled(false);
    m_gallery->setWordWrap(false);
    // The filter lets Enter and Return press the selected image (see eventFilter).
    m_gallery->installEventFilter(this);
    connect(m_gallery, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { pressImage(index.row()); });
    // Ignores the row argument and reads currentRow, as applySensorState and refreshGallery do.
    connect(m_gallery, &QListWidget::currentRowChanged, this, [this](int) {
        m_poorPress->setEnabled(scannerInUse() && m_gallery->currentRow() >= 0);
    });

    m_galleryHint = named(new QLabel(this), "galleryHint", tr("Where to put finger images"));
    // The hint lies over the gallery area and is shown only while the gallery is empty.
    m_galleryHint->setGeometry(kGalleryLeft + 8, kGalleryTop + 8, 388, 2 * kCellHeight - 16);
    m_galleryHint->setWordWrap(true);
    m_galleryHint->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_galleryHint->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The "&" gives the button its Alt+P mnemonic.
    m_poorPress =
        named(new QPushButton(tr("&Poor press"), this), "poorPressButton", tr("Poor press"));
    m_poorPress->setGeometry(8, 308, 120, 28);
    m_poorPress->setToolTip(tr("Presses a smudged copy of the selected image"));
    // Tab focus only, so clicking the button leaves the focus in the gallery and Enter keeps
    // pressing images.
    m_poorPress->setFocusPolicy(Qt::TabFocus);
    connect(m_poorPress, &QPushButton::clicked, this,
            [this] { pressPoorImage(m_gallery->currentRow()); });

    m_pressMessage = named(new QLabel(this), "pressMessage", tr("Last press"));
    m_pressMessage->setGeometry(136, 308, 276, 30);
    m_pressMessage->setWordWrap(true);

    auto* heading = named(new QLabel(tr("Card reader"), this), "cardHeading", tr("Card reader"));
    heading->setGeometry(8, 346, 404, 20);
    heading->setFont(bold);
    m_cardOnReaderLabel = named(new QLabel(this), "cardOnReaderLabel", tr("Card on the reader"));
    m_cardOnReaderLabel->setGeometry(8, 368, 404, 20);

    m_shelf = named(new QListWidget(this), "cardShelf", tr("Cards"));
    m_shelf->setGeometry(8, 392, 260, 120);
    m_shelf->setSelectionMode(QAbstractItemView::SingleSelection);
    m_shelf->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_shelf->setTextElideMode(Qt::ElideMiddle);
    connect(m_shelf, &QListWidget::currentRowChanged, this, [this](int) { updateCardButtons(); });
    // A double-click goes through the same guard as the button, so an entry without a UID does
    // nothing.
    connect(m_shelf, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { putSelectedCardOnReader(); });

    m_putCard =
        named(new QPushButton(tr("Put on reader"), this), "putCardButton", tr("Put on reader"));
    m_putCard->setGeometry(276, 392, 136, 28);
    connect(m_putCard, &QPushButton::clicked, this, [this] { putSelectedCardOnReader(); });
    m_takeCard = named(new QPushButton(tr("Take off"), this), "takeCardButton", tr("Take off"));
    m_takeCard->setGeometry(276, 426, 136, 28);
    connect(m_takeCard, &QPushButton::clicked, this, [this] { takeCardOff(); });
    m_newCard =
        named(new QPushButton(tr("New blank card"), this), "newCardButton", tr("New blank card"));
    m_newCard->setGeometry(276, 460, 136, 28);
    connect(m_newCard, &QPushButton::clicked, this, [this] { newBlankCard(); });
    m_cardMessage = named(new QLabel(this), "cardMessage", tr("Card message"));
    m_cardMessage->setGeometry(276, 488, 136, 30);
    m_cardMessage->setWordWrap(true);

    setTabOrder(m_gallery, m_poorPress);
    setTabOrder(m_poorPress, m_shelf);
    setTabOrder(m_shelf, m_putCard);
    setTabOrder(m_putCard, m_takeCard);
    setTabOrder(m_takeCard, m_newCard);
    m_gallery->setFocus();
}

// --- sensor ----------------------------------------------------------------------------------

void ScannerWindow::refreshSensor() {
    // Reads the state on every tick. forgetTakenPresses runs whether or not anything changed, so
    // m_dropped keeps only files that still exist.
    const SensorState next = engine::liveSensorState(m_stateFile);
    forgetTakenPresses();
    // With no change in open or signals, m_state is still replaced but no widget is touched. The
    // m_stateShown test forces the first call through.
    if (m_stateShown && next.open == m_state.open && next.sensorSignals == m_state.sensorSignals) {
        m_state = next;
        return;
    }
    // wasOpen is false on the first call, so only a later change from open to closed removes
    // untaken presses.
    const bool wasOpen = m_stateShown && m_state.open;
    m_state = next;
    m_stateShown = true;
    if (wasOpen && !m_state.open) removeUntakenPresses();
    applySensorState();
}

void ScannerWindow::applySensorState() {
    const bool inUse = m_state.open;
    m_status->setText(inUse ? tr("Scanner in use") : tr("Scanner not in use"));
    m_status->setStyleSheet(inUse ? QStringLiteral("color: #1a6e1a;")
                                  : QStringLiteral("color: #7a7a7a;"));
    m_green->setLit(m_state.sensorSignals.greenLight);
    m_red->setLit(m_state.sensorSignals.redLight);
    m_beeper->setLit(m_state.sensorSignals.beeper);
    m_gallery->setEnabled(inUse);
    m_poorPress->setEnabled(inUse && m_gallery->currentRow() >= 0);
    // The gallery lost the focus while disabled; the keys press again as soon as it is usable.
    if (inUse && !m_gallery->hasFocus()) m_gallery->setFocus();
}

// --- gallery ---------------------------------------------------------------------------------

void ScannerWindow::refreshGallery() {
    // Lists and parses the gallery folder on every tick, even when nothing changed.
    std::vector<GalleryImage> next = galleryImages(listGallery(m_folders.gallery));
    // An empty first listing equals the empty cache. The third condition therefore forces one
    // rebuild in that case, so that the hint text gets filled.
    if (next == m_images && m_gallery->count() == static_cast<int>(next.size()) &&
        !(next.empty() && m_galleryHint->text().isEmpty()))
        return;
    // Remembers the selection by file, not by row, so it follows the image when others are added
    // or removed before it.
    fs::path current;
    if (const int row = m_gallery->currentRow();
        row >= 0 && row < static_cast<int>(m_images.size()))
        current = m_images[row].file;
    m_images = std::move(next);

    m_gallery->clear();
    const QFontMetrics metrics(m_gallery->font());
    // Falls back to the first image when the old selection is gone; -1 only when the gallery is
    // empty.
    int currentRow = m_images.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        const GalleryImage& image = m_images[i];
        auto* item = new QListWidgetItem(thumbnail(image.file), caption(image, metrics));
        item->setToolTip(qs(image.label) + QStringLiteral("\n") + qs(image.file));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_gallery->addItem(item);
        if (image.file == current) currentRow = static_cast<int>(i);
    }
    if (currentRow >= 0) m_gallery->setCurrentRow(currentRow);
    m_galleryHint->setText(
        tr("No finger images in %1.\n\nPut images there (PNG, TIFF, BMP, JPEG): one folder per "
           "finger, named after it (\"Anna - right index\"), with its impressions inside.")
            .arg(qs(m_folders.gallery)));
    m_galleryHint->setVisible(m_images.empty());
    m_poorPress->setEnabled(scannerInUse() && m_gallery->currentRow() >= 0);
}

bool ScannerWindow::pressImage(int index) {
    // An out-of-range index, including -1 for no selection, returns false without any message.
    if (index < 0 || index >= static_cast<int>(m_images.size())) return false;
    if (!scannerInUse()) {
        setPressMessage(tr("Not pressed: no program uses the scanner."));
        return false;
    }
    const GalleryImage& image = m_images[index];
    if (m_gallery->currentRow() != index) m_gallery->setCurrentRow(index);
    // Success is judged by m_dropped growing, because dropPress reports failure only through the
    // message.
    const std::size_t before = m_dropped.size();
    // The dpi comes from the image's file name via feedFileDpi.
    dropPress(image.file, engine::feedFileDpi(image.file.filename().string()),
              tr("Pressed %1, impression %2").arg(qs(image.label)).arg(image.impression));
    return m_dropped.size() > before;
}

bool ScannerWindow::pressPoorImage(int index) {
    if (index < 0 || index >= static_cast<int>(m_images.size())) {
        setPressMessage(tr("Select an image first."));
        return false;
    }
    if (!scannerInUse()) {
        setPressMessage(tr("Not pressed: no program uses the scanner."));
        return false;
    }
    const GalleryImage& image = m_images[index];
    // m_workFolder is created with the window; when that failed, no poor press can be made.
    if (!m_workFolder.isValid()) {
        setPressMessage(tr("Cannot make a poor press: no temporary folder."));
        return false;
    }
    // Every poor press reuses this one name and the file is removed afterwards, so at most one
    // exists at a time.
    const fs::path smudged = fs::path(m_workFolder.path().toStdString()) / "poor-press.png";
    try {
        // Any exception from loading or smudging becomes a message instead of leaving the method.
        const engine::GrayImage original = engine::loadImage(
            image.file.string(), engine::feedFileDpi(image.file.filename().string()));
        if (!savePng(smudgeImage(original), smudged)) {
            setPressMessage(tr("Cannot make a poor press: %1 cannot be written.").arg(qs(smudged)));
            return false;
        }
    } catch (const std::exception& e) {
        setPressMessage(tr("Cannot make a poor press: %1").arg(qs(std::string(e.what()))));
        return false;
    }
    const std::size_t before = m_dropped.size();
    dropPress(smudged, 500,
              tr("Poor press of %1, impression %2").arg(qs(image.label)).arg(image.impression));
    // Removed whether or not the drop succeeded; the error-code overload never throws.
    std::error_code ec;
    fs::remove(smudged, ec);
    return m_dropped.size() > before;
}

void ScannerWindow::dropPress(const fs::path& file, int dpi, const QString& what) {
    try {
        // The returned feed path is recorded only on success. Any std::exception from dropIntoFeed
        // becomes the message instead, so callers never see a throw.
        m_dropped.push_back(engine::dropIntoFeed(m_folders.feed, file, dpi));
        setPressMessage(what);
    } catch (const std::exception& e) {
        setPressMessage(tr("Not pressed: %1").arg(qs(std::string(e.what()))));
    }
}

void ScannerWindow::forgetTakenPresses() {
    std::error_code ec;
    // A dropped file that no longer exists is forgotten and never removed later. A failed
    // existence check also counts as missing, since fs::exists with ec then returns false.
    std::erase_if(m_dropped, [&](const fs::path& p) { return !fs::exists(p, ec); });
}

void ScannerWindow::removeUntakenPresses() {
    std::error_code ec;
    // Errors are ignored and the list is always cleared, so every path is tried only once.
    for (const fs::path& p : m_dropped) fs::remove(p, ec);
    m_dropped.clear();
}

void ScannerWindow::setPressMessage(const QString& text) { m_pressMessage->setText(text); }

// --- cards -----------------------------------------------------------------------------------

void ScannerWindow::refreshCards() {
    std::vector<ShelfCard> cards = listCardShelf(m_folders.cards);
    fs::path onReader;
    try {
        // If reading the reader fails, onReader stays empty, so the window shows no card on the
        // reader and the error goes to the card message.
        onReader = cardOnReader();
    } catch (const std::exception& e) {
        setCardMessage(qs(std::string(e.what())));
    }
    // The empty-label condition forces the first rebuild even when the shelf is empty and no card
    // is on the reader, which would otherwise match the empty cache.
    if (cards == m_cards && onReader == m_cardOnReader &&
        m_shelf->count() == static_cast<int>(cards.size()) &&
        !m_cardOnReaderLabel->text().isEmpty())
        return;

    fs::path selected;
    if (const int row = m_shelf->currentRow(); row >= 0 && row < static_cast<int>(m_cards.size()))
        selected = m_cards[row].file;
    m_cards = std::move(cards);
    m_cardOnReader = onReader;

    m_shelf->clear();
    int selectRow = -1;
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        const ShelfCard& card = m_cards[i];
        QString text = cardText(card);
        auto* item = new QListWidgetItem(text);
        item->setToolTip(qs(card.file) + (card.uid
                                              ? QStringLiteral("\nUID ") + qs(uidText(*card.uid))
                                              : QString()));
        // Only this entry is bolded and tagged; updateCardButtons uses the same samePath test to
        // disable "Put on reader" for it.
        if (samePath(card.file, m_cardOnReader)) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
            item->setText(text + tr(" (on the reader)"));
        }
        m_shelf->addItem(item);
        // An empty remembered path selects nothing here, whereas the gallery falls back to its
        // first row.
        if (!selected.empty() && card.file == selected) selectRow = static_cast<int>(i);
    }
    if (selectRow >= 0) m_shelf->setCurrentRow(selectRow);

    if (m_cardOnReader.empty()) {
        m_cardOnReaderLabel->setText(tr("No card on the reader"));
    } else if (const auto uid = dumpUid(m_cardOnReader)) {
        m_cardOnReaderLabel->setText(
            tr("On the reader: %1 (UID %2)")
                .arg(qs(m_cardOnReader.stem().string()), qs(uidText(*uid))));
    } else {
        m_cardOnReaderLabel->setText(
            tr("On the reader: %1 (no such card dump: the reader sees no card)")
                .arg(qs(m_cardOnReader.filename().string())));
    }
    m_cardOnReaderLabel->setToolTip(qs(m_cardOnReader));
    // The "no cards yet" text is cleared only while it is the one shown, so a message from a card
    // action survives the refresh.
    if (m_cards.empty())
        setCardMessage(tr("No cards yet: make a blank one."));
    else if (m_cardMessage->text() == tr("No cards yet: make a blank one."))
        setCardMessage(QString());
    updateCardButtons();
}

void ScannerWindow::updateCardButtons() {
    const int row = m_shelf->currentRow();
    // Put is usable only for a selected entry that has a UID and is not already on the reader.
    // Take off is usable whenever any path is on the reader, even one whose dump is missing.
    const bool usable = row >= 0 && row < static_cast<int>(m_cards.size()) && m_cards[row].uid &&
                        !samePath(m_cards[row].file, m_cardOnReader);
    m_putCard->setEnabled(usable);
    m_takeCard->setEnabled(!m_cardOnReader.empty());
}

bool ScannerWindow::putSelectedCardOnReader() {
    const int row = m_shelf->currentRow();
    if (row < 0 || row >= static_cast<int>(m_cards.size()) || !m_cards[row].uid) return false;
    try {
        putCardOnReader(m_cards[row].file);
        setCardMessage(tr("Put %1 on the reader.").arg(qs(m_cards[row].name)));
    } catch (const std::exception& e) {
        setCardMessage(qs(std::string(e.what())));
        return false;
    }
    // Refreshes at once, so the bold marker and the buttons change without waiting for the
    // one-second tick.
    refreshCards();
    return true;
}

bool ScannerWindow::takeCardOff() {
    try {
        takeCardOffReader();
        setCardMessage(tr("Took the card off."));
    } catch (const std::exception& e) {
        setCardMessage(qs(std::string(e.what())));
        return false;
    }
    // Refreshes at once, as putSelectedCardOnReader does.
    refreshCards();
    return true;
}

fs::path ScannerWindow::newBlankCard() {
    fs::path file;
    try {
        // Any exception from making the card leaves the method with an empty path and a message.
        file = createBlankCard(m_folders.cards, randomCardUid());
    } catch (const std::exception& e) {
        setCardMessage(qs(std::string(e.what())));
        return {};
    }
    // The refresh must come first, so that the new file is in m_cards and its row can be found.
    refreshCards();
    for (std::size_t i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i].file == file) m_shelf->setCurrentRow(static_cast<int>(i));
    }
    // Set after the refresh, so it replaces a "no cards yet" message left by the refresh.
    setCardMessage(tr("Made %1.").arg(qs(file.stem().string())));
    return file;
}

void ScannerWindow::setCardMessage(const QString& text) { m_cardMessage->setText(text); }

// --- window ----------------------------------------------------------------------------------

void ScannerWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // Accepts the close and emits closed, which lets the owner end the tool.
    emit closed();
}

void ScannerWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // close() goes through closeEvent, so Escape also emits closed, as the close button does.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ScannerWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter and Return are taken from the gallery; other keys, such as the arrows, reach the
    // list for selection.
    if (watched == m_gallery && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            pressImage(m_gallery->currentRow());
            // Returning true stops the list widget from handling the key as well. With no
            // selection, pressImage(-1) does nothing.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumo::scanner
