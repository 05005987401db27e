/*
 * Merges a remote copy of a card file into the local one, using the base both came from to tell
 * which side changed what. Merger settles cards first, then groups, whose members are looked up
 * among the cards now in the local file, and adds conflict copies last. Cards are matched by UID
 * and groups by UID or title; the sets of revived cards filled while merging cards steer the
 * membership merge. Only the local file is written, and the summary says what happened and whether
 * that file changed.
 */
#include "exchange/SyncMerge.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/XmlTree.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <utility>
#include <vector>

namespace qdx {

namespace {

// Attribute order carries no meaning in the file, so attributes compare as sorted lists.
std::vector<std::pair<std::string_view, std::string_view>> sortedAttributes(const XmlElement& e)
{
    // The pairs are views, not copies, so the result is for immediate use while the element stays
    // unchanged.
    std::vector<std::pair<std::string_view, std::string_view>> v;
    for (const XmlAttribute* a = e.firstAttribute(); a; a = a->next()) v.emplace_back(a->name(), a->value());
    std::sort(v.begin(), v.end());
    return v;
}

bool sameChildren(const XmlElement& a, const XmlElement& b);

// hasText is compared besides text, so an element with no text differs from one whose text is
// empty. The count check settles many cases before two lists are built and sorted.
bool sameElement(const XmlElement& a, const XmlElement& b)
{
    return a.name() == b.name() && a.hasText() == b.hasText() && a.text() == b.text() &&
           a.attributeCount() == b.attributeCount() && sortedAttributes(a) == sortedAttributes(b) && sameChildren(a, b);
}

bool sameChildren(const XmlElement& a, const XmlElement& b)
{
    const XmlElement *x = a.firstChild(), *y = b.firstChild();
    for (; x && y; x = x->nextSibling(), y = y->nextSibling())
        if (!sameElement(*x, *y)) return false;
    // Both lists must end together; if one is left over, that side has extra children. The order
    // of children counts, unlike that of attributes.
    return !x && !y;
}

// The body is every child of the card element.
bool sameBody(const TCard& a, const TCard& b)
{
    // Two cards without an element have the same body; one with and one without differ.
    if (!a.XMLtag() || !b.XMLtag()) return !a.XMLtag() == !b.XMLtag();
    return sameChildren(*a.XMLtag(), *b.XMLtag());
}

// Apart from the title, these three values and the children decide whether a card changed. Other
// attributes on the card element, the UID among them, are not compared, so a difference only there
// is no change to the merge.
bool sameExceptTitle(const TCard& a, const TCard& b)
{
    return a.PhoneNr() == b.PhoneNr() && a.IconID() == b.IconID() && a.Locked() == b.Locked() && sameBody(a, b);
}

bool sameContent(const TCard& a, const TCard& b) { return a.Title() == b.Title() && sameExceptTitle(a, b); }

// UIDs compare without regard to case, so each set and map of UIDs here must be filled and asked
// with this form: "ab1" and "AB1" are one card.
QString key(const QString& uid) { return uid.toUpper(); }

// First card of each UID, as the file's own look-up finds it.
QHash<QString, const TCard*> cardsByUID(const tCardFile& f)
{
    QHash<QString, const TCard*> map;
    map.reserve(f.Cards().CardsCount());
    for (int i = 0; i < f.Cards().CardsCount(); ++i) {
        const TCard* c = f.Cards().GetCard(i);
        const QString k = key(c->UID());
        if (!map.contains(k)) map.insert(k, c);
    }
    return map;
}

// A card of another file appended to the local one, element and all, under uid.
TCard* appendCopy(tCardFile& local, const TCard& src, const QString& uid)
{
    XmlElement* el = local.XMLCards()->appendChild("card");
    if (src.XMLtag()) el->copyContentFrom(*src.XMLtag());
    // Set after the copy, so the card has the wanted UID whatever the source brought along.
    el->setAttribute("UID", uid);
    auto card = TCard::CreateFromXMLtag(el);
    // Taken before the move, which hands the card to the local file and leaves the smart pointer
    // empty.
    TCard* raw = card.get();
    local.Cards().AddCard(std::move(card));
    return raw;
}

// Keeps the card object and its UID and swaps what is inside, so pointers to the card and
// memberships by UID still hold. The UID is read before clear() empties the element, and the
// object is read anew from the element at the end.
void replaceContent(TCard& dst, const TCard& src)
{
    XmlElement* el = dst.XMLtag();
    const QString uid = dst.UID();
    el->clear();
    if (src.XMLtag()) el->copyContentFrom(*src.XMLtag());
    el->setAttribute("UID", uid);
    dst.GetFromXML(el);
}

// The copy's UID follows from what it copies, so merging the same files twice gives the same
// file, and a merge repeated before the base was stored finds its copy already there.
QString conflictUID(const QString& remoteUID, const QString& copyTitle, int attempt)
{
    static const QUuid ns(QStringLiteral("{6f1d7c52-3b0e-4c39-9a57-52a4d0e3b1f8}"));
    QString name = key(remoteUID) + QLatin1Char('\n') + copyTitle;
    // Attempt 0 adds nothing to the name, so the usual copy has one fixed UID; attempt 1 appends a
    // line "1" and gives a different but equally repeatable one.
    if (attempt > 0) name += QLatin1Char('\n') + QString::number(attempt);
    return QStringLiteral("c") + QUuid::createUuidV5(ns, name).toString(QUuid::WithoutBraces).toUpper();
}

// Groups carry a UID attribute only in some files; without it the title is all there is.
QString groupKey(const tCardGroup& g)
{
    const QString uid = GetTagAttr(g.XMLtag(), "UID");
    // The prefixes keep a title that looks like a UID from matching one. For a group keyed by
    // title a rename is a deletion and a new group: renaming "Work" to "Office" turns "t:Work"
    // into "t:Office".
    return uid.isEmpty() ? QStringLiteral("t:") + g.Title() : QStringLiteral("u:") + key(uid);
}

QHash<QString, const tCardGroup*> groupsByKey(const tCardFile& f)
{
    QHash<QString, const tCardGroup*> map;
    for (int i = 0; i < f.Groups().Count(); ++i) {
        const tCardGroup* g = f.Groups().GetGroup(i);
        const QString k = groupKey(*g);
        if (!map.contains(k)) map.insert(k, g);
    }
    return map;
}

// A null group gives an empty set, which lets mergeGroup treat a group without a base as one whose
// members are all new.
QSet<QString> memberKeys(const tCardGroup* g)
{
    QSet<QString> s;
    if (g)
        for (const QString& m : g->Members()) s.insert(key(m));
    return s;
}

// Members compare as sets, so reordering the cards of a group does not count as a change.
bool sameGroup(const tCardGroup& a, const tCardGroup& b)
{
    return a.Title() == b.Title() && a.Description() == b.Description() && memberKeys(&a) == memberKeys(&b);
}

tCardGroup* appendGroupCopy(tCardFile& local, const tCardGroup& src)
{
    XmlElement* el = local.XMLGroups()->appendChild("group");
    if (src.XMLtag()) el->copyContentFrom(*src.XMLtag());
    auto g = tCardGroup::CreateFromXMLtag(el);
    g->LoadFromXMLtree();
    tCardGroup* raw = g.get();
    local.Groups().AddGroup(std::move(g));
    return raw;
}

class Merger {
public:
    Merger(const tCardFile& base, tCardFile& local, const tCardFile& remote, const QString& host, const QDateTime& date)
        : m_base(base), m_local(local), m_remote(remote), m_host(host), m_date(date)
    {
    }

