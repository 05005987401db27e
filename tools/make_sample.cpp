// Writes the readable source of the bundled sample card file (data/sample/Sample.qdxx).
// Run by hand when the sample's content changes:
//   build/bin/qdx_make_sample data/sample/Sample.qdxx
// The cards are built through the rich-text component, so their bodies are exactly what the
// program itself writes; identifiers and stamps are fixed so the file only changes when the
// content does.

#include "core/CardModel.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextTable>

#include <cstdio>

using namespace qdx;

namespace {

// Style numbers passed on as plain ints to RichDocument, so each value has to match the numbering
// of the factory style sheet that Body loads. Reordering the enumerators would restyle the sample
// text without a compile error.
enum Text { Normal = 0, Heading = 1, Subheading = 2, Keywords = 3, Jump = 4 };

// Builds the body of one card. Each card block in main creates its own Body, fills it from top to
// bottom and hands it to add, so no text or cursor position carries over from one card to the
// next.
struct Body {
    RichDocument doc;
    Body()
    {
        // The style numbers used by the other methods refer to this sheet, so it has to be in
        // place before the first paragraph is appended.
        doc.setStyleSheet(StyleSheet::factoryTemplates());
        doc.clear();
    }
    // Character style and paragraph style are numbered separately: a heading is 1 and 1, a
    // subheading is 2 with paragraph style 0.
    void para(const QString& text, int style = Normal, int paraStyle = 0)
    {
        doc.appendParagraph(text, style, paraStyle);
    }
    void heading(const QString& text) { para(text, Heading, 1); }
    void sub(const QString& text) { para(text, Subheading, 0); }
    // A paragraph that ends in a link.
    void link(const QString& before, const QString& text, const QString& target)
    {
        para(before);
        // The paragraph just appended ends in the last item, at itemCount() - 1, so the link text
        // lands directly behind it. The visible text and the target are separate, as in "the
        // Quiddex home page" and its address.
        doc.insertTextItemAfter(doc.itemCount() - 1, text, Jump, target);
    }
    // The first row fixes the column count, so rows must not be empty and no later row may be
    // longer than the first; a shorter one leaves its last cells blank. The ingredients list, for
    // example, gives 6 rows by 2 columns.
    void table(const QList<QStringList>& rows, bool headerRow)
    {
        // A reference, not a copy: moving it moves the document's own cursor, which puts the table
        // after the text written so far.
        QTextCursor& c = doc.cursor();
        c.movePosition(QTextCursor::End);
        QTextTable* t = doc.insertTable(int(rows.size()), int(rows.first().size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int col = 0; col < rows[r].size(); ++col) {
                QTextCursor cc = t->cellAt(r, col).firstCursorPosition();
                cc.setBlockFormat(doc.blockFormatFor(0));
                // Only row 0 can get the subheading style, and only when headerRow is set.
                cc.insertText(rows[r][col], doc.charFormatFor(headerRow && r == 0 ? Subheading : Normal));
            }
        // Leaves the document's cursor behind the table, so what follows is not written into a
        // cell.
        c.movePosition(QTextCursor::End);
    }
};

// Draws a stack of three cards and returns it encoded as PNG, without touching the disk.
QByteArray logoPng()
{
    QImage img(96, 64, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it must be filled before anything is painted on
    // it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from back to front so that the lighter front card, i == 0, is painted last and covers
    // the others. The rearmost, i == 2, starts at (22, 18) and ends at (92, 62), just inside the
    // 96 by 64 image.
    for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? QColor(0xFF, 0xF4, 0xC2) : QColor(0xE8, 0xD8, 0x9A));
        p.setPen(QColor(0x8A, 0x6D, 0x1E));
        p.drawRoundedRect(QRectF(6 + i * 8, 6 + i * 6, 70, 44), 5, 5);
    }
    p.setPen(QPen(QColor(0x33, 0x66, 0x99), 3));
    // Three text lines at y = 18, 28 and 38, within the front card, which spans 6 to 76 across and
    // 6 to 50 down.
    for (int y = 18; y <= 38; y += 10) p.drawLine(14, y, 66, y);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The fixed data of one card. The calls to add fill it by position, so swapping two of the string
// members would compile and silently mix up their values.
struct CardSpec {
    const char* uid;
    const char* title;
    // Stamps are written as year.month.day hour:minute:second:millisecond, for example 2026.02.11
    // 16:40:12:345.
    const char* created;
    const char* modified;
    const char* phone;
    int icon;
    bool locked;
};

}  // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is constructed, because Qt picks its platform
    // plugin there. With offscreen the tool runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after QGuiApplication has removed the options it recognises from argc and argv, so
    // only the tool's own argument is counted. Exit code 2 means wrong usage, 1 a failed save.
    if (argc != 2) {
        std::fprintf(stderr, "usage: qdx_make_sample OUT.qdxx\n");
        return 2;
    }
    tCardFile file;
    // Cards in the order they were added; the groups below refer to them by position in this list.
    QList<TCard*> cards;
    // Creates the card inside file, replaces its identifier and stamps with the fixed ones, then
    // stores the body in the card's XML element. This must happen before the calling block ends,
    // since the Body is destroyed there.
    auto add = [&](const CardSpec& s, Body& body) {
        TCard* c = file.Cards().AddNewCard(QString::fromUtf8(s.title));
        c->setUID(QString::fromLatin1(s.uid));
        c->setCreatedAt(QString::fromLatin1(s.created));
        c->setModifiedAt(QString::fromLatin1(s.modified));
        c->setPhoneNr(QString::fromUtf8(s.phone));
        c->setIconID(s.icon);
        c->setLocked(s.locked);
        body.doc.saveToCard(c->XMLtag());
        c->CleanUp();
        cards << c;
    };

