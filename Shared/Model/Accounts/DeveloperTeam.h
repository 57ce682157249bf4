#pragma once
// The developer team identifier: a build setting shared by the three programs. It prefixes the
// keychain access group the programs share and is named by the requirements the programs set on
// their connections to each other. Set it at configure time (-DORVENNA_TEAM_ID=\"ABCDE12345\"
// in CMAKE_CXX_FLAGS or a compile definition); only DeveloperTeam.cpp reads the macro, so every
// caller sees the one value that library was built with.
#include <QString>

namespace orv {

class DeveloperTeam {
public:
    DeveloperTeam() = delete;

    // Ten characters.
    static QString identifier();
};

}  // namespace orv
