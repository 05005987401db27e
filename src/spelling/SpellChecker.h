#pragma once

// The spell checker: the active dictionaries (several at once, asked in order), the user's
// custom dictionary and the words ignored for this run. A word is accepted when it is
// ignored, in the custom dictionary, or any active dictionary accepts it.

#include "core/IoResult.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qdx {

class HunspellDictionary;
class tOptions;

// Folders searched for dictionaries besides the dictionaries folder of the settings: the
// system's (read only).
QStringList SystemDictionaryFolders();

class SpellChecker {
public:
    static inline const QString CustomDictionaryName = QStringLiteral("Custom Dictionary.txt");
    static inline const QString OldCustomDictionaryName = QStringLiteral("customdic.txt");

    SpellChecker();
    ~SpellChecker();

    // folders: where dictionaries are looked for, the first (the writable one) first.
    void setFolders(const QStringList& folders);
    QStringList folders() const { return m_folders; }
    // The language names of the .dic files in the folders, each once, the first folder's first.
    QStringList availableLanguages() const;
    // The .dic file of a language, or empty.
    QString dictionaryFile(const QString& language) const;

    void clearDictionaries();
    // Appends a dictionary; one that cannot be loaded stays in the list and accepts nothing.
    void AddDictionary(const QString& language);
    QStringList activeLanguages() const;
    // Whether the active dictionary of that language loaded.
    bool isLoaded(const QString& language) const;

    bool isCorrect(const QString& word) const;
    // Suggestions of the active dictionaries, in their order, each once.
    QStringList suggest(const QString& word) const;

    // ---- the custom dictionary
    void setCustomDictionaryFile(const QString& path) { m_customFile = path; }
    QString customDictionaryFile() const { return m_customFile; }
    QStringList customWords() const { return m_customList; }
    // Reads the file: one that does not exist or cannot be opened leaves the list as it is;
    // one of odd length (not UTF-16) leaves it empty.
    void loadCustomDictionary();
    // Writes the list (UTF-16 little endian, CR LF); an empty list deletes the file.
    IoResult saveCustomDictionary() const;
    void addCustomWord(const QString& word);
    void removeCustomWord(const QString& word);
    // Adds every line of a word list (UTF-8 or UTF-16 by its byte-order mark, else the ANSI
    // code page) and saves; false when the file does not exist.
    bool MergeCustomDictionaries(const QString& fileName);

    // ---- words ignored for this run
    void ignoreAll(const QString& word);
    void clearIgnored();

    // Goes up whenever an answer of isCorrect may have changed.
    quint64 generation() const { return m_generation; }

private:
    void changed();

    struct Active {
        QString language;
        std::unique_ptr<HunspellDictionary> dictionary;
    };
    QStringList m_folders;
    std::vector<Active> m_active;
    QString m_customFile;
    QStringList m_customList;
    QSet<QString> m_custom;
    QSet<QString> m_ignored;
    mutable QHash<QString, bool> m_cache;
    quint64 m_generation = 0;
};

// Prepares the checker from the settings: the folders, the custom dictionary (with the
// one-time merge of an older word list, which clears RunOnce_AppendOldCustomDictionary) and
// the active dictionaries.
void InitRVSpell(SpellChecker& checker, tOptions& options);

}  // namespace qdx