    // Meant to run once per Merger, since the summary and the sets add up. Cards come before
    // groups because addMembers can only add cards the local file already has.
    SyncSummary run()
    {
        mergeCards();
        mergeGroups();
        fileConflictCopies();
        int members = 0, after = 0;
        // Members are counted before and after the clean-up, as a lower total is how a removal
        // shows up in localChanged.
        for (int i = 0; i < m_local.Groups().Count(); ++i) members += m_local.Groups().GetGroup(i)->Count();
        // Memberships of cards the merge deleted go with them.
        m_local.RemoveDeletedCardsFromGroups();
        for (int i = 0; i < m_local.Groups().Count(); ++i) after += m_local.Groups().GetGroup(i)->Count();
        if (after != members) m_sum.localChanged = true;
        return m_sum;
    }

private:
    void mergeCards()
    {
        const auto base = cardsByUID(m_base);
        const auto remote = cardsByUID(m_remote);
        // A snapshot of the local cards as they were, so the cards appended further down are not
        // taken for local ones.
        std::vector<TCard*> localCards;
        for (int i = 0; i < m_local.Cards().CardsCount(); ++i) localCards.push_back(m_local.Cards().GetCard(i));

        QSet<QString> seen;
        std::vector<TCard*> doomed;
        for (TCard* l : localCards) {
            const QString k = key(l->UID());
            if (seen.contains(k)) continue;  // a second card of one UID is left as it is
            seen.insert(k);
            const TCard* b = base.value(k);
            const TCard* r = remote.value(k);
            // With no base card, both sides having the UID means both hold it as new: equal cards
            // need nothing, different ones keep the local card and get a copy of the remote one.
            if (!b) {
                if (!r) ++m_sum.fromLocal;
                else if (!sameContent(*l, *r)) addConflictCopy(*r);
                continue;
            }
            const bool localChanged = !sameContent(*l, *b);
            // The remote side deleted the card. A local change outweighs the deletion and the card
            // stays; an unchanged card is deleted after the loop.
            if (!r) {
                if (localChanged) {
                    ++m_sum.revived;
                    m_revivedHere.insert(k);
                } else {
                    doomed.push_back(l);
                    ++m_sum.deleted;
                }
                continue;
            }
            const bool remoteChanged = !sameContent(*r, *b);
            if (localChanged && !remoteChanged) {
                ++m_sum.fromLocal;
            } else if (remoteChanged && !localChanged) {
                replaceContent(*l, *r);
                ++m_sum.fromRemote;
                // Cards changed alike on both sides fall through all three branches: the local
                // card already is the result and nothing is counted.
                m_sum.localChanged = true;
            } else if (localChanged && remoteChanged && !sameContent(*l, *r)) {
                addConflictCopy(*r);
            }
        }
        for (TCard* c : doomed) m_local.DeleteCard(c);
        if (!doomed.empty()) m_sum.localChanged = true;

        // What remains are remote cards the local file lacks. Equal to the base means deleted here
        // and untouched there, so it stays deleted; changed there, it comes back; without a base
        // card it is new. seen also keeps a second remote card of the same UID out.
        for (int i = 0; i < m_remote.Cards().CardsCount(); ++i) {
            const TCard* r = m_remote.Cards().GetCard(i);
            const QString k = key(r->UID());
            if (seen.contains(k)) continue;
            seen.insert(k);
            const TCard* b = base.value(k);
            if (b && sameContent(*r, *b)) {
                ++m_sum.deleted;
                continue;
            }
            appendCopy(m_local, *r, r->UID());
            m_sum.localChanged = true;
            if (b) {
                ++m_sum.revived;
                m_revivedThere.insert(k);
            } else {
                ++m_sum.fromRemote;
            }
        }

        // A base card that neither loop met is gone from both sides, and is counted once here.
        for (auto it = base.cbegin(); it != base.cend(); ++it)
            if (!seen.contains(it.key())) ++m_sum.deleted;
    }

