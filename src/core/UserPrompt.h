#pragma once

// One small port through which headless code talks to the person at the keyboard: message
// boxes, questions, the password prompt, text input, file choices and the progress window.
// The window program installs a Qt implementation, the CLI a terminal one, tests a scripted
// one (ScriptedPrompt).

#include "core/Protection.h"

#include <QFlags>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qdx {

enum class MessageKind { Info, Warning, Error, Confirm, Text };

enum class Button { None = 0, Ok = 1, Cancel = 2, Yes = 4, No = 8, Retry = 16, Overwrite = 32, SaveAs = 64 };
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// What a file dialog is asked for.
struct FileRequest {
    QString caption;
    QString folder;         // where it starts
    QString filters;        // "name (*.a *.b);;name (*)"
    QString file;           // the name it proposes
    QString defaultSuffix;  // added to a name typed without one
    // Save dialogs: asked about the chosen name before the dialog closes, before its own
    // question about replacing a file. Nothing: no question for this name; false keeps the
    // dialog open; true was the user's yes, which stands for the replace question as well.
    std::function<std::optional<bool>(const QString&)> confirm;
};

// What the protect dialog answers: the new password (empty for Unprotect) and its method.
struct ProtectChoice {
    QString password;
    ProtectionMethod method = kDefaultProtection;
};

// The file chosen and the filter it was chosen under (0-based index into the filters).
struct FileChoice {
    QString path;
    int filterIndex = 0;
};

class UserPrompt {
public:
    virtual ~UserPrompt() = default;

    // A modal message with the given buttons; returns the button chosen.
    virtual Button message(MessageKind kind, const QString& text, Buttons buttons, Button defaultButton) = 0;
    // The same under a caption of its own instead of the program's name; a prompt without
    // captions shows it as any message.
    virtual Button captionedMessage(MessageKind kind, const QString& caption, const QString& text, Buttons buttons,
                                    Button defaultButton)
    {
        Q_UNUSED(caption);
        return message(kind, text, buttons, defaultButton);
    }
    // The password prompt ("Password Dialog", "Enter password:") for the named file (empty: no
    // file to name); nullopt on Cancel.
    virtual std::optional<QString> password(const QString& caption, const QString& label, const QString& fileName) = 0;
    // A new password typed twice (the protect dialog); nullopt on Cancel.
    virtual std::optional<QString> newPassword(const QString& caption) = 0;
    // The protect dialog with its choice of method, offered preselected; nullopt on Cancel.
    // Without a choice to offer, the new password keeps the offered method.
    virtual std::optional<ProtectChoice> protectFile(const QString& caption, ProtectionMethod offered)
    {
        const std::optional<QString> password = newPassword(caption);
        if (!password) return std::nullopt;
        return ProtectChoice{*password, offered};
    }
    // A line of text; nullopt on Cancel.
    virtual std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) = 0;

    // File dialogs; nullopt on Cancel. The default implementation chooses nothing.
    virtual std::optional<FileChoice> chooseOpenFile(const FileRequest& request)
    {
        Q_UNUSED(request);
        return std::nullopt;
    }
    virtual std::optional<FileChoice> chooseSaveFile(const FileRequest& request)
    {
        Q_UNUSED(request);
        return std::nullopt;
    }

    // Progress window; the default implementation shows nothing.
    virtual void showProgress(const QString& caption, int maximum)
    {
        Q_UNUSED(caption);
        Q_UNUSED(maximum);
    }
    virtual void setProgress(int value) { Q_UNUSED(value); }
    virtual void startProgressTimer() {}
    virtual void hideProgress() {}
};

// The prompt in use; a silent one (answers Cancel, shows nothing) until one is installed.
UserPrompt& prompt();
// Installs p (not owned); nullptr restores the silent one. Returns the previous one.
UserPrompt* setPrompt(UserPrompt* p);

// The standard message boxes. A question counts as yes only when OK is chosen.
void ShowInfo(const QString& text);
void ShowInfo(const QString& caption, const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
bool AskWarning(const QString& text);
bool AskInfo(const QString& text);
bool AskConfirm(const QString& text);
void ShowText(const QString& text);

void ShowProgress(const QString& caption, int maximum);
void SetProgress(int value);
void StartProgressTimer();
void HideProgress();

// Closes the progress window when the scope ends, also on early returns.
class ProgressGuard {
public:
    ProgressGuard(const QString& caption, int maximum, bool running = true);
    ~ProgressGuard();
    ProgressGuard(const ProgressGuard&) = delete;
    ProgressGuard& operator=(const ProgressGuard&) = delete;
};

}  // namespace qdx
