#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/ImportMerge.h"
#include "support/ScriptedPrompt.h"

#include <QTemporaryDir>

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
        int type;
    };
    const Case cases[] = {{"a.qdx", 2}, {"a.QDXX", 2},  {"a.crd", 4}, {"a.txt", 5}, {"a.CSV", 5},
                          {"a.xml", 3}, {"a.xmldb", 6}, {"a.doc", 0}, {"noext", 0}};
    for (const auto& c : cases) EXPECT_EQ(ImportTypeOfExtension(QString::fromUtf8(c.path)), c.type) << c.path;
}

TEST(ImportMerge, DuplicatesUnderEachPolicy)
{
    struct Case {
        const char* name;
        Answer answer;
        const char* expected;
        int asked;
    };
    Answer overwriteAll;
    overwriteAll.solution = DuplicateChoice::Overwrite;
    overwriteAll.doTheSame = true;
    Answer overwriteEach = overwriteAll;
    overwriteEach.doTheSame = false;
    Answer renameAll;
    renameAll.rename = true;
    renameAll.doTheSame = true;
    Answer keep;
    const Case cases[] = {
        // Two scratch cards titled A against one open A: the second replaces the first copy.
        {"overwrite, same for all", overwriteAll, "b(open) A(second) a(lower) ", 1},
        {"overwrite, asked each time", overwriteEach, "b(open) A(second) a(lower) ", 2},
        {"rename all", renameAll, "A(open) b(open) A 1(first) A 1(second) a(lower) ", 1},
        {"keep most recent", keep, "b(open) A(second) a(lower) ", 2},
    };
    for (auto c : cases) {
        tCardFile open, scratch;
        add(open, "A", 3, "open");
        add(open, "b", 3, "open");
        add(scratch, "A", 2, "first");   // older than the open card
        add(scratch, "A", 4, "second");  // newer
        add(scratch, "a", 1, "lower");   // letter case makes a different title
        CardMerger m(open, c.answer.asker());
        m.Merge(scratch);
        EXPECT_EQ(titles(open), c.expected) << c.name;
        EXPECT_EQ(c.answer.asked, c.asked) << c.name;
    }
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
    ASSERT_TRUE(LoadForImport(scratch, path, 1));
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
    EXPECT_FALSE(LoadForImport(scratch, junk, 1));  // nothing read, nothing to merge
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
        int fileType;
        const char* why;
    };
    const Case cases[] = {
        {"a.doc", 1, ": this kind of file cannot be imported"},
        {"a.qdx", 9, ": this kind of file cannot be imported"},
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
