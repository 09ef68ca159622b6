// TfrmMain: Kestrel's main window: the toolbar with the Setting and card menus (MainToolbar),
// the detail panel of the current person with photo and count (DetailPanel), the search panel
// with incremental lookup (SearchPanel), the person grid, and the hidden fingerprint control.
// The window's handlers drive those parts; their components keep their form names
// (main.tbMain->tBtnAdd, main.gbDetail->dbedtUserID, main.gbSearch->edtKey).
//
//     KestrelForms forms;                                            // app/program
//     TfrmMain main([] { return std::make_unique<TLumoMain>(); }, forms);   // runs the login
//     if (main.loginCancelled()) return 0;
//     main.show();                                                   // opens the database
//     if (main.terminated()) return 1;
//
// Creating the window creates the control first (an unregistered control throws
// LumoHostError, which ends the program), then the login dialog through the form factory, and
// shows it modally; the login dialog, when shown, makes the other dialogs, which the menus
// show from dialogs(). The first showing opens "LUMO.mdb" in the program folder; failure shows
// LANG_33 with the database's message and terminated() becomes true. Handlers keep their form
// names; every message goes through SkinnedMessageBox; errors no handler expects are shown as
// unhandled errors and end the action. A database server that goes away and comes back needs
// no restart (UserStore reconnects): while it cannot be reached, a Save keeps the window
// editing with what was typed, an enrolled template is kept until it can be stored, and Exit
// asks before kept templates are lost. GUI thread only.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/core/DateMask.h"
#include "app/core/Language.h"
#include "app/core/LumoHost.h"
#include "app/core/TemplateIndex.h"
#include "app/core/UserStore.h"
#include "app/forms/FormFactory.h"

class QDialog;

namespace lumo::app {

class DetailPanel;
class MainToolbar;
class SearchPanel;
class UserGridModel;
class UserGridView;

inline constexpr const char* kPictureFilter =
    "All (*.gif;*.jpg;*.jpeg;*.bmp)|*.gif;*.jpg;*.jpeg;*.bmp|GIF Image (*.gif)|*.gif|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp";

class TfrmMain final : public QMainWindow, public LanguageTarget {
    Q_OBJECT
public:
    using ControlFactory = std::function<std::unique_ptr<LumoHost>()>;
    // Shows the open-picture dialog: (parent, initial folder, Qt filter) -> chosen path or "".
    using PictureChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    // forms makes the login dialog and, through it, the other dialogs, all while the window is
    // being created.
    TfrmMain(const ControlFactory& createControl, FormFactory& forms, QWidget* parent = nullptr);
    ~TfrmMain() override;

    LumoHost* LumoMain() const { return m_LumoMain.get(); }
    QDialog* frmLogin() const { return m_frmLogin; }
    // The dialogs the login dialog made when it was shown.
    const KestrelDialogs& dialogs() const { return m_dialogs; }
    UserStore& store() { return m_store; }
    Dataset& qryUser() { return m_store.qryUser(); }
    bool loginCancelled() const { return m_loginCancelled; }
    bool terminated() const { return m_terminated; }
    void setPictureChooser(PictureChooser chooser) { m_chooser = std::move(chooser); }

    void applyLanguage(const LanguageTable& table) override;

    // Form handlers.
    void FormShow();
    bool ConnectToDB();
    void EnableButton(bool browse);
    void EnableControl(bool editing);
    void tBtnAddClick();
    void tBtnEditClick();
    void tBtnDeleteClick();
    void tBtnSaveClick();
    void tBtnCancelClick();
    void tbtnEnrollClick();
    void tBtnVerifyClick();
    void tBtnExitClick();
    void tbtnPassword1Click();
    void tbtnLanguage1Click();
    void tbtnEnrollFPClick();
    void tbtnVerifyFPClick();
    void tbtnEmptyFPClick();
    void tbtnMFCardKeyClick();
    void btnLoadClick();
    void btnClearClick();
    void btnSearchClick();
    void btnResetClick();
    // The key's character as the lookup sees it (8 Backspace, 13 Enter, 2 Ctrl+B).
    void edtKeyKeyPress(int key);
    void edtKeyChange();
    void dsUserDataChange();

    // Components under their form names.
    MainToolbar* tbMain;
    DetailPanel* gbDetail;
    SearchPanel* gbSearch;
    UserGridView* dbUser;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();
    void writeField(const QString& column, const QVariant& value);
    void endProgram();
    void showDialog(QDialog* dialog);
    bool isEditing() const;
    // True when no enrolled template waits to be stored, or the user lets them go.
    bool keptTemplatesMayGo();

    std::unique_ptr<LumoHost> m_LumoMain;
    // The stored templates in the control's identification buffer, made at the first
    // identification; it goes before the control.
    std::unique_ptr<TemplateIndex> m_templateIndex;
    UserStore m_store;
    DateMask m_dateMask;
    std::unique_ptr<UserGridModel> m_gridModel;
    QDialog* m_frmLogin = nullptr;
    KestrelDialogs m_dialogs;
    bool m_loginCancelled = false;
    PictureChooser m_chooser;
    QString m_pictureFolder;
    int m_lastKey = 0;
    bool m_shown = false;
    bool m_terminated = false;
    bool m_closeAsked = false;
    bool m_writingField = false;
};

}  // namespace lumo::app
