#include "utils/QSWServerInterfaceFormData.h"

#include <QUuid>

#include "utils/JSONHelpers.h"
#include "utils/QSWServerInterfaceJSON.h"

namespace qsw {

namespace {

// A name is spliced into a quoted header parameter; these three could close the quotes or the
// header line, so they are written percent-encoded as browsers do.
QByteArray quotedName(const QString& name) {
    QByteArray bytes = name.toUtf8();
    bytes.replace("\"", "%22").replace("\r", "%0D").replace("\n", "%0A");
    return '"' + bytes + '"';
}

}  // namespace

QSWServerInterfaceFormData::QSWServerInterfaceFormData()
    : m_formBoundary(QStringLiteral("Boundary-") +
                     QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

void QSWServerInterfaceFormData::addField(const QString& name, const QVariant& value) {
    QByteArray part;
    part += "--" + m_formBoundary.toUtf8() + "\r\n";
    part += "Content-Disposition: form-data; name=" + quotedName(name) + "\r\n";
    part += "\r\n";
    part += serverjson::plainText(value).toUtf8() + "\r\n";
    m_formData += part;
    m_debugFields.insert(name, value);
}

void QSWServerInterfaceFormData::addFile(const QString& filename, const QString& name,
                                         const QString& mimeType, const QByteArray& data) {
    QByteArray part;
    part += "--" + m_formBoundary.toUtf8() + "\r\n";
    part += "Content-Disposition: form-data; name=" + quotedName(name) +
            "; filename=" + quotedName(filename) + "\r\n";
    part += "Content-Type: " + mimeType.toUtf8() + "\r\n\r\n";
    part += data;
    part += "\r\n";
    m_formData += part;
    m_debugFields.insert(name, QStringLiteral("<file data of length %1>; <mime-type: %2>; <filename: %3>")
                                   .arg(data.size())
                                   .arg(mimeType, filename));
}

void QSWServerInterfaceFormData::close() {
    m_formData += "--" + m_formBoundary.toUtf8() + "--";
    m_isClosed = true;
}

QString QSWServerInterfaceFormData::description() const {
    const auto json = jsonValue(m_debugFields, JSONInput::lenient);
    if (!json) return QStringLiteral("<nil>");
    return prettyJSONString(*json).value_or(QStringLiteral("<nil>"));
}

}  // namespace qsw
