#pragma once

// A card body read straight from its XML as paragraphs of runs, for the writers of joined
// exports: the items the document would hold, without building a document per card. Bodies
// with tables, lists or kept foreign objects are left to the document.

#include "richtext/HtmlWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace qdx {

class RichDocument;
class XmlElement;

struct BodyRun {
    enum Kind { Text, Tab, Picture };
    Kind kind = Text;
    QString text;  // line breaks inside a paragraph as QChar::LineSeparator
    int styleNo = 0;
    QString tag;
    QByteArray pictureData;
    QString pictureFormat;
    int width = 0;  // 0: not given
    int height = 0;
    // Kept apart from an alike run just before it, as the document keeps two runs in one style.
    bool apart = false;
};

struct BodyParagraph {
    int paraNo = 0;
    bool pageBreakBefore = false;
    bool horizontalLine = false;  // comes after the paragraph's runs
    QList<BodyRun> runs;
};

// The paragraphs RichDocument::appendParagraph() adds for a text.
void AppendTitleParagraphs(const QString& text, int styleNo, int paraNo, bool pageBreakBefore,
                           QList<BodyParagraph>& out);
// The paragraphs RichDocument::appendCard() adds for a card, its styles merged into the
// document's sheet the same way; the document's text is left alone. False when the body holds
// tables, lists or foreign objects (the sheet is merged all the same).
bool AppendBodyParagraphs(RichDocument& doc, const XmlElement* card, QList<BodyParagraph>& out);

// The styles appendCard() would merge into doc's sheet for a card, merged alone.
void MergeCardStyles(RichDocument& doc, const XmlElement* card);

// What PlainTextWriter writes for the same paragraphs held in a document.
QString PlainTextOf(const QList<BodyParagraph>& paragraphs, int lineWidth = 80,
                    const QString& lineEnd = QStringLiteral("\r\n"));

// Writes cards' paragraphs as what HtmlWriter writes body-only for the same paragraphs held in
// a document with doc's sheet. Each style's markup is built once: styles may be appended to the
// sheet between cards, never changed.
class HtmlBodyWriter {
public:
    HtmlBodyWriter(const RichDocument& doc, const QString& imagePrefix);
    ~HtmlBodyWriter();
    HtmlBodyWriter(const HtmlBodyWriter&) = delete;
    HtmlBodyWriter& operator=(const HtmlBodyWriter&) = delete;

    // Pictures are numbered on from picturesBefore; the files they refer to go into images.
    QByteArray write(const QList<BodyParagraph>& paragraphs, int picturesBefore, QList<HtmlWriter::Image>* images);

    struct Markup;

private:
    const RichDocument& m_doc;
    QString m_imagePrefix;
    std::unique_ptr<Markup> m_markup;
};

}  // namespace qdx
