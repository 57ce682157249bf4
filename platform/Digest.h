#pragma once
// The one digest of the programs, through OpenSSL: SHA-256 for the raw report cache's trust checks,
// the scan ledger and the log references, MD5 for the checksums App Store Connect announces for
// report segments, SHA-1 for the bytes a compact copy was made from (OpenSSL's runs several times as
// fast as Qt's own, and a data folder's files run to hundreds of megabytes). Fed in pieces as a file
// is read, or in one call for a small buffer. A digest that OpenSSL cannot compute (no provider for
// the algorithm) throws qsw::Error.
//
// A plain value for one thread; no state is shared.
#include <QByteArray>
#include <QString>

struct evp_md_ctx_st;

namespace orv {

class Digest {
public:
    enum class Algorithm { sha256, md5, sha1 };

    explicit Digest(Algorithm algorithm = Algorithm::sha256);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void add(const char* data, qsizetype size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The digest of everything added; the value is finished by this call.
    QByteArray result();
    // result() in lower-case hexadecimal.
    QString hex();

    static QByteArray of(const QByteArray& bytes, Algorithm algorithm = Algorithm::sha256);
    static QString hexOf(const QByteArray& bytes, Algorithm algorithm = Algorithm::sha256);

private:
    evp_md_ctx_st* m_context;
};

}  // namespace orv
