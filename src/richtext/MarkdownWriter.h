#pragma once

// A document as Markdown (GitHub-flavoured: CommonMark with pipe tables and strikethrough):
// paragraphs in one heading style, and those of the heading styles ("Heading 1" to "Heading 6"),
// as headings, bold, italic and struck-out runs, list paragraphs as list items, links, tables as
// pipe tables (cells on one line), pictures as files beside the page or embedded as data URLs.
// Written as UTF-8 with LF line ends.

#include "richtext/DocumentWriter.h"
#include "richtext/HtmlWriter.h"

#include <QList>

#include <functional>

namespace qdx {

class MarkdownWriter : public DocumentWriter {
public:
    explicit MarkdownWriter(const RichDocument& doc) : DocumentWriter(doc) {}

    // Paragraphs in this paragraph style become "## " headings (-1: none).
    void setHeadingParaStyle(int paraNo) { m_headingPara = paraNo; }
    // Pictures are referenced as prefix + number + extension; empty: embedded.
    void setImagePrefix(const QString& prefix, int picturesBefore = 0)
    {
        m_imagePrefix = prefix;
        m_picturesBefore = picturesBefore;
    }
    const QList<HtmlWriter::Image>& images() const { return m_images; }
    // Rewrites link targets (a card: link as the other card's file); the tag as it is when
    // unset or when it returns an empty string.
    void setLinkTarget(std::function<QString(const QString& tag)> map) { m_linkTarget = std::move(map); }

protected:
    QByteArray render() override;

private:
    int m_headingPara = -1;
    int m_picturesBefore = 0;
    QString m_imagePrefix;
    std::function<QString(const QString&)> m_linkTarget;
    QList<HtmlWriter::Image> m_images;
};

}  // namespace qdx
