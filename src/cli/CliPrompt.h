#pragma once

// The terminal side of the user-prompt port: messages go to standard error, passwords come
// from the terminal without echo or, when asked, from standard input one line at a time.

#include "core/UserPrompt.h"

#include <cstdio>

namespace qdx::cli {

class CliPrompt : public UserPrompt {
public:
    explicit CliPrompt(bool passwordFromStdin) : m_fromStdin(passwordFromStdin) {}

    Button message(MessageKind kind, const QString& text, Buttons buttons, Button defaultButton) override;
    std::optional<QString> password(const QString& caption, const QString& label, const QString& fileName) override;
    std::optional<QString> newPassword(const QString& caption) override;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override;

    // Whether a password can be asked for at all (standard input chosen, or a terminal).
    bool canAskPassword() const;
    // Whether passwords come from standard input (--password-stdin).
    bool passwordFromStdin() const { return m_fromStdin; }
    // Asks for the file's password now; the next password() answers with it. So a command
    // can have its input before it takes a lock, rather than hold the lock while it waits.
    void askPasswordAhead();

private:
    std::optional<QString> readSecret(const QString& label);
    bool m_fromStdin;
    std::optional<std::optional<QString>> m_ahead;
};

}  // namespace qdx::cli
