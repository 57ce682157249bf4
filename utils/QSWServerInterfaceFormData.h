#pragma once
// A multipart/form-data body built part by part. Passed (as a shared pointer in the payload
// variant) to QSWServerInterface, it becomes the request body with "multipart/form-data;
// boundary=<formBoundary>" as its content type; the request builder closes a form that is not
// closed yet.
//
// Field and file names are written between quotation marks in the part headers; a quotation mark,
// carriage return or line feed inside a name is written as %22, %0D or %0A, so a name can never end
// its header early or add headers of its own. Values and file bytes go in unchanged.
//
// Not thread-safe: one owner builds the form, then hands it over.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace qsw {

class QSWServerInterfaceFormData {
public:
    // An empty form with a boundary of its own: "Boundary-" and a new random UUID in upper case.
    QSWServerInterfaceFormData();

    // The body so far.
    const QByteArray& formData() const { return m_formData; }
    const QString& formBoundary() const { return m_formBoundary; }
    // Whether the closing delimiter has been written.
    bool isClosed() const { return m_isClosed; }
    // What each part held, by field name, for the log.
    const QVariantMap& debugFields() const { return m_debugFields; }

    // Appends a field part holding the value's plain text (text as it is, numbers in decimal,
    // booleans as true or false) and records the value under `name` (a later part with the same name
    // replaces the record, not the part).
    void addField(const QString& name, const QVariant& value);
    // Appends a file part with the bytes unchanged, recording a short description under `name`.
    void addFile(const QString& filename, const QString& name, const QString& mimeType,
                 const QByteArray& data);
    // Appends the closing delimiter "--<boundary>--" (no line break after it). Closing twice writes
    // it twice; parts added after closing follow the delimiter.
    void close();

    // `debugFields` as pretty-printed JSON with "/" unescaped, or "<nil>" when a value there has no
    // JSON form.
    QString description() const;

private:
    QByteArray m_formData;
    QString m_formBoundary;
    bool m_isClosed = false;
    QVariantMap m_debugFields;
};

}  // namespace qsw

Q_DECLARE_METATYPE(std::shared_ptr<qsw::QSWServerInterfaceFormData>)
