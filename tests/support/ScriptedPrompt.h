#pragma once

// A UserPrompt for tests and scripts: records every message and plays back queued answers.
// An empty queue answers Cancel (or OK where that is the only button); a file dialog then
// chooses nothing.

#include "core/UserPrompt.h"

#include <deque>
#include <vector>

namespace qdx {

class ScriptedPrompt : public UserPrompt {
public:
    struct Shown {
        MessageKind kind;
        QString text;
        Buttons buttons;
        QString caption = {};  // empty: the program's name
    };

    std::vector<Shown> messages;
    std::deque<Button> answers;
    std::deque<std::optional<QString>> passwords;
    std::deque<std::optional<QString>> texts;
    std::deque<ProtectionMethod> protectMethods;
    std::vector<ProtectionMethod> offeredMethods;  // what each protect dialog preselected
    // Files chosen in the open (import, picture) and save dialogs, and what each dialog asked.
    std::deque<FileChoice> openFiles;
    std::deque<FileChoice> saveFiles;
    std::vector<FileRequest> openRequests;
    std::vector<FileRequest> saveRequests;
    QStringList progressCaptions;
    int passwordPrompts = 0;
    QStringList passwordFiles;  // the file each password prompt named
    int progressOpen = 0;

    Button message(MessageKind kind, const QString& text, Buttons buttons, Button) override
    {
        messages.push_back({kind, text, buttons});
        if (!answers.empty()) {
            Button b = answers.front();
            answers.pop_front();
            return b;
        }
        if (buttons & Button::Cancel) return Button::Cancel;
        if (buttons & Button::No) return Button::No;
        return Button::Ok;
    }
    Button captionedMessage(MessageKind kind, const QString& caption, const QString& text, Buttons buttons,
                            Button defaultButton) override
    {
        const Button b = message(kind, text, buttons, defaultButton);
        messages.back().caption = caption;
        return b;
    }
    std::optional<QString> password(const QString&, const QString&, const QString& fileName) override
    {
        ++passwordPrompts;
        passwordFiles << fileName;
        return take(passwords);
    }
    std::optional<QString> newPassword(const QString&) override { return take(passwords); }
    // The password comes from passwords; the method from protectMethods, else the one offered.
    std::optional<ProtectChoice> protectFile(const QString&, ProtectionMethod offered) override
    {
        offeredMethods.push_back(offered);
        const std::optional<QString> password = take(passwords);
        if (!password) return std::nullopt;
        ProtectionMethod method = offered;
        if (!protectMethods.empty()) {
            method = protectMethods.front();
            protectMethods.pop_front();
        }
        return ProtectChoice{*password, method};
    }
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override { return take(texts); }
    std::optional<FileChoice> chooseOpenFile(const FileRequest& request) override
    {
        openRequests.push_back(request);
        return take(openFiles);
    }
    // The request's question about the chosen name is asked as the real dialog asks it; a no
    // there counts as cancelling the dialog.
    std::optional<FileChoice> chooseSaveFile(const FileRequest& request) override
    {
        saveRequests.push_back(request);
        std::optional<FileChoice> chosen = take(saveFiles);
        if (chosen && request.confirm && !request.confirm(chosen->path).value_or(true)) return std::nullopt;
        return chosen;
    }
    void showProgress(const QString& caption, int) override
    {
        progressCaptions << caption;
        ++progressOpen;
    }
    void hideProgress() override { --progressOpen; }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }

private:
    static std::optional<FileChoice> take(std::deque<FileChoice>& q)
    {
        if (q.empty()) return std::nullopt;
        FileChoice c = q.front();
        q.pop_front();
        return c;
    }
    static std::optional<QString> take(std::deque<std::optional<QString>>& q)
    {
        if (q.empty()) return std::nullopt;
        const bool answered = q.front().has_value();
        const QString text = answered ? *q.front() : QString();
        q.pop_front();
        if (!answered) return std::nullopt;
        return text;
    }
};

// Installs a prompt for the lifetime of the scope.
class PromptScope {
public:
    explicit PromptScope(UserPrompt* p) : m_previous(setPrompt(p)) {}
    ~PromptScope() { setPrompt(m_previous); }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;

private:
    UserPrompt* m_previous;
};

}  // namespace qdx
