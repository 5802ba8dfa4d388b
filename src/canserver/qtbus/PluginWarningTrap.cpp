/*
 * The first trap on a thread installs Handle as the Qt message handler and keeps the previous
 * handler. Nested traps chain through outer_, and only the outermost restores the previous
 * handler. Handle stores a matching bit-rate refusal in the thread's innermost trap and forwards
 * every message.
 */
#include "canserver/qtbus/PluginWarningTrap.h"

#include <QCanBusDevice>
#include <atomic>
#include <cstring>

namespace orvane {

namespace {

thread_local PluginWarningTrap* tActiveTrap = nullptr;
std::atomic<QtMessageHandler> gPreviousHandler{nullptr};

bool IsBitRateRefusal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Matches messages that start with this text, built with the numeric value of BitRateKey.
    const QString refusal =
        QStringLiteral("Cannot apply parameter: %1 ").arg(static_cast<int>(QCanBusDevice::BitRateKey));
    // The 9-character compare matches "qt.canbus" and any category that starts with it.
    return type == QtWarningMsg && context.category != nullptr &&
           std::strncmp(context.category, "qt.canbus", 9) == 0 && message.startsWith(refusal);
}

}  // namespace

PluginWarningTrap::PluginWarningTrap() : outer_(tActiveTrap)
{
    tActiveTrap = this;
    if (outer_ == nullptr) gPreviousHandler = qInstallMessageHandler(&PluginWarningTrap::Handle);
}

PluginWarningTrap::~PluginWarningTrap()
{
    tActiveTrap = outer_;
    if (outer_ == nullptr)
        qInstallMessageHandler(gPreviousHandler.load());  // kept: a message in flight still reaches it
}

void PluginWarningTrap::Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // tActiveTrap is thread-local, so messages logged on threads without a trap are only
    // forwarded.
    if (tActiveTrap != nullptr && IsBitRateRefusal(type, context, message)) tActiveTrap->refusal_ = message;
    const QtMessageHandler previous = gPreviousHandler.load();
    if (previous != nullptr) previous(type, context, message);
}

}  // namespace orvane
