/*
 * Builds the person detail group box: captioned edit boxes for the nine user fields in a
 * four-column grid, and a photo box with Load and Clear buttons above a count label. showRow fills
 * the boxes from the dataset's current row with m_showingRow set, so the change signals raised by
 * filling are not reported. Edits the user makes are reported through fieldEdited with the column
 * name and the new text. showPhoto loads, orients and shrinks a picture file into the photo view.
 * It throws DatabaseError for an unreadable picture only when asked.
 */
#include "app/forms/DetailPanel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/DatabaseError.h"
#include "app/core/Dataset.h"
#include "app/widgets/DBDateEdit.h"
#include "app/widgets/KestrelSkin.h"
#include "app/widgets/PhotoView.h"

namespace lumo::app {

namespace {

// Side of the square photo view in pixels; pictures are fitted to 4 pixels less so that they sit
// inside its border.
constexpr int kPhotoSize = 130;

QLabel* fieldLabel(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    // Captions are right-aligned and vertically centred so that each one sits against its box.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* lineBox(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPlainTextEdit* memoBox(QWidget* parent, const char* name) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Tab moves to the next box instead of typing a tab into the text.
    box->setTabChangesFocus(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 48 pixels stays the Remark 3 height and is reused below in the address box height.
    box->setFixedHeight(48);
    return box;
}

}  // namespace

DetailPanel::DetailPanel(const DateMask& dateMask, QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("gbDetail"));
    setStyleSheet(QStringLiteral("QGroupBox#gbDetail { margin-top: 0px; padding-top: 6px; }"));
    lblUserID = fieldLabel(this, "lblUserID", "* User ID:");
    lblName = fieldLabel(this, "lblName", "* Name:");
    lblDOB = fieldLabel(this, "lblDOB", "Date of Birth:");
    lblAddress = fieldLabel(this, "lblAddress", "Address:");
    lblTel = fieldLabel(this, "lblTel", "Tel:");
    lblEmail = fieldLabel(this, "lblEmail", "E-Mail:");
    lblRemark1 = fieldLabel(this, "lblRemark1", "Remark 1:");
    lblRemark2 = fieldLabel(this, "lblRemark2", "Remark 2:");
    lblRemark3 = fieldLabel(this, "lblRemark3", "Remark 3:");
    // The two multi-line boxes get top-aligned captions, moved down 4 pixels further on, so that
    // the caption lines up with the first text line.
    lblAddress->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblRemark3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    dbedtUserID = lineBox(this, "dbedtUserID");
    dbedtName = lineBox(this, "dbedtName");
    // DOB is edited in a DBDateEdit given the panel's date mask; it is not among the boxes that
    // reportEdits connects.
    dbedtAge = new DBDateEdit(dateMask, this);
    dbedtAge->setObjectName(QStringLiteral("dbedtAge"));
    dbedtAdd = memoBox(this, "dbedtAdd");
    dbedtPhone = lineBox(this, "dbedtPhone");
    dbedtEmail = lineBox(this, "dbedtEmail");
    dbedtRemark1 = lineBox(this, "dbedtRemark1");
    dbedtRemark2 = lineBox(this, "dbedtRemark2");
    dbedtRemark3 = memoBox(this, "dbedtRemark3");
    for (QLabel* label : {lblAddress, lblRemark3}) label->setContentsMargins(0, 4, 0, 0);

    gbPhoto = new QGroupBox(QStringLiteral("Photo"), this);
    gbPhoto->setObjectName(QStringLiteral("gbPhoto"));
    imgPhoto = new PhotoView(gbPhoto);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(kPhotoSize, kPhotoSize);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setStyleSheet(QStringLiteral(
        "QLabel#imgPhoto { background: #f3f6fa; border: 1px solid #c5d1de; border-radius: 4px; }"));
    btnLoad = new QPushButton(QStringLiteral("Load"), gbPhoto);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnClear = new QPushButton(QStringLiteral("Clear"), gbPhoto);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    auto* photoButtons = new QHBoxLayout;
    photoButtons->setSpacing(6);
    photoButtons->addWidget(btnLoad);
    photoButtons->addWidget(btnClear);
    auto* photoLayout = new QVBoxLayout(gbPhoto);
    photoLayout->setContentsMargins(8, 6, 8, 6);
    photoLayout->setSpacing(6);
    photoLayout->addWidget(imgPhoto, 0, Qt::AlignHCenter);
    photoLayout->addLayout(photoButtons);

