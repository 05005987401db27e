/*
 * Implements the user prompt with Qt dialogs, all parented to m_parent. Message boxes translate
 * between the program's Button values and Qt's standard buttons through one table, used in both
 * directions. Open and save requests share RunFileDialog, whose dialog can put the request's own
 * question before it closes. The password and input dialogs return nullopt on Cancel. The progress
 * window is the only dialog kept between calls: showProgress creates it, setProgress and
 * startProgressTimer act only while it exists, and hideProgress destroys it.
 */
#include "mainwindow/dialogs/QtPrompt.h"

#include "mainwindow/dialogs/PromptDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace qdx {

namespace {

// One row ties a program button to the Qt button that stands for it and to the caption it gets.
struct ButtonMap {
    Button ours;
    QMessageBox::StandardButton qt;
    const char* text;
};
// Each Qt value may appear only once, because captionedMessage also searches the table backwards
// from the clicked button. Overwrite borrows Qt's Apply and SaveAs borrows Save; their captions
// are replaced, but their place in the box still follows Qt's role for the borrowed button.
const ButtonMap kButtons[] = {
    {Button::Ok, QMessageBox::Ok, "OK"},
    {Button::Yes, QMessageBox::Yes, "&Yes"},
    {Button::No, QMessageBox::No, "&No"},
    {Button::Retry, QMessageBox::Retry, "&Retry"},
    {Button::Overwrite, QMessageBox::Apply, "&Overwrite"},
    {Button::SaveAs, QMessageBox::Save, "Save &As..."},
    {Button::Cancel, QMessageBox::Cancel, "Cancel"},
};

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Info: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Confirm: return QMessageBox::Question;
    case MessageKind::Text: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// A file dialog that asks the request's question about the chosen name before it closes.
class ConfirmingFileDialog : public QFileDialog {
public:
    ConfirmingFileDialog(QWidget* parent, const QString& caption, const QString& folder,
                         std::function<std::optional<bool>(const QString&)> confirm)
        : QFileDialog(parent, caption, folder), m_confirm(std::move(confirm))
    {
    }
    void accept() override
    {
        const QStringList files = selectedFiles();
        // Without a question or a selected file there is nothing to ask, and accepting a folder
        // opens it instead of choosing a file.
        if (!m_confirm || files.isEmpty() || QFileInfo(files.first()).isDir()) return QFileDialog::accept();
        const std::optional<bool> answer = m_confirm(files.first());
        // The answer has three states: nullopt leaves the matter to Qt, which may ask its own
        // overwrite question, false keeps the dialog open for another name, and true closes it
        // without a further question.
        if (!answer) return QFileDialog::accept();
        if (!*answer) return;
        // Asked already: no second question about the same file.
        const bool confirmOverwrite = !testOption(DontConfirmOverwrite);
        setOption(DontConfirmOverwrite, true);
        QFileDialog::accept();
        // The option is put back because Qt may refuse the name and keep the dialog open; a later
        // accept must then find the original setting.
        setOption(DontConfirmOverwrite, !confirmOverwrite);
    }

private:
    std::function<std::optional<bool>(const QString&)> m_confirm;
};

// Runs the open or save dialog for one request. The request's question is passed on only when
// saving, and only opening demands a file that exists.
std::optional<FileChoice> RunFileDialog(QWidget* parent, const FileRequest& r, bool save)
{
    // A folder that is not there would land in the name box as if it were a file name.
    ConfirmingFileDialog dlg(parent, r.caption, QFileInfo(r.folder).isDir() ? r.folder : QString(),
                             save ? r.confirm : nullptr);
    dlg.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
    const QStringList filters = r.filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save) dlg.setFileMode(QFileDialog::ExistingFile);
    if (!r.defaultSuffix.isEmpty()) dlg.setDefaultSuffix(r.defaultSuffix);
    if (!r.file.isEmpty()) dlg.selectFile(r.file);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    // The filter index is 0-based in the request's order: with two filters joined by ";;", the
    // second gives 1. A filter not found in the list gives -1, which becomes 0.
    return FileChoice{dlg.selectedFiles().first(), std::max(0, int(filters.indexOf(dlg.selectedNameFilter())))};
}

}  // namespace

QtPrompt::QtPrompt() = default;
QtPrompt::~QtPrompt() = default;

