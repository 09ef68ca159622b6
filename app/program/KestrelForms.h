// KestrelForms: the form factory of the program, which knows every dialog's class.
//
//     KestrelForms forms;
//     TfrmMain main(createControl, forms);
//
// createLogin makes TfrmLogin; createDialogs makes, each owned by the given owner, the
// language selection (given the list of every form and the control as the language's
// receiver), the change-password dialog (given the login state), the card key dialog and the
// card emptying, enrollment and verification dialogs (given the control), in the order the
// language is applied to them. Holds no state; GUI thread only.
#pragma once

#include "app/forms/FormFactory.h"

namespace lumo::app {

class KestrelForms final : public FormFactory {
public:
    QDialog* createLogin(const LoginNeeds& needs) override;
    KestrelDialogs createDialogs(QWidget* owner, const DialogNeeds& needs) override;
};

}  // namespace lumo::app
