// A Kestrel run inside the test process: a private registry, a program folder holding a
// temporary database and the shipped language files, a scripted control, the program's form
// factory (or a test's own), and every message box recorded and answered instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <memory>

#include "app/core/Language.h"
#include "app/forms/DetailPanel.h"
#include "app/forms/Login.h"
#include "app/forms/Main.h"
#include "app/forms/MainToolbar.h"
#include "app/forms/SearchPanel.h"
#include "app/program/KestrelForms.h"
#include "app/widgets/KestrelSkin.h"
#include "app/widgets/SkinnedMessageBox.h"
#include "tests/support/app/HostDouble.h"
#include "tests/support/app/ModalHelper.h"
#include "tests/support/app/TestDatabase.h"
#include "tests/support/registry/TempRegistry.h"

using lumo::test::TempRegistry;

inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_app_forms";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        auto* app = new QApplication(argc, argv);  // lives until the process ends
        lumo::app::applyKestrelSkin(*app);
    }
}

struct ShownMessage {
    lumo::app::SkinnedMessageBox::Kind kind;
    QString text;
};

class FormsFixture : public ::testing::Test {
protected:
    using Kind = lumo::app::SkinnedMessageBox::Kind;

    void SetUp() override {
        ensureApplication();
        for (const char* file :
             {"English.ini", "Chinese Simplified.ini", "Chinese Traditional.ini", "Spanish.ini"})
            QFile::copy(QStringLiteral(LUMO_SOURCE_DIR "/app/resources/") + file,
                        m_db.folder() + "/" + file);
        lumo::app::setProgramFolder(m_db.folder());
        lumo::app::languageTable().resetToDefaults();
        lumo::app::SkinnedMessageBox::setResponder([this](Kind kind, const QString& text) {
            m_messages.push_back({kind, text});
            if (m_answers.empty()) return true;
            const bool answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }

    void TearDown() override {
        m_main.reset();
        lumo::app::SkinnedMessageBox::setResponder({});
        lumo::app::setProgramFolder(QString());
        lumo::app::languageTable().resetToDefaults();
    }

    // Creates the main window; the login dialog gets the password typed and Login clicked,
    // until one is accepted (each password in turn).
    lumo::app::TfrmMain& start(QStringList passwords = {"907531"}, bool show = true) {
        scheduleLogin(passwords);
        m_main = std::make_unique<lumo::app::TfrmMain>(
            [this] {
                auto control = m_nextControl ? std::move(m_nextControl)
                                             : std::make_unique<HostDouble>(&m_controlLog);
                m_control = control.get();
                return control;
            },
            *m_forms);
        if (show && !m_main->loginCancelled()) {
            m_main->show();
            QApplication::processEvents();
        }
        return *m_main;
    }

    void scheduleLogin(QStringList passwords) {
        whenModal([this, passwords](QWidget* modal) mutable {
            auto* login = qobject_cast<lumo::app::TfrmLogin*>(modal);
            ASSERT_NE(login, nullptr);
            m_loginShown = true;
            for (const QString& password : passwords) {
                login->edtPassword->setText(password);
                login->btnOk->click();
                if (login->isLoginAccepted()) return;
            }
            // Nothing accepted: the test ends the run through Cancel.
            login->btnCancel->click();
        });
    }

    QStringList messageTexts() const {
        QStringList texts;
        for (const ShownMessage& m : m_messages) texts << m.text;
        return texts;
    }

    // The login dialog of a window, under its class.
    static lumo::app::TfrmLogin* loginOf(const lumo::app::TfrmMain& main) {
        return qobject_cast<lumo::app::TfrmLogin*>(main.frmLogin());
    }

    TempRegistry m_registry;
    TestDatabase m_db;
    lumo::app::KestrelForms m_kestrelForms;
    // The factory the next start() hands to its window.
    lumo::app::FormFactory* m_forms = &m_kestrelForms;
    QStringList m_controlLog;
    // The control double the next start() hands to its window, scripted before or after;
    // m_control is the double of the latest window.
    std::unique_ptr<HostDouble> m_nextControl = std::make_unique<HostDouble>(&m_controlLog);
    HostDouble* m_control = m_nextControl.get();
    std::vector<ShownMessage> m_messages;
    std::deque<bool> m_answers;
    bool m_loginShown = false;
    std::unique_ptr<lumo::app::TfrmMain> m_main;
};
