// Floods a QtSerialBus bus: virtualcan_flood PLUGIN DEVICE COUNT RATE [WAIT_MS]
//
// Connects to DEVICE (for virtualcan the first client hosts the bus, so start this one first),
// waits WAIT_MS for the listeners to attach, then writes COUNT eight-byte frames at RATE frames
// per second, paced in 1 ms steps: identifiers cycle through 0x181..0x1FF (PDO1 of nodes 1..127),
// the first four data bytes carry the frame's number. Prints "sent N" and keeps the bus up for
// another WAIT_MS so that the listeners can take the last frames.
#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PLUGIN DEVICE COUNT RATE [WAIT_MS]\n", argv[0]);
        return 2;
    }
    const QString plugin = QString::fromLocal8Bit(argv[1]);
    const QString deviceName = QString::fromLocal8Bit(argv[2]);
    const long count = std::atol(argv[3]);
    const long rate = std::atol(argv[4]);
    const int waitMs = argc > 5 ? std::atoi(argv[5]) : 3000;
    QString error;
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(plugin, deviceName, &error));
    if (!device || !device->connectDevice()) {
        std::fprintf(stderr, "cannot open %s %s: %s\n", argv[1], argv[2], qPrintable(error));
        return 1;
    }
    long sent = 0;
    QElapsedTimer clock;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const long due = std::min(count, static_cast<long>(clock.nsecsElapsed() * rate / 1000000000));
        for (; sent < due; ++sent) {
            QByteArray payload(8, 0);
            for (int i = 0; i < 4; ++i) payload[i] = static_cast<char>((sent >> (8 * i)) & 0xFF);
            device->writeFrame(QCanBusFrame(static_cast<quint32>(0x181 + sent % 127), payload));
        }
        if (sent == count) {
            pace.stop();
            std::printf("sent %ld\n", sent);
            std::fflush(stdout);
            QTimer::singleShot(waitMs, &app, [&] { QCoreApplication::quit(); });
        }
    });
    QTimer::singleShot(waitMs, [&] {
        clock.start();
        pace.start(1);
    });
    const int code = QCoreApplication::exec();
    device->disconnectDevice();
    return code;
}
