// FormFactory: makes Kestrel's dialogs, so that no form needs another form's class.
//
//     TfrmMain main(createControl, forms);   // forms: KestrelForms (app/program)
//
// The main window creates the login dialog through createLogin while it is being created,
// owns it and shows it modally. The login dialog, when it is first shown, creates the other
// dialogs through createDialogs: it owns them, they live until the program ends, and it puts
// them into the main window's KestrelDialogs, from whose pointers the main window's menus show
// them. Each form is given only what it uses (LoginNeeds, DialogNeeds). GUI thread only.
#pragma once

#include "app/core/Language.h"

class QDialog;
class QWidget;

namespace lumo::app {

class FormFactory;
class LoginState;
class LumoHost;

// The dialogs besides the main window and the login dialog; null until the login dialog has
// been shown. Owned by the login dialog.
struct KestrelDialogs {
    QDialog* languageSelection = nullptr;
    QDialog* changePassword = nullptr;
    QDialog* cardKey = nullptr;
    QDialog* cardEmpty = nullptr;
    QDialog* cardEnroll = nullptr;
    QDialog* cardVerify = nullptr;
    // The same dialogs in the order the language is applied to them.
    LanguageTargets languageTargets;
};

// What the login dialog uses; the main window gives them and outlives the dialog.
struct LoginNeeds {
    QWidget* mainWindow;       // its owner, and the parent of its messages
    LanguageTarget* mainForm;  // takes the language right after the login dialog
    LumoHost* control;         // the main window's control; null when there is none
    KestrelDialogs& dialogs;   // receives the dialogs it creates
    FormFactory& forms;        // creates them
};

// What the other dialogs use; the login dialog gives its own state and list, which outlive
// them.
struct DialogNeeds {
    LumoHost* control;       // the card dialogs' control and the language's receiver, or null
    LoginState& loginState;  // the accepted password (change-password dialog)
    // Every Kestrel form in applying order (language selection dialog); the login dialog
    // completes the list right after the dialogs are created.
    const LanguageTargets& languageTargets;
};

class FormFactory {
public:
    // The login dialog, owned by needs.mainWindow.
    virtual QDialog* createLogin(const LoginNeeds& needs) = 0;
    // Language selection, change password, card key, card emptying, card enrollment and card
    // verification, each owned by owner.
    virtual KestrelDialogs createDialogs(QWidget* owner, const DialogNeeds& needs) = 0;

protected:
    ~FormFactory() = default;
};

}  // namespace lumo::app
