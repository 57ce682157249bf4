// The key files a user chooses in the setup sheets: any bytes at all under a name App Store Connect
// gives a download (the first byte says whether the name carries the key ID). Reading gives the
// file's text or one of the sheet's messages and nothing else, never more than the size limit; the
// text read is the file's bytes; checking a text gives no problem or one of the two messages, the
// same each time; and the key ID comes only from a name of the download's form.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "app/Models/Accounts/ASCKeyFile.h"

using orv::ASCKeyFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static QTemporaryDir folder;
    const QString name = data[0] % 2 ? QStringLiteral("AuthKey_FUZZKEY001.p8") : QStringLiteral("key.p8");
    const QString path = folder.filePath(name);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(bytes);
    }
    FUZZ_CHECK(ASCKeyFile::keyID(name) ==
               (data[0] % 2 ? std::optional<QString>(QStringLiteral("FUZZKEY001")) : std::nullopt));

    const ASCKeyFile::Read read = ASCKeyFile::read(path);
    if (!read.text) {
        FUZZ_CHECK(read.problem == ASCKeyFile::notAKeyText() || read.problem == ASCKeyFile::tooBigText());
        FUZZ_CHECK((read.problem == ASCKeyFile::tooBigText()) == (bytes.size() > ASCKeyFile::maximumSize));
        return 0;
    }
    FUZZ_CHECK(read.problem.isEmpty());
    FUZZ_CHECK(bytes.size() <= ASCKeyFile::maximumSize);
    // A leading byte order mark is not part of the text.
    const QByteArray bom("\xEF\xBB\xBF");
    FUZZ_CHECK(read.text->toUtf8() == (bytes.startsWith(bom) ? bytes.mid(3) : bytes));

    const std::optional<QString> problem = ASCKeyFile::problem(*read.text);
    FUZZ_CHECK(!problem || *problem == ASCKeyFile::notAKeyText() ||
               *problem == ASCKeyFile::unusableKeyText());
    FUZZ_CHECK(ASCKeyFile::problem(*read.text) == problem);
    return 0;
}
