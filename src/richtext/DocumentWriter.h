#pragma once

// The shape every writer of a card body follows: built over a document and set up with the
// writer's own options, it writes the whole document to an open device (or returns the bytes),
// and reports a failure as a status and a message for people.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace qdx {

class RichDocument;

class DocumentWriter {
public:
    virtual ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // Writes to a device opened for writing; false when the device refused the bytes, and
    // errorString() then says why. The caller owns the device (a QSaveFile commits after this).
    bool write(QIODevice* device);
    // The bytes write() would write; a writer to memory cannot fail.
    QByteArray toByteArray();

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

protected:
    explicit DocumentWriter(const RichDocument& doc);
    const RichDocument& document() const { return m_doc; }
    // The whole document in the writer's format.
    virtual QByteArray render() = 0;

private:
    const RichDocument& m_doc;
    QString m_error;
};

}  // namespace qdx
