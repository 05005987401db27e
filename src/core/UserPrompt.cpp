/*
 * Routes messages, questions and progress calls from headless code to one process-wide prompt. The
 * free functions look it up through prompt() at each call, so a newly installed prompt takes
 * effect at once. Until one is installed, a silent prompt answers without asking anyone.
 */
#include "core/UserPrompt.h"

namespace qdx {

namespace {

class SilentPrompt final : public UserPrompt {
public:
    Button message(MessageKind, const QString&, Buttons buttons, Button) override
    {
        // The most cautious button offered wins, so AskWarning and its siblings return false when
        // nobody can answer.
        if (buttons & Button::Cancel) return Button::Cancel;
        if (buttons & Button::No) return Button::No;
        return Button::Ok;
    }
    std::optional<QString> password(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> newPassword(const QString&) override { return std::nullopt; }
    std::optional<QString> inputText(const QString&, const QString&, const QString&) override { return std::nullopt; }
};

SilentPrompt g_silent;
// Never null: setPrompt swaps nullptr for the silent prompt, which lets prompt() dereference it
// unchecked.
UserPrompt* g_prompt = &g_silent;

}  // namespace

UserPrompt& prompt() { return *g_prompt; }

// The caller keeps p alive while it is installed. The result can be passed back later to restore
// the earlier prompt, even when that was the silent one.
UserPrompt* setPrompt(UserPrompt* p)
{
    UserPrompt* previous = g_prompt;
    g_prompt = p ? p : &g_silent;
    return previous;
}

void ShowInfo(const QString& text) { prompt().message(MessageKind::Info, text, Button::Ok, Button::Ok); }
void ShowInfo(const QString& caption, const QString& text)
{
    prompt().captionedMessage(MessageKind::Info, caption, text, Button::Ok, Button::Ok);
}
void ShowWarning(const QString& text) { prompt().message(MessageKind::Warning, text, Button::Ok, Button::Ok); }
void ShowError(const QString& text) { prompt().message(MessageKind::Error, text, Button::Ok, Button::Ok); }
void ShowText(const QString& text) { prompt().message(MessageKind::Text, text, Button::Ok, Button::Ok); }

static bool askOkCancel(MessageKind kind, const QString& text)
{
    return prompt().message(kind, text, Button::Ok | Button::Cancel, Button::Ok) == Button::Ok;
}

bool AskWarning(const QString& text) { return askOkCancel(MessageKind::Warning, text); }
bool AskInfo(const QString& text) { return askOkCancel(MessageKind::Info, text); }
bool AskConfirm(const QString& text) { return askOkCancel(MessageKind::Confirm, text); }

void ShowProgress(const QString& caption, int maximum) { prompt().showProgress(caption, maximum < 0 ? 0 : maximum); }
void SetProgress(int value) { prompt().setProgress(value); }
void StartProgressTimer() { prompt().startProgressTimer(); }
void HideProgress() { prompt().hideProgress(); }

// The constructor and destructor each look up the prompt, so swapping it during a guard's life
// would send hideProgress to a different one.
ProgressGuard::ProgressGuard(const QString& caption, int maximum, bool running)
{
    ShowProgress(caption, maximum);
    if (running) StartProgressTimer();
}

ProgressGuard::~ProgressGuard() { HideProgress(); }

}  // namespace qdx
