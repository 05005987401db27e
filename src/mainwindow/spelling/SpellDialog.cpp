/*
 * Steps through the misspelled words of the editor's document and puts the user's choice for each
 * one into effect. m_run holds the place in the text: Start() finds the first word, each button
 * but Close acts on the current word and then calls Advance(), and Advance() shows the next word
 * or ends the dialog. Show() needs a current word, so it comes after a next() that returned true.
 */
#include "mainwindow/spelling/SpellDialog.h"

#include "core/UserPrompt.h"
#include "mainwindow/base/HelpTopic.h"
#include "spelling/SpellChecker.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qdx {

// The editor and the checker are held by reference, so both have to outlive the dialog. The run
// works on the editor's own document, which is why a change appears in the card at once.
SpellDialog::SpellDialog(QTextEdit& editor, SpellChecker& checker, QWidget* parent)
    : QDialog(parent), m_editor(editor), m_run(*editor.document(), checker)
{
    SetHelpTopic(this, "howto_SpellCheck");
    setObjectName(QStringLiteral("dlg_Spelling"));
    setWindowTitle(QStringLiteral("Spelling"));
    setWindowModality(Qt::WindowModal);
    auto* grid = new QGridLayout(this);
    m_word = new QLineEdit(this);
    m_word->setObjectName(QStringLiteral("e_NotInDictionary"));
    m_word->setReadOnly(true);
    m_changeTo = new QLineEdit(this);
    m_changeTo->setObjectName(QStringLiteral("e_ChangeTo"));
    m_suggestions = new QListWidget(this);
    m_suggestions->setObjectName(QStringLiteral("lb_Suggestions"));
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("Not in Dictionary:"), m_word), 0, 0);
    grid->addWidget(m_word, 1, 0);
    grid->addWidget(label(QStringLiteral("Change &To:"), m_changeTo), 2, 0);
    grid->addWidget(m_changeTo, 3, 0);
    grid->addWidget(label(QStringLiteral("Suggestio&ns:"), m_suggestions), 4, 0);
    grid->addWidget(m_suggestions, 5, 0, 3, 1);

    auto* column = new QVBoxLayout;
    // Without write access the two Change buttons are off, while Ignore, Ignore All and Add stay
    // on because they leave the text alone.
    const bool editable = !editor.isReadOnly();
    auto button = [&](const char* name, const QString& text, bool enabled, auto&& act) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Qt turns a focused auto-default button into the default one. With that off, Enter stays
        // with Change, the button made default below.
        b->setAutoDefault(false);
        b->setEnabled(enabled);
        column->addWidget(b);
        connect(b, &QPushButton::clicked, this, act);
        return b;
    };
    button("b_Ignore", QStringLiteral("&Ignore"), true, [this] {
        m_run.ignore();
        Advance();
    });
    button("b_IgnoreAll", QStringLiteral("I&gnore All"), true, [this] {
        m_run.ignoreAll();
        Q_EMIT wordsAccepted();
        Advance();
    });
    button("b_Add", QStringLiteral("&Add"), true, [this] {
        m_run.add();
        Q_EMIT wordsAccepted();
        Advance();
    });
    button("b_Change", QStringLiteral("&Change"), editable, [this] {
        m_run.change(m_changeTo->text());
        Advance();
    })->setDefault(true);
    button("b_ChangeAll", QStringLiteral("C&hange All"), editable, [this] {
        m_run.changeAll(m_changeTo->text());
        Advance();
    });
    column->addStretch();
    button("b_Close", QStringLiteral("Close"), true, [this] { reject(); });
    grid->addLayout(column, 0, 1, 8, 1);

    connect(m_suggestions, &QListWidget::currentTextChanged, m_changeTo, &QLineEdit::setText);
    // The list stays enabled for a read-only card, so this path has to test for itself what the
    // Change buttons get from their enabled state.
    connect(m_suggestions, &QListWidget::itemDoubleClicked, this, [this] {
        if (!m_editor.isReadOnly()) {
            m_run.change(m_changeTo->text());
            Advance();
        }
    });
}

QPushButton* SpellDialog::Button(const QString& objectName) const { return findChild<QPushButton*>(objectName); }

bool SpellDialog::Start()
{
    if (!m_run.next()) return false;
    Show();
    return true;
}

void SpellDialog::Advance()
{
    if (m_run.next()) {
        Show();
        return;
    }
    // Closing first lets finished() reach its listeners before the message comes up.
    accept();
    ShowInfo(QStringLiteral("The spelling check is complete."));
}

void SpellDialog::Show()
{
    m_editor.setTextCursor(m_run.current());
    m_editor.ensureCursorVisible();
    m_word->setText(m_run.word());
    m_suggestions->clear();
    const QStringList s = m_run.suggestions();
    m_suggestions->addItems(s);
    // Set after the list is refilled, since changes in the list write to this field through
    // currentTextChanged. With no suggestions the misspelled word itself is offered for editing.
    m_changeTo->setText(s.isEmpty() ? m_run.word() : s.first());
    if (!s.isEmpty()) m_suggestions->setCurrentRow(0);
}

}  // namespace qdx
