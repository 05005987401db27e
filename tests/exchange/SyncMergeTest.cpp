/*
 * Runs three-way merges of card files and checks the merged local file together with the counts
 * that MergeSync returns. The tests start from a base, either built by hand for each side or
 * copied through its own XML so that the UIDs agree, then edit the local and remote sides apart
 * and merge. Tables of cases fix the outcome for single cards, single fields and groups. The last
 * test makes random edits from fixed seeds and checks general rules instead: no change is lost, no
 * deleted card returns without cause, and the same input gives the same bytes.
 */
#include "exchange/SyncMerge.h"

#include "core/CardModel.h"
#include "core/Helpers.h"

#include <QBuffer>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace qdx;

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Host and date go into the titles of conflict copies. Both are fixed, so that the tests can spell
// the titles out; of 10:45:30 only 10:45 appears there.
const QString kHost = QStringLiteral("laptop");
const QDateTime kDate(QDate(2027, 1, 3), QTime(10, 45, 30));
// Used for both stamps of a new card element, so the starting attributes do not depend on the
// clock.
const char* const kStamp = "2026.12.01 09:00:00:000";

// A card under a chosen UID, so that cases and seeds can name their cards.
TCard* addCard(tCardFile& f, const QString& uid, const QString& title, const QString& body = QString())
{
    // The element goes into the file's tree first, and the card is then made around it. An empty
    // body leaves the document element out altogether.
    XmlElement* el = f.XMLCards()->appendChild("card");
    el->setAttribute("UID", uid);
    el->setAttribute("created", kStamp);
    el->setAttribute("modified", kStamp);
    if (!body.isEmpty()) el->appendChild("document")->appendChild("text")->setText(body);
    auto card = TCard::CreateFromXMLtag(el);
    card->setTitle(title);
    // Taken before the move, because the unique_ptr is empty once the file has the card.
    TCard* raw = card.get();
    f.Cards().AddCard(std::move(card));
    return raw;
}

// A card without a document or text element reads as an empty body.
QString bodyOf(const TCard& c)
{
    const XmlElement* doc = c.GetDocumentTag();
    const XmlElement* text = doc ? doc->findChild("text") : nullptr;
    return text ? text->textQ() : QString();
}

// Adds whichever of the two elements is missing and replaces the text alone, so attributes on the
// document element, such as backcolor, survive a change of body.
void setBody(TCard& c, const QString& body)
{
    XmlElement* doc = c.GetDocumentTag();
    if (!doc) doc = c.XMLtag()->appendChild("document");
    XmlElement* text = doc->findChild("text");
    if (!text) text = doc->appendChild("text");
    text->setText(body);
}

// Writes the file out and loads it again, which gives a separate tree with the same UIDs. Card and
// group pointers of the original do not belong to the copy and must be looked up anew.
std::unique_ptr<tCardFile> copyOf(const tCardFile& f)
{
    QByteArray bytes = f.XMLTree().toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    auto copy = std::make_unique<tCardFile>();
    // EXPECT instead of ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(copy->LoadFromStream(&buffer));
    return copy;
}

// Members are looked up by UID, so the cards must be in the file before the group is made. Without
// a uid argument setUID is not called, which gives the groups known by title alone.
tCardGroup* addGroup(tCardFile& f, const QString& title, const QStringList& memberUIDs, const QString& uid = QString())
{
    tCardGroup* g = f.Groups().AddNewGroup(title);
    if (!uid.isEmpty()) g->setUID(uid);
    for (const QString& m : memberUIDs) g->AddCard(f.Cards().GetCardbyUID(m));
    return g;
}

// Puts all counts and the changed flag into one string, so one comparison covers the whole summary
// and a failure shows each number by name.
std::string summaryText(const SyncSummary& s)
{
    return "local " + std::to_string(s.fromLocal) + ", remote " + std::to_string(s.fromRemote) + ", conflicts " +
           std::to_string(s.conflicts) + ", deleted " + std::to_string(s.deleted) + ", revived " +
           std::to_string(s.revived) + (s.localChanged ? ", changed" : ", unchanged");
}

