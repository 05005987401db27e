#include "core/CardModel.h"
#include "core/Container.h"
#include "core/Helpers.h"
#include "exchange/ImportMerge.h"
#include "legacy/OldCardsConvert.h"
#include "richtext/BodyText.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

using namespace qdx;

namespace {

QString stamp(int day) { return QStringLiteral("2025.01.%1 10:00:00:000").arg(day, 2, 10, QLatin1Char('0')); }

TCard* add(tCardFile& f, const char* title, int day, const char* body = "")
{
    TCard* c = f.Cards().AddNewCard(QString::fromUtf8(title));
    c->setModifiedAt(stamp(day));
    if (*body) c->XMLtag()->appendChild("document")->appendChild("text")->setText(body);
    return c;
}

std::string titles(const tCardFile& f)
{
    std::string s;
    for (int i = 0; i < f.Cards().CardsCount(); ++i) {
        const TCard* c = f.Cards().GetCard(i);
        s += c->Title().toStdString();
        if (const XmlElement* d = c->GetDocumentTag()) s += "(" + std::string(d->findChild("text")->text()) + ")";
        s += " ";
    }
    return s;
}

// Always answers with the same settings, and counts how often it was asked.
struct Answer {
    DuplicateChoice::Solution solution = DuplicateChoice::KeepMostRecent;
    bool rename = false, addToGroup = false, doTheSame = false;
    int asked = 0;
    DuplicateAsker asker()
    {
        return [this](DuplicateChoice& c) {
            ++asked;
            c.solution = solution;
            c.rename = rename;
            c.addToGroup = addToGroup;
            c.doTheSame = doTheSame;
        };
    }
};

}  // namespace

TEST(ImportMerge, DecisionTable)
{
    struct Case {
        bool rename;
        DuplicateChoice::Solution solution;
        int scratchDay, existingDay;
        bool import, deleteExisting;
    };
    const Case cases[] = {
        {false, DuplicateChoice::KeepMostRecent, 5, 4, true, true},
        {false, DuplicateChoice::KeepMostRecent, 4, 4, false, false},  // equal stamps: skipped
        {false, DuplicateChoice::KeepMostRecent, 3, 4, false, false},
        {false, DuplicateChoice::Overwrite, 1, 9, true, true},
        {false, DuplicateChoice::Skip, 9, 1, false, false},
        {false, DuplicateChoice::AddAsNewCard, 1, 9, true, false},
        {true, DuplicateChoice::Overwrite, 1, 9, true, false},  // rename wins over the radio group
    };
    for (const auto& c : cases) {
        DuplicateChoice choice;
        choice.rename = c.rename;
        choice.renameTo = QStringLiteral("new");
        choice.solution = c.solution;
        choice.addToGroup = true;
        const DuplicateDecision d = DecideDuplicate(choice, stamp(c.scratchDay), stamp(c.existingDay));
        EXPECT_EQ(d.import, c.import) << c.solution << c.rename;
        EXPECT_EQ(d.deleteExisting, c.deleteExisting) << c.solution << c.rename;
        EXPECT_EQ(d.joinGroup, c.import);
        EXPECT_EQ(d.newTitle, c.rename ? QStringLiteral("new") : QString());
    }
}

TEST(ImportMerge, ExtensionRule)
{
    struct Case {
        const char* path;
        ImportType type;
    };
    using T = ImportType;
    const Case cases[] = {{"a.qdx", T::CardFile},      {"a.QDXX", T::CardFile},     {"a.crd", T::Cardfile},
                          {"a.txt", T::DelimitedText}, {"a.CSV", T::DelimitedText}, {"a.xml", T::CardXml},
                          {"a.xmldb", T::XmlDatabase}, {"a.enex", T::Evernote},     {"a.VCF", T::VCard},
                          {"a.doc", T::None},          {"noext", T::None}};
    for (const auto& c : cases) EXPECT_EQ(ImportTypeOfExtension(QString::fromUtf8(c.path)), c.type) << c.path;
    // The dialog's filters, counted from 0, in the order of ImportDialogFilter().
    EXPECT_EQ(ImportTypeOfFilter(0), T::ByExtension);
    EXPECT_EQ(ImportTypeOfFilter(5), T::XmlDatabase);
    EXPECT_EQ(ImportTypeOfFilter(6), T::Evernote);
    EXPECT_EQ(ImportTypeOfFilter(7), T::VCard);
    EXPECT_EQ(ImportTypeOfFilter(8), T::None);
    EXPECT_EQ(ImportDialogFilter().count(QLatin1String(";;")) + 1, 8);
}

