/*
 * Finds the socket notifier that a socket-reading plugin keeps as a direct child, enlarges that
 * socket's receive queue and follows the kernel's drop count on it. In direct mode it disables the
 * notifier so the plugin stops reading, and keeps the socket for a SocketCanReceiver that
 * StartReceiver starts later; TakeDropped reads the drop count no more often than every
 * kDropCheckMs.
 */
#include "canserver/qtbus/DeviceReading.h"

#include <QSocketNotifier>
#include <QString>
#include <utility>

#include "traffic/CoarseClock.h"

namespace orvane {

void DeviceReading::Start(QCanBusDevice& device, bool direct)
{
    // Forgets the count of any previous device before the new one is looked at.
    drops_.reset();
    // Plugins that read a socket (socketcan) keep a notifier on it; others have no kernel queue.
    auto* notifier = device.findChild<QSocketNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    if (notifier == nullptr || notifier->type() != QSocketNotifier::Read) return;
    const int fd = static_cast<int>(notifier->socket());
    ReceiveDropCounter::Enlarge(fd, kReceiveQueueBytes);
    drops_.emplace(fd);
    // When the socket's drop count cannot be read, drops are not followed and TakeDropped gives 0.
    if (!drops_->Readable()) drops_.reset();
    dropCheck_ = CoarseSteadyNow();
    if (!direct) return;
    // Ends any earlier receiver and forgets its socket before the new socket is taken.
    StopDirect();
    notifier->setEnabled(false);
    directSocket_ = fd;
    // The receiver counts the frames the kernel dropped itself.
    drops_.reset();
}

bool DeviceReading::StartReceiver(SocketCanReceiver::Target target)
{
    receiver_.reset();
    if (!directSocket_) return false;
    receiver_ = std::make_unique<SocketCanReceiver>(*directSocket_, std::move(target));
    if (receiver_->Running()) return true;
    receiver_.reset();
    return false;
}

void DeviceReading::StopDirect()
{
    receiver_.reset();
    directSocket_.reset();
}

void DeviceReading::Close()
{
    StopDirect();
    drops_.reset();
}

std::uint32_t DeviceReading::TakeDropped()
{
    if (!drops_) return 0;
    const auto now = CoarseSteadyNow();
    // Calls within kDropCheckMs of the last read give 0 without reading the counter.
    if (now - dropCheck_ < std::chrono::milliseconds(kDropCheckMs)) return 0;
    dropCheck_ = now;
    return drops_->TakeNew();
}

}  // namespace orvane
