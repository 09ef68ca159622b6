// kestrel_screenshots OUTPUT_DIR PROGRAM_DIR: pictures of Kestrel as a person sees it, in each
// shipped language: the login dialog, the main window with the sample persons, and for English
// also the language selection, change-password dialog and a confirmation box.
// Runs on the offscreen platform with fontconfig (see kestrel.sh); the fingerprint control is a
// stand-in, since Kestrel keeps the control hidden anyway.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/core/Language.h"
#include "app/forms/ChangePwd.h"
#include "app/forms/DetailPanel.h"
#include "app/forms/Login.h"
#include "app/forms/Main.h"
#include "app/forms/MainToolbar.h"
#include "app/forms/SearchPanel.h"
#include "app/forms/Setting.h"
#include "app/program/KestrelForms.h"
#include "app/widgets/KestrelSkin.h"
#include "platform/registry/Registry.h"
#include "tests/support/app/HostDouble.h"
#include "tests/support/app/ModalHelper.h"

using namespace lumo::app;

namespace {

// Renders the widget offscreen through grab() and saves it, the image format following the path's
// suffix; it prints one "wrote" or "FAILED" line and returns the result so that callers can fold
// it into their overall status.
bool save(QWidget* widget, const QString& path) {
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Recreates the whole folder tree under `to`, but copies only .ini, .mdb and .jpg files, so
// subfolders without such files arrive empty.
void copyFolder(const QString& from, const QString& to) {
    QDir source(from);
    QDir().mkpath(to);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + "/" + entry.fileName());
        else if (entry.suffix() == "ini" || entry.suffix() == "mdb" || entry.suffix() == "jpg")
            QFile::copy(entry.filePath(), to + "/" + entry.fileName());
    }
}

// qWait keeps the event loop running while it waits, so layout and painting settle before a grab.
void processFor(int ms) { QTest::qWait(ms); }

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The usage check runs only after QApplication exists; a missing argument exits with status 2,
    // unlike status 1 for a failed picture.
    if (argc < 3) {
        std::fprintf(stderr, "usage: kestrel_screenshots OUTPUT_DIR PROGRAM_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString bin = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    app.setApplicationName(applicationTitle());
    applyKestrelSkin(app);

    const struct {
        const char* file;
        const char* tag;
    } languages[] = {{"English.ini", "en"},
                     {"Chinese Simplified.ini", "chs"},
                     {"Chinese Traditional.ini", "cht"},
                     {"Spanish.ini", "es"}};
    bool ok = true;
    for (const auto& language : languages) {
        // Each language gets fresh temporary registry and program folders, which are removed when
        // this iteration ends.
        QTemporaryDir registry;
        qputenv("LUMO_REGISTRY", registry.path().toUtf8());
        QTemporaryDir program;
        copyFolder(bin, program.path());
        setProgramFolder(program.path());
        // The language file is chosen here, before the main window below is built.
        lumo::registry::writeValue(lumo::registry::Root::LocalMachine, "SOFTWARE\\LUMO", "Language",
                                   (program.path() + "/" + language.file).toStdString());
        const QString tag = QString::fromLatin1(language.tag);

        // This is armed before TfrmMain is constructed, because the polling timer must already be
        // running when the login dialog enters its exec(). If the first modal found is not a
        // TfrmLogin, the handler does nothing and the timer is already stopped, so it does not try
        // again.
        whenModal([&](QWidget* modal) {
            auto* login = qobject_cast<TfrmLogin*>(modal);
            if (!login) return;
            processFor(150);
            login->edtPassword->setText("907531");
            // The picture is taken with the password typed in but before OK is pressed.
            ok &= save(login, out + "/login-" + tag + ".png");
            login->btnOk->click();
        });
        QStringList log;
        KestrelForms forms;
        // `log` is declared before `main`, so the double's log outlives the window that owns the
        // double.
        TfrmMain main([&] { return std::make_unique<HostDouble>(&log); }, forms);
        main.show();
        processFor(300);
        ok &= save(&main, out + "/main-" + tag + ".png");

        // Each handler below fires once, so each one is armed just before the call that opens its
        // dialog.
        if (tag == "en" || tag == "chs") {
            // The detail panel while a person is being edited.
            main.tBtnEditClick();
            processFor(150);
            ok &= save(&main, out + "/main-editing-" + tag + ".png");
            main.tBtnCancelClick();

            whenModal([&](QWidget* modal) {
                processFor(150);
                ok &= save(modal, out + "/language-" + tag + ".png");
                // This assumes that the modal widget is a QDialog; reject() closes it without
                // applying anything.
                qobject_cast<QDialog*>(modal)->reject();
            });
            main.tbtnLanguage1Click();

            whenModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<TfrmChangePwd*>(modal);
                // The old password is filled in only when the dialog is a TfrmChangePwd, but the
                // picture is taken either way.
                if (dialog) dialog->edtOldPwd->setText("907531");
                processFor(150);
                ok &= save(modal, out + "/password-" + tag + ".png");
                qobject_cast<QDialog*>(modal)->reject();
            });
            main.tbtnPassword1Click();

            whenModal([&](QWidget* modal) {
                processFor(150);
                ok &= save(modal, out + "/confirm-" + tag + ".png");
                // The exit confirmation is answered with its "btnNo" button, when such a child
                // exists.
                if (auto* no = modal->findChild<QPushButton*>("btnNo")) no->click();
            });
            main.tBtnExitClick();
        }
        // The program folder is cleared before this iteration's temporary folder is deleted.
        setProgramFolder(QString());
        main.hide();
    }
    // The exit status is 0 only when every save succeeded in every language.
    return ok ? 0 : 1;
}
