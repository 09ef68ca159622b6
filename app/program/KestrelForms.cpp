/*
 * Makes the program's dialogs for the main window. The login dialog is created with no owner. The
 * six other dialogs are created with the given owner, and each one receives only the pieces of
 * needs that it uses.
 */
#include "app/program/KestrelForms.h"

#include "app/card/CardKey.h"
#include "app/card/Empty.h"
#include "app/card/MFReg.h"
#include "app/card/MFVer.h"
#include "app/core/LumoHost.h"
#include "app/forms/ChangePwd.h"
#include "app/forms/Login.h"
#include "app/forms/Setting.h"

namespace lumo::app {

QDialog* KestrelForms::createLogin(const LoginNeeds& needs) { return new TfrmLogin(needs); }

KestrelDialogs KestrelForms::createDialogs(QWidget* owner, const DialogNeeds& needs) {
    auto* setting = new TfrmSetting(needs.languageTargets, needs.control, owner);
    auto* changePwd = new TfrmChangePwd(needs.loginState, owner);
    auto* cardKey = new TfrmCardKey(owner);
    auto* empty = new TfrmEmpty(needs.control, owner);
    auto* mfReg = new TfrmMFReg(needs.control, owner);
    auto* mfVer = new TfrmMFVer(needs.control, owner);
    // The last field starts empty. The next line fills it with the same six dialogs, in the order
    // the language is applied to them.
    KestrelDialogs dialogs{setting, changePwd, cardKey, empty, mfReg, mfVer, {}};
    dialogs.languageTargets = {setting, changePwd, cardKey, empty, mfReg, mfVer};
    return dialogs;
}

}  // namespace lumo::app
