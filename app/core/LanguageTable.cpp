/*
 * Holds the numbered application texts LANG_1 to LANG_kCount and the control's language file name.
 * Each text starts as its built-in English default and can be replaced from the language file's
 * section, with keys matched without regard to letter case. Texts 85 and 86 share storage with 55
 * and 56, so either number of a pair reads and writes the same text. One table lives for the whole
 * program behind languageTable(), and LANG(n) reads from it.
 */
#include "app/core/LanguageTable.h"

#include <QFileInfo>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/ini/IniFile.h"

namespace lumo::app {

namespace {

// English defaults, LANG_1 first. Trailing blanks are part of the texts.
constexpr std::array<const char*, LanguageTable::kCount> kDefaults = {
    "User ID",                                                                               // 1
    "Name",                                                                                  // 2
    "Date of Birth",                                                                         // 3
    "Address",                                                                               // 4
    "Tel",                                                                                   // 5
    "E-Mail",                                                                                // 6
    "Remark 1",                                                                              // 7
    "Remark 2",                                                                              // 8
    "Remark 3",                                                                              // 9
    "Add",                                                                                   // 10
    "Edit",                                                                                  // 11
    "Delete",                                                                                // 12
    "Save",                                                                                  // 13
    "Cancel",                                                                                // 14
    "Register",                                                                              // 15
    "Verify",                                                                                // 16
    "Exit",                                                                                  // 17
    "Photo",                                                                                 // 18
    "Load",                                                                                  // 19
    "Clear",                                                                                 // 20
    "Search",                                                                                // 21
    "Reset",                                                                                 // 22
    "Prefix",                                                                                // 23
    "Keywords",                                                                              // 24
    "Setting",                                                                               // 25
    "Language Selection",                                                                    // 26
    "Select",                                                                                // 27
    "Are you sure you want to exit ?",                                                       // 28
    "=Do you want to delete ?",                                                              // 29
    "Do you want to save ?",                                                                 // 30
    "UserID cannot be blank!",                                                               // 31
    "Name cannot be blank!",                                                                 // 32
    "Unable to connect to Database!",                                                        // 33
    "Fingerprint does not exists!",                                                          // 34
    "Password",                                                                              // 35
    "Login",                                                                                 // 36
    "Cancel",                                                                                // 37
    "Invalid password, please try again!",                                                   // 38
    "Old Password",                                                                          // 39
    "New Password",                                                                          // 40
    "Re-Type Password",                                                                      // 41
    "Change",                                                                                // 42
    "Preferred Language",                                                                    // 43
    "Change Password",                                                                       // 44
    "Please type in your new password using maximum of 10 alpha numeric characters :-",      // 45
    "Cannot be blank!",                                                                      // 46
    "Inlavid old password!",                                                                 // 47
    "New password not matched!",                                                             // 48
    "Please type in your FP Card Key using maximum of 6 digits :-",                          // 49
    "FP Card Key",                                                                           // 50
    "Your changes have been saved.",                                                         // 51
    "Empty MF Card",                                                                         // 52
    "Please place your MF card on the Mifare Card Writer and click Empty button to start.",  // 53
    "Working...",                                                                            // 54
    "Empty MF Card succeed",                                                                 // 55
    "Empty MF Card failed",                                                                  // 56
    "Empty",                                                                                 // 57
    "Register Fingerprint into MF Card",                                                     // 58
    "Write Fingerprint into MF Card Success",                                                // 59
    "Write Fingerprint into MF Card Fail",                                                   // 60
    "Write template into mifare card error!",                                                // 61
    "Unable to connect to write card module!",                                               // 62
    "Unable to read mifare card!",                                                           // 63
    "Change mifare card FPCardKey fail!",                                                    // 64
    "Please follow below steps to complete the enrollment process : ",                       // 65
    "1. Place your MF Card on the Mifare Card Writer ",                                      // 66
    "2. Enter your User ID ",                                                                // 67
    "3. Please select if this is a new/blank MF Card ",                                      // 68
    "4. Click on the Enroll button to write the fingerprint template into MF Card ",         // 69
    "New/blank MF Card ",                                                                    // 70
    "Enroll ",                                                                               // 71
    "Writing MF Card ... ",                                                                  // 72
    "Verify Fingerprint From MF Card",                                                       // 73
    "Please follow below steps to complete the verification process : ",                     // 74
    "1. Place your MF Card on the Mifare Card Writer ",                                      // 75
    "2. Click on the Verify button to read the fingerprint from MF Card and verify",         // 76
    " Verify fingerprint from MF Card",                                                      // 77
    "Reading MF Card ... ",                                                                  // 78
    "Invalid FPCardKey or no card on the mifare reader !",                                   // 79
    "Fail to read fingerprint template from card !",                                         // 80
    "Invalid fingerprint template data !",                                                   // 81
    "Matching ... ",                                                                         // 82
    "Fingerprint is matched, UserID = ",                                                     // 83
    "Fingerprint is not matched! ",                                                          // 84
    "Empty MFCard Sucess",                                                                   // 85
    "Empty MFCard Fail",                                                                     // 86
    // A database server that went away (and comes back).
    "The database server cannot be reached.",                                    // 87
    "What you typed is kept: press Save again once the server can be reached.",  // 88
    "The enrolled fingerprint is kept and will be stored as soon as the database server can be "
    "reached.",  // 89
    "Enrolled fingerprints are not stored yet, because the database server cannot be reached. "
    "They are lost if you exit now. Exit anyway?",             // 90
    "An error occurred, but no description of it was given.",  // 91
};

// Key names compare without regard to ASCII letter case, as in the file's reader.
std::string foldCase(std::string text) {
    // Only ASCII A to Z are lowered, byte by byte, and every other byte passes through unchanged,
    // so "Lang_7" and "LANG_7" both become "lang_7".
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Texts are numbered from 1, so 0 or anything above kCount throws std::out_of_range naming the
// key, e.g. "No application text LANG_0". text, setText and defaultText all check before touching
// storage.
void checkIndex(int n) {
    if (n < 1 || n > LanguageTable::kCount)
        throw std::out_of_range("No application text LANG_" + std::to_string(n));
}

}  // namespace

// The constructor fills every used slot with its default, so a table that was never loaded still
// returns English texts.
LanguageTable::LanguageTable() { resetToDefaults(); }

// Numbers start at 1 while the defaults array starts at 0, hence n - 1. This bypasses slot, so
// defaultText(55) and defaultText(85) return their own different defaults.
QString LanguageTable::defaultText(int n) {
    checkIndex(n);
    return QString::fromUtf8(kDefaults[n - 1]);
}

// keyName(7) gives "LANG_7", the key looked up in the file's section.
QString LanguageTable::keyName(int n) { return QStringLiteral("LANG_%1").arg(n); }

// Maps a text number to its storage index: 85 goes to 55, 86 goes to 56, and every other number to
// itself. Storage indexes 0, 85 and 86 are therefore never written.
int LanguageTable::slot(int n) {
    if (n == 85) return 55;
    if (n == 86) return 56;
    return n;
}

// Reading 55 or 85 returns the same string, whichever of the two numbers was written last.
QString LanguageTable::text(int n) const {
    checkIndex(n);
    return m_texts[slot(n)];
}

// Writing 85 also changes what text(55) returns, and likewise for 86 and 56.
void LanguageTable::setText(int n, const QString& text) {
    checkIndex(n);
    m_texts[slot(n)] = text;
}

// Because 85 is filled after 55, text(55) ends up as the LANG_85 default "Empty MFCard Sucess",
// not the LANG_55 default.
void LanguageTable::resetToDefaults() {
    // In reading order, so that 85 and 86 end up in the shared slots as a load would put them.
    for (int n = 1; n <= kCount; ++n) m_texts[slot(n)] = defaultText(n);
    // The control file name also returns to kDefaultControlFile, so a reset undoes both parts of
    // an earlier load.
    m_controlFile = QString::fromUtf8(kDefaultControlFile);
}

// An empty path, or one that is not a regular file, returns false before anything is read, leaving
// the texts and control file untouched.
bool LanguageTable::load(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    // One reading of the file for all texts: a language file may be large.
    std::unordered_map<std::string, std::string> section;
    // Keys are folded before storing. emplace keeps an existing entry, so when two keys differ
    // only in letter case, the one sectionValues yields first wins.
    for (auto& [key, value] : ini::IniFile(path.toStdString()).sectionValues(kSection))
        section.emplace(foldCase(key), std::move(value));
    // Looks up a folded key and falls back to the given English default when the section lacks it,
    // so every number always gets a text.
    const auto read = [&section](const std::string& key, const char* defaultText) {
        const auto found = section.find(foldCase(key));
        return QString::fromStdString(found != section.end() ? found->second
                                                             : std::string(defaultText));
    };
    // Read into a copy so that a read error leaves the table as it was.
    std::array<QString, kCount + 1> texts;
    // Filled in number order, so the file's LANG_85 value overwrites LANG_55 in the shared slot,
    // and so does the LANG_85 default when the file has no LANG_85 key. A file that gives only
    // LANG_55 still shows the LANG_85 default.
    for (int n = 1; n <= kCount; ++n)
        texts[slot(n)] = read(keyName(n).toStdString(), kDefaults[n - 1]);
    // A missing control key gives kDefaultControlFile.
    const QString control = read(kControlFileKey, kDefaultControlFile);
    // Both members are replaced only here, after every read has finished, so the table changes all
    // at once. A section with none of the keys still returns true, with every text at its default.
    m_texts = texts;
    m_controlFile = control;
    return true;
}

// A function-local static, built with its defaults on the first call and shared by every later
// caller, including LANG.
LanguageTable& languageTable() {
    static LanguageTable table;
    return table;
}

// A shorthand for the shared table's text, so it throws std::out_of_range for a number outside 1
// to kCount, and LANG(55) gives the same text as LANG(85).
QString LANG(int n) { return languageTable().text(n); }

}  // namespace lumo::app