    // The count label starts at "0", with an icon beside it, and is centred under the photo box by
    // stretches on both sides.
    lblTotal = new QLabel(QStringLiteral("0"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignCenter);
    auto* totalIcon = new QLabel(this);
    totalIcon->setPixmap(kestrelPixmap(QStringLiteral("add"), 18));
    totalIcon->setToolTip(QStringLiteral("Persons listed"));
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(2);
    totalRow->addStretch(1);
    totalRow->addWidget(totalIcon);
    totalRow->addWidget(lblTotal);
    totalRow->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(lblUserID, 0, 0);
    grid->addWidget(dbedtUserID, 0, 1);
    grid->addWidget(lblName, 0, 2);
    grid->addWidget(dbedtName, 0, 3);
    grid->addWidget(lblDOB, 1, 0);
    grid->addWidget(dbedtAge, 1, 1);
    grid->addWidget(lblTel, 1, 2);
    grid->addWidget(dbedtPhone, 1, 3);
    grid->addWidget(lblEmail, 2, 0);
    grid->addWidget(dbedtEmail, 2, 1);
    grid->addWidget(lblRemark1, 2, 2);
    grid->addWidget(dbedtRemark1, 2, 3);
    grid->addWidget(lblAddress, 3, 0);
    // The address box spans rows 3 and 4 of column 1, beside Remark 2 and Remark 3.
    grid->addWidget(dbedtAdd, 3, 1, 2, 1);
    grid->addWidget(lblRemark2, 3, 2);
    grid->addWidget(dbedtRemark2, 3, 3);
    grid->addWidget(lblRemark3, 4, 2);
    grid->addWidget(dbedtRemark3, 4, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The address box fills the two rows beside Remark 2 and Remark 3.
    dbedtRemark2->ensurePolished();
    // ensurePolished applies the style before sizeHint is read; the height is one line box, plus
    // the gap between the rows, plus the 48-pixel Remark 3 box, so a 24-pixel hint with spacing 6
    // gives 78.
    dbedtAdd->setFixedHeight(dbedtRemark2->sizeHint().height() + grid->verticalSpacing() + 48);

    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    side->addWidget(gbPhoto);
    side->addLayout(totalRow);
    auto* detail = new QHBoxLayout(this);
    detail->setContentsMargins(10, 8, 10, 6);
    detail->setSpacing(14);
    // The grid takes the extra width with stretch 1, while the photo column keeps its own size.
    detail->addLayout(grid, 1);
    detail->addLayout(side);

    // The edit signals are connected once, after every box exists.
    reportEdits();
}

void DetailPanel::reportEdits() {
    // report(column) builds a callback bound to one column name; the names are string literals, so
    // the captured pointer lives for the whole program.
    auto report = [this](const char* column) {
        return [this, column](const QVariant& value) {
            // While showRow fills the boxes, m_showingRow suppresses the report, so only user
            // edits emit fieldEdited.
            if (!m_showingRow) emit fieldEdited(QString::fromLatin1(column), value);
        };
    };
    const std::pair<QLineEdit*, const char*> lines[] = {
        {dbedtUserID, "UserID"}, {dbedtName, "Name"},       {dbedtPhone, "Tel"},
        {dbedtEmail, "Email"},   {dbedtRemark1, "Remark1"}, {dbedtRemark2, "Remark2"}};
    for (const auto& [box, column] : lines) {
        // textEdited is emitted for typing and not for setText.
        connect(box, &QLineEdit::textEdited, this,
                [edited = report(column)](const QString& text) { edited(text); });
    }
    const std::pair<QPlainTextEdit*, const char*> memos[] = {{dbedtAdd, "Address"},
                                                             {dbedtRemark3, "Remark3"}};
    for (const auto& [box, column] : memos) {
        QPlainTextEdit* memo = box;
        // textChanged also fires from setPlainText in showRow, and that is the case the
        // m_showingRow flag stops.
        connect(memo, &QPlainTextEdit::textChanged, this,
                [edited = report(column), memo] { edited(memo->toPlainText()); });
    }
}

void DetailPanel::applyLanguage(const LanguageTable& table) {
    // The two required fields keep their leading "* " marker in every language.
    lblUserID->setText(QStringLiteral("* ") + table.text(1) + QStringLiteral(":"));
    lblName->setText(QStringLiteral("* ") + table.text(2) + QStringLiteral(":"));
    QLabel* labels[] = {lblDOB, lblAddress, lblTel, lblEmail, lblRemark1, lblRemark2, lblRemark3};
    // Entries 3 to 9 go to the other seven captions in this order: DOB, Address, Tel, Email,
    // Remark 1, Remark 2, Remark 3.
    for (int i = 0; i < 7; ++i) labels[i]->setText(table.text(3 + i) + QStringLiteral(":"));
    gbPhoto->setTitle(table.text(18));
    btnLoad->setText(table.text(19));
    btnClear->setText(table.text(20));
}

void DetailPanel::showRow(const Dataset& users) {
    // The flag is set before the first box changes and cleared after the last one.
    m_showingRow = true;
    dbedtUserID->setText(users.text(QStringLiteral("UserID")));
    dbedtName->setText(users.text(QStringLiteral("Name")));
    // DOB is read through DateMask::fromStored, the same reading the grid uses.
    dbedtAge->setDate(DateMask::fromStored(users.value(QStringLiteral("DOB"))));
    dbedtAdd->setPlainText(users.text(QStringLiteral("Address")));
    dbedtPhone->setText(users.text(QStringLiteral("Tel")));
    dbedtEmail->setText(users.text(QStringLiteral("Email")));
    dbedtRemark1->setText(users.text(QStringLiteral("Remark1")));
    dbedtRemark2->setText(users.text(QStringLiteral("Remark2")));
    dbedtRemark3->setPlainText(users.text(QStringLiteral("Remark3")));
    // The cursor goes to 0 so that a long value shows its beginning rather than its end.
    for (QLineEdit* box :
         {dbedtUserID, dbedtName, dbedtPhone, dbedtEmail, dbedtRemark1, dbedtRemark2})
        box->setCursorPosition(0);
    m_showingRow = false;
}

void DetailPanel::showPhoto(const QString& path, bool reportErrors) {
    // An empty path, or one that is not an existing file, just clears the photo, with no error
    // even when reportErrors is set.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        imgPhoto->clear();
        return;
    }
    QImageReader reader(path);
    // Auto-transform applies the orientation stored in the image, so rotated camera pictures show
    // upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        imgPhoto->clear();
        // Browsing past a broken picture shows no photo; loading one says why.
        if (reportErrors)
            throw DatabaseError(QStringLiteral("Cannot load the picture %1: %2")
                                    .arg(path, reader.errorString())
                                    .toStdString());
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only larger pictures are scaled: a 400 by 200 image becomes 126 by 63, while a 100 by 80 one
    // is shown at its own size.
    if (pixmap.width() > kPhotoSize - 4 || pixmap.height() > kPhotoSize - 4)
        pixmap = pixmap.scaled(kPhotoSize - 4, kPhotoSize - 4, Qt::KeepAspectRatio,
                               Qt::SmoothTransformation);
    imgPhoto->setPixmap(pixmap);
}

}  // namespace lumo::app
