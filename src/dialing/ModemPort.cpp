#include "dialing/ModemPort.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace qdx {

QString ResolveModemPort(const QString& setting)
{
    const QString name = setting.trimmed();
    if (!name.isEmpty() && name.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0) return name;
    // Modems on USB only: the built-in serial ports (ttyS*) are listed whether or not anything
    // is plugged in, and a modem there is named in the settings.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString n = info.portName();
        if (n.startsWith(QLatin1String("ttyACM")) || n.startsWith(QLatin1String("ttyUSB")))
            return info.systemLocation();
    }
    return QString();
}

std::unique_ptr<QSerialPort> OpenModemPort(const QString& setting, QString* error)
{
    const QString name = ResolveModemPort(setting);
    if (name.isEmpty()) {
        *error = QStringLiteral(
            "No modem port was found. Connect the modem, or give its port (for example /dev/ttyACM0) in the "
            "options, page Dial.");
        return nullptr;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(name);
    if (!port->open(QIODevice::ReadWrite)) {
        QString reason;
        switch (port->error()) {
        case QSerialPort::DeviceNotFoundError: reason = QStringLiteral("there is no such port"); break;
        case QSerialPort::PermissionError:
            reason = QStringLiteral(
                "it is in use by another program, or this user may not use it (on Debian, members of the "
                "group \"dialout\" may)");
            break;
        case QSerialPort::OpenError: reason = QStringLiteral("it is already open"); break;
        default: reason = port->errorString(); break;
        }
        *error = QStringLiteral("Cannot open the modem port \"%1\": %2.").arg(name, reason);
        return nullptr;
    }
    port->setBaudRate(QSerialPort::Baud115200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // A modem takes commands only while DTR is up; a port without modem lines (a pty) says no.
    port->setDataTerminalReady(true);
    port->clearError();
    return port;
}

}  // namespace qdx
