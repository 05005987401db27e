#include "spelling/SpellChecker.h"

#include "core/AnsiCodePage.h"
#include "core/Helpers.h"
#include "core/SafeFile.h"
#include "settings/tOptions.h"
#include "spelling/HunspellDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace qdx {

QStringList SystemDictionaryFolders() { return {QStringLiteral("/usr/share/hunspell")}; }

// Constructor and destructor stand here because the vector of Active needs the complete
// HunspellDictionary type.
SpellChecker::SpellChecker() = default;
SpellChecker::~SpellChecker() = default;

void SpellChecker::changed()
{
    // Both accepted and rejected words are cached, so without this a word just added would go on
    // being reported as wrong.
    m_cache.clear();
    ++m_generation;
}

// Dictionaries already active are not looked up again; the new folders count from the next
// AddDictionary.
void SpellChecker::setFolders(const QStringList& folders) { m_folders = folders; }

QStringList SpellChecker::availableLanguages() const
{
    QStringList out;
    for (const QString& folder : m_folders)
        for (const QString& dic : QDir(folder).entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name))
            if (const QString l = dic.chopped(4); !out.contains(l)) out << l;
    return out;
}

QString SpellChecker::dictionaryFile(const QString& language) const
{
    // A name is a file name, never a path.
    if (language.isEmpty() || language.contains(u'/') || language.startsWith(u'.')) return QString();
    // The first folder that has the file wins, so a dictionary in the writable folder hides a
    // system one of the same name.
    for (const QString& folder : m_folders) {
        const QString path = QDir(folder).filePath(language + QStringLiteral(".dic"));
        if (QFileInfo::exists(path)) return path;
    }
    return QString();
}

void SpellChecker::clearDictionaries()
{
    m_active.clear();
    changed();
}

void SpellChecker::AddDictionary(const QString& language)
{
    const QString file = dictionaryFile(language);
    // A language without a file gets a null dictionary, so users of m_active must test the
    // pointer. The entry still appears in activeLanguages().
    m_active.push_back({language, file.isEmpty() ? nullptr : std::make_unique<HunspellDictionary>(file)});
    changed();
}

QStringList SpellChecker::activeLanguages() const
{
    QStringList out;
    for (const Active& a : m_active) out << a.language;
    return out;
}

bool SpellChecker::isLoaded(const QString& language) const
{
    for (const Active& a : m_active)
        if (a.language == language) return a.dictionary && a.dictionary->isLoaded();
    return false;
}

bool SpellChecker::isCorrect(const QString& word) const
{
    // These sets are asked before the cache, and their answers are not stored in it.
    if (word.isEmpty() || m_ignored.contains(word) || m_custom.contains(word)) return true;
    // The lookup is by exact spelling, so "Word" and "word" have separate entries.
    if (const auto it = m_cache.constFind(word); it != m_cache.constEnd()) return *it;
    bool ok = false;
    for (const Active& a : m_active)
        if (a.dictionary && a.dictionary->spell(word)) {
            ok = true;
            break;
        }
    m_cache.insert(word, ok);
    return ok;
}

QStringList SpellChecker::suggest(const QString& word) const
{
    QStringList out;
    for (const Active& a : m_active)
        if (a.dictionary)
            for (const QString& s : a.dictionary->suggest(word))
                if (!out.contains(s)) out << s;
    return out;
}

void SpellChecker::loadCustomDictionary()
{
    QFile f(m_customFile);
    // Returning before the lists are cleared is what keeps the present words when the file cannot
    // be opened.
    if (m_customFile.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    m_customList.clear();
    m_custom.clear();
    if (bytes.size() % 2 == 0) {
        // The length is given in 16-bit units: the 8 bytes of "ab" with its CR LF make 4 units.
        // The line end after the last word leaves an empty piece, which the loop skips.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (!line.isEmpty() && !m_custom.contains(line)) {
                m_customList << line;
                m_custom.insert(line);
            }
    }
    changed();
}

IoResult SpellChecker::saveCustomDictionary() const
{
    if (m_customFile.isEmpty()) return IoResult::success();
    if (m_customList.isEmpty()) {
        if (QFileInfo::exists(m_customFile) && !QFile::remove(m_customFile))
            return IoResult::failure(IoResult::CannotWrite, QStringLiteral("Cannot delete \"%1\".").arg(m_customFile));
        return IoResult::success();
    }
    QString text;
    for (const QString& w : m_customList) text += w + QStringLiteral("\r\n");
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        // The low byte goes first whatever the machine's byte order: U+20AC is written as AC 20.
        // No byte-order mark is put in front.
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    QDir().mkpath(QFileInfo(m_customFile).path());
    return WriteFileSafely(m_customFile, bytes);
}

void SpellChecker::addCustomWord(const QString& word)
{
    const QString w = word.trimmed();
    if (w.isEmpty() || m_custom.contains(w)) return;
    m_customList << w;
    m_custom.insert(w);
    changed();
}

void SpellChecker::removeCustomWord(const QString& word)
{
    // An unknown word returns here, so the cache survives and the generation stays the same.
    if (!m_custom.remove(word)) return;
    m_customList.removeAll(word);
    changed();
}

bool SpellChecker::MergeCustomDictionaries(const QString& fileName)
{
    QFile f(fileName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    for (const QString& line : SplitTextLines(DecodeText(bytes))) addCustomWord(line);
    (void)saveCustomDictionary();
    return true;
}

void SpellChecker::ignoreAll(const QString& word)
{
    if (word.isEmpty()) return;
    m_ignored.insert(word);
    changed();
}

void SpellChecker::clearIgnored()
{
    m_ignored.clear();
    changed();
}

void InitRVSpell(SpellChecker& checker, tOptions& options)
{
    checker.clearDictionaries();
    const QString folder = options.GetDictionariesFolder(true);
    checker.setFolders(QStringList{folder} + options.Locations().SystemDictionaryFolders);
    checker.setCustomDictionaryFile(QDir(folder).filePath(SpellChecker::CustomDictionaryName));
    // The list is read before the old one is merged into it: merging saves, and saving first
    // would write the old words over the user's current list.
    checker.loadCustomDictionary();
    // The flag is cleared only after a merge that returned true, so while no old list can be
    // opened the merge is tried again at each call.
    if (options.RunOnce_AppendOldCustomDictionary &&
        checker.MergeCustomDictionaries(QDir(folder).filePath(SpellChecker::OldCustomDictionaryName)))
        options.RunOnce_AppendOldCustomDictionary = false;
    // The folders must be set by now, because AddDictionary looks for the file at once.
    for (const QString& language : options.Dictionaries) checker.AddDictionary(language);
}

}  // namespace qdx
