/*
 * Gives the rich-text tests their common tools: a small card tree to build on, and ways to turn an
 * element or a document into plain strings that can be compared. PrintTo stands in the global
 * namespace because gtest finds it through the namespace of QString. The helpers share no state,
 * so tests can use them in any order.
 */
#pragma once

#include "core/XmlTree.h"
#include "richtext/PlainTextWriter.h"
#include "richtext/RichDocument.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <ostream>
#include <string>

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace qdx::test {

// A card element inside its own card-file tree.
struct CardXml {
    // Holds the tree that cards and card point into, so both pointers are used only while this
    // object lives.
    XmlDocument xml;
    XmlElement* cards;
    XmlElement* card;
    CardXml()
    {
        XmlElement* root = xml.root()->appendChild("quiddex");
        cards = root->appendChild("cards");
        card = cards->appendChild("card");
    }
};

// The written form of one element and its subtree.
inline std::string written(const XmlElement* e)
{
    XmlDocument doc;
    XmlElement* copy = doc.root()->appendChild(e->name());
    copy->copyContentFrom(*e);
    if (e->hasText()) copy->setText(e->text());
    const QByteArray b = doc.toByteArray();
    const std::string s(b.constData(), size_t(b.size()));
    // The declaration ends at the first CRLF, so the result starts two characters after it.
    return s.substr(s.find("\r\n") + 2);  // without the declaration
}

inline QByteArray pngBytes(int w, int h, QColor color = Qt::red)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return out;
}

inline QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(QDX_TEST_DATA_DIR "/richtext/") + QString::fromLatin1(name));
    // A fixture that cannot be opened gives the same empty array as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QString plainText(const RichDocument& d, int lineWidth = 80)
{
    PlainTextWriter w(d);
    w.setLineWidth(lineWidth);
    return w.toString();
}

// Items reduced to what must survive a round trip.
inline std::string itemsSummary(const RichDocument& d)
{
    std::string s;
    for (const RichItem& i : d.items()) {
        // An item of kind 0 with text "Go ", style 0, paragraph 0 and no tag that starts a
        // paragraph gives "0:Go :0:0::P|".
        s += std::to_string(int(i.kind)) + ":" + i.text.toStdString() + ":" + std::to_string(i.styleNo) + ":" +
             std::to_string(i.paraNo) + ":" + i.tag.toStdString() + (i.startsParagraph ? ":P" : "") + "|";
    }
    return s;
}

}  // namespace qdx::test
