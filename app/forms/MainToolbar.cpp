/*
 * Builds the main window's toolbar: addButton makes each button and adds it in call order, with
 * separators between the groups, then the Setting and MF Card buttons get drop-down menus whose
 * items addItem makes. Every widget and action gets an object name equal to its member name, so it
 * can be found by its form name. applyLanguage later sets captions by fixed language indexes; it
 * never touches the MF Card button or its menu, so those keep the captions set here.
 */
#include "app/forms/MainToolbar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "app/widgets/KestrelSkin.h"

namespace lumo::app {

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("tbMain"));
    setMovable(false);
    setFloatable(false);
    // Right-clicking the bar opens no menu, so the toolbar cannot be hidden through the main
    // window's toolbar menu.
    setContextMenuPolicy(Qt::PreventContextMenu);

    tBtnAdd = addButton("tBtnAdd", "Add", "add");
    tBtnEdit = addButton("tBtnEdit", "Edit", "edit");
    tBtnDelete = addButton("tBtnDelete", "Delete", "delete");
    addSeparator();
    tBtnSave = addButton("tBtnSave", "Save", "save");
    tBtnCancel = addButton("tBtnCancel", "Cancel", "cancel");
    addSeparator();
    tbtnEnroll = addButton("tbtnEnroll", "Register", "register");
    tBtnVerify = addButton("tBtnVerify", "Verify", "verify");
    addSeparator();
    tbtnSetting = addButton("tbtnSetting", "Setting", "setting");
    ToolButton5 = addButton("ToolButton5", "MF Card", "card");
    addSeparator();
    tBtnExit = addButton("tBtnExit", "Exit", "exit");

    mmSetting1 = new QMenu(this);
    mmSetting1->setObjectName(QStringLiteral("mmSetting1"));
    tbtnPassword1 = addItem(mmSetting1, "tbtnPassword1", "Change Password", "password");
    tbtnLanguage1 = addItem(mmSetting1, "tbtnLanguage1", "Preferred Language", "language");
    tbtnSetting->setMenu(mmSetting1);
    // With InstantPopup, a click anywhere on the button opens the menu at once; there is no
    // separate arrow to press.
    tbtnSetting->setPopupMode(QToolButton::InstantPopup);

    mmMF = new QMenu(this);
    mmMF->setObjectName(QStringLiteral("mmMF"));
    tbtnEnrollFP = addItem(mmMF, "tbtnEnrollFP", "Enroll FP into MF Card", "register");
    tbtnVerifyFP = addItem(mmMF, "tbtnVerifyFP", "Verify FP from MF Card", "verify");
    tbtnEmptyFP = addItem(mmMF, "tbtnEmptyFP", "Empty MF Card", "delete");
    mmMF->addSeparator();
    tbtnMFCardKey = addItem(mmMF, "tbtnMFCardKey", "MF Card Key", "password");
    ToolButton5->setMenu(mmMF);
    ToolButton5->setPopupMode(QToolButton::InstantPopup);
}

// Each button is flat (auto-raise) with a 30x30 icon above its caption; addWidget puts it after
// the widgets already on the bar.
QToolButton* MainToolbar::addButton(const char* name, const char* caption, const char* icon) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setIcon(kestrelIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    addWidget(button);
    return button;
}

// The item is appended to the menu, so items appear in the order of the calls.
QAction* MainToolbar::addItem(QMenu* menu, const char* name, const char* caption,
                              const char* icon) {
    QAction* item =
        menu->addAction(kestrelIcon(QString::fromLatin1(icon)), QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

void MainToolbar::applyLanguage(const LanguageTable& table) {
    // The order of this array must follow the language indexes: buttons[i] gets LANG_(10 + i), so
    // Add gets LANG_10 and Exit (i = 7) gets LANG_17.
    QToolButton* buttons[] = {tBtnAdd,    tBtnEdit,   tBtnDelete, tBtnSave,
                              tBtnCancel, tbtnEnroll, tBtnVerify, tBtnExit};
    // The count 8 is fixed and must match the array's length.
    for (int i = 0; i < 8; ++i) buttons[i]->setText(table.text(10 + i));
    tbtnSetting->setText(table.text(25));
    tbtnPassword1->setText(table.text(44));
    tbtnLanguage1->setText(table.text(43));
}

}  // namespace lumo::app
