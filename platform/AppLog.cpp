#include "platform/AppLog.h"

#include <unicode/regex.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Digest.h"
#include "utils/AtomicFile.h"
#include "utils/Logger.h"

namespace orv {

namespace {

constexpr int kMaxCharacters = 800;
const QString kSaltFile = QStringLiteral(".log-reference-salt");
const QString kVersionFile = QStringLiteral(".log-privacy-version");

// What stands in for a line whose redaction could not run to the end: the line itself might still
// hold a secret, so none of it is kept.
const QString kRedactionFailed = QStringLiteral("<log line withheld: redaction failed>");
const QString kSecretRedactionFailed = QStringLiteral("<text withheld: redaction failed>");

struct RegexStep {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
    // Takes a secret (a key, a token, a credential), not merely an identifier or an amount.
    bool secret = false;
};

icu::UnicodeString toICU(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromICU(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

RegexStep compile(const QString& pattern, const QString& replacement, bool secret = false) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    RegexStep step{
        std::unique_ptr<icu::RegexPattern>(icu::RegexPattern::compile(toICU(pattern), where, status)),
        toICU(replacement), secret};
    if (U_FAILURE(status)) qFatal("AppLog: bad pattern %s (%s)", qPrintable(pattern), u_errorName(status));
    return step;
}

// Names whose value is a credential in an assignment ("name: value", "name=value").
const QString kCredentialNames = QStringLiteral(
    R"re((?:authorization|api[-_ ]?key|private[-_ ]?key|access[-_ ]?token|refresh[-_ ]?token|id[-_ ]?token|client[-_ ]?secret|issuer[-_ ]?id|key[-_ ]?id))re");

// What a credential rule must not take as the secret itself: another credential opener (a Bearer or
// Basic word still followed by its credential, or a credential name with its ":" or "="), or what an
// earlier pass left in a secret's place. Taking an opener would replace only it and leave the real
// secret after it in the clear, as in "Bearer refresh_token: X"; declining leaves the inner opener to
// the pass that takes its value, however the openers are chained.
QString notAnotherOpener() {
    return QStringLiteral(R"re((?!(?i:(?:bearer|basic)\s+(?!<)|(?:)re") + kCredentialNames +
           QStringLiteral(R"re(|password)\b[\"']?\s*[:=]|<[a-z ]+ redacted>)))re");
}

// The regular-expression passes of the redaction, in order. Besides the product's own table this
// also removes Basic credentials, URL passwords and password assignments, which would otherwise reach
// the logs in the clear. A URL's password is dropped right after the URL pass has kept scheme and
// host, whatever the scheme (an sftp or database URL carries one as often as an http one), and
// password assignments after it too, so that neither leaves a stray part of a URL behind.
const std::vector<RegexStep>& redactionSteps() {
    static const auto* steps = new std::vector<RegexStep>([] {
        const QString guard = notAnotherOpener();
        const QString assignedValue =
            QStringLiteral(R"re(\b[\"']?\s*[:=]\s*[\"']?)re") + guard + QStringLiteral(R"re([^\s,;\"'}]+)re");
        std::vector<RegexStep> s;
        // A private key runs to the END line of its own kind, or to the end of the text when that
        // never comes: a broken block earlier in the line must not end the match early and leave
        // the key after it in the clear. Other PEM blocks (certificates, public keys) after it.
        s.push_back(compile(
            QStringLiteral(R"re(-----BEGIN ([^-\r\n]*PRIVATE KEY)-----[\s\S]*?(?:-----END \1-----|\z))re"),
            QStringLiteral("<private key redacted>"), true));
        s.push_back(compile(QStringLiteral(R"re(-----BEGIN [^-\r\n]+-----[\s\S]*?-----END [^-\r\n]+-----)re"),
                            QStringLiteral("<private key redacted>"), true));
        s.push_back(compile(
            QStringLiteral(R"re((?i)\bBearer\s+)re") + guard + QStringLiteral(R"re([A-Za-z0-9._~+/-]+=*)re"),
            QStringLiteral("Bearer <credential redacted>"), true));
        s.push_back(compile(
            QStringLiteral(R"re((?i)\bBasic\s+)re") + guard + QStringLiteral(R"re([A-Za-z0-9+/]+=*)re"),
            QStringLiteral("Basic <credential redacted>"), true));
        // A JSON web token on its own: three base64url parts, the first a JSON object ("{\"" encodes
        // to "eyJ", "{" before a blank to "ey" or "ew", and no header is shorter than eight
        // characters), the signature possibly empty, taken to its last character.
        s.push_back(compile(
            QStringLiteral(
                R"re((?<![A-Za-z0-9_-])(?:eyJ[A-Za-z0-9_-]*|e[yw][A-Za-z0-9_-]{6,})\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*)re"),
            QStringLiteral("<token redacted>"), true));
        s.push_back(compile(QStringLiteral(R"re((?i)\b)re") + kCredentialNames + assignedValue,
                            QStringLiteral("<credential redacted>"), true));
        s.push_back(compile(QStringLiteral(R"re(\bsk-[A-Za-z0-9_-]{16,}\b)re"),
                            QStringLiteral("<credential redacted>"), true));
        s.push_back(compile(QStringLiteral(R"re((?i)(https?://[^/?\s]+)(?:[/?][^\s]*)?)re"),
                            QStringLiteral("$1/<path redacted>")));
        s.push_back(compile(QStringLiteral(R"re((?i)(\b[a-z][a-z0-9+.-]*://[^/?\s@:]*):[^/?\s]*@)re"),
                            QStringLiteral("$1:<credential redacted>@"), true));
        s.push_back(compile(QStringLiteral(R"re((?i)\bpassword)re") + assignedValue,
                            QStringLiteral("<credential redacted>"), true));
        s.push_back(compile(
            QStringLiteral(
                R"re((?i)(/(?:v1/)?(?:apps|analyticsReportRequests|analyticsReports|analyticsReportInstances|appInfos|appStoreVersions)/)[^/?\s:]+)re"),
            QStringLiteral("$1<id redacted>")));
        s.push_back(compile(QStringLiteral(R"re((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)re"),
                            QStringLiteral("<email redacted>")));
        s.push_back(compile(
            QStringLiteral(
                R"re((?i)\b[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\b)re"),
            QStringLiteral("<id redacted>")));
        s.push_back(compile(
            QStringLiteral(
                R"re((?i)(?:[$€£¥₹₽₩]\s*-?\d[\d,.]*|\b(?:USD|EUR|GBP|JPY|CAD|AUD|NZD|CHF|CNY|INR|KRW|RUB)\s+-?\d[\d,.]*|\b-?\d[\d,.]*\s+(?:USD|EUR|GBP|JPY|CAD|AUD|NZD|CHF|CNY|INR|KRW|RUB)\b))re"),
            QStringLiteral("<financial value redacted>")));
        return s;
    }());
    return *steps;
}

std::optional<QString> replaceAll(const QString& text, const RegexStep& step) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString input = toICU(text);
    std::unique_ptr<icu::RegexMatcher> matcher(step.pattern->matcher(input, status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString output = matcher->replaceAll(step.replacement, status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromICU(output);
}

bool isLineEnd(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Line ends become one space each; then every run of two or more spaces or tabs becomes one space.
QString flattened(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const auto blank = [&](qsizetype at) {
            const QChar c = text.at(at);
            return c == QLatin1Char(' ') || c == QLatin1Char('\t') || isLineEnd(c);
        };
        if (!blank(i)) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && blank(end)) ++end;
        if (end - i == 1) {
            out += isLineEnd(text.at(i)) ? QLatin1Char(' ') : text.at(i);
        } else {
            out += QLatin1Char(' ');
        }
        i = end;
    }
    return out;
}

QString cappedToCharacters(const QString& text) {
    if (text.size() <= kMaxCharacters) return text;  // never more characters than UTF-16 units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == kMaxCharacters) {
            cut = finder.position();
        } else if (count > kMaxCharacters) {
            return text.left(cut) + QStringLiteral("… <truncated>");
        }
    }
    return text;
}

QString newUUIDText() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The reference salt: one per process, never freed.
struct ReferenceSaltState {
    std::mutex lock;
    QByteArray data;  // guarded by lock
};

ReferenceSaltState& saltState() {
    static auto* state = [] {
        auto* s = new ReferenceSaltState;
        s->data = newUUIDText().toUtf8();
        return s;
    }();
    return *state;
}

// Private to the user, and never through a link that leads out of the log folder. A failure is
// logged and otherwise ignored: the random salt stays in use, the version is written next start.
void writeLogFolderFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    try {
        qsw::AtomicFile::write(QDir(folder).filePath(name), bytes, {0600, folder});
    } catch (const qsw::FileWriteError& e) {
        ORV_LOG(QStringLiteral("AppLog: could not write ") + name + QStringLiteral(" (") + e.reason() +
                QLatin1Char(')'));
    }
}

std::optional<QByteArray> readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

}  // namespace

