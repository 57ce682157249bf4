#include "app/Models/Accounts/ASCKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cerrno>

#include "Services/ASC/ASCTokenSigner.h"
#include "Services/ASC/ASCTokenSignerError.h"

namespace orv {

QString ASCKeyFile::notAKeyText() {
    return QStringLiteral("That file isn’t an App Store Connect key (.p8).");
}

QString ASCKeyFile::tooBigText() {
    return QStringLiteral("That file is too big to be an App Store Connect key (.p8).");
}

QString ASCKeyFile::notAFileText() {
    return QStringLiteral(
        "That isn’t a file Orvenna can read a key from. Choose the key file (.p8) you downloaded from "
        "App Store Connect.");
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
    // Opened without waiting (a FIFO or a device would block the reading thread for good) and
    // judged on the opened descriptor, so what is read is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {std::nullopt, notAKeyText()};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {std::nullopt, notAKeyText()};
    if (!S_ISREG(info.st_mode)) return {std::nullopt, notAFileText()};
    if (info.st_size > maximumSize) return {std::nullopt, tooBigText()};
    // The size is read again: the file may have grown since it was looked at.
    QByteArray bytes(maximumSize + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {std::nullopt, notAKeyText()};
        if (n == 0) break;
        got += n;
    }
    if (got > maximumSize) return {std::nullopt, tooBigText()};
    bytes.truncate(got);
    // Stateless: a sequence cut off at the end of the file is an error too, not kept back for more.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
