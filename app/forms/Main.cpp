#include "app/forms/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/DatabaseError.h"
#include "app/core/IncrementalLookup.h"
#include "app/core/SearchStatements.h"
#include "app/core/TextRules.h"
#include "app/core/UserGridModel.h"
#include "app/forms/DetailPanel.h"
#include "app/forms/MainToolbar.h"
#include "app/forms/SearchPanel.h"
#include "app/widgets/DBDateEdit.h"
#include "app/widgets/KestrelSkin.h"
#include "app/widgets/SkinnedMessageBox.h"
#include "app/widgets/UserGridView.h"

namespace lumo::app {

TfrmMain::TfrmMain(const ControlFactory& createControl, FormFactory& forms, QWidget* parent)
    : QMainWindow(parent), m_dateMask(DateMask::forLocale(QLocale::system())) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kProductName));
    m_gridModel = std::make_unique<UserGridModel>(m_store.qryUser());
    m_gridModel->setDateMask(m_dateMask);
    m_chooser = [](QWidget* parent, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };

    tbMain = new MainToolbar(this);
    addToolBar(Qt::TopToolBarArea, tbMain);
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    gbDetail = new DetailPanel(m_dateMask, central);
    gbSearch = new SearchPanel(central);
    dbUser = new UserGridView(m_store.qryUser(), *m_gridModel, central);
    dbUser->setObjectName(QStringLiteral("dbUser"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(gbDetail);
    layout->addWidget(gbSearch);
    layout->addWidget(dbUser, 1);
    setCentralWidget(central);
    connectHandlers();

    const int widths[] = {74, 124, 104, 190, 128, 196, 100, 100, 120};
    for (int i = 0; i < 9; ++i) dbUser->setColumnWidth(i, widths[i]);

    // The window's design client size, centred on the desktop.
    resize(860, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The control is a component of the window: it exists before the window's creation
    // handler runs, and a control that cannot be created ends the program with its error.
    m_LumoMain = createControl ? createControl() : nullptr;

    setWindowTitle(windowTitle() + QLatin1Char(' ') + QString::fromLatin1(kVersionText));
    m_frmLogin = forms.createLogin({this, this, m_LumoMain.get(), m_dialogs, forms});
    // The dialog lets go only with an accepted password or by Cancel.
    m_loginCancelled = m_frmLogin->exec() != QDialog::Accepted;
}

TfrmMain::~TfrmMain() {
    // The grid and the boxes go before the store they look at.
    delete dbUser;
    dbUser = nullptr;
}

void TfrmMain::connectHandlers() {
    auto run = [this](auto handler) {
        return [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); };
    };
    MainToolbar& bar = *tbMain;
    connect(bar.tBtnAdd, &QToolButton::clicked, this, run(&TfrmMain::tBtnAddClick));
    connect(bar.tBtnEdit, &QToolButton::clicked, this, run(&TfrmMain::tBtnEditClick));
    connect(bar.tBtnDelete, &QToolButton::clicked, this, run(&TfrmMain::tBtnDeleteClick));
    connect(bar.tBtnSave, &QToolButton::clicked, this, run(&TfrmMain::tBtnSaveClick));
    connect(bar.tBtnCancel, &QToolButton::clicked, this, run(&TfrmMain::tBtnCancelClick));
    connect(bar.tbtnEnroll, &QToolButton::clicked, this, run(&TfrmMain::tbtnEnrollClick));
    connect(bar.tBtnVerify, &QToolButton::clicked, this, run(&TfrmMain::tBtnVerifyClick));
    connect(bar.tBtnExit, &QToolButton::clicked, this, run(&TfrmMain::tBtnExitClick));
    connect(bar.tbtnPassword1, &QAction::triggered, this, run(&TfrmMain::tbtnPassword1Click));
    connect(bar.tbtnLanguage1, &QAction::triggered, this, run(&TfrmMain::tbtnLanguage1Click));
    connect(bar.tbtnEnrollFP, &QAction::triggered, this, run(&TfrmMain::tbtnEnrollFPClick));
    connect(bar.tbtnVerifyFP, &QAction::triggered, this, run(&TfrmMain::tbtnVerifyFPClick));
    connect(bar.tbtnEmptyFP, &QAction::triggered, this, run(&TfrmMain::tbtnEmptyFPClick));
    connect(bar.tbtnMFCardKey, &QAction::triggered, this, run(&TfrmMain::tbtnMFCardKeyClick));

    connect(gbDetail->btnLoad, &QPushButton::clicked, this, run(&TfrmMain::btnLoadClick));
    connect(gbDetail->btnClear, &QPushButton::clicked, this, run(&TfrmMain::btnClearClick));
    connect(gbDetail, &DetailPanel::fieldEdited, this, &TfrmMain::writeField);

    connect(gbSearch, &SearchPanel::keyTyped, this, &TfrmMain::edtKeyKeyPress);
    connect(gbSearch->edtKey, &QLineEdit::textChanged, this, run(&TfrmMain::edtKeyChange));
    connect(gbSearch->btnSearch, &QPushButton::clicked, this, run(&TfrmMain::btnSearchClick));
    connect(gbSearch->btnReset, &QPushButton::clicked, this, run(&TfrmMain::btnResetClick));

    Dataset& users = m_store.qryUser();
    for (auto signal : {&Dataset::rowsReset, &Dataset::currentChanged, &Dataset::stateChanged})
        connect(&users, signal, this, run(&TfrmMain::dsUserDataChange));
    connect(&users, &Dataset::fieldChanged, this, run(&TfrmMain::dsUserDataChange));
}

void TfrmMain::writeField(const QString& column, const QVariant& value) {
    if (!isEditing()) return;
    m_writingField = true;
    guarded(this, [&] { m_store.qryUser().setValue(column, value); });
    m_writingField = false;
}

bool TfrmMain::isEditing() const {
    const Dataset::State state = m_store.qryUser().state();
    return state == Dataset::State::Insert || state == Dataset::State::Edit;
}

void TfrmMain::applyLanguage(const LanguageTable& table) {
    gbDetail->applyLanguage(table);
    tbMain->applyLanguage(table);
    gbSearch->applyLanguage(table);
    QStringList captions;
    for (int n = 1; n <= 9; ++n) captions << table.text(n);
    m_gridModel->setCaptions(captions);
    // Columns grow to show their whole caption in every language.
    const QFontMetrics metrics(dbUser->horizontalHeader()->font());
    for (int column = 0; column < captions.size(); ++column) {
        const int needed = metrics.horizontalAdvance(captions[column]) + 28;
        if (dbUser->columnWidth(column) < needed) dbUser->setColumnWidth(column, needed);
    }
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

void TfrmMain::FormShow() {
    WaitCursor wait;
    guarded(this, [this] {
        if (m_LumoMain) m_LumoMain->setVisible(false);
    });
    if (!ConnectToDB()) {
        endProgram();
        return;
    }
    guarded(this, [this] {
        EnableButton(true);
        EnableControl(false);
        Dataset& users = m_store.qryUser();
        users.close();
        users.setStatement(QString::fromLatin1(kUsersDesignStatement));
        users.open();
    });
}

bool TfrmMain::ConnectToDB() {
    try {
        // The local file "LUMO.mdb", or the shared database on a server when the settings
        // name one.
        m_store.connect(readDatabaseSettings(), programFolder());
        return true;
    } catch (const std::exception& e) {
        // The default cursor while the message is up; the caller's busy scope then ends.
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy) QApplication::restoreOverrideCursor();
        SkinnedMessageBox::error(this,
                                 LANG(33) + QStringLiteral("\n\r") + QString::fromUtf8(e.what()));
        if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
        return false;
    }
}

void TfrmMain::endProgram() {
    m_terminated = true;
    m_closeAsked = true;
    hide();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TfrmMain::EnableButton(bool browse) {
    tbMain->tBtnAdd->setEnabled(browse);
    tbMain->tbtnSetting->setEnabled(browse);
    tbMain->tBtnCancel->setEnabled(!browse);
    tbMain->tBtnSave->setEnabled(!browse);
    gbDetail->btnLoad->setEnabled(!browse);
    gbDetail->btnClear->setEnabled(!browse);
    Dataset& users = m_store.qryUser();
    if (users.isOpen() && users.recordCount() > 0) {
        tbMain->tBtnEdit->setEnabled(browse);
        tbMain->tBtnDelete->setEnabled(browse);
        tbMain->tbtnEnroll->setEnabled(browse);
        tbMain->tBtnVerify->setEnabled(browse);
    }
}

void TfrmMain::EnableControl(bool editing) {
    gbDetail->setEnabled(editing);
    dbUser->setEnabled(!editing);
    gbSearch->setEnabled(!editing);
}

void TfrmMain::tBtnAddClick() {
    // The row first: a set that cannot take a new row leaves the window in browse mode.
    m_store.qryUser().insert();
    EnableButton(false);
    EnableControl(true);
    gbDetail->dbedtUserID->setFocus();
}

void TfrmMain::tBtnEditClick() {
    m_store.qryUser().edit();
    EnableButton(false);
    EnableControl(true);
    gbDetail->dbedtUserID->setFocus();
}

void TfrmMain::tBtnSaveClick() {
    if (gbDetail->dbedtUserID->text().isEmpty()) {
        SkinnedMessageBox::error(this, LANG(31));
        gbDetail->dbedtUserID->setFocus();
        return;
    }
    if (gbDetail->dbedtName->text().isEmpty()) {
        SkinnedMessageBox::error(this, LANG(32));
        gbDetail->dbedtName->setFocus();
        return;
    }
    // The date box must hold a whole date or nothing before the row can be written.
    const DateMask::ParsedDate dob = m_dateMask.parse(gbDetail->dbedtAge->text());
    if (!dob.empty && !dob.date.isValid()) {
        SkinnedMessageBox::error(
            this, QStringLiteral("'%1' is not a valid date").arg(gbDetail->dbedtAge->text()));
        gbDetail->dbedtAge->setFocus();
        return;
    }
    if (!SkinnedMessageBox::confirm(this, LANG(30))) return;
    Dataset& users = m_store.qryUser();
    m_writingField = true;
    users.setValue(QStringLiteral("DOB"),
                   dob.empty ? QVariant() : QVariant(DateMask::storedText(dob.date)));
    m_writingField = false;
    try {
        users.post();
    } catch (const ConnectionLostError& e) {
        // Still editing, with everything typed: Save again once the server is back.
        SkinnedMessageBox::error(this, unreachableText(e, LANG(88)));
        return;
    }
    EnableButton(true);
    EnableControl(false);
    dsUserDataChange();
}

void TfrmMain::tBtnCancelClick() {
    m_store.qryUser().cancel();
    EnableButton(true);
    EnableControl(false);
    dsUserDataChange();
}

void TfrmMain::tBtnDeleteClick() {
    if (m_store.qryUser().state() != Dataset::State::Browse || m_store.qryUser().recordCount() == 0)
        return;
    if (!SkinnedMessageBox::confirm(this, LANG(29))) return;
    m_store.deletePerson();
}

void TfrmMain::tBtnExitClick() { close(); }

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (m_closeAsked || (SkinnedMessageBox::confirm(this, LANG(28)) && keptTemplatesMayGo())) {
        m_closeAsked = true;
        event->accept();
        return;
    }
    event->ignore();
}

bool TfrmMain::keptTemplatesMayGo() {
    // Enrolled while the server could not be reached: one more try to store them.
    if (m_store.keptTemplates().empty()) return true;
    try {
        m_store.storeKeptTemplates();
    } catch (const ConnectionLostError&) {
    } catch (const std::exception& e) {
        SkinnedMessageBox::showUnhandledError(this, QString::fromUtf8(e.what()));
    }
    return m_store.keptTemplates().empty() || SkinnedMessageBox::confirm(this, LANG(90));
}

void TfrmMain::tbtnEnrollClick() {
    // Enrollment of the current person's finger through the control.
    Dataset& users = m_store.qryUser();
    if (!m_LumoMain || users.state() != Dataset::State::Browse || users.recordCount() == 0) return;
    WaitCursor wait;
    Dataset& insert = m_store.qryInsert();
    if (!insert.isOpen()) insert.open();
    m_LumoMain->setIsAutoRegister(true);
    if (!m_LumoMain->Register()) return;
    const QString tpl = m_LumoMain->RegisterTemplate();
    const QString person = users.text(QStringLiteral("ID"));
    const QString finger = QString::number(m_LumoMain->FingerIndex());
    try {
        m_store.writeTemplate(person, finger, tpl);
    } catch (const ConnectionLostError& e) {
        // The store keeps the template and writes it once the server is back.
        SkinnedMessageBox::error(this, unreachableText(e, LANG(89)));
    }
}

void TfrmMain::tBtnVerifyClick() {
    // Identification: one capture against every stored template; the person whose template
    // matches best is selected.
    if (!m_LumoMain || m_store.qryUser().state() != Dataset::State::Browse) return;
    WaitCursor wait;
    bool found = false;
    if (m_LumoMain->GetVerTemplate()) {
        const QString captured = m_LumoMain->VerifyTemplate();
        // The label counts the templates loaded into the buffer (all of them the first time,
        // then what changed since), a few dozen times a second and with its final count, and
        // ends with the number of templates identified against.
        const auto showCount = [this](int done, int total) {
            gbDetail->lblTotal->setText(QString::number(done) + QStringLiteral("/") +
                                        QString::number(total));
            gbDetail->lblTotal->repaint();
        };
        if (!m_templateIndex) m_templateIndex = std::make_unique<TemplateIndex>(*m_LumoMain);
        const TemplateIndex::Identification result =
            m_templateIndex->identify(captured, m_store.GetAllUser(), showCount);
        if (result.userId) {
            found = true;
            // Moving to the person shows the person count; the label ends with the templates.
            // A person added at another desk since the list was read is found too.
            m_store.locatePerson(*result.userId);
            showCount(result.total, result.total);
        }
    }
    if (!found) SkinnedMessageBox::error(this, LANG(34));
}

void TfrmMain::showDialog(QDialog* dialog) {
    if (dialog) dialog->exec();
}

void TfrmMain::tbtnPassword1Click() { showDialog(m_dialogs.changePassword); }

void TfrmMain::tbtnLanguage1Click() { showDialog(m_dialogs.languageSelection); }

void TfrmMain::tbtnEnrollFPClick() { showDialog(m_dialogs.cardEnroll); }

void TfrmMain::tbtnVerifyFPClick() { showDialog(m_dialogs.cardVerify); }

void TfrmMain::tbtnEmptyFPClick() { showDialog(m_dialogs.cardEmpty); }

void TfrmMain::tbtnMFCardKeyClick() { showDialog(m_dialogs.cardKey); }

void TfrmMain::btnLoadClick() {
    if (!isEditing()) return;
    if (m_pictureFolder.isEmpty()) m_pictureFolder = programFolder();
    const QString path =
        m_chooser(this, m_pictureFolder, qtFileFilter(QString::fromLatin1(kPictureFilter)));
    if (path.isEmpty()) return;
    m_store.qryUser().setValue(QStringLiteral("PHOTO"), QFileInfo(path).absoluteFilePath());
    gbDetail->showPhoto(path, true);
}

void TfrmMain::btnClearClick() {
    if (!isEditing()) return;
    gbDetail->imgPhoto->clear();
    m_store.qryUser().setValue(QStringLiteral("PHOTO"), QStringLiteral("nil"));
}

void TfrmMain::dsUserDataChange() {
    Dataset& users = m_store.qryUser();
    QToolButton* const personButtons[] = {tbMain->tbtnEnroll, tbMain->tBtnVerify, tbMain->tBtnEdit,
                                          tbMain->tBtnDelete};
    if (users.recordCount() == 0) {
        for (QToolButton* b : personButtons) b->setEnabled(false);
    } else if (users.state() == Dataset::State::Browse) {
        for (QToolButton* b : personButtons) b->setEnabled(true);
    }
    // Boxes follow the row, except while the user types into them.
    if (!m_writingField) gbDetail->showRow(users);
    gbDetail->showPhoto(users.text(QStringLiteral("PHOTO")), false);
    gbDetail->lblTotal->setText(QString::number(users.recordCount()));
}

void TfrmMain::btnSearchClick() {
    WaitCursor wait(Qt::BusyCursor);
    m_store.search(gbSearch->edtKey->text(), gbSearch->cboSearch->currentIndex());
}

void TfrmMain::btnResetClick() {
    gbSearch->edtKey->clear();
    gbSearch->cboSearch->setCurrentIndex(0);
}

void TfrmMain::edtKeyKeyPress(int key) {
    m_lastKey = key;
    // Enter and Ctrl+B move the focus at once (they change no text, so waiting for the next
    // change would move it at a surprising moment).
    if (m_lastKey == kKeyEnter) {
        m_lastKey = 0;
        focusNextChild();
    } else if (m_lastKey == kKeyCtrlB) {
        m_lastKey = 0;
        focusPreviousChild();
    }
}

void TfrmMain::edtKeyChange() {
    const int mode = gbSearch->cboSearch->currentIndex();
    if (mode != SearchUserId && mode != SearchName) return;
    if (!m_store.isConnected()) return;
    QLineEdit* key = gbSearch->edtKey;
    LookupCompletion completion;
    try {
        completion = IncrementalLookup::evaluate(m_store, key->text(), mode, m_lastKey);
    } catch (const ConnectionLostError&) {
        // The lookup only helps typing: it completes nothing while the server cannot be
        // reached (and tries again only after an action has reached it), Search says why.
        return;
    }
    if (!completion.complete) return;
    // Runs this handler again for the completed text before the selection is set.
    key->setText(completion.text);
    const int length = static_cast<int>(key->text().size());
    const int start = std::min(completion.selectionStart, length);
    key->setSelection(start, length - start);
    m_store.qryUser().locate(completion.column, completion.text);
}

}  // namespace lumo::app