    // Counts the conflict, then looks for a free UID for the copy. A card already under that UID
    // is either the same copy, and nothing is added, or another card, perhaps from a remote change
    // within the same minute and so with the same title; then the next attempt number is tried.
    void addConflictCopy(const TCard& r)
    {
        ++m_sum.conflicts;
        const QString title = SyncConflictTitle(r.Title(), m_host, m_date);
        for (int attempt = 0;; ++attempt) {
            const QString uid = conflictUID(r.UID(), title, attempt);
            const TCard* there = m_local.Cards().GetCardbyUID(uid);
            if (!there) {
                m_pendingCopies.push_back({&r, uid, title});
                return;
            }
            if (there->Title() == title && sameExceptTitle(*there, r)) return;  // an earlier merge made it
        }
    }

    // The copies join the local file after the groups merged, so the member merge of a
    // "Sync conflicts" group that came from elsewhere does not drop them.
    void fileConflictCopies()
    {
        if (m_pendingCopies.empty()) return;
        tCardGroup* group = m_local.Groups().GetGroupbyTitle(kSyncConflictsGroup);
        if (!group) group = m_local.Groups().AddNewGroup(kSyncConflictsGroup);
        for (const PendingCopy& p : m_pendingCopies) {
            TCard* copy = appendCopy(m_local, *p.source, p.uid);
            // The title is set after the copy because the copied element carries the remote card's
            // own title.
            copy->setTitle(p.title);
            group->AddCard(copy);
        }
        m_sum.localChanged = true;
    }

