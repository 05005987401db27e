#include "cli/CliPrompt.h"

#include "cli/Command.h"

#include <QTextStream>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <string>

namespace qdx::cli {

namespace {

// One line from a file descriptor, without the line end; nullopt at end of input.
std::optional<std::string> readLineFd(int fd)
{
    std::string line;
    char c;
    bool any = false;
    for (;;) {
        // Reading byte by byte leaves what follows the line end in the descriptor, so the next
        // call finds the next line there.
        const ssize_t n = ::read(fd, &c, 1);
        // A read error ends the line just as the end of input does.
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        line.push_back(c);
    }
    // An empty line gives an empty string and not nullopt; a last line without a line end is still
    // returned.
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

Button CliPrompt::message(MessageKind kind, const QString& text, Buttons buttons, Button)
{
    const char* prefix = kind == MessageKind::Error ? "error: " : kind == MessageKind::Warning ? "warning: " : "";
    writeErr(QString::fromUtf8(prefix) + text);
    // Nobody answers on the command line: questions take the cautious way out.
    if (buttons & Button::Cancel) return Button::Cancel;
    if (buttons & Button::No) return Button::No;
    return Button::Ok;
}

// Opens the terminal just to see whether it can be opened; no prompt is shown.
bool CliPrompt::canAskPassword() const
{
    if (m_fromStdin) return true;
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::optional<QString> CliPrompt::readSecret(const QString& label)
{
    if (m_fromStdin) {
        auto line = readLineFd(STDIN_FILENO);
        if (!line) return std::nullopt;
        return QString::fromUtf8(line->data(), qsizetype(line->size()));
    }
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const QByteArray prompt = label.toLocal8Bit() + ' ';
    (void)::write(fd, prompt.constData(), size_t(prompt.size()));
    termios old{};
    const bool isTty = ::tcgetattr(fd, &old) == 0;
    if (isTty) {
        termios quiet = old;
        // Only echo is turned off; line editing stays as it was. TCSAFLUSH also drops keys typed
        // before the prompt.
        quiet.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    auto line = readLineFd(fd);
    // Restored before any return, or the user's shell would be left without echo.
    if (isTty) ::tcsetattr(fd, TCSAFLUSH, &old);
    (void)::write(fd, "\n", 1);
    ::close(fd);
    if (!line) return std::nullopt;
    return QString::fromUtf8(line->data(), qsizetype(line->size()));
}

void CliPrompt::askPasswordAhead() { m_ahead = readSecret(QStringLiteral("Enter password:")); }

std::optional<QString> CliPrompt::password(const QString&, const QString& label, const QString&)
{
    if (m_ahead) {
        std::optional<QString> pw = std::move(*m_ahead);
        m_ahead.reset();
        return pw;
    }
    return readSecret(label);
}

std::optional<QString> CliPrompt::newPassword(const QString&)
{
    auto first = readSecret(QStringLiteral("New password:"));
    if (!first || m_fromStdin) return first;
    auto again = readSecret(QStringLiteral("Confirm password:"));
    if (!again || *again != *first) {
        writeErr(QStringLiteral("error: the passwords do not match"));
        return std::nullopt;
    }
    return first;
}

std::optional<QString> CliPrompt::inputText(const QString&, const QString& label, const QString&)
{
    std::fprintf(stderr, "%s ", label.toLocal8Bit().constData());
    auto line = readLineFd(STDIN_FILENO);
    if (!line) return std::nullopt;
    return QString::fromUtf8(line->data(), qsizetype(line->size()));
}

}  // namespace qdx::cli
