#pragma once

// A card body as one HTML page (UTF-8): a class per text and paragraph style, the background
// on the body, links, tables, lists and pictures. Pictures are embedded as data URLs, or,
// with an image prefix, referenced as files whose bytes the caller writes beside the page.

#include "richtext/DocumentWriter.h"

#include <QList>

namespace qdx {

class HtmlWriter : public DocumentWriter {
public:
    explicit HtmlWriter(const RichDocument& doc) : DocumentWriter(doc) {}

    void setTitle(const QString& title) { m_title = title; }
    // Pictures are referenced as prefix + number + extension ("img_1.png"); empty: embedded.
    void setImagePrefix(const QString& prefix) { m_imagePrefix = prefix; }

    // For a page written in pieces: render() gives just the body's content, pictures numbered
    // on from the given count, and headPart() the start of the page up to <body> with the
    // styles of the sheet as it stands then.
    void setBodyOnly(bool on, int picturesBefore = 0)
    {
        m_bodyOnly = on;
        m_picturesBefore = picturesBefore;
    }
    QByteArray headPart();
    static QByteArray tailPart();

    struct Image {
        QString fileName;
        QByteArray data;
    };
    // The picture files the last page written refers to.
    const QList<Image>& images() const { return m_images; }

protected:
    QByteArray render() override;

private:
    QString m_title;
    QString m_imagePrefix;
    QList<Image> m_images;
    bool m_bodyOnly = false;
    int m_picturesBefore = 0;
};

}  // namespace qdx
