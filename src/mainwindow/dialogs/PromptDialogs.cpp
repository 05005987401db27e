/*
 * Provides small dialogs that ask for a password, choose a file's protection, ask for one line of
 * text, and show progress. The asking dialogs are set up by the caller, shown, and then read
 * through their accessors; Tf_Protect can also end with the result Unprotect. Tf_progress asks
 * nothing: start sets its range and place, and then either setValue calls or its own timer move
 * the bar.
 */
#include "mainwindow/dialogs/PromptDialogs.h"

#include "core/UserPrompt.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qdx {

Tf_Password::Tf_Password(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tf_Password"));
    // With two files in play (open one, import another) the user must know which is meant.
    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("l_File"));
    // Plain text keeps a file name containing characters such as < or & from being read as markup.
    m_file->setTextFormat(Qt::PlainText);
    // Stays hidden until setFile receives a name that is not empty.
    m_file->hide();
    m_label = new QLabel(this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("e_Password"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_file);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    // Wide enough for the caption to show whole in the title bar.
    setMinimumWidth(300);
    setTexts(QStringLiteral("Password Dialog"), QStringLiteral("Enter password:"));
}

void Tf_Password::setTexts(const QString& caption, const QString& label)
{
    setWindowTitle(caption);
    m_label->setText(label);
}

void Tf_Password::setFile(const QString& fileName)
{
    // Shows only the last part of the path: "/tmp/work.dat" becomes "File: work.dat".
    m_file->setText(QStringLiteral("File: ") + QFileInfo(fileName).fileName());
    m_file->setVisible(!fileName.isEmpty());
}

QString Tf_Password::password() const { return m_edit->text(); }

void Tf_Password::showEvent(QShowEvent* e)
{
    // A dialog shown again must not offer the previous password, so password has to be read before
    // the next show.
    m_edit->clear();
    m_edit->setFocus();
    QDialog::showEvent(e);
}

QString ProtectInput::MismatchMessage()
{
    return QStringLiteral("The passwords you typed do not match. Please type and confirm password again.");
}

