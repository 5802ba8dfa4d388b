/*
 * Makes a device through the injected factory, asks for every error frame and the wanted bit rate,
 * and connects it while noting any refused setting from two sources: the device's errorOccurred
 * signal and the plugin warnings that PluginWarningTrap catches. Open makes one retry without a
 * bit rate when a refusal was seen and the first connect failed; OpenOnce never retries. Every
 * failure stores its detailed text in the shared ErrorTextTable under its result number and
 * returns a null device.
 */
#include "canserver/qtbus/DeviceOpener.h"

#include <QCanBusFrame>
#include <QVariant>
#include <utility>

#include "canserver/qtbus/PluginWarningTrap.h"
#include "canserver/qtbus/QtBusResult.h"

namespace orvane {

namespace {

std::string Narrow(const QString& text)
{
    return text.toStdString();
}

}  // namespace

DeviceOpener::DeviceOpener(DeviceFactory factory, std::shared_ptr<ErrorTextTable> texts, QObject* parent)
    : factory_(std::move(factory)), texts_(std::move(texts)), parent_(parent)
{
}

// Stores the text under result so a later lookup of that number gives it, and returns result so
// callers can record and fail in one step.
int DeviceOpener::Fail(int result, const std::string& text)
{
    texts_->Set(result, text);
    return result;
}

DeviceOpener::Opened DeviceOpener::Open(const QString& deviceName, std::uint32_t bitRate)
{
    Opened opened;
    std::optional<QString> refused;
    opened.device = Start(deviceName, bitRate, opened.result, refused);
    // A refusal is reported even when the first connect succeeded; then the device is kept as it
    // is and no retry happens.
    if (refused) {
        // The plugin refused a setting, most likely the bit rate (setting it needs privileges):
        // open at the interface's configured rate and tell the program so.
        opened.bitRateRefusal = "Bit rate " + std::to_string(bitRate) + " could not be set on " +
                                Narrow(deviceName) + "; the interface runs at its configured rate (" +
                                Narrow(*refused) + ")";
        // The retry passes nullopt, so BitRateKey gets an empty QVariant; its result replaces the
        // first one in opened.result.
        if (opened.device == nullptr) opened.device = Start(deviceName, std::nullopt, opened.result, refused);
    }
    return opened;
}

DeviceOpener::Opened DeviceOpener::OpenOnce(const QString& deviceName, std::optional<std::uint32_t> bitRate)
{
    Opened opened;
    std::optional<QString> refused;
    opened.device = Start(deviceName, bitRate, opened.result, refused);
    return opened;
}

QCanBusDevice* DeviceOpener::Start(const QString& deviceName, std::optional<std::uint32_t> bitRate,
                                   int& result, std::optional<QString>& refused)
{
    QString error;
    QCanBusDevice* device = factory_(deviceName, &error);
    if (device == nullptr) {
        result = Fail(kQtBusCreateFailed,
                      "Cannot create the CAN device " + Narrow(deviceName) + ": " + Narrow(error));
        return nullptr;
    }
    // The plugin can reject the name while the device is made; the device is deleted here
    // directly, as it has no parent yet.
    if (device->error() != QCanBusDevice::NoError) {
        result = Fail(kQtBusUnknownDevice, "The CAN plugin refuses the device name " + Narrow(deviceName) +
                                               ": " + Narrow(device->errorString()));
        delete device;
        return nullptr;
    }
    // From here on the device is a child of parent_; the failure path below still deletes it at
    // once.
    device->setParent(parent_);
    device->setConfigurationParameter(QCanBusDevice::ErrorFilterKey,
                                      QVariant::fromValue(QCanBusFrame::FrameErrors(QCanBusFrame::AnyError)));
    // Without a value of ours some plugins (socketcan) apply their own default rate.
    device->setConfigurationParameter(QCanBusDevice::BitRateKey, bitRate ? QVariant(*bitRate) : QVariant());
    // While it connects, a refused setting is noted; any other error is the connect's own.
    const QMetaObject::Connection watch = QObject::connect(
        device, &QCanBusDevice::errorOccurred, device, [&refused, device](QCanBusDevice::CanBusError kind) {
            // The lambda holds a reference to the caller's refused; the connection is removed
            // before Start returns, so it never fires after that.
            if (kind == QCanBusDevice::ConfigurationError) refused = device->errorString();
        });
    bool connected = false;
    {
        PluginWarningTrap trap;
        connected = device->connectDevice();
        // The signal's text wins when both sources saw a refusal, since the trap's text is used
        // only while refused is still empty.
        if (trap.BitRateRefusal() && !refused) refused = *trap.BitRateRefusal();
    }
    QObject::disconnect(watch);
    if (!connected) {
        result = Fail(kQtBusConnectFailed, "Cannot connect the CAN device " + Narrow(deviceName) + ": " +
                                               Narrow(device->errorString()));
        delete device;
        return nullptr;
    }
    // Every path writes result, so Opened.result always matches the device returned.
    result = kQtBusOk;
    return device;
}

}  // namespace orvane
