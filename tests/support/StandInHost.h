#pragma once
// A host of its own for the stand-ins that the AI tools reach from inside their box (a model service,
// a token service): a network namespace joined to this computer's by a veth pair on a private /30 of
// 10.213.0.0/16, this computer at its first address and the stand-in host at its second. The box keeps
// every address of this computer out, its loopback included; the stand-in host is another host, which
// the box reaches as it reaches the AI services: through its own network's stack and through the
// shared network's keeper alike. What listens there is only what the test starts there.
//
// Making one needs root (CAP_NET_ADMIN and CAP_SYS_ADMIN) and iproute2's `ip`; where it can't be made,
// skipReason() says why and the test skips (ORV_REQUIRE_STAND_IN_HOST). The namespace and the veth pair
// are named after this process and a count, so that test programs side by side never share one; both
// go with the object, and those a killed test program left behind go with the next one made.
//
// Threads: made and ended on one thread; inside() and start() on any.
#include <QProcess>
#include <QString>
#include <functional>

namespace orvtest {

class StandInHost {
public:
    StandInHost();
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    bool isValid() const { return m_namespace >= 0; }
    QString skipReason() const { return m_skipReason; }

    // The stand-in host's address ("10.213.a.b").
    QString address() const { return m_address; }
    // "http://<address>:<port>".
    QString url(int port) const;

    // Runs `work` on a thread that has joined the host's namespace, and waits for it: what it binds or
    // listens on is the host's (a socket keeps the namespace it was made in, whichever thread uses it).
    void inside(const std::function<void()>& work) const;
    // Starts `process` in the host's namespace.
    void start(QProcess& process) const;

private:
    QString m_name;       // of the namespace
    QString m_interface;  // this computer's end of the pair
    QString m_address;
    int m_namespace = -1;
    QString m_skipReason;
};

}  // namespace orvtest

// Skips the test when no stand-in host can be made here.
#define ORV_REQUIRE_STAND_IN_HOST(host) \
    if (!(host).isValid()) GTEST_SKIP() << qPrintable((host).skipReason())
