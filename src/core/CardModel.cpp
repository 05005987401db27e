/*
 * Keeps a card file as objects laid over one XML tree: a document wrapper owns the tree, and two
 * lists bind to its cards and groups elements, creating them when absent. Setters change a field
 * and mirror it into the element, and saving writes the tree rather than the objects. Loading
 * parses into a fresh document and swaps it in only after success, so a failed load leaves the
 * open file as it was. Groups know cards by UID text alone, so deleting a card does not take it
 * out of its groups.
 */
#include "core/CardModel.h"

#include "core/Helpers.h"
#include "core/SafeFile.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QFile>
#include <QIODevice>

#include <algorithm>

namespace qdx {

namespace {
// One flag for the whole process, read by TCard only; the group setters write to their element
// regardless of it.
bool g_writeThrough = true;

// These match what reading gives when the attribute is absent: icon -1 and not locked.
const QString kIconDefault = QStringLiteral("-1");
const QString kLockedDefault = QStringLiteral("N");
}  // namespace

bool WriteThrough() { return g_writeThrough; }
void SetWriteThrough(bool on) { g_writeThrough = on; }

// ---------------------------------------------------------------------------------------
// TCard

TCard::TCard(XmlElement* aParentXMLtag) : fParentXMLtag(aParentXMLtag)
{
    // The element has to exist before the setters below run, since they mirror into it.
    if (g_writeThrough && aParentXMLtag) fXMLtag = aParentXMLtag->appendChild("card");
    SetNewUID();
    // The clock is read once so that a new card's created and modified stamps are equal.
    const QString now = FormatStamp(QDateTime::currentDateTime());
    setCreatedAt(now);
    setModifiedAt(now);
}

std::unique_ptr<TCard> TCard::CreateFromXMLtag(XmlElement* tg)
{
    // Same effect as constructing with write-through off and then reading every attribute;
    // the fresh UID and stamps the constructor would make are replaced by the read anyway.
    std::unique_ptr<TCard> card(new TCard());
    card->fParentXMLtag = tg ? tg->parent() : nullptr;
    // Must be set before GetFromXML, because CopyFromXML reads fXMLtag and ignores its argument.
    card->fXMLtag = tg;
    card->GetFromXML(tg);
    g_writeThrough = true;
    return card;
}

TCard::~TCard() = default;

void TCard::setUID(const QString& v)
{
    fUID = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "UID", v);
}

void TCard::setTitle(const QString& v)
{
    // DisplayedList::keysOf compares this counter with the one it stored and rebuilds the card's
    // sort keys when they differ. Title, both stamps and the icon bump it; UID, phone and locked
    // do not, as no list key is made from them.
    ++fListKeyVersion;
    fTitle = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "title", v);
}

void TCard::setCreatedAt(const QString& v)
{
    ++fListKeyVersion;
    fCreatedAt = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "created", v);
}

void TCard::setModifiedAt(const QString& v)
{
    ++fListKeyVersion;
    fModifiedAt = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "modified", v);
}

void TCard::setPhoneNr(const QString& v)
{
    fPhoneNr = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "phone", v);
}

void TCard::setIconID(int v)
{
    ++fListKeyVersion;
    fIconID = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "iconID", QString::number(v), kIconDefault);
}

void TCard::setLocked(bool v)
{
    fLocked = v;
    if (g_writeThrough) SetTagAttr(fXMLtag, "locked", v ? QStringLiteral("Y") : QStringLiteral("N"), kLockedDefault);
}

void TCard::GetFromXML(XmlElement* aXML)
{
    // CopyFromXML holds pointers to the element's attributes while it calls the setters, so they
    // must not write to the element meanwhile. Write-through is on when this returns, whatever it
    // was before.
    g_writeThrough = false;
    CopyFromXML(aXML);
    g_writeThrough = true;
}

