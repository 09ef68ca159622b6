// TfrmSetting: the language selection dialog.
//
// FileList lists the program folder's "*.ini" files and its subfolders, sorted, read again at
// every showing. Select applies the selected entry and closes; a double-click applies it and
// leaves the dialog open. Applying is ChangeLanguage (Language.h): load, apply to every form
// and the control, remember as "Language". Given the list of every Kestrel form and the
// control's language receiver, both of which outlive it.
#pragma once

#include <QDialog>

#include "app/core/Language.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lumo::app {

class TfrmSetting final : public QDialog, public LanguageTarget {
    Q_OBJECT
public:
    // targets: every Kestrel form in applying order (read at each change, so a list completed
    // after this dialog was made is used whole); control may be null.
    TfrmSetting(const LanguageTargets& targets, ControlLanguageSink* control,
                QWidget* parent = nullptr);

    void applyLanguage(const LanguageTable& table) override;
    void FormShow();
    void ChangeLanguage();
    void btnSelectClick();
    void FileListDblClick();

    // The full path of the selected entry, or "" when nothing is selected.
    QString selectedPath() const;
    // Fills the list from the folder (the program folder when shown).
    void readFolder(const QString& folder);

    QListWidget* FileList;
    QPushButton* btnSelect;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const LanguageTargets& m_targets;
    ControlLanguageSink* m_control;
    QString m_folder;
};

}  // namespace lumo::app
