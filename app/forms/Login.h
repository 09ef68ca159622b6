// TfrmLogin: the login dialog shown while the main window is being created.
//
// The main window creates it (through FormFactory::createLogin) and owns it. When first shown
// it creates Kestrel's other dialogs once through the factory (language selection, change
// password, card key, card emptying, card enrollment, card verification), owns them and puts
// them into the main window's KestrelDialogs; then it chooses, loads and applies the language
// file to every form. It refuses to close until a password is accepted (exec() then returns
// Accepted); Cancel ends the program (exec() returns Rejected). It owns the login state (the
// accepted password), which the change-password dialog is given. Messages go through the
// skinned box.
#pragma once

#include <QDialog>

#include "app/core/Language.h"
#include "app/core/LoginState.h"
#include "app/forms/FormFactory.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumo::app {

class TfrmLogin final : public QDialog, public LanguageTarget {
    Q_OBJECT
public:
    explicit TfrmLogin(const LoginNeeds& needs);

    LoginState& loginState() { return m_login; }
    bool isLoginAccepted() const { return m_login.isAccepted(); }
    bool isCancelled() const { return m_cancelled; }

    // Every Kestrel form in the order the language is applied to them: this dialog, the main
    // window, then the dialogs it created (once it has been shown).
    const LanguageTargets& languageTargets() const { return m_languageTargets; }

    void applyLanguage(const LanguageTable& table) override;

    // Handlers under their form names.
    void FormShow();
    void btnOkClick();
    void btnCancelClick();

    QLineEdit* edtPassword;
    QLabel* lblPassword;
    QLabel* lblVersion;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LoginNeeds m_needs;
    LoginState m_login;
    LanguageTargets m_languageTargets;
    bool m_cancelled = false;
    bool m_shown = false;
};

}  // namespace lumo::app
