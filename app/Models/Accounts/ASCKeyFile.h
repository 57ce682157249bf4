#pragma once
// The .p8 key files App Store Connect hands out, as the setup sheets take them: the key ID in the
// name Apple gives a download ("AuthKey_<ID>.p8"), a bounded read of the file as UTF-8 text, and the
// check that the text is a private key a token can be signed with. The texts here are the ones the
// sheets show under a key.
//
// Pure apart from reading the file; any thread.
#include <QString>
#include <optional>

namespace orv {

class ASCKeyFile {
public:
    ASCKeyFile() = delete;

    // A key file is a few hundred bytes; anything larger is refused before it is read.
    static constexpr qint64 maximumSize = 64 * 1024;

    static QString notAKeyText();
    static QString tooBigText();
    static QString notAFileText();
    static QString unusableKeyText();

    // The ID of a whole name "AuthKey_" + one or more of A-Z, 0-9 + ".p8" (case-sensitive); none for
    // any other name.
    static std::optional<QString> keyID(const QString& fileName);

    struct Read {
        // The file's text when it could be read as UTF-8 text; else `problem` says why.
        std::optional<QString> text;
        QString problem;
    };
    // The whole file as UTF-8 text: refused when it is no regular file (a FIFO, a device, a folder:
    // checked on the opened descriptor, which never waits), when larger than maximumSize (before
    // reading), when it cannot be read, or when it is not UTF-8.
    static Read read(const QString& path);

    // Why the text cannot be a key: without the PKCS #8 begin marker, notAKeyText(); with it but not a
    // P-256 private key the signer takes, unusableKeyText(). None for a usable key.
    static std::optional<QString> problem(const QString& pem);
};

}  // namespace orv
