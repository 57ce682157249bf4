#pragma once
// The cryptographic digests of the programs, through OpenSSL: SHA-256 for the raw report cache's trust
// checks, the scan ledger and the log references, MD5 for the checksums App Store Connect announces
// for report segments. (The bytes a compact copy was made from are told apart by a faster digest that
// guards against no forger: CompactCopy's.) Fed in pieces as a file is read, or in one call for a small
// buffer. A digest that OpenSSL cannot compute (no provider for the algorithm) throws qsw::Error.
//
// A plain value for one thread; no state is shared.
#include <QByteArray>
#include <QString>

struct evp_md_ctx_st;

namespace orv {

class Digest {
public:
    enum class Algorithm { sha256, md5 };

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