    void mergeGroups()
    {
        const auto base = groupsByKey(m_base);
        const auto remote = groupsByKey(m_remote);
        // mergeGroup may add groups to the local file while this loop runs; the snapshot keeps
        // those from being merged in turn.
        std::vector<tCardGroup*> localGroups;
        for (int i = 0; i < m_local.Groups().Count(); ++i) localGroups.push_back(m_local.Groups().GetGroup(i));

        QSet<QString> seen;
        std::vector<tCardGroup*> doomed;
        for (tCardGroup* l : localGroups) {
            const QString k = groupKey(*l);
            if (seen.contains(k)) continue;
            seen.insert(k);
            const tCardGroup* b = base.value(k);
            const tCardGroup* r = remote.value(k);
            if (!r) {
                // Deleted there: goes unless changed here (or new here).
                if (b && sameGroup(*l, *b)) doomed.push_back(l);
                continue;
            }
            mergeGroup(*l, b, *r);
        }
        for (tCardGroup* g : doomed) m_local.DeleteGroup(g);
        if (!doomed.empty()) m_sum.localChanged = true;

        for (int i = 0; i < m_remote.Groups().Count(); ++i) {
            const tCardGroup* r = m_remote.Groups().GetGroup(i);
            const QString k = groupKey(*r);
            if (seen.contains(k)) continue;
            seen.insert(k);
            // Reached only for groups with no local match. A base entry means the group was
            // deleted here, or renamed when it is keyed by title; no base entry means it is new
            // there.
            const tCardGroup* b = base.value(k);
            if (b && sameGroup(*r, *b)) continue;  // deleted here, unchanged there
            if (tCardGroup* same = b ? nullptr : m_local.Groups().GetGroupbyTitle(r->Title())) {
                // New there under a title a group here has: one tab, not two of one name.
                addMembers(*same, r->Members());
                continue;
            }
            // Left for here: a new group whose title is free, and one deleted here but changed
            // there, which comes back.
            appendGroupCopy(m_local, *r);
            m_sum.localChanged = true;
        }
    }

