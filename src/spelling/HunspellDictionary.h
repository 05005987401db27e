#pragma once

// One Hunspell dictionary (a .dic and an .aff file). Words go to Hunspell in the dictionary's
// own encoding, which is not always UTF-8, and suggestions come back converted.

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

namespace qdx {

class HunspellDictionary {
public:
    // dicPath: the .dic file; the .aff file beside it has the same base name. A dictionary
    // whose files cannot be read loads nothing and accepts no word.
    explicit HunspellDictionary(const QString& dicPath);
    ~HunspellDictionary();
    HunspellDictionary(const HunspellDictionary&) = delete;
    HunspellDictionary& operator=(const HunspellDictionary&) = delete;

    bool isLoaded() const { return m_hunspell != nullptr; }
    QString encoding() const { return m_encoding; }
    bool spell(const QString& word) const;
    QStringList suggest(const QString& word) const;

private:
    // False when the word has characters the dictionary's encoding cannot hold.
    bool encode(const QString& word, std::string& out) const;
    QString decode(const std::string& bytes) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_encoding;  // iconv name; empty for UTF-8
};

}  // namespace qdx
