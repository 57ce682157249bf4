/*
 * Answers the major and minor version of the operating system from one version number parsed at
 * first use.
 */
#include "utils/Platform.h"

#include <QSysInfo>
#include <QVersionNumber>

namespace qsw {

namespace {

QVersionNumber osVersion() {
    static const QVersionNumber version = [] {
        const QVersionNumber product = QVersionNumber::fromString(QSysInfo::productVersion());
        // Text with no leading number, such as "sid", parses to null.
        if (!product.isNull()) return product;
        return QVersionNumber::fromString(QSysInfo::kernelVersion());
    }();
    return version;
}

}  // namespace

int Platform::osMajorVersion() {
    return osVersion().majorVersion();
}

int Platform::osMinorVersion() {
    return osVersion().minorVersion();
}

}  // namespace qsw