// Duplicates are cards the target held before the import: the source's own cards of one
// title never replace or skip each other, whatever the policy.
TEST(ImportMerge, DuplicatesAreOnlyTheTargetsCardsUnderEveryPolicy)
{
    struct Case {
        const char* policy;
        int inTarget;  // target cards titled A: t1, t2 (stamps of day 3)
        int inSource;  // source cards titled A: s1 (day 4, newer), s2 (day 2, older)
        const char* expected;
        int added, replaced, skipped;
    };
    const Case cases[] = {
        {"keep-recent", 1, 1, "b(open) A(s1) ", 0, 1, 0},
        {"keep-recent", 1, 2, "b(open) A(s1) A(s2) ", 1, 1, 0},
        {"keep-recent", 2, 1, "b(open) A(t2) A(s1) ", 0, 1, 0},
        {"keep-recent", 2, 2, "b(open) A(t2) A(s1) ", 0, 1, 1},
        {"overwrite", 1, 1, "b(open) A(s1) ", 0, 1, 0},
        {"overwrite", 1, 2, "b(open) A(s1) A(s2) ", 1, 1, 0},
        {"overwrite", 2, 1, "b(open) A(t2) A(s1) ", 0, 1, 0},
        {"overwrite", 2, 2, "b(open) A(s1) A(s2) ", 0, 2, 0},
        {"skip", 1, 1, "b(open) A(t1) ", 0, 0, 1},
        {"skip", 1, 2, "b(open) A(t1) ", 0, 0, 2},
        {"skip", 2, 2, "b(open) A(t1) A(t2) ", 0, 0, 2},
        {"add", 1, 2, "b(open) A(t1) A(s1) A(s2) ", 2, 0, 0},
        {"add", 2, 2, "b(open) A(t1) A(t2) A(s1) A(s2) ", 2, 0, 0},
        {"rename", 1, 2, "b(open) A(t1) A 1(s1) A 1(s2) ", 2, 0, 0},
        {"rename", 2, 1, "b(open) A(t1) A(t2) A 1(s1) ", 1, 0, 0},
        // Nothing of that title in the target: every source card comes in, nobody is asked.
        {"keep-recent", 0, 2, "b(open) A(s1) A(s2) ", 2, 0, 0},
        {"overwrite", 0, 2, "b(open) A(s1) A(s2) ", 2, 0, 0},
        {"skip", 0, 2, "b(open) A(s1) A(s2) ", 2, 0, 0},
        {"rename", 0, 2, "b(open) A(s1) A(s2) ", 2, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool doTheSame : {true, false}) {
            const std::string name = std::string(c.policy) + " target " + std::to_string(c.inTarget) + " source " +
                                     std::to_string(c.inSource) + (doTheSame ? " same for all" : " asked each");
            Answer answer;
            answer.doTheSame = doTheSame;
            const std::string policy = c.policy;
            if (policy == "overwrite") answer.solution = DuplicateChoice::Overwrite;
            if (policy == "skip") answer.solution = DuplicateChoice::Skip;
            if (policy == "add") answer.solution = DuplicateChoice::AddAsNewCard;
            answer.rename = policy == "rename";
            tCardFile open, scratch;
            add(open, "b", 3, "open");
            if (c.inTarget >= 1) add(open, "A", 3, "t1");
            if (c.inTarget >= 2) add(open, "A", 3, "t2");
            add(scratch, "A", 4, "s1");
            if (c.inSource >= 2) add(scratch, "A", 2, "s2");
            add(scratch, "a", 1, "lower");  // letter case makes another title
            CardMerger m(open, answer.asker());
            m.Merge(scratch);

            EXPECT_EQ(titles(open), std::string(c.expected) + "a(lower) ") << name;
            EXPECT_EQ(m.AddedCount(), c.added + 1) << name;
            EXPECT_EQ(m.ReplacedCount(), c.replaced) << name;
            EXPECT_EQ(m.SkippedCount(), c.skipped) << name;
            EXPECT_EQ(m.ImportedCount(), c.added + 1 + c.replaced) << name;
            // Source cards that met a target card: asked about each, or once for all.
            const int clashes =
                c.inTarget == 0 ? 0 : c.replaced + c.skipped + (policy == "add" || policy == "rename" ? c.added : 0);
            EXPECT_EQ(m.RenamedCount(), policy == "rename" ? clashes : 0) << name;
            EXPECT_EQ(answer.asked, doTheSame ? std::min(clashes, 1) : clashes) << name;
        }
    }
}