    // Present on both sides (and maybe in the base).
    void mergeGroup(tCardGroup& l, const tCardGroup* b, const tCardGroup& r)
    {
        const QSet<QString> inBase = memberKeys(b), inLocal = memberKeys(&l), inRemote = memberKeys(&r);
        // A card deleted on one side may have taken its memberships with it; when the card
        // stays, that side counts as having left them as they were.
        auto localHas = [&](const QString& m) {
            // For a card deleted here but changed there, the local group may lack it only because
            // the card was gone. The base answers instead, so that the deletion is not read as
            // taking the card out of the group.
            return m_revivedThere.contains(m) ? inBase.contains(m) : inLocal.contains(m);
        };
        auto remoteHas = [&](const QString& m) {
            return m_revivedHere.contains(m) ? inBase.contains(m) : inRemote.contains(m);
        };
        auto keep = [&](const QString& m) {
            // A base member stays only if neither side removed it; another needs just one side to
            // have added it. Base A, B with local A, B, C and remote B, D gives B, C, D: A was
            // removed there, C and D were added.
            return inBase.contains(m) ? localHas(m) && remoteHas(m) : localHas(m) || remoteHas(m);
        };

        QStringList members;  // the local order, then what the remote side added in its order
        QSet<QString> listed;
        auto consider = [&](const QString& uid) {
            const QString m = key(uid);
            if (listed.contains(m) || !keep(m)) return;
            listed.insert(m);
            members << uid;
        };
        for (const QString& uid : l.Members()) consider(uid);
        // A card brought back from the remote side may be missing from the local list; going
        // through the base here places it ahead of the remote additions.
        if (b)
            for (const QString& uid : b->Members()) consider(uid);
        for (const QString& uid : r.Members()) consider(uid);
        setMembers(l, members);

        // The remote description is taken only when it alone changed. If both sides changed it, or
        // there is no base, the local one stays.
        if (b && l.Description() == b->Description() && r.Description() != b->Description()) {
            l.setDescription(r.Description());
            m_sum.localChanged = true;
        }

        // Nothing to do when the titles agree or the remote side kept the base title; a rename
        // made only here then stands.
        if (r.Title() == l.Title() || (b && r.Title() == b->Title())) return;
        if (b && l.Title() == b->Title()) {
            l.setTitle(r.Title());
            m_sum.localChanged = true;
            return;
        }
        // Both sides renamed it: the remote name lives on as a group of its own.
        tCardGroup* second = m_local.Groups().GetGroupbyTitle(r.Title());
        if (!second) {
            second = m_local.Groups().AddNewGroup(r.Title());
            second->setDescription(l.Description());
        }
        addMembers(*second, members);
        m_sum.localChanged = true;
    }

    // UIDs with no card in the local file are passed over, as are cards already in the group.
    // localChanged is set only when something is really added.
    void addMembers(tCardGroup& g, const QStringList& uids)
    {
        for (const QString& uid : uids) {
            const TCard* c = m_local.Cards().GetCardbyUID(uid);
            if (!c || g.ContainsCard(c)) continue;
            g.AddCard(c);
            m_sum.localChanged = true;
        }
    }

    void setMembers(tCardGroup& g, const QStringList& members)
    {
        // An equal list in equal order leaves the group alone, so a merge without changes does not
        // mark the file changed. Otherwise the group is emptied and refilled, which also sets the
        // new order.
        if (g.Members() == members) return;
        while (g.Count() > 0) g.Delete(g.Count() - 1);
        addMembers(g, members);
        m_sum.localChanged = true;
    }

    struct PendingCopy {
        // Points into the remote file, which must therefore stay unchanged until
        // fileConflictCopies has run.
        const TCard* source;
        QString uid;
        QString title;
    };

    const tCardFile& m_base;
    tCardFile& m_local;
    const tCardFile& m_remote;
    QString m_host;
    QDateTime m_date;
    SyncSummary m_sum;
    QSet<QString> m_revivedHere;   // deleted there, kept because changed here
    QSet<QString> m_revivedThere;  // deleted here, kept because changed there
    std::vector<PendingCopy> m_pendingCopies;
};

}  // namespace

// All three values are put in by one arg call, so a "%2" inside a card's title is left as text.
// conflictUID builds on this title: changing its form would give repeated merges new UIDs and so
// second copies.
QString SyncConflictTitle(const QString& title, const QString& host, const QDateTime& date)
{
    return QStringLiteral("%1 (changed on %2, %3)")
        .arg(title, host, date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")));
}

// The files are held by reference only during this call. The local file is changed in place, while
// base and remote are only read; storing the result or a new base is left to the caller.
SyncSummary MergeSync(const tCardFile& base, tCardFile& local, const tCardFile& remote, const QString& remoteHost,
                      const QDateTime& remoteDate)
{
    return Merger(base, local, remote, remoteHost, remoteDate).run();
}

}  // namespace qdx
