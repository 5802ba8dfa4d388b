// Entry of the qtbus tests: the adapter's I/O thread wants a QCoreApplication, and the virtualcan
// devices of this process get a TCP port of their own, so that virtual buses of other programs
// running at the same time cannot mix with ours. Started with kVirtualCanHostOption, the program
// only hosts a virtual bus for a test (VirtualCanHost.h).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <string>

#include "canserver/qtbus/QtBusTestSupport.h"
#include "canserver/qtbus/VirtualCanHost.h"

namespace orvane::test {

namespace {

std::string gVirtualCanPattern = "{port}";

}  // namespace

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) ::close(fd);
    return port;
}

const std::string& VirtualCanPattern()
{
    return gVirtualCanPattern;
}

}  // namespace orvane::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.canbus.plugins.virtualcan.info=false"));
    if (argc == 3 && std::string(argv[1]) == orvane::test::kVirtualCanHostOption)
        return orvane::test::RunVirtualCanHost(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    const int port = orvane::test::FreeLoopbackPort();
    if (port != 0) orvane::test::gVirtualCanPattern = "tcp://127.0.0.1:" + std::to_string(port) + "/{port}";
    return RUN_ALL_TESTS();
}
