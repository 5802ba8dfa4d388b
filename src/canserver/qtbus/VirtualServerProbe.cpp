/*
 * Finds the virtualcan server's address from a device name and polls it until it answers. Start
 * runs a repeating timer whose Knock keeps at most one TCP socket at a time. A connection starts
 * the single-shot stand timer, and only a socket still connected when it fires counts as an
 * answer. That answer stops all probing before onAnswer_ runs, while an error drops the socket so
 * a later tick knocks again.
 */
#include "canserver/qtbus/VirtualServerProbe.h"

#include <QTcpSocket>
#include <QUrl>
#include <utility>

namespace orvane {

namespace {

// The virtualcan plugin's own default server port.
constexpr quint16 kDefaultVirtualCanPort = 35468;

}  // namespace

std::string VirtualServerAddress::Text() const
{
    return host.toString().toStdString() + ":" + std::to_string(port);
}

std::optional<VirtualServerAddress> VirtualServerOf(const QString& deviceName)
{
    const QUrl url(deviceName);
    if (!url.isValid()) return std::nullopt;
    const QString host = url.host();
    VirtualServerAddress address;
    // A URL without a host means the local machine; a host text that is no IP address gives a null
    // address and so no server.
    address.host = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (address.host.isNull()) return std::nullopt;
    const int port = url.port(kDefaultVirtualCanPort);
    if (port <= 0 || port > 65535) return std::nullopt;
    address.port = static_cast<quint16>(port);
    return address;
}

VirtualServerProbe::VirtualServerProbe(VirtualServerAddress address, std::function<void()> onAnswer,
                                       QObject* parent)
    : QObject(parent), address_(std::move(address)), onAnswer_(std::move(onAnswer))
{
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &VirtualServerProbe::Knock);
    standTimer_.setSingleShot(true);
    standTimer_.setInterval(kStandMs);
    connect(&standTimer_, &QTimer::timeout, this, &VirtualServerProbe::Answered);
}

VirtualServerProbe::~VirtualServerProbe()
{
    Stop();
}

void VirtualServerProbe::Start()
{
    timer_.start();
}

void VirtualServerProbe::Stop()
{
    timer_.stop();
    standTimer_.stop();
    DropSocket();
}

void VirtualServerProbe::Knock()
{
    // A knock still waiting for its answer keeps going; the next one starts after it.
    if (socket_ != nullptr) return;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, &standTimer_, qOverload<>(&QTimer::start));
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        standTimer_.stop();
        DropSocket();
    });
    socket_->connectToHost(address_.host, address_.port);
}

void VirtualServerProbe::Answered()
{
    if (socket_ == nullptr || socket_->state() != QAbstractSocket::ConnectedState) {
        DropSocket();
        return;
    }
    // Stopped before the callback, so no further knock or stand timeout follows an answer.
    Stop();
    onAnswer_();
}

void VirtualServerProbe::DropSocket()
{
    if (socket_ == nullptr) return;
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    // Detaching the socket's signals from this object keeps abort's error signal from running the
    // error handler and DropSocket again.
    socket->disconnect(this);
    socket->abort();
    // Later, not now: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

}  // namespace orvane
