#pragma once
// The version strings of the running bundle (the folder the three programs are built or installed
// in). Its information is the two keys every build carries: "CFBundleShortVersionString", the
// application version (QCoreApplication::applicationVersion() when the program set one, else the
// version the build was configured with), and "CFBundleVersion", the build (the ORVENNA_BUILD_VERSION
// the build was configured with: the ORVENNA_BUILD_NUMBER option, else the commit count of the
// source tree, else "1"). Read-only and safe from any thread.
#include <QString>

namespace qsw {

class Bundle {
public:
    static constexpr const char* shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char* buildVersionKey = "CFBundleVersion";

    // The text under "CFBundleShortVersionString", e.g. "1.4.2".
    static QString shortVersion();
    // The text under "CFBundleVersion", e.g. "312".
    static QString buildVersion();
    // The build read as a signed decimal integer (optional "+" or "-", then digits only); 0 when it
    // is not one or does not fit.
    static qint64 buildNumber();
    static qint64 buildNumber(const QString& buildVersion);
    // "<short version> (<build>)", e.g. "1.4.2 (312)": the version text of the launch line in the log.
    // A missing part reads "?": "1.4 (?)", "? (?)".
    static QString versionAndBuild();
    static QString versionAndBuild(const QString& shortVersion, const QString& buildVersion);
};

}  // namespace qsw