// The same rows, read twice from the same delimited text, give the same cards: nothing
// depends on the stamps the rows get while they are read.
TEST(ImportMerge, OneSourceImportedTwiceGivesTheSameCards)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("meetings.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Title;Room\n");
    for (int i = 0; i < 300; ++i) f.write(QStringLiteral("Meeting;%1\n").arg(i).toUtf8());
    f.close();
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    const auto run = [&](tCardFile& target, DuplicateChoice::Solution solution) {
        tCardFile scratch;
        EXPECT_TRUE(LoadForImport(scratch, csv, ImportType::ByExtension,
                                  [](const QString&, TxtImportSettings&) { return true; }));
        Answer answer;
        answer.solution = solution;
        answer.doTheSame = true;
        CardMerger m(target, answer.asker());
        m.Merge(scratch);
        return std::array{m.AddedCount(), m.ReplacedCount(), m.SkippedCount()};
    };
    const auto bodies = [](const tCardFile& target) {
        QStringList all;
        for (int i = 0; i < target.Cards().CardsCount(); ++i) {
            RichDocument body;
            body.loadFromCard(target.Cards().GetCard(i)->XMLtag());
            all << target.Cards().GetCard(i)->Title() + u'|' + PlainTextWriter(body).toString();
        }
        return all;
    };
    for (const auto solution : {DuplicateChoice::KeepMostRecent, DuplicateChoice::Overwrite, DuplicateChoice::Skip}) {
        SCOPED_TRACE(int(solution));
        tCardFile first, second;
        EXPECT_EQ(run(first, solution), (std::array{300, 0, 0}));
        EXPECT_EQ(run(second, solution), (std::array{300, 0, 0}));
        EXPECT_EQ(bodies(first), bodies(second));
        EXPECT_EQ(first.Cards().CardsCount(), 300);
    }
    // Overwriting with the same source again leaves as many cards as it has rows.
    tCardFile target;
    run(target, DuplicateChoice::Overwrite);
    const QStringList once = bodies(target);
    EXPECT_EQ(run(target, DuplicateChoice::Overwrite), (std::array{0, 300, 0}));
    EXPECT_EQ(bodies(target), once);
}

