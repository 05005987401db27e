#pragma once

// Opening the modem's serial port by the name the settings give.

#include <QString>

#include <memory>

class QSerialPort;

namespace qdx {

// "Default" (or empty) picks the first USB modem the system lists (ttyACM*, ttyUSB*); other
// names are device names ("ttyS0") or paths ("/dev/ttyUSB1"). Empty when there is none.
QString ResolveModemPort(const QString& setting);

// Opens the port for a call. On failure: nullptr, and *error names the port and the reason.
std::unique_ptr<QSerialPort> OpenModemPort(const QString& setting, QString* error);

}  // namespace qdx
