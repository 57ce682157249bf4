#pragma once
// Reads a record ByteWriter wrote, from bytes it does not own (they must outlive it). Every read
// checks the bounds: a read past the end or a length longer than what is left marks the reader
// failed, answers zero or nothing, and every later read does the same, so a damaged or cut record
// is never read outside its bytes. Callers check ok() once, after the reads. A plain value.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace orv {

class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype position() const { return m_at; }
    qsizetype remaining() const { return m_ok ? m_bytes.size() - m_at : 0; }
    void fail() { m_ok = false; }
    // Moves to `offset` from the start; past the end fails.
    void seek(qsizetype offset) {
        if (offset < 0 || offset > m_bytes.size()) fail();
        if (m_ok) m_at = offset;
    }

    std::uint8_t u8() { return get<std::uint8_t>(); }
    std::uint16_t u16() { return qFromLittleEndian(get<std::uint16_t>()); }
    std::uint32_t u32() { return qFromLittleEndian(get<std::uint32_t>()); }
    std::uint64_t u64() { return qFromLittleEndian(get<std::uint64_t>()); }
    std::int64_t i64() { return std::int64_t(u64()); }
    double f64() {
        const std::uint64_t bits = u64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QString text() {
        const QByteArrayView utf8 = sized();
        return utf8.isEmpty() ? QString() : QString::fromUtf8(utf8);
    }
    QByteArrayView sized() { return raw(qsizetype(u32())); }
    QByteArrayView raw(qsizetype count) {
        if (!m_ok || count < 0 || count > m_bytes.size() - m_at) {
            m_ok = false;
            return {};
        }
        const QByteArrayView part = m_bytes.sliced(m_at, count);
        m_at += count;
        return part;
    }

private:
    template <typename T>
    T get() {
        T value{};
        if (!m_ok || qsizetype(sizeof value) > m_bytes.size() - m_at) {
            m_ok = false;
            return T{};
        }
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += qsizetype(sizeof value);
        return value;
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

}  // namespace orv
