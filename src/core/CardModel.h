#pragma once

// The card-file object model: a thin layer over the XML element tree. Every property that
// must persist writes through to its element at once; the tree is what gets saved.

#include "core/SortKey.h"

#include "core/IoResult.h"
#include "core/Protection.h"
#include "core/XmlTree.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;

namespace qdx {

// One switch for the whole model: off only while an element is being read into its object.
bool WriteThrough();
void SetWriteThrough(bool on);

class TCard {
public:
    // A new card under aParentXMLtag (the `cards` element); with write-through on it gets its
    // own `card` element with a fresh UID and stamps.
    explicit TCard(XmlElement* aParentXMLtag);
    // A card bound to an existing `card` element, fields read from its attributes.
    static std::unique_ptr<TCard> CreateFromXMLtag(XmlElement* tg);
    ~TCard();
    TCard(const TCard&) = delete;
    TCard& operator=(const TCard&) = delete;

    XmlElement* XMLtag() const { return fXMLtag; }
    void setXMLtag(XmlElement* tag) { fXMLtag = tag; }
    XmlElement* ParentXMLtag() const { return fParentXMLtag; }

    const QString& UID() const { return fUID; }
    const QString& Title() const { return fTitle; }
    const QString& CreatedAt() const { return fCreatedAt; }
    const QString& ModifiedAt() const { return fModifiedAt; }
    const QString& PhoneNr() const { return fPhoneNr; }
    int IconID() const { return fIconID; }
    bool Locked() const { return fLocked; }

    void setUID(const QString& v);
    void setTitle(const QString& v);
    void setCreatedAt(const QString& v);
    void setModifiedAt(const QString& v);
    void setPhoneNr(const QString& v);
    void setIconID(int v);
    void setLocked(bool v);

    void GetFromXML(XmlElement* aXML = nullptr);
    void CopyFromXML(XmlElement* aXML = nullptr);
    // Empties the element and removes it from the tree.
    void Clear();
    void SetNewUID();
    void SetModifiedNow();
    QString CreatedFormated() const;
    QString ModifiedFormated() const;
    QDateTime GetCreatedDT() const;
    QDateTime GetModifiedDT() const;
    XmlElement* GetDocumentTag() const;
    bool IsEmpty() const;
    void EnsureTextTag();
    void CleanUpDocumentAttr();
    void CleanUpStylesAttr();
    void CleanUp();

    void MarkForSelection() { fNeedSelect = true; }
    void UnmarkForSelection() { fNeedSelect = false; }
    bool NeedSelect() const { return fNeedSelect; }
    // Scratch for the card list: where the list keeps this card's sort keys. Never saved.
    int ListKeySlot() const { return fListKeySlot; }
    void setListKeySlot(int slot) const { fListKeySlot = slot; }
    // Counts changes of what the list sorts and filters by (title, stamps, icon), so the list
    // knows its keys are current without comparing them.
    quint32 ListKeyVersion() const { return fListKeyVersion; }

    QString sTag;  // scratch: the merge keeps the source card's UID here

private:
    TCard() = default;
    QString fUID;
    QString fTitle;
    QString fCreatedAt;
    QString fModifiedAt;
    QString fPhoneNr;
    XmlElement* fXMLtag = nullptr;
    int fIconID = -1;
    bool fLocked = false;
    XmlElement* fParentXMLtag = nullptr;
    bool fNeedSelect = false;
    mutable int fListKeySlot = -1;
    quint32 fListKeyVersion = 0;
};

// A list of cards. The card file's list owns its cards; a view (the displayed list) only
// refers to cards owned elsewhere and never creates, deletes or frees them.
class TCards {
public:
    explicit TCards(XmlElement* aXMLtag, bool owning = true);
    ~TCards();
    TCards(const TCards&) = delete;
    TCards& operator=(const TCards&) = delete;

    XmlElement* XMLtag() const { return fXMLtag; }
    void setXMLtag(XmlElement* tag) { fXMLtag = tag; }
    bool Owning() const { return fOwning; }