QString QtPrompt::DisplayText(const QString& text)
{
    QString t = text;
    // The pairs must go first. "a\r\nb\rc" becomes "a\nb\nc"; replacing the single CR first would
    // turn the pair into two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

Button QtPrompt::message(MessageKind kind, const QString& text, Buttons buttons, Button defaultButton)
{
    return captionedMessage(kind, QStringLiteral("Quiddex"), text, buttons, defaultButton);
}

Button QtPrompt::captionedMessage(MessageKind kind, const QString& caption, const QString& text, Buttons buttons,
                                  Button defaultButton)
{
    QMessageBox box(IconOf(kind), caption, DisplayText(text), QMessageBox::NoButton, m_parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Plain text keeps Qt from taking a text with angle brackets, such as a card title, for
    // markup.
    box.setTextFormat(Qt::PlainText);
    // A box without any button could not be answered, so an empty set becomes a lone OK.
    if (buttons == Button::None) buttons = Button::Ok;
    for (const ButtonMap& b : kButtons) {
        if (!(buttons & int(b.ours))) continue;
        QPushButton* pb = box.addButton(b.qt);
        pb->setText(QString::fromUtf8(b.text));
        if (b.ours == defaultButton) box.setDefaultButton(pb);
    }
    // Escape and the close button answer the "no" side of the question.
    if (buttons & Button::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons & Button::No) box.setEscapeButton(QMessageBox::No);
    else if (buttons & Button::Ok) box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    const auto chosen = box.standardButton(box.clickedButton());
    // If no table button was clicked, the loop finds nothing and the line after it falls back to
    // Cancel, then No, then OK, the same order as for Escape.
    for (const ButtonMap& b : kButtons)
        if (b.qt == chosen) return b.ours;
    return (buttons & Button::Cancel) ? Button::Cancel : (buttons & Button::No) ? Button::No : Button::Ok;
}

std::optional<QString> QtPrompt::password(const QString& caption, const QString& label, const QString& fileName)
{
    Tf_Password dlg(m_parent);
    dlg.setTexts(caption, label);
    dlg.setFile(fileName);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.password();
}

std::optional<QString> QtPrompt::newPassword(const QString& caption)
{
    Tf_Protect dlg(m_parent);
    if (!caption.isEmpty()) dlg.setWindowTitle(caption);
    // Unprotect is offered only when a callback is installed and says yes at this moment; without
    // one it stays off.
    dlg.prepare(m_unprotectAvailable && m_unprotectAvailable());
    const int r = dlg.exec();
    // Unprotect has a result code of its own, so it is tested before the general check that turns
    // everything but Accepted into nullopt.
    if (r == Tf_Protect::Unprotect) return QString();
    if (r != QDialog::Accepted) return std::nullopt;
    return dlg.password();
}

std::optional<ProtectChoice> QtPrompt::protectFile(const QString& caption, ProtectionMethod offered)
{
    Tf_Protect dlg(m_parent);
    if (!caption.isEmpty()) dlg.setWindowTitle(caption);
    dlg.prepare(m_unprotectAvailable && m_unprotectAvailable());
    dlg.setMethod(offered);
    const int r = dlg.exec();
    // Unprotect returns an empty password together with the method that was offered, not the one
    // selected in the dialog.
    if (r == Tf_Protect::Unprotect) return ProtectChoice{QString(), offered};
    if (r != QDialog::Accepted) return std::nullopt;
    return ProtectChoice{dlg.password(), dlg.method()};
}

std::optional<QString> QtPrompt::inputText(const QString& caption, const QString& label, const QString& initial)
{
    InputBox dlg(caption, label, initial, m_parent);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.text();
}

std::optional<FileChoice> QtPrompt::chooseOpenFile(const FileRequest& request)
{
    return RunFileDialog(m_parent, request, false);
}

std::optional<FileChoice> QtPrompt::chooseSaveFile(const FileRequest& request)
{
    return RunFileDialog(m_parent, request, true);
}

void QtPrompt::showProgress(const QString& caption, int maximum)
{
    // A window still there from an earlier operation is destroyed and replaced, so calls do not
    // nest.
    m_progress = std::make_unique<Tf_progress>(m_parent);
    // The steps let events run; a click or key reaching the window then would run a command
    // in the middle of the operation (an import merging, a save writing) and could free
    // what it works on.
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_progress->start(caption, maximum);
    m_progress->show();
    // Lets the new window paint before the caller goes on with work that may not return to the
    // event loop for a while.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtPrompt::setProgress(int value)
{
    if (!m_progress) return;
    m_progress->setValue(value);
    // Events run inside this call, timers and repaints included, so a caller must expect other
    // code to run between two steps.
    QApplication::processEvents();
}

void QtPrompt::startProgressTimer()
{
    if (m_progress) m_progress->startTimer();
}

// Safe to call without a window; later setProgress calls then do nothing.
void QtPrompt::hideProgress() { m_progress.reset(); }

Tf_progress* QtPrompt::progressWindow() const { return m_progress.get(); }

}  // namespace qdx
