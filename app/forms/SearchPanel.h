// SearchPanel: the main window's search panel gbSearch: the keyword box, the search mode and
// the Search and Reset buttons.
//
// The mode list holds three entries whose index is the mode (0 all fields, 1 user id, 2 name);
// applying a language refills it and selects mode 0. A key typed in the keyword box is
// reported as keyTyped with the character the incremental lookup sees (kKeyBackspace also for
// Delete, kKeyEnter, kKeyCtrlB, or the printable character) before the box changes; Enter and
// Ctrl+B change no text and go no further than the report. The components keep their form
// names; the main window connects its handlers to them. GUI thread only.
#pragma once

#include <QGroupBox>

#include "app/core/LanguageTable.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumo::app {

class SearchPanel final : public QGroupBox {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

    // Search LANG_21, Reset LANG_22, the keyword label LANG_24 + ":", the modes LANG_23, LANG_1
    // and LANG_2 with mode 0 selected.
    void applyLanguage(const LanguageTable& table);

    QLabel* lblKeyW;
    QLineEdit* edtKey;
    QComboBox* cboSearch;
    QPushButton* btnSearch;
    QPushButton* btnReset;

signals:
    void keyTyped(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lumo::app
