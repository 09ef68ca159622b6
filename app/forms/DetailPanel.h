// DetailPanel: the main window's detail panel gbDetail: one labelled box per column of the
// current person, the photo group with its Load and Clear buttons, and the count label.
//
//     panel->showRow(users);                        // the current row into the boxes
//     connect(panel, &DetailPanel::fieldEdited, ...);   // a box the user changed
//     panel->showPhoto(users.text("PHOTO"), false);
//
// Typing into a box reports fieldEdited with the box's column (UserID, Name, Address, Tel,
// Email, Remark1 to Remark3); filling the boxes from a row reports nothing. The date box
// reports nothing either: its date goes into the row when the person is saved. The
// components keep their form names; the main window enables them and handles the buttons.
// GUI thread only.
#pragma once

#include <QGroupBox>
#include <QVariant>

#include "app/core/DateMask.h"
#include "app/core/LanguageTable.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumo::app {

class DBDateEdit;
class Dataset;

class DetailPanel final : public QGroupBox {
    Q_OBJECT
public:
    // The date box shows dates in the mask's order; the mask must outlive the panel.
    explicit DetailPanel(const DateMask& dateMask, QWidget* parent = nullptr);

    // The nine labels ("* " and ":" around the required ones' texts LANG_1 and LANG_2, then
    // LANG_3 to LANG_9 + ":"), the photo group LANG_18, Load LANG_19, Clear LANG_20.
    void applyLanguage(const LanguageTable& table);
    // The current row's columns into the boxes.
    void showRow(const Dataset& users);
    // The picture in the file, scaled down in proportion to fit the box; no picture for an
    // empty path or a missing file. A file that holds no readable picture shows none and,
    // with reportErrors, throws DatabaseError saying why.
    void showPhoto(const QString& path, bool reportErrors);

    QLabel* lblUserID;
    QLabel* lblName;
    QLabel* lblDOB;
    QLabel* lblAddress;
    QLabel* lblTel;
    QLabel* lblEmail;
    QLabel* lblRemark1;
    QLabel* lblRemark2;
    QLabel* lblRemark3;
    QLineEdit* dbedtUserID;
    QLineEdit* dbedtName;
    DBDateEdit* dbedtAge;
    QPlainTextEdit* dbedtAdd;
    QLineEdit* dbedtPhone;
    QLineEdit* dbedtEmail;
    QLineEdit* dbedtRemark1;
    QLineEdit* dbedtRemark2;
    QPlainTextEdit* dbedtRemark3;
    QGroupBox* gbPhoto;
    QLabel* imgPhoto;
    QPushButton* btnLoad;
    QPushButton* btnClear;
    QLabel* lblTotal;

signals:
    void fieldEdited(const QString& column, const QVariant& value);

private:
    void reportEdits();

    bool m_showingRow = false;
};

}  // namespace lumo::app
