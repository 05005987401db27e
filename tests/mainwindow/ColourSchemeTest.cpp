// The window in a dark colour scheme: the cards stay paper with their own colours, and every
// text the window shows keeps a readable contrast with what it stands on.

#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "settings/Colors.h"
#include "support/GuiFixture.h"

#include "mainwindow/editor/CardPane.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace qdx::test {
namespace {

// A dark scheme as colour-scheme tools give it (Fusion "darker").
QPalette DarkPalette()
{
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const char* colour) {
        p.setColor(QPalette::All, role, QColor(QString::fromLatin1(colour)));
    };
    set(QPalette::Window, "#302f2e");
    set(QPalette::WindowText, "#ffffff");
    set(QPalette::Base, "#222020");
    set(QPalette::AlternateBase, "#3d3d3d");
    set(QPalette::ToolTipBase, "#3f3f36");
    set(QPalette::ToolTipText, "#ffffff");
    set(QPalette::Text, "#ffffff");
    set(QPalette::Button, "#424245");
    set(QPalette::ButtonText, "#ffffff");
    set(QPalette::BrightText, "#ffffff");
    set(QPalette::Highlight, "#12608a");
    set(QPalette::HighlightedText, "#f9f9f9");
    set(QPalette::Link, "#0986d3");
    set(QPalette::LinkVisited, "#a70b06");
    set(QPalette::PlaceholderText, "#80ffffff");
    return p;
}

class ColourSchemeTest : public GuiTest {
protected:
    void SetUp() override
    {
        m_saved = QApplication::palette();
        QApplication::setPalette(DarkPalette());
        GuiTest::SetUp();
    }
    void TearDown() override
    {
        GuiTest::TearDown();
        QApplication::setPalette(m_saved);
    }

private:
    QPalette m_saved;
};

// Every explicit text colour of the document against the paper it is drawn on.
QStringList UnreadableRuns(const QTextDocument& doc, const QColor& paper)
{
    QStringList bad;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.hasProperty(QTextFormat::ForegroundBrush)) continue;
            const QColor ink = f.foreground().color();
            if (ContrastRatio(ink, paper) < kReadableContrast)
                bad << QStringLiteral("\"%1\" %2 on %3").arg(it.fragment().text(), ink.name(), paper.name());
        }
    return bad;
}

TEST_F(ColourSchemeTest, CardsAndEveryTextOfTheWindowStayReadable)
{
    tCardFile f;
    TCard* c = f.Cards().AddNewCard(QStringLiteral("Styled"));
    RichDocument d;
    d.setStyleSheet(StyleSheet::cardDefault());
    d.clear();
    d.appendParagraph(QStringLiteral("Plain text of the card, see www.example.org"), 0, 0);
    d.saveToCard(c->XMLtag());
    f.Cards().AddNewCard(QStringLiteral("Second"));
    openWindowOn(writeFile(f, QStringLiteral("dark.qdx")));
    window->resize(1200, 800);
    window->Card().ShowCard(file->Cards().GetCardbyTitle(QStringLiteral("Styled")));
    QTest::qWait(50);

    // The card is paper: white (it names no colour of its own), its text dark on it.
    QTextEdit* editor = window->Card().Editor();
    const QColor paper = editor->palette().color(QPalette::Base);
    EXPECT_EQ(paper, QColor(Qt::white));
    EXPECT_GE(ContrastRatio(editor->palette().color(QPalette::Text), paper), kReadableContrast);
    EXPECT_TRUE(UnreadableRuns(*editor->document(), paper).isEmpty())
        << UnreadableRuns(*editor->document(), paper).join(u'\n').toStdString();
    QTextEdit* header = window->Card().Header();
    EXPECT_TRUE(UnreadableRuns(*header->document(), header->palette().color(QPalette::Base)).isEmpty());

    // Boxes and lists: their text on their base; labels and links on the window colour.
    QStringList bad;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        const QPalette p = w->palette();
        QColor ink, ground;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w)) {
            ink = p.color(QPalette::Text);
            ground = p.color(QPalette::Base);
        } else if (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) {
            ink = p.color(w->foregroundRole());
            ground = p.color(w->backgroundRole());
        } else {
            continue;
        }
        if (ContrastRatio(ink, ground) < kReadableContrast)
            bad << QStringLiteral("%1 (%2): %3 on %4")
                       .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()), ink.name(),
                            ground.name());
    }
    EXPECT_TRUE(bad.isEmpty()) << bad.join(u'\n').toStdString();
}

}  // namespace
}  // namespace qdx::test
