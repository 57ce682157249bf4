#include "app/Models/ASCKeyFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "Services/ASC/ASCTokenSigner.h"
#include "Services/ASC/ASCTokenSignerError.h"

namespace orv {

QString ASCKeyFile::notAKeyText() {
    return QStringLiteral("That file isn’t an App Store Connect key (.p8).");
}

QString ASCKeyFile::tooBigText() {
    return QStringLiteral("That file is too big to be an App Store Connect key (.p8).");
}

QString ASCKeyFile::unusableKeyText() {
    return QStringLiteral(
        "That file holds a private key, but not the kind App Store Connect makes (a P-256 key in PKCS "
        "#8 form). Download the key from App Store Connect and choose that file.");
}

std::optional<QString> ASCKeyFile::keyID(const QString& fileName) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("AuthKey_([A-Z0-9]+)\\.p8")));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

ASCKeyFile::Read ASCKeyFile::read(const QString& path) {
    const QFileInfo info(path);
    if (info.isFile() && info.size() > maximumSize) return {std::nullopt, tooBigText()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, notAKeyText()};
    // The size is read again: the file may have grown since it was looked at.
    const QByteArray bytes = file.read(maximumSize + 1);
    if (bytes.size() > maximumSize) return {std::nullopt, tooBigText()};
    if (file.error() != QFileDevice::NoError) return {std::nullopt, notAKeyText()};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError()) return {std::nullopt, notAKeyText()};
    return {std::move(text), {}};
}

std::optional<QString> ASCKeyFile::problem(const QString& pem) {
    if (!pem.contains(QLatin1String("-----BEGIN PRIVATE KEY-----"))) return notAKeyText();
    try {
        ASCTokenSigner::checkPrivateKey(pem);
    } catch (const ASCTokenSignerError&) {
        return unusableKeyText();
    }
    return std::nullopt;
}

}  // namespace orv
