// Knocks at a virtual CAN bus's server once a second until it answers: the bus's server runs in
// whichever process opened the bus first, so when that process ends the bus is gone until a process
// hosts it again. The probe only connects and hangs up; it never hosts the bus itself. A server
// counts as there when its connection still stands a moment after it was made: the listening socket
// of a process that is just ending can still complete a connection, which then breaks at once.
//
// Thread rule: a VirtualServerProbe lives on the I/O thread (a child of the BusChannel) and is used
// there only; onAnswer runs there too, once, after which the probe stays quiet until started again.
#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

class QTcpSocket;

namespace orvane {

// Where the virtualcan plugin looks for the server of a device name: "can0" is the default server
// on this machine, "tcp://127.0.0.1:35470/can1" names its own.
struct VirtualServerAddress {
    QHostAddress host;
    quint16 port = 0;

    std::string Text() const;
};
std::optional<VirtualServerAddress> VirtualServerOf(const QString& deviceName);

class VirtualServerProbe : public QObject {
public:
    static constexpr int kIntervalMs = 1000;
    static constexpr int kStandMs = 200;

    VirtualServerProbe(VirtualServerAddress address, std::function<void()> onAnswer, QObject* parent);
    ~VirtualServerProbe() override;
    VirtualServerProbe(const VirtualServerProbe&) = delete;
    VirtualServerProbe& operator=(const VirtualServerProbe&) = delete;

    const VirtualServerAddress& Address() const { return address_; }
    // Knocks every kIntervalMs, the first time after one interval, until the server answers or Stop.
    void Start();
    void Stop();

private:
    void Knock();
    void Answered();
    void DropSocket();

    const VirtualServerAddress address_;
    std::function<void()> onAnswer_;
    QTimer timer_;
    QTimer standTimer_;
    QTcpSocket* socket_ = nullptr;  // child of this, while a knock is under way
};

}  // namespace orvane
