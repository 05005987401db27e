#pragma once

// A document as Markdown (CommonMark with pipe tables): paragraphs in one heading style as
// headings, bold and italic runs, list paragraphs as list items, links, tables as pipe tables
// (cells on one line), pictures as files beside the page or embedded as data URLs. Written as
// UTF-8 with LF line ends.

#include "richtext/DocumentWriter.h"
#include "richtext/HtmlWriter.h"

#include <QList>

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

protected:
    QByteArray render() override;

private:
    int m_headingPara = -1;
    int m_picturesBefore = 0;
    QString m_imagePrefix;
    QList<HtmlWriter::Image> m_images;
};

}  // namespace qdx