    int CardsCount() const { return int(fList.size()); }
    void AddCard(TCard* aCard);                  // a view just refers to it
    void AddCard(std::unique_ptr<TCard> aCard);  // the owning list takes it
    TCard* AddNewCard(const QString& aTitle);
    TCard* ImportCard(const TCard* aCard);
    void DeleteCard(TCard* aCard);
    TCard* GetCard(int ind) const;
    TCard* GetCardbyUID(const QString& aUID) const;
    TCard* GetCardbyTitle(const QString& aTitle) const;
    int GetCardIndex(const TCard* aCard) const;
    QString UIDAt(int ind) const;
    void ClearCards();
    // Empties a view's list without touching the cards.
    void ClearList();
    void Reserve(size_t count) { fList.reserve(count); }
    // Frees the cards without touching their elements (the tree is being discarded).
    void ReleaseAll();
    void LoadFromXMLtree();
    void Sort();

    SortKey SortBy() const { return fSortBy; }
    void setSortBy(SortKey key);
    int SortOrder() const { return fSortOrder; }
    void setSortOrder(int v) { fSortOrder = v; }
    QString RecentCard() const;
    void setRecentCard(const QString& uid);

private:
    struct Entry {
        QString uid;
        TCard* card = nullptr;
        std::unique_ptr<TCard> owned;
    };
    void invalidateIndex() { fIndexValid = false; }
    std::vector<Entry> fList;
    XmlElement* fXMLtag = nullptr;
    SortKey fSortBy = SortKey::Title;
    int fSortOrder = 0;
    bool fOwning = true;
    mutable QHash<QString, TCard*> fIndex;  // upper-cased UID -> first card with it
    mutable bool fIndexValid = false;
};

// One group: the member card UIDs in member order; member i is the i-th child element.
class tCardGroup {
public:
    tCardGroup(XmlElement* aParentXMLtag, const QString& aTitle);
    static std::unique_ptr<tCardGroup> CreateFromXMLtag(XmlElement* tg);
    ~tCardGroup();
    tCardGroup(const tCardGroup&) = delete;
    tCardGroup& operator=(const tCardGroup&) = delete;

    XmlElement* XMLtag() const { return fXMLtag; }
    void setXMLtag(XmlElement* tag) { fXMLtag = tag; }
    XmlElement* ParentXMLtag() const { return fParentXMLtag; }
    const QString& UID() const { return fUID; }
    const QString& Title() const { return fTitle; }
    const QString& Description() const { return fDescription; }
    void setUID(const QString& v);
    void setTitle(const QString& v);
    void setDescription(const QString& v);

    const QStringList& Members() const { return fMembers; }
    int Count() const { return int(fMembers.size()); }
    void LoadFromXMLtree();
    void AddCard(const TCard* aCard);
    void Delete(int index);
    void RemoveCard(const TCard* aCard);
    // Removes all of them in one pass (removing one by one costs a search per card).
    void RemoveCards(const QList<const TCard*>& cards);
    bool ContainsCard(const TCard* aCard) const;
    bool ContainsUID(const QString& uid) const;
    int IndexOfUID(const QString& uid) const;

private:
    tCardGroup() = default;
    QStringList fMembers;
    QString fUID;
    QString fTitle;
    QString fDescription;
    XmlElement* fXMLtag = nullptr;
    XmlElement* fParentXMLtag = nullptr;
    mutable QSet<QString> fMemberSet;  // upper-cased UIDs
    mutable bool fSetValid = false;
};

class tCardGroups {
public:
    explicit tCardGroups(XmlElement* aXMLtag);
    ~tCardGroups();
    tCardGroups(const tCardGroups&) = delete;
    tCardGroups& operator=(const tCardGroups&) = delete;

    XmlElement* XMLtag() const { return fXMLtag; }
    void setXMLtag(XmlElement* tag) { fXMLtag = tag; }

