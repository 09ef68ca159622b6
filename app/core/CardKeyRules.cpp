/*
 * Parses, checks and stores the card key text. ExtractCardKey turns it into six digits for the
 * control. cardKeyEditValue and storedCardKeyText convert between the text and the number shown in
 * the edit box. planCardWrite picks the keys for a card write, and the two settings functions read
 * or write the text inside a SettingsSession.
 */
#include "app/core/CardKeyRules.h"

#include "app/core/CommonPF.h"

namespace lumo::app {

namespace {

bool allDigits(const QString& text) {
    // A range test is used rather than a digit test, so digits from other scripts are rejected.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

const char* kSetAgain = " Set the card key again (MF Card, MF Card Key) before using a card.";

}  // namespace

CardKeyDigits ExtractCardKey(const QString& stored) {
    if (stored.isEmpty())
        throw CardKeyError(std::string("The stored FP card key is empty.") + kSetAgain);
    if (stored.size() > kCardKeyDigits || !allDigits(stored)) {
        throw CardKeyError("The stored FP card key \"" + stored.toStdString() +
                           "\" is not a number of up to 6 digits." + kSetAgain);
    }
    // For example, "12" gives {1,2,0,0,0,0}: a short key is padded on the right, unlike its
    // numeric value.
    CardKeyDigits digits{};  // missing digits are the zeros appended after the stored ones
    for (int i = 0; i < stored.size(); ++i) digits[i] = stored.at(i).unicode() - '0';
    return digits;
}

bool isZeroCardKey(const CardKeyDigits& digits) {
    for (int d : digits)
        if (d != 0) return false;
    return true;
}

std::optional<int> cardKeyEditValue(const QString& stored) {
    if (stored.isEmpty() || stored.size() > kCardKeyDigits || !allDigits(stored))
        return std::nullopt;
    // Six digits always fit in an int; "000042" gives 42.
    return stored.toInt();
}

QString storedCardKeyText(int value) {
    const QString text = QString::number(value);
    // Only zero is replaced; every other value is stored as its plain number.
    return text == QLatin1String("0") ? QString::fromLatin1(kZeroCardKeyText) : text;
}

CardKeyPlan planCardWrite(bool newCard, const CardKeyDigits& stored) {
    CardKeyPlan plan;
    if (!newCard) {
        plan.openKey = stored;
        return plan;
    }
    plan.openKey = CardKeyDigits{};
    // With an all-zero stored key, the card keeps the factory key and no key change is written.
    if (!isZeroCardKey(stored)) {
        plan.newKey = stored;
        plan.changePwd = true;
    }
    return plan;
}

QString ReadCardKeySetting() {
    SettingsSession session;
    // kMissingSetting is returned when the value is absent.
    return QString::fromStdString(ReadSetting(kSettingsSection, kCardKeyValue, kMissingSetting));
}

void WriteCardKeySetting(const QString& text) {
    SettingsSession session;
    WriteSetting(kSettingsSection, kCardKeyValue, text.toStdString());
}

}  // namespace lumo::app
