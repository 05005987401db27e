#pragma once

// Links between cards: which card a `card:` target names, the card titles a body links to
// (read straight from the card's XML, as the editor would load the body), the index of which
// cards link to which, and rewriting links when a card is renamed.
//
// A `card:` link names a title, exactly as a click resolves it: the target must start with
// the lower-case prefix, and the rest is compared with the titles letter case counting.
// When several cards share that title, the link counts as a link to each of them.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qdx {

class TCard;
class XmlElement;
class tCardFile;

// The title a link target goes to, or nullopt when a click would not go to a card.
std::optional<QString> LinkedCardTitle(const QString& target);

// The titles the card's body links to, each once, in body order (table cells included).
QStringList CardLinkTitles(const XmlElement* card);

// Changes every `card:` link to oldTitle in the card's body into one to newTitle; a link
// whose text is its own target ("card:Old", as address scanning makes them) gets the new
// text too. Returns the number of links changed.
int RetargetCardLinks(XmlElement* card, const QString& oldTitle, const QString& newTitle);

// Which cards link to which, for one card file. Built in steps, so the window can build it
// while it stays responsive; the owner tells it of every body that changed and starts it
// again when cards were freed (it keeps card pointers). Cards added at the end of the file
// are found without being told.
class CardLinkIndex {
public:
    explicit CardLinkIndex(const tCardFile& file);

    // Forgets everything and starts building again from the first card.
    void restart();
    // Reads up to maxCards more cards; true when every card has been read.
    bool step(int maxCards);
    bool complete() const;
    // Builds whatever is left, a large rest on several threads at once (threads 0: as many as
    // the machine has, at most four); the tree is only read, and the caller waits.
    void finish(int threads = 0);
    // Forgets every card pointer; nothing is answered until restart.
    void clear();

    // The card's body changed: its links are read again from its element.
    void updateCard(const TCard* card);
    // The same with the titles read elsewhere (from the editor's document).
    void setLinks(const TCard* card, const QStringList& titles);

    // The cards whose bodies link to card's title, the card itself left out, in file order.
    // Finishes the build first.
    std::vector<TCard*> linksTo(const TCard& card);
    // The cards whose bodies link to title, in file order.
    std::vector<TCard*> linksToTitle(const QString& title);

private:
    struct Source {
        int order = 0;  // the card's position in the file when it was read
        QStringList titles;
    };
    void store(const TCard* card, int position, QStringList titles);

    const tCardFile& m_file;
    bool m_started = false;
    int m_next = 0;  // the cards before this position have been read
    QHash<const TCard*, Source> m_sources;
    QHash<QString, std::vector<const TCard*>> m_byTitle;
};

}  // namespace qdx
