#pragma once
// Facts about the running operating system.
namespace qsw {

class Platform {
public:
    // The distribution's version (os-release VERSION_ID, "12" on Debian 12 gives 12 and 0); where
    // the distribution has no version number, the kernel's.
    static int osMajorVersion();
    static int osMinorVersion();

    Platform() = delete;
};

}  // namespace qsw
