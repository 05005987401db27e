#pragma once

// The window program's user prompt: Qt message boxes with the program's texts and buttons,
// the password and protect dialogs, input boxes and the progress window.

#include "core/UserPrompt.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace qdx {

class Tf_progress;

class QtPrompt : public UserPrompt {
public:
    QtPrompt();
    ~QtPrompt() override;

    // Dialogs are centred on this window (may be null).
    void setParentWindow(QWidget* w) { m_parent = w; }
    // Whether the protect dialog offers Unprotect (the open file is protected).
    void setUnprotectAvailable(std::function<bool()> f) { m_unprotectAvailable = std::move(f); }

    Button message(MessageKind kind, const QString& text, Buttons buttons, Button defaultButton) override;
    Button captionedMessage(MessageKind kind, const QString& caption, const QString& text, Buttons buttons,
                            Button defaultButton) override;
    std::optional<QString> password(const QString& caption, const QString& label, const QString& fileName) override;
    // The protect dialog: the new password, an empty text for Unprotect, nullopt on Cancel.
    std::optional<QString> newPassword(const QString& caption) override;
    // The protect dialog with the method offered preselected.
    std::optional<ProtectChoice> protectFile(const QString& caption, ProtectionMethod offered) override;
    std::optional<QString> inputText(const QString& caption, const QString& label, const QString& initial) override;
    std::optional<FileChoice> chooseOpenFile(const FileRequest& request) override;
    std::optional<FileChoice> chooseSaveFile(const FileRequest& request) override;

    void showProgress(const QString& caption, int maximum) override;
    void setProgress(int value) override;
    void startProgressTimer() override;
    void hideProgress() override;
    Tf_progress* progressWindow() const;

    // Texts use CR, LF or CR LF for line breaks; a message box wants LF.
    static QString DisplayText(const QString& text);

private:
    QPointer<QWidget> m_parent;
    std::function<bool()> m_unprotectAvailable;
    std::unique_ptr<Tf_progress> m_progress;
};

}  // namespace qdx
