/*
 * Hashes a password's UTF-8 bytes with MD5 through OpenSSL and writes the 16 digest bytes as
 * lowercase hexadecimal text.
 */
#include "app/core/PasswordDigest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace lumo::app {

QString passwordDigest(const QString& password) {
    const QByteArray bytes = password.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_md5(),
                   nullptr) != 1 ||
        length != 16)
        throw std::runtime_error("MD5 digest failed");
    static const char kDigits[] = "0123456789abcdef";
    QString text;
    text.reserve(32);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: a byte 0xA5 becomes "a" then "5", giving 32 characters in all.
        text += QLatin1Char(kDigits[digest[i] >> 4]);
        text += QLatin1Char(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

}  // namespace lumo::app
