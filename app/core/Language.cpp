/*
 * Resolves the program folder, with an override for tests, and loads the shared language table. It
 * pushes the table's texts to each form in list order, then gives the control its file name. The
 * start-up and change paths also store the chosen path under "Language".
 */
#include "app/core/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/core/CommonPF.h"

namespace lumo::app {

namespace {

// A function-local static that lives for the whole program; empty means no override is set.
QString& programFolderOverride() {
    static QString folder;
    return folder;
}

// "/x/app" becomes "/x/app/"; a folder already ending in "/" is returned unchanged.
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

void applyTable(const LanguageTargets& targets) {
    const LanguageTable& table = languageTable();
    for (LanguageTarget* target : targets)
        if (target) target->applyLanguage(table);
}

}  // namespace

QString programFolder() {
    if (!programFolderOverride().isEmpty()) return programFolderOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString& folder) {
    programFolderOverride() = folder.isEmpty() ? QString() : withSlash(folder);
}

bool LoadLanguageTable(const QString& path) { return languageTable().load(path); }

void ApplyLanguage(const QString& path, const LanguageTargets& targets,
                   ControlLanguageSink* control) {
    // Only checks that the file exists; it applies whatever the table already holds, so a load
    // must come first.
    if (!fileExists(path)) return;
    applyTable(targets);
    if (control) control->SetLanguageFile(languageTable().controlLanguageFile());
}

DefaultLanguageChoice ReadDefaultLanguage(const LanguageTargets& targets,
                                          ControlLanguageSink* control) {
    SettingsSession settings;
    DefaultLanguageChoice choice;
    choice.path =
        QString::fromStdString(ReadSetting(kSettingsSection, kLanguageValue, kMissingSetting));
    // The fallback path is written back even when English.ini is missing too, so the next start
    // looks there directly.
    if (!fileExists(choice.path)) {
        choice.path = programFolder() + QLatin1String(kFallbackLanguageFile);
        WriteSetting(kSettingsSection, kLanguageValue, choice.path.toStdString());
    }
    choice.loaded = LoadLanguageTable(choice.path);
    if (choice.loaded) {
        ApplyLanguage(choice.path, targets, control);
    } else {
        // No language file anywhere: show the built-in English texts rather than the design
        // captions and empty messages; the control keeps the language it chose itself.
        languageTable().resetToDefaults();
        applyTable(targets);
    }
    return choice;
}

void ChangeLanguage(const QString& path, const LanguageTargets& targets,
                    ControlLanguageSink* control) {
    // The result is ignored: a failed load keeps the previous texts, which are applied again when
    // the path names a file, and the path is stored either way.
    LoadLanguageTable(path);
    ApplyLanguage(path, targets, control);
    SettingsSession settings;
    WriteSetting(kSettingsSection, kLanguageValue, path.toStdString());
}

}  // namespace lumo::app
