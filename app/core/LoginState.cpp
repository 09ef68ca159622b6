/*
 * Checks a typed login password against the digest kept as the Password setting, and changes that
 * password. checkLogin keeps the trimmed password it accepted; changePassword compares the old box
 * with that plain text, not with the store, so without an earlier accepted login any non-blank old
 * box is OldWrong.
 */
#include "app/core/LoginState.h"

#include "app/core/CommonPF.h"
#include "app/core/PasswordDigest.h"
#include "app/core/TextRules.h"

namespace lumo::app {

QString LoginState::expectedDigest() {
    SettingsSession settings;
    const QString stored =
        QString::fromStdString(ReadSetting(kSettingsSection, kPasswordValue, kMissingSetting));
    // A missing setting stands for the default password, whose digest is expected instead.
    if (stored == QLatin1String(kMissingSetting))
        return passwordDigest(QString::fromLatin1(kDefaultPassword));
    return stored;
}

LoginState::LoginResult LoginState::checkLogin(const QString& boxText) {
    // Cleared first, so a failed attempt undoes an earlier acceptance.
    m_accepted = false;
    if (boxText.isEmpty()) return LoginResult::Empty;
    const QString expected = expectedDigest();
    const QString typed = trimBlanks(boxText);
    // Digests compare exactly: a stored digest in capitals never matches.
    if (passwordDigest(typed) != expected) return LoginResult::Wrong;
    m_acceptedPassword = typed;
    m_accepted = true;
    return LoginResult::Accepted;
}

LoginState::ChangeResult LoginState::changePassword(const QString& oldText, const QString& newText,
                                                    const QString& retypeText) {
    const QString oldPassword = trimBlanks(oldText);
    const QString newPassword = trimBlanks(newText);
    const QString retyped = trimBlanks(retypeText);
    if (oldPassword.isEmpty()) return ChangeResult::OldBlank;
    if (newPassword.isEmpty()) return ChangeResult::NewBlank;
    if (retyped.isEmpty()) return ChangeResult::RetypeBlank;
    if (oldPassword != m_acceptedPassword) return ChangeResult::OldWrong;
    if (newPassword != retyped) return ChangeResult::NotMatched;
    {
        SettingsSession settings;
        // If this write throws, the accepted password below stays unchanged.
        WriteSetting(kSettingsSection, kPasswordValue, passwordDigest(newPassword).toStdString());
    }
    m_acceptedPassword = newPassword;
    return ChangeResult::Changed;
}

}  // namespace lumo::app