    int Count() const { return int(fList.size()); }
    void AddGroup(std::unique_ptr<tCardGroup> aGroup);
    tCardGroup* AddNewGroup(const QString& aTitle);
    tCardGroup* GetGroup(int ind) const;
    tCardGroup* GetGroupbyTitle(const QString& aTitle) const;
    // The group of that title, else the first whose title differs only in letter case: how tabs,
    // imports and scripts name a group.
    tCardGroup* FindGroup(const QString& title) const;
    tCardGroup* GetGroupbyUID(const QString& aUID) const;
    int IndexOf(const tCardGroup* aGroup) const;
    bool ContainsCard(const TCard* aCard) const;
    void DeleteGroup(tCardGroup* aGroup);
    void ClearGroups();
    // Frees the groups without touching their elements (the tree is being discarded).
    void ReleaseAll();
    void LoadFromXMLtree();
    void ReaarangeXMLByStrings(const QStringList& theStrings);
    // Moves a group within the list (tab order).
    void Move(int from, int to);
    QString DefaultGroup() const;
    void setDefaultGroup(const QString& title);

private:
    std::vector<std::unique_ptr<tCardGroup>> fList;
    XmlElement* fXMLtag = nullptr;
};

class tCardFile {
public:
    tCardFile();
    ~tCardFile();
    tCardFile(const tCardFile&) = delete;
    tCardFile& operator=(const tCardFile&) = delete;

    TCards& Cards() { return *fCards; }
    const TCards& Cards() const { return *fCards; }
    tCardGroups& Groups() { return *fGroups; }
    const tCardGroups& Groups() const { return *fGroups; }
    XmlDocument& XMLTree() { return *fXMLTree; }
    const XmlDocument& XMLTree() const { return *fXMLTree; }
    XmlElement* XMLRoot() const { return fXMLRoot; }
    XmlElement* XMLCards() const { return fXMLCards; }
    XmlElement* XMLGroups() const { return fXMLGroups; }

    void SetXMLTags();

    // Loading parses into a fresh tree first: a file that does not parse leaves this object
    // exactly as it was and says why.
    IoResult LoadFromFile(const QString& fName);
    IoResult LoadFromStream(QIODevice* aStream);
    IoResult LoadFromBuffer(XmlBuffer data, size_t size);
    // Replaces the content with an already parsed document.
    void Adopt(std::unique_ptr<XmlDocument> doc);
    // Empties the file: no cards, no groups, a fresh document.
    void Reset();

    // Both run the subversion upgrade first. SaveToFile writes through SafeFile.
    IoResult SaveToFile(const QString& fName);
    IoResult SaveToStream(QIODevice* aStream);

    void CleanUp();
    void UpdateSubversion();
    void RemoveDeletedCardsFromGroups();
    void DeleteCard(TCard* aCard) { fCards->DeleteCard(aCard); }
    void DeleteGroup(tCardGroup* aGroup) { fGroups->DeleteGroup(aGroup); }

    // Protection state of the open file: the password and whether saving encrypts.
    const QString& Password() const { return fPassword; }
    bool EncryptOnSave() const { return fEncryptOnSave; }
    void setProtection(const QString& password, bool encrypt)
    {
        fPassword = password;
        fEncryptOnSave = encrypt;
    }
    // How saving encrypts; a protected file keeps the method it was opened with.
    ProtectionMethod Encryption() const { return fEncryption; }
    void setEncryption(ProtectionMethod method) { fEncryption = method; }

private:
    void bindLists();
    std::unique_ptr<XmlDocument> fXMLTree;
    std::unique_ptr<TCards> fCards;
    std::unique_ptr<tCardGroups> fGroups;
    XmlElement* fXMLRoot = nullptr;
    XmlElement* fXMLCards = nullptr;
    XmlElement* fXMLGroups = nullptr;
    QString fPassword;
    bool fEncryptOnSave = false;
    ProtectionMethod fEncryption = kDefaultProtection;
};

}  // namespace qdx