TEST(ImportMerge, SelectionMarksGroupsAndTheCurrentTab)
{
    tCardFile open, scratch;
    add(open, "Kept", 1);
    add(open, "Dup", 9);
    tCardGroup* work = open.Groups().AddNewGroup(QStringLiteral("Work"));
    tCardGroup* tab = open.Groups().AddNewGroup(QStringLiteral("Tab"));
    TCard* s1 = add(scratch, "New", 1);
    TCard* s2 = add(scratch, "Dup", 1);  // older: skipped under "Keep most recent"
    TCard* s3 = add(scratch, "Dup", 1);
    tCardGroup* sw = scratch.Groups().AddNewGroup(QStringLiteral("Work"));
    tCardGroup* sh = scratch.Groups().AddNewGroup(QStringLiteral("Home"));
    sh->setDescription(QStringLiteral("at home"));
    for (TCard* c : {s1, s2, s3}) {
        sw->AddCard(c);
        sh->AddCard(c);
    }
    Answer answers;  // first duplicate: skip (older); then add the second as new, into a group
    int call = 0;
    QStringList created;
    CardMerger m(
        open,
        [&](DuplicateChoice& c) {
            if (call++ == 1) {
                c.solution = DuplicateChoice::AddAsNewCard;
                c.addToGroup = true;
            }
        },
        tab,
        [&](const QString& t) {
            created << t;
            return open.Groups().AddNewGroup(t);
        });
    m.Merge(scratch);

    EXPECT_TRUE(s2->sTag.isEmpty());
    ASSERT_FALSE(s1->sTag.isEmpty());
    TCard* n1 = open.Cards().GetCardbyUID(s1->sTag);
    TCard* n3 = open.Cards().GetCardbyUID(s3->sTag);
    ASSERT_TRUE(n1 && n3);
    EXPECT_NE(n1->UID(), s1->UID());
    EXPECT_TRUE(n1->NeedSelect() && n3->NeedSelect());
    EXPECT_FALSE(open.Cards().GetCard(0)->NeedSelect());
    EXPECT_EQ(work->Members(), QStringList({n1->UID(), n3->UID()}));  // merged by title, skipped card left out
    EXPECT_EQ(tab->Members(), QStringList({n1->UID(), n3->UID()}));   // the selected tab's group
    EXPECT_EQ(created, QStringList({"Duplicated"}));
    EXPECT_EQ(open.Groups().GetGroupbyTitle(QStringLiteral("Duplicated"))->Members(), QStringList({n3->UID()}));
    tCardGroup* home = open.Groups().GetGroupbyTitle(QStringLiteral("Home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->Description(), "at home");
    EXPECT_EQ(home->Count(), 2);
    EXPECT_EQ(open.Groups().Count(), 4);  // Work, Tab, Duplicated, Home

    // Into an empty file nothing is marked for selection.
    tCardFile empty;
    CardMerger m2(empty, {});
    m2.Merge(scratch);
    EXPECT_FALSE(m2.TargetHadCards());
    EXPECT_FALSE(empty.Cards().GetCard(0)->NeedSelect());
}

TEST(ImportMerge, ImportingAFileIntoItselfWithSkipChangesNothing)
{
    QTemporaryDir dir;
    tCardFile open;
    add(open, "A", 1, "a");
    add(open, "B", 2, "b");
    open.Groups().AddNewGroup(QStringLiteral("G"))->AddCard(open.Cards().GetCard(0));
    const QString path = dir.filePath(QStringLiteral("self.qdx"));
    ASSERT_TRUE(WriteContainer(open, path));
    const QByteArray before = open.XMLTree().toByteArray();

    ScriptedPrompt ui;
    PromptScope scope(&ui);
    tCardFile scratch;
    ASSERT_TRUE(LoadForImport(scratch, path, ImportType::ByExtension));
    Answer skip;
    skip.solution = DuplicateChoice::Skip;
    skip.doTheSame = true;
    CardMerger m(open, skip.asker());
    m.Merge(scratch);
    EXPECT_EQ(skip.asked, 1);
    EXPECT_EQ(open.XMLTree().toByteArray(), before);
}

TEST(ImportMerge, OwnFormatMessages)
{
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    tCardFile scratch;
    const QString missing = dir.filePath(QStringLiteral("gone.qdx"));
    EXPECT_FALSE(LoadCardfile_QDX(scratch, missing));
    const QString junk = dir.filePath(QStringLiteral("junk.qdx"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("nothing here");
    f.close();
    EXPECT_FALSE(LoadForImport(scratch, junk, ImportType::ByExtension));  // nothing read, nothing to merge
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "file " + missing + " not found");
    EXPECT_EQ(ui.messages[1].text, "file " + junk + " is not Quiddex file");
    EXPECT_EQ(ui.messages[1].kind, MessageKind::Warning);
    EXPECT_EQ(scratch.Cards().CardsCount(), 0);
}

TEST(ImportMerge, KindsWithoutALoaderSayWhyAndReadNothing)
{
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    struct Case {
        const char* name;
        ImportType fileType;
        const char* why;
    };
    const Case cases[] = {
        {"a.doc", ImportType::ByExtension, ": this kind of file cannot be imported"},
        {"a.qdx", ImportType::None, ": this kind of file cannot be imported"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        tCardFile scratch;
        EXPECT_FALSE(LoadForImport(scratch, path, c.fileType)) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].text, "file " + path + QString::fromUtf8(c.why));
        EXPECT_EQ(ui.messages[0].kind, MessageKind::Warning);
    }
}

TEST(ImportMerge, RenameToAnEmptyTextGivesAnEmptyTitle)
{
    tCardFile open, scratch;
    add(open, "A", 1, "open");
    add(scratch, "A", 1, "copy");
    CardMerger m(open, [](DuplicateChoice& c) {
        c.rename = true;
        c.renameTo = QString();  // what a cleared edit box may give
    });
    m.Merge(scratch);
    EXPECT_EQ(titles(open), "A(open) (copy) ");
}

// Tabs ignore letter case, so a group that differs from an open one only in case would never
// get a tab of its own: it joins the open group instead.
TEST(ImportMerge, GroupsDifferingOnlyInLetterCaseAreOne)
{
    tCardFile open, scratch;
    add(open, "A", 1);
    tCardGroup* work = open.Groups().AddNewGroup(QStringLiteral("Work"));
    tCardGroup* dup = open.Groups().AddNewGroup(QStringLiteral("Duplicated"));
    TCard* a = add(scratch, "A", 1);
    TCard* b = add(scratch, "B", 1);
    tCardGroup* sw = scratch.Groups().AddNewGroup(QStringLiteral("work"));
    sw->AddCard(a);
    sw->AddCard(b);
    CardMerger m(open, [](DuplicateChoice& c) {
        c.solution = DuplicateChoice::AddAsNewCard;
        c.addToGroup = true;
        c.groupTitle = QStringLiteral("DUPLICATED");
    });
    m.Merge(scratch);
    EXPECT_EQ(open.Groups().Count(), 2);
    EXPECT_EQ(work->Members(), QStringList({a->sTag, b->sTag}));
    EXPECT_EQ(dup->Members(), QStringList{a->sTag});
}

// Every importer's titles come in as one line of bounded length; a cut title's whole text
// is kept in the body, once.
TEST(ImportMerge, LongAndMultiLineTitlesAreFittedAndKeptInTheBody)
{
    QTemporaryDir dir;
    ScriptedPrompt ui;
    PromptScope scope(&ui);
    const QString longTitle = QStringLiteral("0123456789").repeated(500);
    const QString fitted = longTitle.left(kMaxTitleLength);
    const auto write = [&](const char* name, const QString& text) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return f.fileName();
    };
    const auto cardFile = [&](const char* name, const QString& title, const QString& body) {
        tCardFile f;
        TCard* c = f.Cards().AddNewCard(title);
        RichDocument d;
        d.loadPlainText(body);
        d.saveToCard(c->XMLtag());
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(WriteContainer(f, path));
        return path;
    };
    const auto version3 = [&](const char* name) {
        tCardFile f;
        TCard* c = f.Cards().AddNewCard(longTitle);
        RichDocument d;
        d.loadPlainText(QStringLiteral("old"));
        d.saveToCard(c->XMLtag());
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(Export_qdx_3({c}, path));
        return path;
    };
    const TxtWizard withTitleField = [](const QString&, TxtImportSettings&) { return true; };
    const TxtWizard withoutTitleField = [](const QString&, TxtImportSettings& s) {
        s.includeTitleField = false;
        return true;
    };
    struct Case {
        const char* name;
        QString path;
        TxtWizard wizard;
        QString title, body;
        int cut;
    };
    const Case cases[] = {
        {"delimited text that repeats the title field", write("a.csv", "Title;Note\n" + longTitle + ";n\n"),
         withTitleField, fitted, longTitle + "\nn", 1},
        {"delimited text without the title field", write("b.csv", "Title;Note\n" + longTitle + ";n\n"),
         withoutTitleField, fitted, longTitle + "\nn", 1},
        {"XML database",
         write("c.xmldb", "<FDBS><Manager><TableList><Table><TableRowList><Row><Original title=\"" + longTitle +
                              "\" CardT=\"text\"/></Row></TableRowList></Table>"
                              "</TableList></Manager></FDBS>"),
         {},
         fitted,
         longTitle + "\ntext",
         1},
        {"own file, long title of two lines",
         cardFile("d.qdxx", "head\r\n" + longTitle, "body"),
         {},
         "head " + longTitle.left(kMaxTitleLength - 5),
         "head\n" + longTitle + "\nbody",
         1},
        {"version-3 file", version3("g.qdx"), {}, fitted, longTitle + "\nold", 1},
        {"own file, empty body", cardFile("e.qdx", longTitle, ""), {}, fitted, longTitle, 1},
        {"own file, short title of two lines",
         cardFile("f.qdx", "first\nsecond", "body"),
         {},
         "first second",
         "body",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tCardFile scratch, target;
        ASSERT_TRUE(LoadForImport(scratch, c.path, ImportType::ByExtension, c.wizard));
        CardMerger m(target, {});
        m.Merge(scratch);
        ASSERT_EQ(target.Cards().CardsCount(), 1);
        const TCard* card = target.Cards().GetCard(0);
        EXPECT_EQ(card->Title().toStdString(), c.title.toStdString());
        EXPECT_EQ(cardPlainText(card->XMLtag(), QStringLiteral("\n")).toStdString(), c.body.toStdString());
        EXPECT_EQ(m.TitlesCutCount(), c.cut);
    }
    EXPECT_TRUE(ui.messages.empty());
}