QString AppLog::redact(const QString& message) {
    QString text = message;
    // A home of "/" would turn every slash into "~" and keep the identifier patterns below from
    // seeing the paths they look for.
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QStringLiteral("/")) text.replace(home, QStringLiteral("~"));
    for (const RegexStep& step : redactionSteps()) {
        const auto replaced = replaceAll(text, step);
        if (!replaced) return kRedactionFailed;
        text = *replaced;
    }
    return cappedToCharacters(flattened(text));
}

QString AppLog::redactSecrets(const QString& text) {
    QString result = text;
    for (const RegexStep& step : redactionSteps()) {
        if (!step.secret) continue;
        const auto replaced = replaceAll(result, step);
        if (!replaced) return kSecretRedactionFailed;
        result = *replaced;
    }
    return result;
}

QString AppLog::reference(const QString& kind, const QString& id) {
    QByteArray bytes;
    {
        ReferenceSaltState& salt = saltState();
        std::lock_guard lock(salt.lock);
        bytes = salt.data;
    }
    bytes += id.toUtf8();
    QByteArray digest;
    try {
        digest = Digest::of(bytes);
    } catch (const std::exception&) {
        qFatal("AppLog: SHA-256 is unavailable");
    }
    return kind + QLatin1Char('-') + QString::fromLatin1(digest.left(4).toHex());
}

