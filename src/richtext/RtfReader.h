#pragma once

// Reads RTF as word processors and the RichEdit control write it into a RichDocument. The
// input is treated as hostile: bounded nesting, checked lengths; bad input ends in an error.

#include <QByteArray>
#include <QString>

namespace qdx {

class RichDocument;

class RtfReader {
public:
    explicit RtfReader(RichDocument& doc);
    // Appends the content at the end of the document; styles are found in or added to the
    // document's sheet. On failure what was read so far stays and errorString() says why.
    bool read(const QByteArray& data);
    QString errorString() const { return m_error; }

    // Groups are kept on a list, not the call stack: the bound is one of memory (under 300
    // bytes a group, 14 MB at the bound). Mail programs leave thousands of groups open; the
    // groups inside a skipped destination are only counted.
    static constexpr int kMaxDepth = 50000;

private:
    RichDocument& m_doc;
    QString m_error;
};

}  // namespace qdx
