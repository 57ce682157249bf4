// One value for what a boxed program may see, made into bwrap's options and Landlock's rules: each kind
// of place as each mechanism has it, a place of one mechanism left out of the other's, and the order
// bubblewrap mounts in (the remounts last, the root read-only, the working folder).
#include <gtest/gtest.h>

#include "platform/BoxPolicy.h"

using namespace orv;

namespace {

// Nothing is started here: one policy is turned into options, rules and text, and each result is
// compared. The lists are compared whole and in order, so moving a place in the table moves its
// entries in the expected lists too.
TEST(BoxPolicy, EachPlaceIsMadeIntoBubblewrapsMountsAndLandlocksRules) {
    using Kind = BoxPolicy::Kind;
    using Access = BoxPolicy::Access;
    using Only = BoxPolicy::Only;
    BoxPolicy policy;
    // The order is part of the value, since bubblewrap mounts in the order it is told and a later
    // mount lies over an earlier one. So /home/u comes before /home/u/state, and the cover over
    // /usr/lib/product before the server shown again inside it; the other way round the empty
    // memory would hide them. Entries without field names give kind, path, source, access,
    // execute, size, mode and mechanism in that order. A mode of -1 sets none, as /tmp shows.
    policy.places = {
        {.kind = Kind::shown, .path = "/usr", .source = "/usr", .execute = true},
        {.kind = Kind::link, .path = "/bin", .source = "usr/bin", .only = Only::bubblewrap},
        {.kind = Kind::processes, .path = "/proc"},
        {.kind = Kind::devices, .path = "/dev"},
        {Kind::device, "/dev/null", {}, Access::write, false, 0, -1, Only::landlock},
        {Kind::memory, "/tmp", {}, Access::write, false, 1 << 20, -1, Only::bubblewrap},
        {.kind = Kind::shown,
         .path = "/tmp/run",
         .source = "/tmp/run",
         .access = Access::write,
         .only = Only::landlock},
        {Kind::memory, "/home/u", {}, Access::write, false, 2 << 20, 0700, Only::bubblewrap},
        {.kind = Kind::shown, .path = "/home/u/state", .source = "/home/u/state", .access = Access::write},
        {.kind = Kind::shown,
         .path = "/home/u/state/sign-in",
         .source = "/home/u/.tool/sign-in",
         .access = Access::write},
        {.kind = Kind::shown,
         .path = "/home/u/state/settings",
         .source = "/tmp/run/settings",
         .only = Only::bubblewrap},
        {Kind::cover, "/usr/lib/product", {}, Access::read, false, 64 * 1024},
        {.kind = Kind::shown,
         .path = "/usr/lib/product/server",
         .source = "/usr/lib/product/server",
         .execute = true},
        {Kind::folder, "/run/user/1", {}, Access::read, false, 0, 0700, Only::bubblewrap},
        {.kind = Kind::socket, .path = "/run/user/1/agent", .source = "/run/user/1/agent"},
    };
    // Not a place: it gives no mount and no Landlock rule, only the closing --chdir and a line of
    // the text.
    policy.workingFolder = "/home/u/work";

    // --perms and --size hold for the next mount only, so they stand right before it: /home/u has
    // 0700 and 2 << 20 = 2097152 bytes, /tmp has 1 << 20 = 1048576 and no mode. The remounts wait
    // until the places inside are made, as bubblewrap must create /usr/lib/product/server in the
    // cover while that can still be written. A remount changes just the one mount, so a read-only
    // / leaves /tmp and /home/u/state writable. /dev/null and /tmp/run, being Landlock's alone,
    // give no options.
    EXPECT_EQ(policy.bubblewrapOptions(), (QStringList{"--ro-bind",
                                                       "/usr",
                                                       "/usr",
                                                       "--symlink",
                                                       "usr/bin",
                                                       "/bin",
                                                       "--proc",
                                                       "/proc",
                                                       "--dev",
                                                       "/dev",
                                                       "--size",
                                                       "1048576",
                                                       "--tmpfs",
                                                       "/tmp",
                                                       "--perms",
                                                       "0700",
                                                       "--size",
                                                       "2097152",
                                                       "--tmpfs",
                                                       "/home/u",
                                                       "--bind",
                                                       "/home/u/state",
                                                       "/home/u/state",
                                                       "--bind",
                                                       "/home/u/.tool/sign-in",
                                                       "/home/u/state/sign-in",
                                                       "--ro-bind",
                                                       "/tmp/run/settings",
                                                       "/home/u/state/settings",
                                                       "--size",
                                                       "65536",
                                                       "--tmpfs",
                                                       "/usr/lib/product",
                                                       "--ro-bind",
                                                       "/usr/lib/product/server",
                                                       "/usr/lib/product/server",
                                                       "--perms",
                                                       "0700",
                                                       "--dir",
                                                       "/run/user/1",
                                                       "--ro-bind",
                                                       "/run/user/1/agent",
                                                       "/run/user/1/agent",
                                                       "--remount-ro",
                                                       "/dev",
                                                       "--remount-ro",
                                                       "/usr/lib/product",
                                                       "--remount-ro",
                                                       "/",
                                                       "--chdir",
                                                       "/home/u/work"}));

    // /dev gives no Landlock rule even though its entry is not limited to bubblewrap, which is why
    // /dev/null has an entry of its own.
    const LandlockSandbox::Rules rules = policy.landlockRules();
    // A place shown elsewhere than at its path has its rule on what is shown.
    EXPECT_EQ(rules.readable, (QStringList{"/usr", "/proc", "/dev/null", "/tmp/run", "/home/u/state",
                                           "/home/u/.tool/sign-in", "/usr/lib/product/server"}));
    // Write access comes on top of read access: these four are among the readable places too. /tmp
    // and /home/u are written to as well, but they are memory that bubblewrap makes; a Landlock
    // rule on them would open the real folders.
    EXPECT_EQ(rules.writable,
              (QStringList{"/dev/null", "/tmp/run", "/home/u/state", "/home/u/.tool/sign-in"}));
    EXPECT_EQ(rules.executable, (QStringList{"/usr", "/usr/lib/product/server"}));
    // A Landlock rule reaches everything below its folder, and a rule further down cannot take
    // away what one above grants. /usr is executable, so the covered folder is named apart, while
    // the server inside it keeps its own executable rule.
    EXPECT_EQ(rules.withheldFromExecuting, QStringList{"/usr/lib/product"});
    // The socket is in this list alone and not among the readable places, though bubblewrap binds
    // it as it does a file.
    EXPECT_EQ(rules.connectable, QStringList{"/run/user/1/agent"});
    // Under Landlock the sign-in is a link at its place; the empty settings are bubblewrap's alone.
    EXPECT_EQ(policy.linksUnderLandlock(),
              (QList<std::pair<QString, QString>>{{"/home/u/state/sign-in", "/home/u/.tool/sign-in"}}));

    const QString text = policy.text();
    // Each line is looked for together with its line end, so a mechanism in brackets where none
    // belongs would fail. The brackets appear just for a place of one mechanism. Sizes are put in
    // larger units: 2 << 20 bytes read as 2 MB and 64 * 1024 as 64 KB. The order of the lines is
    // not checked.
    for (const char* line :
         {"/usr = /usr (read, execute)\n", "/bin = link to usr/bin [bubblewrap]\n",
          "/dev/null = device (write) [Landlock]\n", "/home/u = memory 2 MB 0700 [bubblewrap]\n",
          "/home/u/state/sign-in = /home/u/.tool/sign-in (write)\n", "/usr/lib/product = cover 64 KB\n",
          "/run/user/1/agent = socket /run/user/1/agent\n", "working folder /home/u/work\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
}

}  // namespace
