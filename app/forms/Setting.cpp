/*
 * Implements the language selection dialog. Each time the dialog is shown it centres itself on the
 * first visible owner, refills the list from the program folder and preselects the language named
 * in the settings. The list holds *.ini files and subfolders. Select applies the selected entry
 * and closes the dialog. A double-click applies it and leaves the dialog open. Either way the full
 * path is passed to the shared ChangeLanguage together with the form list and the control.
 */
#include "app/forms/Setting.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/CommonPF.h"
#include "app/widgets/KestrelSkin.h"
#include "app/widgets/SkinnedMessageBox.h"

namespace lumo::app {

namespace {
// This role holds each entry's full path, kept apart from its shorter display caption.
constexpr int kPathRole = Qt::UserRole + 1;
}

TfrmSetting::TfrmSetting(const LanguageTargets& targets, ControlLanguageSink* control,
                         QWidget* parent)
    : QDialog(parent), m_targets(targets), m_control(control) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("Language Selection"));
    setModal(true);
    FileList = new QListWidget(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setIconSize(QSize(20, 20));
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    btnSelect->setMinimumWidth(96);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(FileList, 1);
    layout->addLayout(buttons);
    setFixedSize(340, 300);

    connect(btnSelect, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { btnSelectClick(); }); });
    connect(FileList, &QListWidget::itemDoubleClicked, this,
            [this] { guarded(this, [this] { FileListDblClick(); }); });
}

void TfrmSetting::applyLanguage(const LanguageTable& table) {
    setWindowTitle(table.text(26));
    btnSelect->setText(table.text(27));
}

void TfrmSetting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the main window: the first owner on screen (the login dialog that owns this
    // one is closed by now).
    for (QWidget* owner = parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner->isVisible()) {
            move(owner->geometry().center() - rect().center());
            break;
        }
    }
    guarded(this, [this] { FormShow(); });
}

void TfrmSetting::FormShow() {
    readFolder(programFolder());
    // The language in use starts out selected, so Select alone keeps it.
    QString current;
    {
        // The settings session is scoped to this block, so it ends as soon as the language value
        // has been read.
        SettingsSession settings;
        current =
            QString::fromStdString(ReadSetting(kSettingsSection, kLanguageValue, kMissingSetting));
    }
    for (int row = 0; row < FileList->count(); ++row) {
        // Paths are compared as QFileInfo, not as plain strings. If no row matches, nothing is
        // selected, and Select passes an empty path.
        if (QFileInfo(FileList->item(row)->data(kPathRole).toString()) == QFileInfo(current)) {
            FileList->setCurrentRow(row);
            break;
        }
    }
}

void TfrmSetting::readFolder(const QString& folder) {
    m_folder = folder;
    // Clearing the list deletes its items, so entries from an earlier reading never pile up.
    FileList->clear();
    QDir dir(folder);
    struct ListedName {
        QString name;
        bool isFolder;
    };
    std::vector<ListedName> entries;
    for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files))
        entries.push_back({name, false});
    // Subfolders are listed without the "." and ".." entries.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        entries.push_back({name, true});
    // Files and folders are sorted together, ignoring case. For example, "en.ini", "Flags" and
    // "de.ini" sort as de.ini, en.ini, Flags.
    std::sort(entries.begin(), entries.end(), [](const ListedName& a, const ListedName& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    for (const ListedName& e : entries) {
        auto* item = new QListWidgetItem(
            kestrelIcon(e.isFolder ? QStringLiteral("folder") : QStringLiteral("language")),
            e.isFolder ? QStringLiteral("[") + e.name + QStringLiteral("]")
                       : e.name.left(e.name.size() - 4),
            FileList);
        item->setData(kPathRole, dir.filePath(e.name));
        item->setToolTip(e.name);
    }
}

QString TfrmSetting::selectedPath() const {
    const QListWidgetItem* item = FileList->currentItem();
    // A list can have a current item that is not selected; that case counts as no selection and
    // gives "".
    return item && item->isSelected() ? item->data(kPathRole).toString() : QString();
}

void TfrmSetting::ChangeLanguage() {
    // The wait cursor lasts for the whole load and apply.
    WaitCursor wait;
    lumo::app::ChangeLanguage(selectedPath(), m_targets, m_control);
}

void TfrmSetting::btnSelectClick() {
    ChangeLanguage();
    accept();
}

void TfrmSetting::FileListDblClick() { ChangeLanguage(); }

}  // namespace lumo::app
