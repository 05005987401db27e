#pragma once

// The settings file's INI form, read into memory and written back whole.
//
// Sections and keys are looked up without regard to case. Everything the file holds survives
// a save, also sections, keys, comments and lines the program never reads; a key that is
// written again keeps its place. A byte-order mark selects UTF-8 or UTF-16 (little or big
// endian) and the file is written back in it; a file without one is read in the ANSI code
// page. Values are the rest of the line after the first '=', unquoted and unescaped.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace qdx {

using IniPairs = QList<QPair<QString, QString>>;

// Signed 32-bit integer as the settings file writes it: decimal, or hexadecimal after "0x",
// "0X" or "$" (up to 32 bits, so "$FFFFFFFF" is -1), with an optional sign and surrounding
// blanks. Anything else is no number.
std::optional<qint32> ParseIniInteger(QStringView text);

class IniFile {
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    IniFile() = default;

    // Reads the file; a file that does not exist reads as empty and is no error. False (and
    // an empty copy) when it exists but cannot be read.
    bool load(const QString& fileName);
    void loadFromBytes(const QByteArray& data);
    QByteArray toBytes() const;
    // Writes the whole copy through a temporary file that replaces the target only once it
    // is complete. An empty name means the file last loaded or saved.
    bool save(const QString& fileName = QString());

    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }
    // A file without a byte-order mark is written in the ANSI code page unless a character
    // would not survive it; then it is written as UTF-8 with a mark rather than lose text.
    Encoding encoding() const { return m_encoding; }
    void setEncoding(Encoding e) { m_encoding = e; }

    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    void eraseSection(const QString& section);
    QStringList keys(const QString& section) const;
    // The section's keys and values in file order; empty when it does not exist.
    IniPairs readSection(const QString& section) const;
    // Replaces the section's content by the pairs, in their order (the section keeps its
    // place in the file, or is appended).
    void writeSection(const QString& section, const IniPairs& pairs);

    bool valueExists(const QString& section, const QString& key) const;
    std::optional<QString> value(const QString& section, const QString& key) const;
    void deleteKey(const QString& section, const QString& key);

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Line breaks in the value become blanks: they would split the entry. Keys that could
    // not be read back as written (empty, with '=' or a line break, starting with '[' or ';',
    // or with blanks around them) are refused.
    bool writeString(const QString& section, const QString& key, const QString& value);
    // The default when the key is missing or its value is no number.
    qint32 readInteger(const QString& section, const QString& key, qint32 def) const;
    std::optional<qint32> readIntegerOpt(const QString& section, const QString& key) const;
    bool writeInteger(const QString& section, const QString& key, qint32 value);
    // True for a non-zero integer.
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool writeBool(const QString& section, const QString& key, bool value);

    static bool IsValidKey(QStringView key);

private:
    struct Line {
        QString key;  // a comment or other line without a key keeps its text here
        QString value;
        bool isEntry = true;
    };
    struct Section {
        QString name;  // null for the lines before the first section
        QList<Line> lines;
    };

    const Section* find(const QString& section) const;
    Section* find(const QString& section);
    Section& findOrAdd(const QString& section);
    void reindex();
    static const Line* findKey(const Section& s, const QString& key);
    static Line* findKey(Section& s, const QString& key);
    QString toText() const;
    void parse(const QString& text);

    QList<Section> m_sections;
    // Folded section name -> position in m_sections: a file of many sections would otherwise
    // cost a scan of all of them for each one read.
    QHash<QString, qsizetype> m_index;
    Encoding m_encoding = Encoding::Ansi;
    QString m_fileName;
    QString m_error;
};

}  // namespace qdx