bool AppLog::prepareLogFolder(const QString& folder) {
    const QDir dir(folder);
    const QString saltPath = dir.filePath(kSaltFile);
    if (!QFileInfo::exists(saltPath)) writeLogFolderFile(folder, kSaltFile, newUUIDText().toUtf8());
    if (const auto stored = readBytes(saltPath); stored && !stored->isEmpty()) {
        ReferenceSaltState& salt = saltState();
        std::lock_guard lock(salt.lock);
        salt.data = *stored;
    }

    if (const auto version = readBytes(dir.filePath(kVersionFile))) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(*version);
        if (!decoder.hasError() && text.trimmed() == QString::number(privacyVersion)) return false;
    }
    for (const char* name : {"debugLog.txt", "agentLog.txt", "milestones.txt"}) {
        QFile::remove(dir.filePath(QString::fromLatin1(name)));
    }
    writeLogFolderFile(folder, kVersionFile, QByteArray::number(privacyVersion) + '\n');
    return true;
}

QString AppLog::redactRequestLine(const QString& line) {
    // The replacement table compiled once, in the map's order (the result does not depend on it).
    static const auto* steps = new std::vector<RegexStep>([] {
        std::vector<RegexStep> compiled;
        const auto& table = requestLogReplacements();
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            compiled.push_back(compile(it.key(), it.value()));
        return compiled;
    }());
    QString text = redactSecrets(line);
    for (const RegexStep& step : *steps) {
        const auto replaced = replaceAll(text, step);
        if (!replaced) return kRedactionFailed;
        text = *replaced;
    }
    return cappedToCharacters(flattened(text));
}

const QMap<QString, QString>& AppLog::requestLogReplacements() {
    static const auto* table = new QMap<QString, QString>{
        {QStringLiteral(R"re(/[0-9]{4,}(?=[/?#:\s]|$))re"), QStringLiteral("/<id>")},
        {QStringLiteral(R"re(/(?:[A-Za-z0-9]+-){3,}[A-Za-z0-9]+(?=[/?#:\s]|$))re"), QStringLiteral("/<id>")},
        {QStringLiteral(R"re((?i)(vendorNumber(?:\]|%5D)=)[^&\s]+)re"), QStringLiteral("$1<id>")},
    };
    return *table;
}

void AppLog::installLogFilter() {
    qsw::Logger::setMessageFilter(&AppLog::redact);
    qsw::Logger::setRequestLineFilter(&AppLog::redactRequestLine);
}

void AppLog::log(const QString& message, const char* file, int line, const char* function) {
    // Once per process, not per line: the programs install it at start already, and setting the
    // filter takes the logger's lock.
    [[maybe_unused]] static const bool installed = (installLogFilter(), true);
    qsw::Logger::log(message, QString::fromUtf8(file), line, QString::fromUtf8(function), {}, false);
}

}  // namespace orv
