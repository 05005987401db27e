#pragma once

// Template cards: the cards of one group (named in the settings) that new cards are made
// from. A new card takes the template's body (its style sheet and its document with the
// background), phone number and icon, with {date}, {time} and {title} filled in. A field is
// filled where it stands within one run of text (a field split between two styles stays).

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace qdx {

class TCard;
class tCardFile;

inline const QString kDefaultTemplatesGroup = QStringLiteral("Templates");

struct TemplateFields {
    QString date;
    QString time;
    QString title;
};
// {date} by dateMask, {time} by timeMask (the masks of core/DateTimeMask.h).
TemplateFields MakeTemplateFields(const QDateTime& now, const QString& dateMask, const QString& timeMask,
                                  const QString& title, const QLocale& locale = QLocale());
QString FillTemplateFields(QString text, const TemplateFields& fields);

// The members of the group groupName (letter case aside), in the group's order; empty when
// there is no such group.
QList<TCard*> TemplateCards(const tCardFile& file, const QString& groupName);
// The template a user names: by UID, else by title (exactly, then letter case aside).
TCard* FindTemplate(const tCardFile& file, const QString& groupName, const QString& name);
// Whether the template's body or title asks for {title}.
bool TemplateAsksTitle(const TCard& tpl);

// A new card in file made from tpl, in no group. Its title is fields.title, or the
// template's own title filled in when that is empty.
TCard* NewCardFromTemplate(tCardFile& file, const TCard& tpl, const TemplateFields& fields);

}  // namespace qdx
