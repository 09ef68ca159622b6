// TfrmChangePwd: the change-password dialog, shown modally from the Setting menu.
//
// Given the login state that holds the accepted password (the login dialog's, which owns this
// dialog). btnOK runs the five checks in order (three blank fields, the old password, the
// retyped one) and stores the new digest; the boxes keep their content between showings, as
// the form does. Messages go to the main window (the owner's owner) when there is one.
#pragma once

#include <QDialog>

#include "app/core/Language.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumo::app {

class LoginState;

class TfrmChangePwd final : public QDialog, public LanguageTarget {
    Q_OBJECT
public:
    explicit TfrmChangePwd(LoginState& login, QWidget* parent = nullptr);

    void applyLanguage(const LanguageTable& table) override;
    void btnOKClick();
    void btnCancelClick();

    QLabel* lblPwdMsg;
    QLabel* lblOldPwd;
    QLabel* lblNewPwd;
    QLabel* lblRePwd;
    QLineEdit* edtOldPwd;
    QLineEdit* edtNewPwd;
    QLineEdit* edtRePwd;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    LoginState& m_login;
};

}  // namespace lumo::app
