// Makes and connects a bus channel's device: once at a given bit rate, or for an OpenBus with a
// fallback: when the plugin refuses our bit rate (setting it needs privileges), the device opens at
// the interface's configured rate and the refusal says so. Failures keep their texts in the table.
//
// Thread rule: lives on the I/O thread and is used there only; devices it makes are children of
// its parent there.
#pragma once

#include <QCanBusDevice>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "canserver/qtbus/DeviceFactory.h"
#include "canserver/qtbus/ErrorTextTable.h"

namespace orvane {

class DeviceOpener {
public:
    struct Opened {
        QCanBusDevice* device = nullptr;  // connected or connecting; null when it failed
        int result = 0;                   // why it failed (a QtBusResult number)
        // Why the interface runs at its own rate instead of ours; empty when it runs at ours.
        std::string bitRateRefusal;
    };

    DeviceOpener(DeviceFactory factory, std::shared_ptr<ErrorTextTable> texts, QObject* parent);

    // Opens deviceName at bitRate, else, when the plugin refuses that rate, at the interface's own.
    Opened Open(const QString& deviceName, std::uint32_t bitRate);
    // Opens deviceName once at bitRate (null: the interface's own rate), with no fallback.
    Opened OpenOnce(const QString& deviceName, std::optional<std::uint32_t> bitRate);

private:
    // refused: set when the plugin refused a setting while the device connected.
    QCanBusDevice* Start(const QString& deviceName, std::optional<std::uint32_t> bitRate, int& result,
                         std::optional<QString>& refused);
    int Fail(int result, const std::string& text);

    const DeviceFactory factory_;
    const std::shared_ptr<ErrorTextTable> texts_;
    QObject* const parent_;
};

}  // namespace orvane