    {
        Body b;
        b.heading(QStringLiteral("Welcome to Quiddex"));
        b.para(
            QStringLiteral("Quiddex keeps any number of cards in one file. Every card has a title, a "
                           "formatted body like this one, time stamps, an optional telephone number, an icon "
                           "and a lock."));
        b.sub(QStringLiteral("Finding cards"));
        b.para(
            QStringLiteral("Type in the filter box above the list to narrow it by title. Pick a group tab to see "
                           "only its cards, or search the text of all cards at once."));
        b.sub(QStringLiteral("Keeping them safe"));
        b.para(
            QStringLiteral("A card file can be protected by a password; every save keeps a backup of the "
                           "previous file."));
        b.link(QStringLiteral("More help: "), QStringLiteral("the Quiddex home page"),
               QStringLiteral("https://quiddex.example.org/"));
        add({"cA1B2C3D4-0001-4000-8000-000000000001", "Welcome to Quiddex", "2026.01.05 09:00:00:000",
             "2026.01.05 09:00:00:000", "", 12, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Ada Lovelace"));
        b.para(QStringLiteral("Mathematician"), Keywords);
        b.para(QStringLiteral("Wrote the first published program, for the Analytical Engine."));
        b.para(QStringLiteral("Phone: +44 20 7946 0018"));
        b.link(QStringLiteral("E-mail: "), QStringLiteral("ada@example.org"), QStringLiteral("mailto:ada@example.org"));
        add({"cA1B2C3D4-0002-4000-8000-000000000002", "Ada Lovelace", "2026.01.06 10:15:00:000",
             "2026.02.11 16:40:12:345", "+44 20 7946 0018", 3, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Grace Hopper"));
        b.para(QStringLiteral("Computer scientist"), Keywords);
        b.para(QStringLiteral("Rear admiral; her team built one of the first compilers."));
        b.para(QStringLiteral("Phone: +1 202 555 0143"));
        add({"cA1B2C3D4-0003-4000-8000-000000000003", "Grace Hopper", "2026.01.06 10:20:00:000",
             "2026.01.20 08:05:00:000", "+1 202 555 0143", 3, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Lemon cake"));
        b.sub(QStringLiteral("Ingredients"));
        b.table({{QStringLiteral("Ingredient"), QStringLiteral("Amount")},
                 {QStringLiteral("Flour"), QStringLiteral("200 g")},
                 {QStringLiteral("Sugar"), QStringLiteral("200 g")},
                 {QStringLiteral("Butter"), QStringLiteral("200 g")},
                 {QStringLiteral("Eggs"), QStringLiteral("4")},
                 {QStringLiteral("Lemons"), QStringLiteral("2, zest and juice")}},
                true);
        b.sub(QStringLiteral("Method"));
        b.para(
            QStringLiteral("Cream butter and sugar, add the eggs one by one, fold in the flour, zest and juice. "
                           "Bake 45 minutes at 175 \u00b0C."));
        add({"cA1B2C3D4-0004-4000-8000-000000000004", "Lemon cake", "2026.02.01 18:30:00:000",
             "2026.02.02 09:12:00:000", "", 40, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Kick-off meeting"));
        b.para(QStringLiteral("Attendees: Ada, Grace, Alan."));
        b.table({{QStringLiteral("Action"), QStringLiteral("Who"), QStringLiteral("When")},
                 {QStringLiteral("Draft the budget"), QStringLiteral("Ada"), QStringLiteral("Friday")},
                 {QStringLiteral("Book the review room"), QStringLiteral("Grace"), QStringLiteral("Monday")}},
                true);
        b.para(QStringLiteral("Decisions: ship the first milestone by May; weekly review on Mondays."));
        add({"cA1B2C3D4-0005-4000-8000-000000000005", "Project Nightingale: kick-off", "2026.03.03 14:00:00:000",
             "2026.03.03 15:30:00:000", "", 20, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Books to read"));
        // The escape in the second title is stored in the compiler's execution character set,
        // which must be UTF-8 for fromUtf8 to read it correctly.
        for (const char* t : {"The Art of Computer Programming", "G\u00f6del, Escher, Bach", "A Pattern Language"})
            b.para(QString::fromUtf8(t));
        add({"cA1B2C3D4-0006-4000-8000-000000000006", "Books to read", "2026.03.10 21:00:00:000",
             "2026.04.01 07:45:00:000", "", 8, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Our card box"));
        b.para(QStringLiteral("Cards can hold pictures too:"));
        PictureData pic;
        pic.data = logoPng();
        // Must name the format that logoPng encodes to.
        pic.format = QStringLiteral("png");
        b.doc.cursor().movePosition(QTextCursor::End);
        b.doc.insertPicture(pic);
        // The number in the identifier is not the list position: this card ends in 8 but is
        // cards[6], and the next ends in 7 and is cards[7].
        add({"cA1B2C3D4-0008-4000-8000-000000000008", "Our card box", "2026.04.05 12:00:00:000",
             "2026.04.05 12:00:00:000", "", 30, false},
            b);
    }
    {
        Body b;
        b.heading(QStringLiteral("Office Wi-Fi"));
        b.para(QStringLiteral("This card is locked: it can be read but not changed until it is unlocked."));
        add({"cA1B2C3D4-0007-4000-8000-000000000007", "Office Wi-Fi (locked)", "2026.04.02 08:00:00:000",
             "2026.04.02 08:00:00:000", "", 55, true},
            b);
    }

    // Members are zero-based positions in cards and are not range-checked here. Inserting a card
    // anywhere but at the end shifts the later positions, so the lists below must then be
    // adjusted.
    auto group = [&](const char* uid, const char* title, const char* description, QList<int> members) {
        tCardGroup* g = file.Groups().AddNewGroup(QString::fromUtf8(title));
        g->setDescription(QString::fromUtf8(description));
        g->setUID(QString::fromLatin1(uid));
        for (int m : members) g->AddCard(cards[m]);
    };
    group("gA1B2C3D4-1001-4000-8000-000000000001", "Contacts", "People and their numbers", {1, 2});
    group("gA1B2C3D4-1002-4000-8000-000000000002", "Recipes", "", {3});
    // Kick-off, Wi-Fi and Ada Lovelace, who is also in Contacts: a card may belong to several
    // groups. Positions 0, 5 and 6 are in none.
    group("gA1B2C3D4-1003-4000-8000-000000000003", "Work", "Projects and meetings", {4, 7, 1});
    // The recent card is recorded by identifier, so this relies on add having already set the
    // fixed one.
    file.Cards().setRecentCard(cards[0]->UID());

    // The path comes from the command line in the local 8-bit encoding, unlike the UTF-8 and
    // Latin-1 literals above.
    if (const qdx::IoResult r = file.SaveToFile(QString::fromLocal8Bit(argv[1])); !r) {
        std::fprintf(stderr, "error: %s\n", qPrintable(r.message));
        return 1;
    }
    return 0;
}