// The groups in tab order as "Title[member titles]".
std::string groupsText(const tCardFile& f)
{
    // A member without a card is written as "?" and its UID, so a stale member makes the
    // comparison fail instead of passing unseen. A description stands in braces, as in
    // G{there}[a,b].
    std::string out;
    for (int i = 0; i < f.Groups().Count(); ++i) {
        const tCardGroup* g = f.Groups().GetGroup(i);
        out += (out.empty() ? "" : " ") + g->Title().toStdString();
        if (!g->Description().isEmpty()) out += "{" + g->Description().toStdString() + "}";
        out += "[";
        for (int m = 0; m < g->Count(); ++m) {
            const TCard* c = f.Cards().GetCardbyUID(g->Members()[m]);
            out += (m ? "," : "") + (c ? c->Title().toStdString() : "?" + g->Members()[m].toStdString());
        }
        out += "]";
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// One card seen side by side

enum class Side { Absent, Kept, Changed, Alike };

// Absent means no card cX on that side, Kept the body of the base, Changed a body of the side's
// own and Alike one body shared by both.
struct MatrixCase {
    const char* name;
    bool inBase;
    Side local, remote;
    const char* resultBody;  // the body at the card's UID afterwards; nullptr: gone
    bool conflictCopy;       // the remote version added as a copy
    // In the order fromLocal, fromRemote, conflicts, deleted, revived, localChanged. The last
    // tells whether the merge altered the local file: a card added here counts as fromLocal but
    // leaves the flag false, because the file held it already.
    SyncSummary summary;
};

// UID and title are the same on all sides, so the body is the one thing that can differ. The own
// text is used for Changed alone.
void place(tCardFile& f, Side side, const char* own)
{
    switch (side) {
    case Side::Absent: return;
    case Side::Kept: addCard(f, "cX", "Card", "base"); return;
    case Side::Changed: addCard(f, "cX", "Card", own); return;
    case Side::Alike: addCard(f, "cX", "Card", "alike"); return;
    }
}

TEST(SyncMerge, CardMatrix)
{
    using S = Side;
    // A change beats a deletion: the card stays or comes back and counts as revived. A deletion
    // against an untouched card removes it. When both sides changed it in different ways, the
    // local body keeps the UID and the remote one becomes a copy. Equal changes are no conflict
    // and count as nothing.
    const MatrixCase cases[] = {
        {"absent everywhere", false, S::Absent, S::Absent, nullptr, false, {}},
        {"added here", false, S::Changed, S::Absent, "local", false, {1, 0, 0, 0, 0, false}},
        {"added there", false, S::Absent, S::Changed, "remote", false, {0, 1, 0, 0, 0, true}},
        {"added alike on both", false, S::Alike, S::Alike, "alike", false, {}},
        {"added differently on both", false, S::Changed, S::Changed, "local", true, {0, 0, 1, 0, 0, true}},
        {"deleted on both", true, S::Absent, S::Absent, nullptr, false, {0, 0, 0, 1, 0, false}},
        {"deleted here, kept there", true, S::Absent, S::Kept, nullptr, false, {0, 0, 0, 1, 0, false}},
        {"deleted here, changed there", true, S::Absent, S::Changed, "remote", false, {0, 0, 0, 0, 1, true}},
        {"kept here, deleted there", true, S::Kept, S::Absent, nullptr, false, {0, 0, 0, 1, 0, true}},
        {"kept on both", true, S::Kept, S::Kept, "base", false, {}},
        {"kept here, changed there", true, S::Kept, S::Changed, "remote", false, {0, 1, 0, 0, 0, true}},
        {"changed here, deleted there", true, S::Changed, S::Absent, "local", false, {0, 0, 0, 0, 1, false}},
        {"changed here, kept there", true, S::Changed, S::Kept, "local", false, {1, 0, 0, 0, 0, false}},
        {"changed differently on both", true, S::Changed, S::Changed, "local", true, {0, 0, 1, 0, 0, true}},
        {"changed alike on both", true, S::Alike, S::Alike, "alike", false, {}},
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        tCardFile base, local, remote;
        // A bystander, the same everywhere, must come through untouched.
        for (tCardFile* f : {&base, &local, &remote}) addCard(*f, "cZ", "Other", "other");
        if (c.inBase) addCard(base, "cX", "Card", "base");
        place(local, c.local, "local");
        place(remote, c.remote, "remote");

        const SyncSummary s = MergeSync(base, local, remote, kHost, kDate);

        EXPECT_EQ(summaryText(s), summaryText(c.summary));
        // Looked up after the merge, as the merge may remove the card or add it.
        const TCard* x = local.Cards().GetCardbyUID("cX");
        if (c.resultBody) {
            ASSERT_TRUE(x);
            EXPECT_EQ(bodyOf(*x), c.resultBody);
            EXPECT_EQ(x->Title(), "Card");
        } else {
            EXPECT_FALSE(x);
        }
        const TCard* z = local.Cards().GetCardbyUID("cZ");
        ASSERT_TRUE(z);
        EXPECT_EQ(bodyOf(*z), "other");
        // One for the bystander, one for cX if it survives and one for a copy: three cards after
        // "changed differently on both", one after "deleted on both".
        EXPECT_EQ(local.Cards().CardsCount(), (c.resultBody ? 2 : 1) + (c.conflictCopy ? 1 : 0));

        // The group must not exist unless there was a conflict, so a quiet merge adds no empty
        // group.
        const tCardGroup* conflicts = local.Groups().GetGroupbyTitle(kSyncConflictsGroup);
        if (c.conflictCopy) {
            ASSERT_TRUE(conflicts);
            ASSERT_EQ(conflicts->Count(), 1);
            const TCard* copy = local.Cards().GetCardbyUID(conflicts->Members()[0]);
            ASSERT_TRUE(copy);
            // The copy needs a card and UID of its own; cX itself in the conflicts group would not
            // do.
            EXPECT_NE(copy, x);
            EXPECT_EQ(copy->Title(), "Card (changed on laptop, 2027-01-03T10:45)");
            EXPECT_EQ(bodyOf(*copy), "remote");
        } else {
            EXPECT_FALSE(conflicts);
        }
    }
}

// What makes a card "changed": each field changed there alone is taken; changed there while
// the body changed here is a conflict. The stamps alone are no change.
TEST(SyncMerge, WhatCountsAsAChange)
{
    // changeThere edits the remote card and read gives the field back as text, so one loop can
    // treat all fields alike. counts tells whether the merge should see the edit as a change.
    struct Field {
        const char* name;
        std::function<void(TCard&)> changeThere;
        std::function<QString(const TCard&)> read;
        bool counts;
    };
    const Field fields[] = {
        {"body", [](TCard& c) { setBody(c, "there"); }, [](const TCard& c) { return bodyOf(c); }, true},
        {"title", [](TCard& c) { c.setTitle("Renamed"); }, [](const TCard& c) { return c.Title(); }, true},
        {"phone", [](TCard& c) { c.setPhoneNr("555 0199"); }, [](const TCard& c) { return c.PhoneNr(); }, true},
        {"icon", [](TCard& c) { c.setIconID(7); }, [](const TCard& c) { return QString::number(c.IconID()); }, true},
        {"lock", [](TCard& c) { c.setLocked(true); }, [](const TCard& c) { return QString::number(c.Locked()); }, true},
        {"body attribute", [](TCard& c) { c.GetDocumentTag()->setAttribute("backcolor", "clRed"); },
         [](const TCard& c) { return c.GetDocumentTag()->attributeQ("backcolor"); }, true},
        {"modified stamp", [](TCard& c) { c.setModifiedAt("2027.01.02 08:00:00:000"); },
         [](const TCard& c) { return c.ModifiedAt(); }, false},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        tCardFile base;
        // The attribute is on the base already, so the "body attribute" case changes a value
        // instead of adding one. The body is not empty, which makes sure that there is a document
        // element to put it on.
        addCard(base, "cX", "Card", "base")->GetDocumentTag()->setAttribute("backcolor", "clWhite");
        std::unique_ptr<tCardFile> remote = copyOf(base);
        field.changeThere(*remote->Cards().GetCardbyUID("cX"));
        // Read from the remote side before any merge, to be compared with the results of both.
        const QString there = field.read(*remote->Cards().GetCardbyUID("cX"));

        // Changed there only.
        std::unique_ptr<tCardFile> local = copyOf(base);
        const SyncSummary taken = MergeSync(base, *local, *remote, kHost, kDate);
        const TCard* x = local->Cards().GetCardbyUID("cX");
        // A field that counts arrives from there. The modified stamp alone must not, so the local
        // card keeps the one of the base.
        EXPECT_EQ(field.read(*x), field.counts ? there : field.read(*base.Cards().GetCardbyUID("cX")));
        EXPECT_EQ(taken.fromRemote, field.counts ? 1 : 0);

        // Changed there, and the body here.
        local = copyOf(base);
        setBody(*local->Cards().GetCardbyUID("cX"), "here");
        const SyncSummary both = MergeSync(base, *local, *remote, kHost, kDate);
        x = local->Cards().GetCardbyUID("cX");
        EXPECT_EQ(bodyOf(*x), "here");
        // With the stamp as the only difference there, the body changed here wins without a
        // conflict and no second card appears.
        EXPECT_EQ(both.conflicts, field.counts ? 1 : 0);
        EXPECT_EQ(local->Cards().CardsCount(), field.counts ? 2 : 1);
        if (field.counts && local->Cards().CardsCount() == 2) {
            // The copy is added after the existing card, so it has index 1.
            const TCard* copy = local->Cards().GetCard(1);
            const QString remoteTitle = remote->Cards().GetCardbyUID("cX")->Title();
            // Built from the remote title, not the local one: the renamed card gives a copy that
            // starts with "Renamed".
            EXPECT_EQ(copy->Title(), SyncConflictTitle(remoteTitle, kHost, kDate));
            // The title is left out because the copy's title carries the host and date behind it
            // and so cannot equal the remote one.
            if (std::string(field.name) != "title") {
                EXPECT_EQ(field.read(*copy), there);
            }
        }
    }
}

// Seconds are cut off, not rounded, so 09:05:59 stays 09:05, and a time given in UTC is turned
// into local time, which may move the date as well.
TEST(SyncMerge, ConflictTitleNamesHostAndLocalMinute)
{
    EXPECT_EQ(SyncConflictTitle("Plan", "desk", QDateTime(QDate(2027, 1, 3), QTime(9, 5, 59))),
              "Plan (changed on desk, 2027-01-03T09:05)");
    // The test time zone is Berlin's: UTC+1 in January.
    EXPECT_EQ(SyncConflictTitle("Plan", "desk", QDateTime(QDate(2027, 1, 3), QTime(23, 30), Qt::UTC)),
              "Plan (changed on desk, 2027-01-04T00:30)");
}

// Two conflicts, one by body and one by title, meet a conflicts group that already has a member.
// The old member stays in front and no second group of that title is made.
TEST(SyncMerge, ConflictCopiesJoinTheExistingGroupOnceEvenWhenMergedAgain)
{
    tCardFile base;
    addCard(base, "cA", "A", "base a");
    addCard(base, "cB", "B", "base b");
    addCard(base, "cOld", "Old copy", "old");
    addGroup(base, kSyncConflictsGroup, {"cOld"});
    std::unique_ptr<tCardFile> local = copyOf(base), remote = copyOf(base);
    setBody(*local->Cards().GetCardbyUID("cA"), "here a");
    setBody(*remote->Cards().GetCardbyUID("cA"), "there a");
    local->Cards().GetCardbyUID("cB")->setTitle("B here");
    // The mark is one that XML may escape; it has to appear as typed in the copy's title.
    remote->Cards().GetCardbyUID("cB")->setTitle("B > there");

    EXPECT_EQ(MergeSync(base, *local, *remote, kHost, kDate).conflicts, 2);
    EXPECT_EQ(groupsText(*local),
              "Sync conflicts[Old copy,A (changed on laptop, 2027-01-03T10:45),"
              "B > there (changed on laptop, 2027-01-03T10:45)]");
    // Kept as bytes, so that the second merge is checked for the whole file and not just for the
    // number of cards.
    const QByteArray once = local->XMLTree().toByteArray();

    // Interrupted before the base was stored, the same merge runs again: nothing doubles.
    const SyncSummary again = MergeSync(base, *local, *remote, kHost, kDate);
    // The sides still differ from the base and from each other, so the conflicts are counted
    // again. The copies from the first run are recognised, hence no change to the file.
    EXPECT_EQ(again.conflicts, 2);
    EXPECT_FALSE(again.localChanged);
    EXPECT_EQ(local->XMLTree().toByteArray(), once);
}

// ---------------------------------------------------------------------------------------
// Groups

TEST(SyncMerge, GroupMatrix)
{
    using Edit = std::function<void(tCardFile&)>;
    // The helpers below return edits that run later, on a copy of the base. They look groups and
    // cards up by title and UID at that time, because pointers into the base would be of no use
    // there.
    auto group = [](tCardFile& f, const char* title) { return f.Groups().GetGroupbyTitle(title); };
    auto join = [group](const char* g, const char* uid) {
        return [=](tCardFile& f) { group(f, g)->AddCard(f.Cards().GetCardbyUID(uid)); };
    };
    auto leave = [group](const char* g, const char* uid) {
        return [=](tCardFile& f) { group(f, g)->RemoveCard(f.Cards().GetCardbyUID(uid)); };
    };
    auto rename = [group](const char* g, const char* to) { return [=](tCardFile& f) { group(f, g)->setTitle(to); }; };
    auto create = [](const char* title, QStringList members) {
        return [=](tCardFile& f) { addGroup(f, title, members); };
    };
    auto describe = [group](const char* g, const char* text) {
        return [=](tCardFile& f) { group(f, g)->setDescription(text); };
    };
    auto drop = [group](const char* g) { return [=](tCardFile& f) { f.DeleteGroup(group(f, g)); }; };
    auto deleteCard = [](const char* uid) { return [=](tCardFile& f) { f.DeleteCard(f.Cards().GetCardbyUID(uid)); }; };
    auto edit = [](const char* uid) { return [=](tCardFile& f) { setBody(*f.Cards().GetCardbyUID(uid), "edited"); }; };
    // Runs the first edit before the second. The order matters for leave and deleteCard: leave
    // finds the card by its UID, so it has to go first.
    auto both = [](Edit x, Edit y) {
        return [=](tCardFile& f) {
            x(f);
            y(f);
        };
    };
    const Edit none = [](tCardFile&) {};

    struct Case {
        const char* name;
        Edit here, there;
        // The outcome as groupsText() writes it, in tab order. Two different new names split the
        // group: X stays here and Y is added with the same members. A group without a UID is
        // matched by title, so after a rename here the remote Plain[c,d] counts as another group
        // and is added. A card that comes back after a deletion here joins at the end, hence
        // G[b,a].
        const char* groups;
    };
    // G carries a UID, Plain only a title, as groups of older files do.
    const Case cases[] = {
        {"unchanged", none, none, "G[a,b] Plain[c]"},
        {"member added here", join("G", "cc"), none, "G[a,b,c] Plain[c]"},
        {"member added there", none, join("G", "cc"), "G[a,b,c] Plain[c]"},
        {"members added on both", join("G", "cc"), join("G", "cd"), "G[a,b,c,d] Plain[c]"},
        {"one member added on both", join("G", "cc"), join("G", "cc"), "G[a,b,c] Plain[c]"},
        {"member removed here", leave("G", "ca"), none, "G[b] Plain[c]"},
        {"member removed there", none, leave("G", "ca"), "G[b] Plain[c]"},
        {"member removed on both", leave("G", "ca"), leave("G", "ca"), "G[b] Plain[c]"},
        {"removed here, another added there", leave("G", "ca"), join("G", "cc"), "G[b,c] Plain[c]"},
        {"renamed here", rename("G", "X"), none, "X[a,b] Plain[c]"},
        {"renamed there", none, rename("G", "Y"), "Y[a,b] Plain[c]"},
        {"renamed alike", rename("G", "X"), rename("G", "X"), "X[a,b] Plain[c]"},
        {"renamed differently", rename("G", "X"), rename("G", "Y"), "X[a,b] Plain[c] Y[a,b]"},
        {"renamed here, member added there", rename("G", "X"), join("G", "cc"), "X[a,b,c] Plain[c]"},
        {"renamed there, member removed here", leave("G", "cb"), rename("G", "Y"), "Y[a] Plain[c]"},
        {"described there", none, describe("G", "there"), "G{there}[a,b] Plain[c]"},
        {"described on both", describe("G", "here"), describe("G", "there"), "G{here}[a,b] Plain[c]"},
        {"new groups on both", create("N1", {"ca"}), create("N2", {"cb"}), "G[a,b] Plain[c] N1[a] N2[b]"},
        {"new group of one title on both", create("N", {"ca"}), create("N", {"cb"}), "G[a,b] Plain[c] N[a,b]"},
        {"deleted here, unchanged there", drop("G"), none, "Plain[c]"},
        {"deleted there, unchanged here", none, drop("G"), "Plain[c]"},
        {"deleted on both", drop("G"), drop("G"), "Plain[c]"},
        {"deleted here, changed there", drop("G"), join("G", "cc"), "Plain[c] G[a,b,c]"},
        {"deleted there, changed here", join("G", "cd"), drop("G"), "G[a,b,d] Plain[c]"},
        {"renamed without UID", rename("Plain", "P2"), none, "G[a,b] P2[c]"},
        {"renamed without UID here, changed there", rename("Plain", "P2"), join("Plain", "cd"),
         "G[a,b] P2[c] Plain[c,d]"},
        {"card deleted there leaves its groups", none, both(leave("G", "ca"), deleteCard("ca")), "G[b] Plain[c]"},
        {"card deleted there, stale member", none, deleteCard("ca"), "G[b] Plain[c]"},
        {"card deleted there but changed here keeps its groups", edit("ca"), both(leave("G", "ca"), deleteCard("ca")),
         "G[a,b] Plain[c]"},
        {"card deleted here but changed there keeps its groups", both(leave("G", "ca"), deleteCard("ca")), edit("ca"),
         "G[b,a] Plain[c]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tCardFile base;
        // The UID is "c" and the letter, the title the letter alone: card "ca" shows as a in the
        // expected groups.
        for (const char* t : {"a", "b", "c", "d"}) addCard(base, QStringLiteral("c") + t, t, t);
        addGroup(base, "G", {"ca", "cb"}, "gG");
        // Made without a UID, to put the matching by title to the test next to G.
        addGroup(base, "Plain", {"cc"});
        std::unique_ptr<tCardFile> local = copyOf(base), remote = copyOf(base);
        c.here(*local);
        c.there(*remote);
        MergeSync(base, *local, *remote, kHost, kDate);
        // The summary is not looked at here; membership, names and order are the whole result.
        EXPECT_EQ(groupsText(*local), c.groups);
    }
}

// The recent card, the bookmarks and the default group are this machine's.
TEST(SyncMerge, ViewStateStaysLocal)
{
    tCardFile base;
    addCard(base, "cA", "A", "a");
    addCard(base, "cB", "B", "b");
    addGroup(base, "G1", {"cA"});
    addGroup(base, "G2", {"cB"});
    std::unique_ptr<tCardFile> local = copyOf(base), remote = copyOf(base);
    // Each side gets a different value for each kind of view state, so a value taken from the
    // remote file would show.
    local->Cards().setRecentCard("cA");
    remote->Cards().setRecentCard("cB");
    local->Groups().setDefaultGroup("G1");
    remote->Groups().setDefaultGroup("G2");
    // Written straight into the tree, one bookmark on each side under the same element name.
    local->XMLRoot()->appendChild("bookmarks")->appendChild("b_1")->setAttribute("UID", "cA");
    remote->XMLRoot()->appendChild("bookmarks")->appendChild("b_1")->setAttribute("UID", "cB");
    // A real change on the remote side. Without it the merge would have nothing to take, and an
    // unchanged view state would prove little.
    setBody(*remote->Cards().GetCardbyUID("cB"), "b there");

    MergeSync(base, *local, *remote, kHost, kDate);

    EXPECT_EQ(bodyOf(*local->Cards().GetCardbyUID("cB")), "b there");
    EXPECT_EQ(local->Cards().RecentCard(), "cA");
    EXPECT_EQ(local->Groups().DefaultGroup(), "G1");
    const XmlElement* marks = local->XMLRoot()->findChild("bookmarks");
    ASSERT_TRUE(marks);
    // Still one bookmark: the lists of the two sides must not be joined.
    EXPECT_EQ(marks->childCount(), 1);
    EXPECT_EQ(marks->firstChild()->attributeQ("UID"), "cA");
}

// ---------------------------------------------------------------------------------------
// Random edits on both sides

struct Snap {
    // The fields whose change counts for the merge and that the random edits touch. The stamps are
    // left out, since a new stamp alone is no change.
    QString title, phone, body;
    int icon = -1;
    bool locked = false;
    bool operator==(const Snap&) const = default;
};

Snap snap(const TCard& c) { return {c.Title(), c.PhoneNr(), bodyOf(c), c.IconID(), c.Locked()}; }

// emplace() keeps the first card of a UID and drops a second, so a map smaller than the number of
// cards gives a doubled UID away.
std::map<QString, Snap> snaps(const tCardFile& f)
{
    std::map<QString, Snap> m;
    for (int i = 0; i < f.Cards().CardsCount(); ++i)
        m.emplace(f.Cards().GetCard(i)->UID(), snap(*f.Cards().GetCard(i)));
    return m;
}

// Makes random edits from a seed. The same seed repeats them with the same standard library,
// though the distribution may give other numbers with another one. The side's letter goes into all
// new texts and UIDs, so the two sides never write the same value by chance.
class Editor {
public:
    Editor(unsigned seed, char side) : m_rng(seed), m_side(side) {}

    // A number from 0 to n - 1; n must be at least 1, which is why edit() asks for the counts
    // first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    void edit(tCardFile& f)
    {
        const int cards = f.Cards().CardsCount(), groups = f.Groups().Count();
        // Card and group are chosen before the kind of edit, and either may be null in a file that
        // has run empty. Each case tests for what it needs and otherwise does nothing.
        TCard* card = cards ? f.Cards().GetCard(pick(cards)) : nullptr;
        tCardGroup* group = groups ? f.Groups().GetGroup(pick(groups)) : nullptr;
        // The counter goes up with each call, even if the edit then does nothing, so a tag such as
        // L3 is used once per editor.
        const QString tag = QStringLiteral("%1%2").arg(m_side).arg(++m_count);
        // Twelve equal chances: 0 to 10 have a case of their own and 11 falls to the default,
        // which deletes a group.
        switch (pick(12)) {
        case 0: addCard(f, "c-" + tag, "new " + tag, "body " + tag); break;
        case 1:
            if (card) {
                // By chance the card leaves the chosen group before it is deleted, while its
                // pointer can still be used. In the other half it is deleted with nothing done
                // about its groups.
                if (group && pick(2)) group->RemoveCard(card);
                f.DeleteCard(card);
            }
            break;
        case 2:
            if (card) setBody(*card, "body " + tag);
            break;
        case 3:
            if (card) card->setTitle("title " + tag);
            break;
        case 4:
            if (card) card->setPhoneNr("phone " + tag);
            break;
        case 5:
            if (card) card->setIconID(pick(5) - 1);
            break;
        case 6:
            if (card) card->setLocked(!card->Locked());
            break;
        case 7:
            if (card && group) group->AddCard(card);
            break;
        case 8:
            if (card && group) group->RemoveCard(card);
            break;
        case 9:
            if (group) group->setTitle("group " + tag);
            break;
        // The new group starts with the chosen card, or empty if the file has none.
        case 10: addGroup(f, "group " + tag, card ? QStringList{card->UID()} : QStringList{}); break;
        default:
            if (group) f.DeleteGroup(group);
            break;
        }
    }

private:
    std::mt19937 m_rng;
    char m_side;
    int m_count = 0;
};

// Fills a file with cards c0, c1 and so on and three groups, all drawn from the given editor so
// that the seed fixes them.
std::unique_ptr<tCardFile> generatedBase(Editor& gen)
{
    auto base = std::make_unique<tCardFile>();
    // Between 4 and 10 cards: few enough for the two sides to hit the same card often.
    const int cards = 4 + gen.pick(7);
    for (int i = 0; i < cards; ++i) {
        TCard* c = addCard(*base, QStringLiteral("c%1").arg(i), QStringLiteral("card %1").arg(i),
                           QStringLiteral("body %1").arg(i));
        c->setIconID(gen.pick(4) - 1);
        if (gen.pick(3) == 0) c->setPhoneNr(QStringLiteral("555 %1").arg(i));
        c->setLocked(gen.pick(4) == 0);
    }
    for (int g = 0; g < 3; ++g) {
        QStringList members;
        for (int i = 0; i < cards; ++i)
            if (gen.pick(3) == 0) members << QStringLiteral("c%1").arg(i);
        // Only the first group gets a UID, so that both ways of matching groups are met in each
        // run.
        addGroup(*base, QStringLiteral("group %1").arg(g), members, g == 0 ? QStringLiteral("g0") : QString());
    }
    return base;
}

// Instead of listing outcomes, works out from the three states before the merge what must hold for
// each card afterwards.
TEST(SyncMerge, RandomEditsOnBothSidesLoseNothing)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Three separate streams of numbers: one for the base and the number of edits, one for
        // each side. The factors give the two sides different seeds in each round.
        Editor gen(seed, 'B'), here(seed * 7919u, 'L'), there(seed * 104729u, 'R');
        const std::unique_ptr<tCardFile> base = generatedBase(gen);
        std::unique_ptr<tCardFile> local = copyOf(*base), remote = copyOf(*base);
        // From none to six edits a side, so rounds in which one side or both stayed as they were
        // are covered too.
        for (int n = gen.pick(7); n > 0; --n) here.edit(*local);
        for (int n = gen.pick(7); n > 0; --n) there.edit(*remote);
        const auto b = snaps(*base), l = snaps(*local), r = snaps(*remote);

        // Merges into a copy and leaves local as it was, because the second merge has to start
        // from the same state.
        std::unique_ptr<tCardFile> merged = copyOf(*local);
        MergeSync(*base, *merged, *remote, kHost, kDate);
        std::unique_ptr<tCardFile> again = copyOf(*local);
        MergeSync(*base, *again, *remote, kHost, kDate);
        // Byte for byte the same, so nothing random and no clock time may get into the result, not
        // even into the UIDs of conflict copies.
        ASSERT_EQ(merged->XMLTree().toByteArray(), again->XMLTree().toByteArray());

        const auto m = snaps(*merged);
        ASSERT_EQ(int(m.size()), merged->Cards().CardsCount()) << "a UID twice";
        const tCardGroup* conflicts = merged->Groups().GetGroupbyTitle(kSyncConflictsGroup);
        // True when some card has all the fields of s under the conflict title, is a member of the
        // conflicts group and has a UID that neither side knew.
        auto hasCopyOf = [&](const Snap& s) {
            Snap want = s;
            want.title = SyncConflictTitle(s.title, kHost, kDate);
            for (const auto& [uid, got] : m)
                if (got == want && conflicts && conflicts->ContainsUID(uid) && !l.count(uid) && !r.count(uid))
                    return true;
            return false;
        };
        // A card that the base does not have counts as changed, which covers new ones. at() throws
        // for a UID that the side lacks, so call it with UIDs of that side.
        auto changed = [&](const std::map<QString, Snap>& side, const QString& uid) {
            return !b.count(uid) || !(b.at(uid) == side.at(uid));
        };
        // Changes made here must stay under their own UID whatever the other side did, deletion
        // included.
        for (const auto& [uid, s] : l) {
            if (changed(l, uid)) {
                ASSERT_TRUE(m.count(uid)) << "lost a card changed here: " << uid.toStdString();
                EXPECT_EQ(m.at(uid), s) << uid.toStdString();
            }
        }
        for (const auto& [uid, s] : r) {
            if (!changed(r, uid)) continue;
            // A change from there may end in two ways: under its UID, if the card was untouched or
            // deleted here, or as a conflict copy.
            EXPECT_TRUE((m.count(uid) && m.at(uid) == s) || hasCopyOf(s))
                << "lost a card changed there: " << uid.toStdString();
        }
        // Covers the cards of the base: untouched on both sides they stay as they were; deleted on
        // one side and untouched on the other, or deleted on both, they are gone. A deletion
        // against a change is left to the two loops above.
        for (const auto& [uid, s] : b) {
            const bool keptHere = l.count(uid) && l.at(uid) == s, keptThere = r.count(uid) && r.at(uid) == s;
            if (keptHere && keptThere) {
                ASSERT_TRUE(m.count(uid)) << uid.toStdString();
                EXPECT_EQ(m.at(uid), s) << uid.toStdString();
            }
            if ((keptHere && !r.count(uid)) || (keptThere && !l.count(uid)) || (!l.count(uid) && !r.count(uid))) {
                EXPECT_FALSE(m.count(uid)) << "deleted card came back: " << uid.toStdString();
            }
        }
        // The other direction: a card that neither side had can only be a conflict copy, so it has
        // to be in that group.
        for (const auto& [uid, s] : m) {
            EXPECT_TRUE(l.count(uid) || r.count(uid) || (conflicts && conflicts->ContainsUID(uid)))
                << "a card from nowhere: " << uid.toStdString();
        }
        // Whatever members the random deletions left behind, each UID in a merged group must lead
        // to a card of the merged file.
        for (int g = 0; g < merged->Groups().Count(); ++g) {
            for (const QString& member : merged->Groups().GetGroup(g)->Members()) {
                EXPECT_TRUE(merged->Cards().GetCardbyUID(member)) << "member of no card: " << member.toStdString();
            }
        }
    }
}

}  // namespace