namespace {
// The icon number of an attribute value, -1 when it is none. Plain digits, by far the most
// common, are read without making a string.
int iconNumber(std::string_view v)
{
    const size_t sign = !v.empty() && v[0] == '-' ? 1 : 0;
    // Nine digits at most always fit an int, so the loop needs no overflow check. "-12" gives sign
    // 1, n 12 and the result -12; a lone "-" or an empty value fails the size test and ends as -1
    // below.
    if (v.size() > sign && v.size() - sign <= 9 &&
        std::all_of(v.begin() + sign, v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int n = 0;
        for (size_t i = sign; i < v.size(); ++i) n = n * 10 + (v[i] - '0');
        return sign ? -n : n;
    }
    bool ok = false;
    const QString q = qs(v);
    // Longer or unusual text lands here, with the escape marker decoded first. toInt reports
    // overflow through ok, so 2147483648 becomes -1.
    const int n = (q.contains(QLatin1String("{[gt]}")) ? DecodeAttrText(q) : q).toInt(&ok, 10);
    return ok ? n : -1;
}
}  // namespace

void TCard::CopyFromXML(XmlElement*)
{
    // One walk over the attributes; the first of each name counts, as a look-up would find.
    const XmlAttribute *uid = nullptr, *title = nullptr, *created = nullptr, *modified = nullptr, *phone = nullptr,
                       *icon = nullptr, *locked = nullptr;
    for (const XmlAttribute* a = fXMLtag ? fXMLtag->firstAttribute() : nullptr; a; a = a->next()) {
        const std::string_view n = a->name();
        auto take = [&](const XmlAttribute*& slot, const char* want) {
            if (!slot && equalsNoCase(n, want)) slot = a;
        };
        // The length picks the few names worth comparing: five letters can only be title or phone.
        // Names match in any letter case, and others are passed over.
        switch (n.size()) {
        case 3: take(uid, "UID"); break;
        case 5:
            take(title, "title");
            take(phone, "phone");
            break;
        case 6:
            take(icon, "iconID");
            take(locked, "locked");
            break;
        case 7: take(created, "created"); break;
        case 8: take(modified, "modified"); break;
        default: break;
        }
    }
    auto text = [](const XmlAttribute* a) -> QString {
        if (!a) return QString();
        const QString v = a->valueQ();
        // Decoding runs only when the marker occurs, which spares ordinary values the extra pass.
        return a->value().find("{[gt]}") == std::string_view::npos ? v : DecodeAttrText(v);
    };
    setUID(text(uid));
    setTitle(text(title));
    setCreatedAt(text(created));
    setModifiedAt(text(modified));
    setPhoneNr(text(phone));
    setIconID(iconNumber(icon ? icon->value() : std::string_view()));
    // Only an exact "Y" locks; a lower-case "y" or a missing attribute leaves the card unlocked.
    setLocked(locked && locked->value() == "Y");
}

// Takes the card's element out of the tree but leaves the object's fields and fXMLtag as they are.
// TCards::DeleteCard and ClearCards drop the card right afterwards.
void TCard::Clear()
{
    if (!fXMLtag) return;
    fXMLtag->clear();
    if (fParentXMLtag) fParentXMLtag->removeChild(fXMLtag);
    else fXMLtag->detach();
}

void TCard::SetNewUID() { setUID(NewUID(QStringLiteral("c"))); }

// The other setters do not touch the modified stamp, so whoever edits a card calls this as well.
void TCard::SetModifiedNow() { setModifiedAt(FormatStamp(QDateTime::currentDateTime())); }

QString TCard::CreatedFormated() const { return FormatStampShort(fCreatedAt); }
QString TCard::ModifiedFormated() const { return FormatStampShort(fModifiedAt); }
QDateTime TCard::GetCreatedDT() const { return ParseStamp(fCreatedAt); }
QDateTime TCard::GetModifiedDT() const { return ParseStamp(fModifiedAt); }

XmlElement* TCard::GetDocumentTag() const { return fXMLtag ? fXMLtag->findChild("document") : nullptr; }

// Goes by the presence of the text element, not by its content: a card with an empty text element
// does not count as empty.
bool TCard::IsEmpty() const
{
    const XmlElement* doc = GetDocumentTag();
    return !doc || !doc->findChild("text");
}

// Adds the text element only where a document element exists; a card without one is left alone and
// stays empty.
void TCard::EnsureTextTag()
{
    XmlElement* doc = GetDocumentTag();
    if (doc && !doc->findChild("text")) doc->appendChild("text");
}

// Reduces the document element's attributes to those of the three background ones that differ from
// their defaults.
void TCard::CleanUpDocumentAttr()
{
    XmlElement* doc = GetDocumentTag();
    if (!doc) return;
    struct Kept {
        std::string name, value;
    };
    // Names and values are copied because the views from name() and value() belong to attributes
    // that are cleared before the kept ones are written back.
    std::vector<Kept> kept;
    for (auto* a = doc->firstAttribute(); a; a = a->next()) {
        const std::string_view n = a->name(), v = a->value();
        if ((n == "backstyle" && v != "color") || (n == "backcolor" && v != "clNone") || (n == "backimg" && !v.empty()))
            kept.push_back({std::string(n), std::string(v)});
    }
    doc->clearAttributes();
    const bool styleKept = std::any_of(kept.begin(), kept.end(), [](const Kept& k) { return k.name == "backstyle"; });
    for (const Kept& k : kept) {
        // A kept colour is written with an explicit style in front of it. With backstyle "color"
        // and backcolor "clRed", the style is dropped above as a default, then put back here; a
        // kept style of another value is left as the only one.
        if (k.name == "backcolor" && !styleKept) doc->appendAttribute("backstyle", "color");
        doc->appendAttribute(k.name, k.value);
    }
}

void TCard::CleanUpStylesAttr()
{
    if (!fXMLtag) return;
    if (XmlElement* style = fXMLtag->findChild("style")) style->clearAttributes();
}

void TCard::CleanUp()
{
    CleanUpDocumentAttr();
    CleanUpStylesAttr();
}

// ---------------------------------------------------------------------------------------
// TCards

TCards::TCards(XmlElement* aXMLtag, bool owning) : fXMLtag(aXMLtag), fOwning(owning) {}

// After ReleaseAll the list is empty and the tag null, so nothing here reaches into a tree that is
// going away.
TCards::~TCards()
{
    // The owning list's cards leave the tree with it; a view leaves everything alone.
    if (fOwning) {
        ClearCards();
        if (fXMLtag) fXMLtag->clear();
    }
}

void TCards::AddCard(TCard* aCard)
{
    Entry e;
    // The entry keeps its own copy of the UID, and look-ups go by that copy; a later setUID on the
    // card does not change it.
    e.uid = aCard ? aCard->UID() : QString();
    e.card = aCard;
    fList.push_back(std::move(e));
    if (fIndexValid && aCard) {
        const QString key = fList.back().uid.toUpper();
        // A UID already present is not replaced, so the first card in the list wins, just as when
        // GetCardbyUID builds the index anew.
        if (!fIndex.contains(key)) fIndex.insert(key, aCard);
    }
}

void TCards::AddCard(std::unique_ptr<TCard> aCard)
{
    TCard* raw = aCard.get();
    AddCard(raw);
    // The raw overload has just appended the entry, so back() is this card's entry; an owning list
    // hands it the card to keep.
    if (fOwning) fList.back().owned = std::move(aCard);
}

// The returned pointer survives growth of the list, because entries move but the card they own
// stays where it was allocated. It ends when the card is deleted or the list is cleared.
TCard* TCards::AddNewCard(const QString& aTitle)
{
    auto card = std::make_unique<TCard>(fXMLtag);
    card->setTitle(aTitle);
    TCard* raw = card.get();
    AddCard(std::move(card));
    return raw;
}

TCard* TCards::ImportCard(const TCard* aCard)
{
    if (!aCard || !aCard->XMLtag()) return nullptr;
    TCard* card = AddNewCard(aCard->Title());
    // Saved because the copy below overwrites the new element's UID with the source's, while the
    // list entry has already recorded this one.
    const QString uid = card->UID();
    XmlElement* dst = card->XMLtag();
    const XmlElement* src = aCard->XMLtag();
    for (auto* a = src->firstAttribute(); a; a = a->next()) dst->setAttribute(a->name(), a->value());
    dst->copyChildrenFrom(*src);
    // Restores the UID in the element before GetFromXML reads everything back from there. The
    // source's stamps are carried over, so an imported card keeps its created and modified times.
    card->setUID(uid);
    card->GetFromXML(dst);
    return card;
}

void TCards::DeleteCard(TCard* aCard)
{
    if (!aCard) return;
    auto it = std::find_if(fList.begin(), fList.end(), [&](const Entry& e) { return e.card == aCard; });
    if (it == fList.end()) return;
    // Keeps the card alive past the erase, since Clear is still to be called on it; it is
    // destroyed on return. Groups still hold its UID until RemoveCards or
    // RemoveDeletedCardsFromGroups takes it out.
    std::unique_ptr<TCard> owned = std::move(it->owned);
    fList.erase(it);
    invalidateIndex();
    if (fOwning) aCard->Clear();
}

TCard* TCards::GetCard(int ind) const
{
    if (ind < 0 || ind >= int(fList.size())) return nullptr;
    return fList[size_t(ind)].card;
}

QString TCards::UIDAt(int ind) const
{
    if (ind < 0 || ind >= int(fList.size())) return QString();
    return fList[size_t(ind)].uid;
}

TCard* TCards::GetCardbyUID(const QString& aUID) const
{
    // The index is built on the first look-up after a change and then reused. Keys are upper-cased
    // on both sides, so letter case does not matter, and of duplicate UIDs the first entry counts.
    if (!fIndexValid) {
        fIndex.clear();
        fIndex.reserve(qsizetype(fList.size()));
        for (const Entry& e : fList) {
            const QString key = e.uid.toUpper();
            if (!fIndex.contains(key)) fIndex.insert(key, e.card);
        }
        fIndexValid = true;
    }
    return fIndex.value(aUID.toUpper(), nullptr);
}

TCard* TCards::GetCardbyTitle(const QString& aTitle) const
{
    for (const Entry& e : fList)
        if (e.card && e.card->Title() == aTitle) return e.card;
    return nullptr;
}

int TCards::GetCardIndex(const TCard* aCard) const
{
    if (!aCard) return -1;
    for (size_t i = 0; i < fList.size(); ++i)
        if (fList[i].card == aCard) return int(i);
    return -1;
}

void TCards::ClearCards()
{
    // TCard's destructor leaves the tree alone, so the elements have to be unlinked here before
    // the entries go.
    if (fOwning)
        for (Entry& e : fList)
            if (e.card) e.card->Clear();
    fList.clear();
    invalidateIndex();
}

// Lets the cards go without unlinking their elements, for when the whole tree is discarded. The
// null tag keeps the destructor from clearing it.
void TCards::ReleaseAll()
{
    fList.clear();
    invalidateIndex();
    fXMLtag = nullptr;
}

// Empties only the list: unlike ClearCards it leaves the elements in the tree, and unlike
// ReleaseAll it stays bound to the tag.
void TCards::ClearList()
{
    fList.clear();
    invalidateIndex();
}

// Appends one card per child element without emptying the list first, so a reload needs ReleaseAll
// or ClearList before it.
void TCards::LoadFromXMLtree()
{
    if (!fXMLtag) return;
    for (XmlElement* c = fXMLtag->firstChild(); c; c = c->nextSibling()) AddCard(TCard::CreateFromXMLtag(c));
}

void TCards::setSortBy(SortKey key)
{
    fSortBy = key;
    Sort();
}

// Reorders the list only; the elements keep their order in the tree, and so in the saved file.
void TCards::Sort()
{
    if (!IsSortKey(fSortBy) || fList.size() < 2) return;
    // Collation keys are built once per card rather than comparing with the locale per step.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        QCollatorSortKey first, second;
        size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(fList.size());
    for (size_t i = 0; i < fList.size(); ++i) {
        const TCard* c = fList[i].card;
        QString k1, k2;
        // Titles tie-break on the created stamp, the other keys on the title. Icon numbers are
        // compared as text, so 10 comes before 2.
        switch (fSortBy) {
        case SortKey::Title:
            k1 = c->Title();
            k2 = c->CreatedAt();
            break;
        case SortKey::Created:
            k1 = c->CreatedAt();
            k2 = c->Title();
            break;
        case SortKey::Modified:
            k1 = c->ModifiedAt();
            k2 = c->Title();
            break;
        case SortKey::None:
        case SortKey::Icon:
            k1 = QString::number(c->IconID());
            k2 = c->Title();
            break;
        }
        // Folding first keeps the comparison case-insensitive with every collation backend
        // (the C locale's ignores the collator's case setting).
        keys.push_back({collator.sortKey(k1.toCaseFolded()), collator.sortKey(k2.toCaseFolded()), i});
    }
    const bool descending = fSortOrder == 1;
    std::sort(keys.begin(), keys.end(), [descending](const Keyed& a, const Keyed& b) {
        int r = a.first.compare(b.first);
        if (r == 0) r = a.second.compare(b.second);
        // Descending order reverses the tie-break too. Both tests are strict, as std::sort
        // requires, so cards equal in both keys may come out in either order.
        return descending ? r > 0 : r < 0;
    });
    std::vector<Entry> sorted;
    sorted.reserve(fList.size());
    for (const Keyed& k : keys) sorted.push_back(std::move(fList[k.index]));
    fList = std::move(sorted);
    // The cards themselves have not moved, but which of two entries with the same UID comes first
    // may have changed.
    invalidateIndex();
}

QString TCards::RecentCard() const { return GetTagAttr(fXMLtag, "recent"); }

void TCards::setRecentCard(const QString& uid) { SetTagAttr(fXMLtag, "recent", uid); }

// ---------------------------------------------------------------------------------------
// tCardGroup

tCardGroup::tCardGroup(XmlElement* aParentXMLtag, const QString& aTitle) : fParentXMLtag(aParentXMLtag)
{
    fUID = NewUID(QStringLiteral("g"));
    if (aParentXMLtag) fXMLtag = aParentXMLtag->appendChild("group");
    setTitle(aTitle);
}

std::unique_ptr<tCardGroup> tCardGroup::CreateFromXMLtag(XmlElement* tg)
{
    std::unique_ptr<tCardGroup> g(new tCardGroup());
    g->fXMLtag = tg;
    g->fParentXMLtag = tg ? tg->parent() : nullptr;
    // Fields are set directly because the group setters would write the values straight back.
    // Members and description come separately, from LoadFromXMLtree.
    g->fUID = GetTagAttr(tg, "UID");
    g->fTitle = GetTagAttr(tg, "title");
    return g;
}

// Destroying a group removes its element from the tree. Where the tree must be left alone, the tag
// is set to null first, as tCardGroups::ReleaseAll does.
tCardGroup::~tCardGroup()
{
    if (!fXMLtag) return;
    fXMLtag->clear();
    if (fParentXMLtag) fParentXMLtag->removeChild(fXMLtag);
}

void tCardGroup::setUID(const QString& v)
{
    fUID = v;
    SetTagAttr(fXMLtag, "UID", v);
}

void tCardGroup::setTitle(const QString& v)
{
    fTitle = v;
    SetTagAttr(fXMLtag, "title", v);
}

void tCardGroup::setDescription(const QString& v)
{
    fDescription = v;
    SetTagAttr(fXMLtag, "description", v);
}

// Adds to fMembers without emptying it, so it is meant to run once on a group fresh from
// CreateFromXMLtag.
void tCardGroup::LoadFromXMLtree()
{
    if (fXMLtag) {
        for (XmlElement* c = fXMLtag->firstChild(); c; c = c->nextSibling())
            if (c->hasAttribute("UID")) fMembers << GetTagAttr(c, "UID");
    }
    fSetValid = false;
    fDescription = GetTagAttr(fXMLtag, "description");
}

// Answers from a set of upper-cased UIDs, rebuilt only after the members changed; the list rebuild
// asks this for every card when a group tab is shown.
bool tCardGroup::ContainsUID(const QString& uid) const
{
    if (!fSetValid) {
        fMemberSet.clear();
        for (const QString& m : fMembers) fMemberSet.insert(m.toUpper());
        fSetValid = true;
    }
    return fMemberSet.contains(uid.toUpper());
}

int tCardGroup::IndexOfUID(const QString& uid) const
{
    for (qsizetype i = 0; i < fMembers.size(); ++i)
        if (fMembers[i].compare(uid, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool tCardGroup::ContainsCard(const TCard* aCard) const { return aCard && ContainsUID(aCard->UID()); }

void tCardGroup::AddCard(const TCard* aCard)
{
    if (!aCard || ContainsCard(aCard)) return;
    // The member and its element are both appended at the end, which keeps member i at child i for
    // Delete and RemoveCards.
    fMembers << aCard->UID();
    if (fSetValid) fMemberSet.insert(aCard->UID().toUpper());
    if (fXMLtag) SetTagAttr(fXMLtag->appendChild("card"), "UID", aCard->UID());
}

void tCardGroup::Delete(int index)
{
    if (fXMLtag) fXMLtag->deleteChild(index);
    if (index >= 0 && index < fMembers.size()) {
        fMembers.removeAt(index);
        // The set is rebuilt rather than relieved of one key, because a loaded group may hold the
        // same UID twice and the other would still count.
        fSetValid = false;
    }
}

void tCardGroup::RemoveCard(const TCard* aCard)
{
    if (!aCard) return;
    const int i = IndexOfUID(aCard->UID());
    if (i >= 0) Delete(i);
}

void tCardGroup::RemoveCards(const QList<const TCard*>& cards)
{
    QSet<QString> gone;
    for (const TCard* c : cards)
        if (c) gone.insert(c->UID().toUpper());
    if (gone.isEmpty()) return;
    // One pass over the members and their elements side by side (member i is child i).
    XmlElement* child = fXMLtag ? fXMLtag->firstChild() : nullptr;
    QStringList kept;
    kept.reserve(fMembers.size());
    for (const QString& uid : std::as_const(fMembers)) {
        // Fetched before the removal, after which the child is no longer linked to its siblings.
        XmlElement* next = child ? child->nextSibling() : nullptr;
        if (gone.contains(uid.toUpper())) {
            if (child) fXMLtag->removeChild(child);
        } else {
            kept << uid;
        }
        child = next;
    }
    fMembers = kept;
    fSetValid = false;
}

// ---------------------------------------------------------------------------------------
// tCardGroups

tCardGroups::tCardGroups(XmlElement* aXMLtag) : fXMLtag(aXMLtag) {}

tCardGroups::~tCardGroups()
{
    // The groups go first, while their elements still exist, since each destructor clears and
    // unlinks its own.
    fList.clear();
    if (fXMLtag) fXMLtag->clear();
}

void tCardGroups::AddGroup(std::unique_ptr<tCardGroup> aGroup) { fList.push_back(std::move(aGroup)); }

tCardGroup* tCardGroups::AddNewGroup(const QString& aTitle)
{
    auto g = std::make_unique<tCardGroup>(fXMLtag, aTitle);
    tCardGroup* raw = g.get();
    AddGroup(std::move(g));
    return raw;
}

tCardGroup* tCardGroups::GetGroup(int ind) const
{
    if (ind < 0 || ind >= int(fList.size())) return nullptr;
    return fList[size_t(ind)].get();
}

tCardGroup* tCardGroups::GetGroupbyTitle(const QString& aTitle) const
{
    for (const auto& g : fList)
        if (g->Title() == aTitle) return g.get();
    return nullptr;
}

tCardGroup* tCardGroups::FindGroup(const QString& title) const
{
    // An exact title wins over one that differs only in letter case: with groups "Work" and
    // "work", asking for "work" finds the second.
    if (tCardGroup* g = GetGroupbyTitle(title)) return g;
    for (const auto& g : fList)
        if (g->Title().compare(title, Qt::CaseInsensitive) == 0) return g.get();
    return nullptr;
}

tCardGroup* tCardGroups::GetGroupbyUID(const QString& aUID) const
{
    for (const auto& g : fList)
        if (g->UID().compare(aUID, Qt::CaseInsensitive) == 0) return g.get();
    return nullptr;
}

int tCardGroups::IndexOf(const tCardGroup* aGroup) const
{
    for (size_t i = 0; i < fList.size(); ++i)
        if (fList[i].get() == aGroup) return int(i);
    return -1;
}

bool tCardGroups::ContainsCard(const TCard* aCard) const
{
    return std::any_of(fList.begin(), fList.end(), [&](const auto& g) { return g->ContainsCard(aCard); });
}

void tCardGroups::DeleteGroup(tCardGroup* aGroup)
{
    if (!aGroup) return;
    auto it = std::find_if(fList.begin(), fList.end(), [&](const auto& g) { return g.get() == aGroup; });
    // Erasing destroys the group, and its destructor takes the element out of the tree; the cards
    // themselves are not touched.
    if (it != fList.end()) fList.erase(it);
}

void tCardGroups::ReleaseAll()
{
    // With a null tag each group's destructor returns early and leaves the tree as it is.
    for (auto& g : fList) g->setXMLtag(nullptr);
    fList.clear();
    fXMLtag = nullptr;
}

void tCardGroups::ClearGroups()
{
    while (!fList.empty()) fList.erase(fList.begin());
}

void tCardGroups::LoadFromXMLtree()
{
    if (!fXMLtag) return;
    for (XmlElement* c = fXMLtag->firstChild(); c; c = c->nextSibling()) {
        auto g = tCardGroup::CreateFromXMLtag(c);
        g->LoadFromXMLtree();
        AddGroup(std::move(g));
    }
}

// Reorders the group elements only; Move does the same for the list. For A, B, C and the titles C,
// A, B, the first round moves C from 2 to 0, after which A and B are already in place. Titles that
// match no element are skipped.
void tCardGroups::ReaarangeXMLByStrings(const QStringList& theStrings)
{
    if (!fXMLtag) return;
    for (int i = 0; i < theStrings.size(); ++i) {
        int pos = 0;
        for (XmlElement* c = fXMLtag->firstChild(); c; c = c->nextSibling(), ++pos) {
            if (c->hasAttribute("title") && GetTagAttr(c, "title") == theStrings[i]) {
                if (pos != i) fXMLtag->moveChild(pos, i);
                break;
            }
        }
    }
}

void tCardGroups::Move(int from, int to)
{
    if (from < 0 || from >= int(fList.size()) || to < 0 || to >= int(fList.size()) || from == to) return;
    auto g = std::move(fList[size_t(from)]);
    fList.erase(fList.begin() + from);
    // The index counts after the removal, so the group ends up exactly at to: Move(0, 2) on A, B,
    // C, D gives B, C, A, D.
    fList.insert(fList.begin() + to, std::move(g));
}

QString tCardGroups::DefaultGroup() const { return GetTagAttr(fXMLtag, "default"); }

// Stored as a title, not a UID, so renaming a group does not update it.
void tCardGroups::setDefaultGroup(const QString& title) { SetTagAttr(fXMLtag, "default", title); }

// ---------------------------------------------------------------------------------------
// tCardFile

tCardFile::tCardFile() : fXMLTree(std::make_unique<XmlDocument>())
{
    // Comes first because it creates the two elements the lists are bound to.
    SetXMLTags();
    fCards = std::make_unique<TCards>(fXMLCards);
    fGroups = std::make_unique<tCardGroups>(fXMLGroups);
}

tCardFile::~tCardFile()
{
    // The whole tree goes, so the objects need not unlink their elements one by one.
    fCards->ReleaseAll();
    fGroups->ReleaseAll();
}

void tCardFile::SetXMLTags()
{
    fXMLTree->setEncoding(QStringLiteral("UTF-8"));
    // Only a new top element gets version attributes; a loaded one keeps its own, which
    // UpdateSubversion later checks.
    XmlElement* top = fXMLTree->root()->findChild("quiddex");
    if (!top) {
        top = fXMLTree->root()->appendChild("quiddex");
        top->appendAttribute("version", "4");
        top->appendAttribute("subversion", "02");
    }
    fXMLRoot = top;
    fXMLCards = top->findChild("cards");
    if (!fXMLCards) fXMLCards = top->appendChild("cards");
    fXMLGroups = top->findChild("groups");
    if (!fXMLGroups) fXMLGroups = top->appendChild("groups");
    // Both lists are still null when the constructor makes its call.
    if (fCards) fCards->setXMLtag(fXMLCards);
    if (fGroups) fGroups->setXMLtag(fXMLGroups);
}

void tCardFile::bindLists()
{
    SetXMLTags();
    fCards->LoadFromXMLtree();
    fGroups->LoadFromXMLtree();
}

// Destroys the current cards and groups, so pointers to them end here; a DisplayedList over this
// file holds such pointers and needs Reset and Rebuild.
void tCardFile::Adopt(std::unique_ptr<XmlDocument> doc)
{
    // The old tree is discarded whole, so its objects are simply let go.
    fCards->ReleaseAll();
    fGroups->ReleaseAll();
    // Frees the old tree, which is why the lists are released before this.
    fXMLTree = std::move(doc);
    fXMLRoot = fXMLCards = fXMLGroups = nullptr;
    bindLists();
}

void tCardFile::Reset() { Adopt(std::make_unique<XmlDocument>()); }

namespace {

// The file opened but its document did not come: damage, with where it was found.
IoResult ParseFailure(const IoResult& parsed, const XmlDocument& doc)
{
    // A negative offset means the position is unknown and is left out of the message.
    return IoResult::failure(
        IoResult::BadDocument,
        parsed.message + (doc.errorOffset() >= 0 ? QStringLiteral(" (at byte %1)").arg(doc.errorOffset()) : QString()));
}

}  // namespace

IoResult tCardFile::LoadFromBuffer(XmlBuffer data, size_t size)
{
    auto doc = std::make_unique<XmlDocument>();
    if (const IoResult parsed = doc->loadFromBuffer(std::move(data), size); !parsed) return ParseFailure(parsed, *doc);
    Adopt(std::move(doc));
    return IoResult::success();
}

IoResult tCardFile::LoadFromFile(const QString& fName)
{
    QFile f(fName);
    if (!f.open(QIODevice::ReadOnly)) return IoResult::failure(IoResult::CannotOpen, f.errorString());
    return LoadFromStream(&f);
}

IoResult tCardFile::LoadFromStream(QIODevice* aStream)
{
    auto doc = std::make_unique<XmlDocument>();
    if (const IoResult parsed = doc->loadFromDevice(aStream); !parsed) return ParseFailure(parsed, *doc);
    Adopt(std::move(doc));
    return IoResult::success();
}

IoResult tCardFile::SaveToFile(const QString& fName)
{
    // Done before writing, on the tree in memory, so the update stays even if the write fails.
    UpdateSubversion();
    return WriteFileSafely(fName, [this](QIODevice& device) { return fXMLTree->saveToDevice(&device); });
}

IoResult tCardFile::SaveToStream(QIODevice* aStream)
{
    UpdateSubversion();
    return fXMLTree->saveToDevice(aStream);
}

void tCardFile::CleanUp()
{
    for (int i = 0; i < fCards->CardsCount(); ++i) fCards->GetCard(i)->CleanUp();
    if (XmlElement* dg = fXMLRoot->findChild("default_group")) fXMLRoot->removeChild(dg);
}

void tCardFile::UpdateSubversion()
{
    XmlAttribute* sub = fXMLRoot->findAttribute("subversion");
    // The clean-up therefore runs once, on the first save of a file with another subversion or
    // none; later saves return here.
    if (sub && sub->value() == "02") return;
    if (sub) fXMLRoot->removeAttribute("subversion");
    fXMLRoot->appendAttribute("subversion", "02");
    CleanUp();
}

void tCardFile::RemoveDeletedCardsFromGroups()
{
    for (int g = 0; g < fGroups->Count(); ++g) {
        tCardGroup* group = fGroups->GetGroup(g);
        // Runs backwards because Delete shifts the later members down. With members a, x, y and
        // both x and y gone, a forward loop would delete x and then step over y.
        for (int i = group->Count() - 1; i >= 0; --i)
            if (!fCards->GetCardbyUID(group->Members()[i])) group->Delete(i);
    }
}

}  // namespace qdx
