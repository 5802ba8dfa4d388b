/*
 * Hosts a virtualcan bus for other test processes. It creates the device from the URL, answers
 * each received frame with the same payload on the next frame id, and prints "hosting" once the
 * device is connected. It then runs the Qt event loop until the process is killed; it returns 1 if
 * the device cannot be created or connected.
 */
#include "canserver/qtbus/VirtualCanHost.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCanBusFrame>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace orvane::test {

int RunVirtualCanHost(const QString& deviceUrl)
{
    QString error;
    std::unique_ptr<QCanBusDevice> device(
        QCanBus::instance()->createDevice(QStringLiteral("virtualcan"), deviceUrl, &error));
    if (!device) {
        std::fprintf(stderr, "virtualcan host: %s\n", qPrintable(error));
        return 1;
    }
    QCanBusDevice* bus = device.get();
    // Each framesReceived drains every queued frame with readAllFrames and writes each answer back
    // on the same device.
    QObject::connect(bus, &QCanBusDevice::framesReceived, [bus] {
        for (const QCanBusFrame& frame : bus->readAllFrames())
            bus->writeFrame(QCanBusFrame(frame.frameId() + 1, frame.payload()));
    });
    QObject::connect(bus, &QCanBusDevice::stateChanged, [](QCanBusDevice::CanBusDeviceState state) {
        if (state != QCanBusDevice::ConnectedState) return;
        std::printf("hosting\n");
        // Flushed at once so a parent reading the pipe sees "hosting" without waiting for a buffer
        // to fill.
        std::fflush(stdout);
    });
    if (!bus->connectDevice()) {
        std::fprintf(stderr, "virtualcan host: %s\n", qPrintable(bus->errorString()));
        return 1;
    }
    return QCoreApplication::exec();
}

}  // namespace orvane::test
