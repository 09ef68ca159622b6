/*
 * Builds the search panel as one row: label, keyword box, mode list and the Search and Reset
 * buttons. The panel filters the keyword box's key presses and reports each one as keyTyped before
 * the box handles it. Enter and Ctrl+B are consumed. Backspace, Delete and printable characters
 * are reported and then passed on, so the box still edits its text.
 */
#include "app/forms/SearchPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/IncrementalLookup.h"

namespace lumo::app {

SearchPanel::SearchPanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("gbSearch"));
    setStyleSheet(QStringLiteral("QGroupBox#gbSearch { margin-top: 0px; padding-top: 4px; }"));
    lblKeyW = new QLabel(QStringLiteral("Keywords:"), this);
    lblKeyW->setObjectName(QStringLiteral("lblKeyW"));
    edtKey = new QLineEdit(this);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    // The keyword box accepts at most 100 characters.
    edtKey->setMaxLength(100);
    edtKey->setClearButtonEnabled(false);
    cboSearch = new QComboBox(this);
    cboSearch->setObjectName(QStringLiteral("cboSearch"));
    cboSearch->addItems(
        {QStringLiteral("Full Text Search"), QStringLiteral("User ID"), QStringLiteral("Name")});
    cboSearch->setCurrentIndex(0);
    cboSearch->setMinimumWidth(140);
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnReset = new QPushButton(QStringLiteral("Reset"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    for (QPushButton* button : {btnSearch, btnReset}) {
        button->setMinimumWidth(84);
        // Neither button becomes an auto-default button, so focus on them does not make Enter
        // press them.
        button->setAutoDefault(false);
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    row->addWidget(lblKeyW);
    row->addWidget(edtKey, 1);
    row->addWidget(cboSearch);
    row->addWidget(btnSearch);
    row->addWidget(btnReset);
    // The panel sees every event for the keyword box before the box does; eventFilter relies on
    // this.
    edtKey->installEventFilter(this);
}

void SearchPanel::applyLanguage(const LanguageTable& table) {
    btnSearch->setText(table.text(21));
    btnReset->setText(table.text(22));
    lblKeyW->setText(table.text(24) + QStringLiteral(":"));
    cboSearch->clear();
    cboSearch->addItems({table.text(23), table.text(1), table.text(2)});
    cboSearch->setCurrentIndex(0);
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtKey && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Backspace and Delete are not consumed: they are reported, then the box still removes
        // text.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            // Delete, like Backspace, removes text and must never complete it again.
            emit keyTyped(kKeyBackspace);
        } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit keyTyped(kKeyEnter);
            // Returning true consumes the key, so the box never receives Enter.
            return true;
        } else if (key->key() == Qt::Key_B && (key->modifiers() & Qt::ControlModifier)) {
            emit keyTyped(kKeyCtrlB);
            return true;
        } else if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            emit keyTyped(key->text().at(0).unicode());
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace lumo::app
