#include "richtext/CardLinks.h"

#include "core/CardModel.h"
#include "core/XmlTree.h"
#include "richtext/Hyperlinks.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <thread>

namespace qdx {

namespace {

constexpr std::string_view kCardPrefix = "card:";
// The body loader reads no table deeper than this: links there are never shown.
constexpr int kMaxDepth = 16;

bool named(const XmlElement* e, std::string_view n) { return equalsNoCase(e->name(), n); }

// The items of a body that carry a link target once loaded, in document order: what the body
// loader turns into text runs, tabs and pictures, table cells included.
template <typename F>
void forEachLinkItem(XmlElement* parent, int depth, F&& f)
{
    for (XmlElement* e = parent->firstChild(); e; e = e->nextSibling()) {
        if (named(e, "text") || named(e, "utext")) {
            if (!e->text().empty()) f(e);  // an empty run makes no item
        } else if (named(e, "tab") || named(e, "picture")) {
            f(e);
        } else if (named(e, "table") && depth < kMaxDepth) {
            for (XmlElement* r = e->firstChild(); r; r = r->nextSibling()) {
                if (!named(r, "row")) continue;
                for (XmlElement* c = r->firstChild(); c; c = c->nextSibling())
                    if (named(c, "cell")) forEachLinkItem(c, depth + 1, f);
            }
        }
    }
}

XmlElement* documentOf(const XmlElement* card) { return card ? card->findChild("document") : nullptr; }

}  // namespace

std::optional<QString> LinkedCardTitle(const QString& target)
{
    if (ClickAction(target) != LinkAction::GoToCard) return std::nullopt;
    return ClickArgument(target);
}

namespace {

// Titles kept once each, in their first order; a card listing thousands of cards stays linear.
class DistinctTitles {
public:
    void add(const QString& title)
    {
        // Most bodies link to a few cards: looking through them costs less than a set.
        if (m_titles.size() < kFew) {
            if (!m_titles.contains(title)) m_titles.append(title);
            return;
        }
        if (m_seen.isEmpty()) m_seen = QSet<QString>(m_titles.begin(), m_titles.end());
        if (!m_seen.contains(title)) {
            m_seen.insert(title);
            m_titles.append(title);
        }
    }
    QStringList take() { return std::move(m_titles); }

private:
    static constexpr qsizetype kFew = 8;
    QStringList m_titles;
    QSet<QString> m_seen;
};

}  // namespace

namespace {

QStringList LinkTitlesIn(const XmlElement* card)
{
    DistinctTitles titles;
    XmlElement* document = documentOf(card);
    if (!document) return {};
    forEachLinkItem(document, 0, [&](const XmlElement* e) {
        // Compared as stored, as the click compares it: only the exact prefix goes to a card.
        const std::string_view tag = e->attribute("tag");
        if (tag.size() < kCardPrefix.size() || tag.substr(0, kCardPrefix.size()) != kCardPrefix) return;
        const std::string_view rest = tag.substr(kCardPrefix.size());
        titles.add(QString::fromUtf8(rest.data(), qsizetype(rest.size())));
    });
    return titles.take();
}

}  // namespace

QStringList CardLinkTitles(const XmlElement* card)
{
    // The index reads bodies on several threads: a body kept as read stays so.
    QStringList titles;
    ReadWithoutParsing(card, [&titles](const XmlElement& e) { titles = LinkTitlesIn(&e); });
    return titles;
}

int RetargetCardLinks(XmlElement* card, const QString& oldTitle, const QString& newTitle)
{
    XmlElement* document = documentOf(card);
    if (!document || oldTitle == newTitle) return 0;
    const QByteArray from =
        (QString::fromLatin1(kCardPrefix.data(), qsizetype(kCardPrefix.size())) + oldTitle).toUtf8();
    const QByteArray to = (QString::fromLatin1(kCardPrefix.data(), qsizetype(kCardPrefix.size())) + newTitle).toUtf8();
    const std::string_view fromView(from.constData(), size_t(from.size()));
    const std::string_view toView(to.constData(), size_t(to.size()));
    int changed = 0;
    forEachLinkItem(document, 0, [&](XmlElement* e) {
        if (e->attribute("tag") != fromView) return;
        e->setAttribute("tag", toView);
        if (e->hasText() && e->text() == fromView) e->setText(toView);
        ++changed;
    });
    return changed;
}

// ---- the index

CardLinkIndex::CardLinkIndex(const tCardFile& file) : m_file(file) {}

void CardLinkIndex::clear()
{
    m_started = false;
    m_next = 0;
    m_sources.clear();
    m_byTitle.clear();
}

void CardLinkIndex::restart()
{
    clear();
    m_started = true;
}

bool CardLinkIndex::complete() const { return m_started && m_next >= m_file.Cards().CardsCount(); }

bool CardLinkIndex::step(int maxCards)
{
    if (!m_started) restart();
    const TCards& cards = m_file.Cards();
    const int count = cards.CardsCount();
    const int end = int(std::min<qint64>(count, qint64(m_next) + std::max(0, maxCards)));
    for (; m_next < end; ++m_next) {
        const TCard* card = cards.GetCard(m_next);
        QStringList titles = CardLinkTitles(card->XMLtag());
        // Cards without links cost nothing; one read again (told of before the build reached
        // it) is replaced.
        if (!titles.isEmpty() || m_sources.contains(card)) store(card, m_next, std::move(titles));
    }
    return m_next >= count;
}

void CardLinkIndex::finish(int threads)
{
    if (!m_started) restart();
    const TCards& cards = m_file.Cards();
    const int count = cards.CardsCount();
    const int left = count - m_next;
    if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    // Below this, starting threads costs more than it saves.
    constexpr int kParallelFrom = 20000;
    if (threads < 2 || left < kParallelFrom) {
        step(INT_MAX);
        return;
    }
    struct Found {
        int position;
        QStringList titles;
    };
    std::vector<std::vector<Found>> parts(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    const int from = m_next;
    for (int t = 0; t < threads; ++t) {
        const int a = from + int(qint64(left) * t / threads);
        const int b = from + int(qint64(left) * (t + 1) / threads);
        workers.emplace_back([&cards, &part = parts[size_t(t)], a, b] {
            for (int i = a; i < b; ++i) {
                QStringList titles = CardLinkTitles(cards.GetCard(i)->XMLtag());
                if (!titles.isEmpty()) part.push_back({i, std::move(titles)});
            }
        });
    }
    for (std::thread& w : workers) w.join();
    // Telling of a card finishes the build first, so none of these is in the index yet.
    for (std::vector<Found>& part : parts)
        for (Found& f : part) store(cards.GetCard(f.position), f.position, std::move(f.titles));
    m_next = count;
}

void CardLinkIndex::store(const TCard* card, int position, QStringList titles)
{
    const auto it = m_sources.find(card);
    if (it != m_sources.end()) {
        for (const QString& t : std::as_const(it->titles)) {
            auto list = m_byTitle.find(t);
            if (list == m_byTitle.end()) continue;
            std::erase(*list, card);
            if (list->empty()) m_byTitle.erase(list);
        }
        position = it->order;
        m_sources.erase(it);
    }
    if (titles.isEmpty()) return;
    for (const QString& t : std::as_const(titles)) m_byTitle[t].push_back(card);
    m_sources.insert(card, Source{position, std::move(titles)});
}

void CardLinkIndex::updateCard(const TCard* card)
{
    if (!card) return;
    setLinks(card, CardLinkTitles(card->XMLtag()));
}

void CardLinkIndex::setLinks(const TCard* card, const QStringList& titles)
{
    if (!card) return;
    // Reading the rest first keeps a later read of this card from undoing what is set here.
    finish();
    int position = -1;
    if (const auto it = m_sources.constFind(card); it != m_sources.constEnd()) position = it->order;
    else position = m_file.Cards().GetCardIndex(card);
    if (position < 0) return;  // not a card of this file
    DistinctTitles once;
    for (const QString& t : titles) once.add(t);
    store(card, position, once.take());
}

std::vector<TCard*> CardLinkIndex::linksToTitle(const QString& title)
{
    finish();
    std::vector<TCard*> out;
    const auto list = m_byTitle.constFind(title);
    if (list == m_byTitle.constEnd()) return out;
    std::vector<std::pair<int, const TCard*>> ordered;
    ordered.reserve(list->size());
    for (const TCard* c : *list) ordered.emplace_back(m_sources.value(c).order, c);
    std::sort(ordered.begin(), ordered.end());
    out.reserve(ordered.size());
    // The file owns its cards and lets them change; the index only reads them.
    for (const auto& [order, c] : ordered) out.push_back(const_cast<TCard*>(c));
    return out;
}

std::vector<TCard*> CardLinkIndex::linksTo(const TCard& card)
{
    std::vector<TCard*> out = linksToTitle(card.Title());
    std::erase(out, &card);
    return out;
}

}  // namespace qdx
