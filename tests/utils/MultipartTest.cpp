/*
 * Checks the exact bytes a multipart form writes and the way errors carry a domain, a code and
 * extra info. The form tests add parts, sometimes close the form, then rebuild the expected text
 * around the form's own boundary, which differs from one form to the next. The error tests build
 * HTTP and interface errors, read the status back through the free functions, and pin down which
 * errors compare equal. The tests share no state, since each makes its own forms and errors.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <stdexcept>

#include "utils/DomainError.h"
#include "utils/HTTPError.h"
#include "utils/QSWServerInterfaceError.h"
#include "utils/QSWServerInterfaceFormData.h"
#include "utils/TransportError.h"

namespace {

using qsw::QSWServerInterfaceError;
using qsw::QSWServerInterfaceFormData;

// Gives the boundary as bytes so it can be joined with literals and compared with formData().
QByteArray boundaryOf(const QSWServerInterfaceFormData& form) {
    return form.formBoundary().toUtf8();
}

TEST(FormData, FieldThenCloseIsExactlyFiveLines) {
    QSWServerInterfaceFormData form;
    form.addField(QStringLiteral("x"), 5);
    form.close();
    const QByteArray b = boundaryOf(form);
    // The field ends with its own CRLF, so close() adds only "--", the boundary and "--", with no
    // line break before or after. The five lines are delimiter, header, blank, "5" and closing
    // delimiter.
    EXPECT_EQ(form.formData(),
              "--" + b + "\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\n5\r\n--" + b + "--");
    EXPECT_TRUE(form.isClosed());
    EXPECT_EQ(form.debugFields().value(QStringLiteral("x")), QVariant(5));
}

// A field has no Content-Type header, only its value as text: false becomes "false", 1.5 becomes
// "1.5", and non-ASCII text is written as UTF-8. The form is left open here, so the data ends with
// the last field's CRLF.
TEST(FormData, FieldValuesUseTheirPlainText) {
    QSWServerInterfaceFormData form;
    form.addField(QStringLiteral("t"), QStringLiteral("héllo"));
    form.addField(QStringLiteral("b"), false);
    form.addField(QStringLiteral("d"), 1.5);
    const QByteArray b = boundaryOf(form);
    const QByteArray head = "--" + b + "\r\nContent-Disposition: form-data; name=";
    EXPECT_EQ(form.formData(), head + "\"t\"\r\n\r\n" + QStringLiteral("héllo").toUtf8() + "\r\n" + head +
                                   "\"b\"\r\n\r\nfalse\r\n" + head + "\"d\"\r\n\r\n1.5\r\n");
}

TEST(FormData, FilePartKeepsBytesAndRecordsADescription) {
    QSWServerInterfaceFormData form;
    // The length is given because the first byte is zero; read as a C string, the literal would
    // come out empty. The CR and LF inside the content must also survive unchanged.
    const QByteArray bytes("\x00\r\n", 3);
    form.addFile(QStringLiteral("a.png"), QStringLiteral("file"), QStringLiteral("image/png"), bytes);
    const QByteArray b = boundaryOf(form);
    EXPECT_EQ(form.formData(), "--" + b +
                                   "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                                   "Content-Type: image/png\r\n\r\n" +
                                   bytes + "\r\n");
    // The debug record holds the size, type and file name in place of the content, so logging a
    // form doesn't dump its files.
    EXPECT_EQ(form.debugFields().value(QStringLiteral("file")).toString(),
              QStringLiteral("<file data of length 3>; <mime-type: image/png>; <filename: a.png>"));
    // The log form leaves "/" unescaped.
    EXPECT_TRUE(form.description().contains(QStringLiteral("<mime-type: image/png>")));
    // Parsing the description back shows it is a JSON object keyed by field name, with text equal
    // to the debug record.
    EXPECT_EQ(QJsonDocument::fromJson(form.description().toUtf8())
                  .object()
                  .value(QStringLiteral("file"))
                  .toString(),
              QStringLiteral("<file data of length 3>; <mime-type: image/png>; <filename: a.png>"));
}

TEST(FormData, QuoteAndLineBreaksInNamesCannotAddHeaders) {
    QSWServerInterfaceFormData form;
    // A raw quote would end the quoted name and a raw CRLF would end the header line. They are
    // written as %22, %0D and %0A, so the whole name stays inside one header; the same holds for a
    // file's field name and file name.
    form.addField(QStringLiteral("a\"b\r\nX-Injected: 1"), QStringLiteral("v"));
    form.addFile(QStringLiteral("evil\".png\r\n"), QStringLiteral("f\n"), QStringLiteral("image/png"), "z");
    const QByteArray data = form.formData();
    EXPECT_TRUE(data.contains("name=\"a%22b%0D%0AX-Injected: 1\"\r\n"));
    EXPECT_TRUE(data.contains("name=\"f%0A\"; filename=\"evil%22.png%0D%0A\"\r\n"));
    EXPECT_FALSE(data.contains("\r\nX-Injected"));
}

TEST(FormData, BoundaryIsFixedAndUniquePerForm) {
    QSWServerInterfaceFormData first;
    QSWServerInterfaceFormData second;
    // The shape is "Boundary-" followed by a UUID in uppercase hex, without braces.
    const QRegularExpression shape(
        QStringLiteral("^Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(shape.match(first.formBoundary()).hasMatch()) << first.formBoundary().toStdString();
    EXPECT_NE(first.formBoundary(), second.formBoundary());
    // Parts already written contain the boundary, so a change after addField() or close() would
    // leave them under a delimiter the Content-Type no longer announces.
    const QString before = first.formBoundary();
    first.addField(QStringLiteral("a"), 1);
    first.close();
    EXPECT_EQ(first.formBoundary(), before);
}

TEST(FormData, ClosingTwiceWritesTheDelimiterTwiceAndPartsMayFollow) {
    QSWServerInterfaceFormData form;
    form.close();
    form.close();
    form.addField(QStringLiteral("late"), 1);
    const QByteArray b = boundaryOf(form);
    // close() has no guard of its own: two calls give "--b--" twice, and the late field then
    // starts with "--b" and CRLF, which together read "--b----b----b". A caller that wants a
    // single closing delimiter has to look at isClosed() first.
    EXPECT_TRUE(form.formData().startsWith("--" + b + "----" + b + "----" + b + "\r\n"));
}

TEST(FormData, DescriptionIsNilWhenAValueHasNoJSONForm) {
    QSWServerInterfaceFormData form;
    // One value that can't be turned into JSON makes the whole description "<nil>", not just its
    // own entry.
    form.addField(QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    EXPECT_EQ(form.description(), QStringLiteral("<nil>"));
}

TEST(ServerInterfaceError, HTTPErrorCarriesStatusDescriptionAndResponse) {
    const QVariantMap body{{QStringLiteral("errors"), QVariantList{QStringLiteral("gone")}}};
    const qsw::DomainError error = QSWServerInterfaceError::httpError(404, body);
    EXPECT_EQ(error.domain(), QStringLiteral("QSWServerInterfacHTTPErrorDomain"));
    EXPECT_EQ(error.code(), 404);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("HTTP status 404"));
    EXPECT_EQ(error.userInfo().value(QStringLiteral("response")).toMap(), body);
    // Without a body the "response" key is left out, so contains() tells whether a response was
    // supplied.
    EXPECT_FALSE(QSWServerInterfaceError::httpError(500).userInfo().contains(QStringLiteral("response")));
}

// The status comes back only when the domain text matches exactly; the same 404 under a slightly
// different domain gives nullopt. A redirect status such as 301 counts as an HTTP error too.
TEST(ServerInterfaceError, StatusIsReadBackOnlyFromTheExactDomain) {
    EXPECT_EQ(qsw::httpStatusCode(QSWServerInterfaceError::httpError(404)), 404);
    EXPECT_TRUE(qsw::isHTTPError(QSWServerInterfaceError::httpError(301)));
    EXPECT_EQ(qsw::httpStatusCode(qsw::TransportError(qsw::TransportError::timedOut, QStringLiteral("t"))),
              std::nullopt);
    EXPECT_EQ(qsw::httpStatusCode(qsw::DomainError(QStringLiteral("QSWServerInterfaceHTTPErrorDomain"), 404)),
              std::nullopt);
    EXPECT_EQ(qsw::httpStatusCode(std::runtime_error("x")), std::nullopt);
    // The exception_ptr overload has to cope with what a catch-all can hold: a thrown value that
    // is no std::exception, such as 42, and a null pointer both give nullopt.
    EXPECT_EQ(qsw::httpStatusCode(std::make_exception_ptr(QSWServerInterfaceError::httpError(429))), 429);
    EXPECT_EQ(qsw::httpStatusCode(std::make_exception_ptr(42)), std::nullopt);
    EXPECT_EQ(qsw::httpStatusCode(std::exception_ptr()), std::nullopt);
}

TEST(ServerInterfaceError, CodesAndEquality) {
    const QSWServerInterfaceError unknown(QSWServerInterfaceError::Codes::unknown);
    EXPECT_EQ(unknown.domain(), QStringLiteral("QSWServerInterfaceError"));
    EXPECT_EQ(unknown.code(), 0);
    EXPECT_EQ(unknown.localizedDescription(), QStringLiteral("Unknown"));
    EXPECT_EQ(
        QSWServerInterfaceError(QSWServerInterfaceError::Codes::invalidConfiguration).localizedDescription(),
        QStringLiteral("Invalid Configuration"));
    EXPECT_EQ(QSWServerInterfaceError::codeFromRawValue(1),
              QSWServerInterfaceError::Codes::invalidConfiguration);
    // Raw values outside the known codes give nullopt and are not mapped to unknown.
    EXPECT_EQ(QSWServerInterfaceError::codeFromRawValue(2), std::nullopt);

    // Equality looks at domain and code but not at userInfo, so the extra entry makes no
    // difference.
    const QSWServerInterfaceError withInfo(QStringLiteral("QSWServerInterfaceError"), 0,
                                           {{QStringLiteral("other"), 1}});
    EXPECT_TRUE(unknown == withInfo);
    EXPECT_FALSE(unknown == QSWServerInterfaceError(QStringLiteral("Elsewhere"), 0, {}));
    // Same domain, code and userInfo, but the base type: the two are unequal, and both operand
    // orders are checked so the comparison stays symmetric.
    const qsw::DomainError plain(QStringLiteral("QSWServerInterfaceError"), 0, unknown.userInfo());
    EXPECT_FALSE(unknown == plain);
    EXPECT_FALSE(plain == unknown);
}

}  // namespace
