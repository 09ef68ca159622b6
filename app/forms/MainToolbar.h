// MainToolbar: the main window's toolbar tbMain with its Setting and card menus.
//
// Flat buttons with an icon above the caption, left to right: Add, Edit, Delete | Save, Cancel
// | Register, Verify | Setting (drops down mmSetting1: change password, language), MF Card
// (drops down mmMF: the card dialogs and the card key) | Exit. The buttons and menu items keep
// their form names; the main window connects its handlers to them and enables them. The card
// menu and its button keep their design captions in every language. GUI thread only.
#pragma once

#include <QToolBar>

#include "app/core/LanguageTable.h"

class QAction;
class QMenu;
class QToolButton;

namespace lumo::app {

class MainToolbar final : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolbar(QWidget* parent = nullptr);

    // Buttons LANG_10 to LANG_17 (Add to Exit, without Setting), Setting LANG_25, the Setting
    // menu's items LANG_44 and LANG_43.
    void applyLanguage(const LanguageTable& table);

    QToolButton* tBtnAdd;
    QToolButton* tBtnEdit;
    QToolButton* tBtnDelete;
    QToolButton* tBtnSave;
    QToolButton* tBtnCancel;
    QToolButton* tbtnEnroll;
    QToolButton* tBtnVerify;
    QToolButton* tbtnSetting;
    QToolButton* ToolButton5;
    QToolButton* tBtnExit;
    QMenu* mmSetting1;
    QAction* tbtnPassword1;
    QAction* tbtnLanguage1;
    QMenu* mmMF;
    QAction* tbtnEnrollFP;
    QAction* tbtnVerifyFP;
    QAction* tbtnEmptyFP;
    QAction* tbtnMFCardKey;

private:
    QToolButton* addButton(const char* name, const char* caption, const char* icon);
    static QAction* addItem(QMenu* menu, const char* name, const char* caption, const char* icon);
};

}  // namespace lumo::app
