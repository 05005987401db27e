/*
 * Makes new cards from template cards by copying their body elements and replacing three brace
 * fields in the text. Date and time are formatted once into a TemplateFields, and
 * FillTemplateFields then puts those same values into the title and the document's texts.
 * Templates are looked up in their group on each call, so nothing is cached here.
 * TemplateAsksTitle and NewCardFromTemplate share the tree walk forEachText, so the check covers
 * the same document texts that are later filled.
 */
#include "exchange/CardTemplates.h"

#include "core/CardModel.h"
#include "core/DateTimeMask.h"
#include "core/XmlTree.h"

namespace qdx {

namespace {

const QString kDate = QStringLiteral("{date}");
const QString kTime = QStringLiteral("{time}");
const QString kTitle = QStringLiteral("{title}");

bool isBody(const XmlElement* e) { return equalsNoCase(e->name(), "style") || equalsNoCase(e->name(), "document"); }

// Every text value under element, depth first without recursion (tables nest).
template <typename F>
void forEachText(XmlElement* element, F&& f)
{
    XmlElement* e = element;
    while (e) {
        if (e->hasText()) f(e);
        if (e->firstChild()) {
            e = e->firstChild();
            continue;
        }
        while (e && e != element && !e->nextSibling()) e = e->parent();
        // Back at the starting element its subtree is done; without this test the walk would run
        // on into the siblings of element.
        if (!e || e == element) break;
        e = e->nextSibling();
    }
}

}  // namespace

// An empty mask falls back to the long date for {date} and to "hh:nn" for {time}.
TemplateFields MakeTemplateFields(const QDateTime& now, const QString& dateMask, const QString& timeMask,
                                  const QString& title, const QLocale& locale)
{
    const DateTimeMask mask(locale);
    return {mask.format(now, dateMask.isEmpty() ? QStringLiteral("Long Date") : dateMask),
            mask.format(now, timeMask.isEmpty() ? QStringLiteral("hh:nn") : timeMask), title};
}

QString FillTemplateFields(QString text, const TemplateFields& fields)
{
    if (!text.contains(u'{')) return text;
    // One pass, so a title that itself reads "{date}" stays as typed.
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        if (open < 0) break;
        out += QStringView(text).mid(i, open - i);
        const QStringView rest = QStringView(text).mid(open);
        if (rest.startsWith(kDate, Qt::CaseInsensitive)) {
            out += fields.date;
            i = open + kDate.size();
        } else if (rest.startsWith(kTime, Qt::CaseInsensitive)) {
            out += fields.time;
            i = open + kTime.size();
        } else if (rest.startsWith(kTitle, Qt::CaseInsensitive)) {
            out += fields.title;
            i = open + kTitle.size();
        } else {
            // An unknown field keeps its brace and the scan goes on one character later: in
            // "{x{time}" the "{x" is copied and {time} is still filled.
            out += u'{';
            i = open + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

QList<TCard*> TemplateCards(const tCardFile& file, const QString& groupName)
{
    QList<TCard*> out;
    const tCardGroup* group = file.Groups().FindGroup(groupName.isEmpty() ? kDefaultTemplatesGroup : groupName);
    if (!group) return out;
    for (const QString& uid : group->Members())
        if (TCard* card = file.Cards().GetCardbyUID(uid)) out << card;
    return out;
}

TCard* FindTemplate(const tCardFile& file, const QString& groupName, const QString& name)
{
    // Three passes, so a better match later in the group beats a weaker one before it: with
    // "letter" ahead of "Letter", the name "Letter" finds the second.
    const QList<TCard*> templates = TemplateCards(file, groupName);
    for (TCard* c : templates)
        if (c->UID().compare(name, Qt::CaseInsensitive) == 0) return c;
    for (TCard* c : templates)
        if (c->Title() == name) return c;
    for (TCard* c : templates)
        if (c->Title().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

bool TemplateAsksTitle(const TCard& tpl)
{
    if (tpl.Title().contains(kTitle, Qt::CaseInsensitive)) return true;
    bool asks = false;
    if (XmlElement* doc = tpl.XMLtag() ? tpl.XMLtag()->findChild("document") : nullptr)
        forEachText(doc, [&](XmlElement* e) { asks = asks || e->textQ().contains(kTitle, Qt::CaseInsensitive); });
    return asks;
}

TCard* NewCardFromTemplate(tCardFile& file, const TCard& tpl, const TemplateFields& fields)
{
    // A given title is used as typed, braces included. Without one, "Letter {title}" becomes
    // "Letter ", as {title} is filled with the empty string, here and in the body.
    const QString title = fields.title.isEmpty() ? FillTemplateFields(tpl.Title(), fields) : fields.title;
    TCard* card = file.Cards().AddNewCard(title);
    XmlElement* dst = card->XMLtag();
    for (const XmlElement* c = tpl.XMLtag() ? tpl.XMLtag()->firstChild() : nullptr; c; c = c->nextSibling())
        if (isBody(c)) {
            XmlElement* copy = dst->appendChild(c->name());
            copy->copyContentFrom(*c);
            // Only the document's text is filled; the style element is copied as it stands,
            // whatever braces it holds.
            if (equalsNoCase(copy->name(), "document"))
                forEachText(copy, [&](XmlElement* e) {
                    const QString text = e->textQ();
                    if (text.contains(u'{')) e->setText(FillTemplateFields(text, fields));
                });
        }
    card->setPhoneNr(tpl.PhoneNr());
    card->setIconID(tpl.IconID());
    return card;
}

}  // namespace qdx
