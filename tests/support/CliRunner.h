#pragma once

// Running the real quiddex-cli in tests: its exit code, standard output and standard error.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

namespace qdx::test {

struct CliRun {
    int code = -1;  // -2 when the program did not end normally
    QByteArray out, err;
};

inline QString CliProgram() { return QString::fromLocal8Bit(qgetenv("QDX_BIN_DIR")) + QStringLiteral("/quiddex-cli"); }

// Runs quiddex-cli with args, input on its standard input. Without a controlling terminal, so a
// password can only come from standard input.
inline CliRun RunCli(const QStringList& args, const QByteArray& input = QByteArray(),
                     const QString& workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(CliProgram(), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (p.error() != QProcess::UnknownError) ADD_FAILURE() << p.errorString().toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// True once the process waits in a read of its standard input.
inline bool ReadingStandardInput(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> call = f.readAll().split(' ');
    return call.size() > 1 && call[0] == QByteArray::number(SYS_read) && call[1] == "0x0";
}

}  // namespace qdx::test
