#pragma once
// A little-endian binary record built field by field, for the derived forms that readers take in
// without parsing text: the compact copies of the agent's per-app files and the analytics database's
// breakdown summaries. ByteReader reads such a record back. A plain value; any thread.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>

namespace orv {

class ByteWriter {
public:
    void u8(std::uint8_t value) { m_bytes.append(char(value)); }
    void u16(std::uint16_t value) { put(qToLittleEndian(value)); }
    void u32(std::uint32_t value) { put(qToLittleEndian(value)); }
    void u64(std::uint64_t value) { put(qToLittleEndian(value)); }
    void i64(std::int64_t value) { u64(std::uint64_t(value)); }
    // The bits as they are: NaN, infinities and a negative zero come back unchanged.
    void f64(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u64(bits);
    }
    // UTF-8 after its length (u32).
    void text(const QString& value) { sized(value.toUtf8()); }
    // The bytes after their length (u32).
    void sized(const QByteArray& value) {
        u32(std::uint32_t(value.size()));
        m_bytes.append(value);
    }
    void raw(const QByteArray& value) { m_bytes.append(value); }
    // Writes over eight bytes already written at `at` (an offset known only later).
    void patchU64(qsizetype at, std::uint64_t value) {
        const std::uint64_t little = qToLittleEndian(value);
        std::memcpy(m_bytes.data() + at, &little, sizeof little);
    }

    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }
    QByteArray take() { return std::move(m_bytes); }

private:
    template <typename T>
    void put(T little) {
        m_bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
    }
    QByteArray m_bytes;
};

}  // namespace orv