Tf_Protect::Tf_Protect(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tf_Protect"));
    setWindowTitle(QStringLiteral("Protect file"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("e_Password"));
    m_confirm = new QLineEdit(this);
    m_confirm->setObjectName(QStringLiteral("Confirm"));
    // Both fields get the same length limit; otherwise one could cut a long password that the
    // other takes whole, and the two would not match.
    for (QLineEdit* e : {m_password, m_confirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(ProtectInput::MaxLength);
    }
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("cb_Method"));
    // Each row carries its method as item data, so setMethod and method work by value and do not
    // depend on the order of the rows.
    for (ProtectionMethod m : kOfferedProtection) m_method->addItem(ProtectionCaption(m), int(m));
    auto* explanation = new QLabel(ProtectionExplanation(), this);
    explanation->setObjectName(QStringLiteral("lbl_MethodExplanation"));
    explanation->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Enter password:"), m_password);
    form->addRow(QStringLiteral("Confirm password:"), m_confirm);
    form->addRow(QStringLiteral("Method:"), m_method);
    form->addRow(explanation);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("b_OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("b_Cancel"));
    m_unprotect = new QPushButton(QStringLiteral("Unprotect"), this);
    m_unprotect->setObjectName(QStringLiteral("b_Unprotect"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    // A button in this role triggers neither accepted nor rejected, so it needs the click
    // connection of its own below.
    buttons->addButton(m_unprotect, QDialogButtonBox::DestructiveRole);
    // OK is checked before the dialog closes, so no accepted() connection.
    connect(ok, &QPushButton::clicked, this, &Tf_Protect::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_unprotect, &QPushButton::clicked, this, &Tf_Protect::onUnprotect);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Call this before showing the dialog again: it removes the passwords typed earlier and puts the
// focus back in the first field.
void Tf_Protect::prepare(bool unprotectEnabled)
{
    m_password->clear();
    m_confirm->clear();
    m_unprotect->setEnabled(unprotectEnabled);
    m_password->setFocus();
}

QString Tf_Protect::password() const { return m_password->text(); }

void Tf_Protect::setMethod(ProtectionMethod method)
{
    const int at = m_method->findData(int(method));
    // findData gives -1 for a method that is not in the list; the default is then selected
    // instead.
    m_method->setCurrentIndex(at >= 0 ? at : m_method->findData(int(kDefaultProtection)));
}

ProtectionMethod Tf_Protect::method() const { return ProtectionMethod(m_method->currentData().toInt()); }

void Tf_Protect::onOk()
{
    // On a mismatch the dialog stays open with both texts in place, so the user can correct them.
    if (!ProtectInput::Matches(m_password->text(), m_confirm->text())) {
        ShowError(ProtectInput::MismatchMessage());
        return;
    }
    accept();
}

void Tf_Protect::onUnprotect()
{
    // Emptied first, so password returns nothing typed before the user chose to unprotect.
    m_password->clear();
    m_confirm->clear();
    // A result of its own lets the caller tell this way out from OK and Cancel.
    done(Unprotect);
}

InputBox::InputBox(const QString& caption, const QString& label, const QString& initial, QWidget* parent)
    : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("InputBox"));
    setWindowTitle(caption);
    m_edit = new QLineEdit(initial, this);
    m_edit->setMinimumWidth(280);  // room for a long title, since the box keeps one size
    m_edit->setObjectName(QStringLiteral("e_Input"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The line is a card title: a blank one would give a blank row.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Trimming serves only the test: " " disables OK, while " A " is accepted and text returns it
    // with its spaces.
    const auto updateOk = [this, ok] { ok->setEnabled(!m_edit->text().trimmed().isEmpty()); };
    connect(m_edit, &QLineEdit::textChanged, this, updateOk);
    // The initial text was set before the connection existed, so the button's first state is
    // worked out here.
    updateOk();
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(label, this));
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    // With the whole text selected, typing replaces the proposal.
    m_edit->selectAll();
}

QString InputBox::text() const { return m_edit->text(); }

// These window flags leave a title bar without a close button.
Tf_progress::Tf_progress(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Tf_progress"));
    setWindowTitle(QStringLiteral("Wait ..."));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    // The timer is created stopped; the bar moves by itself only after startTimer.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Tf_progress::step);
}

void Tf_progress::start(const QString& caption, int maximum)
{
    setWindowTitle(caption);
    // A negative maximum is treated as 0, and a progress bar with the range 0 to 0 shows a busy
    // indicator instead of a share done.
    m_bar->setRange(0, qMax(0, maximum));
    m_bar->setValue(0);
    // The size must be settled before the centring below, which uses rect().
    adjustSize();
    if (QWidget* p = parentWidget()) {
        const QRect r = p->frameGeometry();
        // Puts the dialog's middle on the parent's: with the parent's centre at (500, 400) and a
        // 300 by 60 dialog, whose own centre is (149, 29), it moves to (351, 371).
        move(r.center() - rect().center());
    }
}

void Tf_progress::setValue(int value)
{
    // A value outside the range is ignored, not clamped: with a maximum of 10, an 11 leaves the
    // bar where it is.
    if (value >= m_bar->minimum() && value <= m_bar->maximum()) m_bar->setValue(value);
}

int Tf_progress::value() const { return m_bar->value(); }
int Tf_progress::maximum() const { return m_bar->maximum(); }

void Tf_progress::startTimer() { m_timer->start(); }
bool Tf_progress::timerRunning() const { return m_timer->isActive(); }

void Tf_progress::step()
{
    // Wraps round at the end, so the bar keeps moving when the length of the work is unknown: with
    // a maximum of 10 it goes 9, 10, 0, 1.
    m_bar->setValue(m_bar->value() >= m_bar->maximum() ? m_bar->minimum() : m_bar->value() + 1);
}

}  // namespace qdx
