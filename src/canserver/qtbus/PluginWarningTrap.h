// Catches a plugin's logged refusal to apply the bit rate while a device connects.
//
// The socketcan plugin applies the configured bit rate when it connects, and when the kernel
// refuses (no privileges, or a virtual interface without bit timing) it only logs "Cannot apply
// parameter: <BitRateKey> ..." and connects anyway. While a trap exists, messages logged on the
// trap's own thread are checked for that refusal; every message still goes to the previous handler.
//
// Thread rule: create and destroy a trap on one thread (the I/O thread), one at a time; messages of
// other threads pass through untouched. The handler reads only the thread-local active trap.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane {

class PluginWarningTrap {
public:
    PluginWarningTrap();
    ~PluginWarningTrap();
    PluginWarningTrap(const PluginWarningTrap&) = delete;
    PluginWarningTrap& operator=(const PluginWarningTrap&) = delete;

    // The logged refusal of the bit rate, if one came.
    const std::optional<QString>& BitRateRefusal() const { return refusal_; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::optional<QString> refusal_;
    PluginWarningTrap* outer_;
};

}  // namespace orvane
