/*
 * Writes cards as a folder of Markdown notes and reads such folders, or a single note, into cards.
 * Writing settles every file name first, then renders each card through one reused document and
 * hands the files out in batches. Reading walks the folder for paths, makes a pass that collects
 * only titles into a FolderIndex, and then a second pass in which NoteReader builds the cards and
 * resolves links against that index. Inside the program a link between cards is "card:" plus a
 * title; in the folder it is a percent-encoded file name.
 */
#include "exchange/MarkdownFolder.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/SafeFile.h"
#include "exchange/Export.h"
#include "exchange/MarkdownNote.h"
#include "richtext/MarkdownWriter.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace qdx {

namespace {

const QString kCardPrefix = QStringLiteral("card:");

// Longest file base name, in UTF-8 bytes: a number and ".md" still fit the usual 255.
constexpr int kMaxBaseBytes = 200;

// Matches the names Windows reserves for devices, in any letter case and with or without an
// extension: "con" and "com1.notes" match, "console" and "com10" do not.
bool isDeviceName(const QString& base)
{
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return device.match(base).hasMatch();
}

// Builds a file name without its extension from a title. A run of white space or control
// characters becomes one space, written only when another character follows, and refused
// characters become dashes: "Plan: A/B  draft." gives "Plan- A-B draft".
QString fileBase(const QString& title)
{
    // Characters file systems refuse, and those that end a wiki link's target.
    static const QString refused = QStringLiteral("/\\:*?\"<>|#^[]");
    QString base;
    base.reserve(title.size());
    bool space = false;
    for (const QChar c : title) {
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            space = true;
            continue;
        }
        if (space && !base.isEmpty()) base += u' ';
        space = false;
        base += refused.contains(c) ? QChar(u'-') : c;
    }
    // No hidden file, and no name that ends in a dot (refused on some systems).
    while (base.startsWith(u'.')) base.remove(0, 1);
    while (base.endsWith(u'.') || base.endsWith(u' ')) base.chop(1);
    // The limit counts UTF-8 bytes, so the length is measured again after each cut: 300 letters of
    // two bytes each end up as 100. A surrogate pair is cut as a whole, or half a character would
    // stay behind. The inner loop is needed because a cut can bring a dot or a space to the end.
    while (base.toUtf8().size() > kMaxBaseBytes) {
        base.chop(base.size() > 1 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
        while (base.endsWith(u'.') || base.endsWith(u' ')) base.chop(1);
    }
    // Comes after the trimming, which can use up the whole title: "..." ends here as well as an
    // empty one.
    if (base.isEmpty()) base = QStringLiteral("Untitled");
    if (isDeviceName(base)) base += u'_';
    return base;
}

// A stored stamp with its milliseconds, which ParseStamp leaves out.
QDateTime stampTime(const QString& stamp)
{
    QDateTime dt = ParseStamp(stamp);
    // Wants seconds and then exactly three digits at the end: a stamp ending in ":09:123" gains
    // 123 milliseconds, and one without them stays as ParseStamp gave it.
    static const QRegularExpression millis(QStringLiteral(R"(:\d{1,2}:(\d{3})$)"));
    if (const QRegularExpressionMatch m = millis.match(stamp); dt.isValid() && m.hasMatch())
        dt = dt.addMSecs(m.captured(1).toInt());
    return dt;
}

// Gives a stamp in ISO form with milliseconds and the UTC offset. The conversion to a fixed offset
// is what makes Qt write a suffix such as +02:00; a plain local time would be written without one.
// A stamp that cannot be parsed goes out quoted, as it stands.
QString isoStamp(const QString& stamp)
{
    const QDateTime dt = stampTime(stamp);
    if (!dt.isValid()) return YamlQuoted(stamp);
    return dt.toOffsetFromUtc(dt.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// The groups each card is a member of, by upper-cased UID, in group order.
QHash<QString, QStringList> groupsByCard(const tCardFile* file)
{
    QHash<QString, QStringList> out;
    if (!file) return out;
    for (int g = 0; g < file->Groups().Count(); ++g) {
        const tCardGroup* group = file->Groups().GetGroup(g);
        for (const QString& uid : group->Members()) {
            // UIDs are upper-cased here and again at the look-up, so a difference in letter case
            // does not part a card from its groups. Two groups of the same title are listed once.
            QStringList& titles = out[uid.toUpper()];
            if (!titles.contains(group->Title())) titles << group->Title();
        }
    }
    return out;
}

// Builds the block at the head of a note. Phone and icon are written only when the card has them,
// and applyFields leaves those fields alone when their keys are missing. The groups key is written
// even for a card in no group, as an empty list.
QByteArray frontMatter(const TCard& card, const QStringList& groups)
{
    QString s = QStringLiteral("---\n");
    s += QStringLiteral("uid: %1\n").arg(YamlQuoted(card.UID()));
    s += QStringLiteral("title: %1\n").arg(YamlQuoted(card.Title()));
    s += QStringLiteral("created: %1\n").arg(isoStamp(card.CreatedAt()));
    s += QStringLiteral("modified: %1\n").arg(isoStamp(card.ModifiedAt()));
    if (!card.PhoneNr().isEmpty()) s += QStringLiteral("phone: %1\n").arg(YamlQuoted(card.PhoneNr()));
    if (card.IconID() >= 0) s += QStringLiteral("icon: %1\n").arg(card.IconID());
    s += QStringLiteral("locked: %1\n").arg(card.Locked() ? QStringLiteral("true") : QStringLiteral("false"));
    QStringList quoted;
    for (const QString& g : groups) quoted << YamlQuoted(g);
    s += QStringLiteral("groups: [%1]\n").arg(quoted.join(QStringLiteral(", ")));
    s += QStringLiteral("---\n");
    return s.toUtf8();
}

// A space would end a Markdown link's target, so "My note.md" becomes "My%20note.md";
// NoteReader::link decodes it again.
QString encodedName(const QString& fileName) { return QString::fromUtf8(QUrl::toPercentEncoding(fileName)); }

}  // namespace

QString MarkdownFileName(const QString& title, QSet<QString>& taken)
{
    const QString base = fileBase(title);
    QString name = base + QStringLiteral(".md");
    for (int n = 2; taken.contains(name.toLower()); ++n) name = QStringLiteral("%1 %2.md").arg(base).arg(n);
    taken.insert(name.toLower());
    return name;
}

MdFolderResult WriteMarkdownFolder(const QList<TCard*>& cards, const tCardFile* groupsOf, const QString& folder,
                                   bool listOnly, const FolderProgress& progress)
{
    MdFolderResult result;
    result.total = int(cards.size());
    const QFileInfo where(folder);
    if (where.exists() && !where.isDir()) {
        result.status = IoResult::CannotWrite;
        result.message = QStringLiteral("%1 is a file, not a folder").arg(folder);
        return result;
    }
    const QDir dir(folder);
    // Makes the folder together with any missing parents, and succeeds when it is already there.
    if (!dir.mkpath(QStringLiteral("."))) {
        result.status = IoResult::CannotWrite;
        result.message = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return result;
    }

    // Every card's file name first, so a card link to a later card finds its file.
    QSet<QString> taken;
    QStringList names;
    names.reserve(cards.size());
    QHash<QString, QString> fileOfTitle;  // the first card of a title, as a card: link goes to it
    for (const TCard* card : cards) {
        names << MarkdownFileName(card->Title(), taken);
        if (!fileOfTitle.contains(card->Title())) fileOfTitle.insert(card->Title(), names.last());
    }
    const QHash<QString, QStringList> groups = groupsByCard(groupsOf);
    // Returns empty for a tag that is not a card link and for a title that is not among the cards
    // being written. Titles are compared exactly, letter case included.
    const auto linkTarget = [&fileOfTitle](const QString& tag) {
        if (!tag.startsWith(kCardPrefix)) return QString();
        const auto it = fileOfTitle.constFind(tag.mid(kCardPrefix.size()));
        return it == fileOfTitle.constEnd() ? QString() : encodedName(*it);
    };

    RichDocument body;
    // The document is reloaded for card after card and nothing in it is ever undone, so recording
    // undo steps would be wasted work.
    body.textDocument()->setUndoRedoEnabled(false);
    bool madeAttachments = false;
    // Files go out in batches, each synced once: a sync per file would take most of the time.
    QList<QPair<QString, QByteArray>> batch;
    qsizetype batchBytes = 0;
    int batchCards = 0;
    // Writes the waiting batch. The count of cards grows only after the write succeeded, so on an
    // error it covers just the batches that went out. A failure puts its status and message into
    // result here, and the callers only have to return.
    const auto flush = [&] {
        if (batch.isEmpty()) return true;
        if (IoResult r = WriteFilesSafely(batch); !r) {
            result.status = r.status;
            result.message = r.message;
            return false;
        }
        result.cards += batchCards;
        batch.clear();
        batchBytes = batchCards = 0;
        return true;
    };
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (progress && !progress(int(i), result.total)) {
            result.cancelled = true;
            // Notes already rendered are still written after a cancel, and the count then includes
            // them.
            flush();
            return result;
        }
        const TCard* card = cards[i];
        QByteArray text = frontMatter(*card, groups.value(card->UID().toUpper()));
        if (!listOnly) {
            body.loadFromCard(card->XMLtag());
            MarkdownWriter w(body);
            // The prefix carries the note's own file name, which MarkdownFileName keeps unique in
            // the folder. The complete base name drops only the last extension: pictures of
            // "v1.2.md" start with "v1.2-".
            w.setImagePrefix(QStringLiteral("%1/%2-").arg(QLatin1String(kAttachmentsFolder),
                                                          QFileInfo(names[i]).completeBaseName()));
            w.setLinkTarget(linkTarget);
            const QByteArray md = w.toByteArray();
            if (!md.isEmpty()) text += '\n' + md;
            // The folder is made when the first picture turns up, so an export without pictures
            // leaves no empty folder behind. When it cannot be made, the waiting batch is dropped
            // and its cards stay uncounted.
            if (!w.images().isEmpty() && !madeAttachments) {
                if (!dir.mkpath(QLatin1String(kAttachmentsFolder))) {
                    result.status = IoResult::CannotWrite;
                    result.message =
                        QStringLiteral("the folder %1 cannot be made").arg(dir.filePath(kAttachmentsFolder));
                    return result;
                }
                madeAttachments = true;
            }
            // A card's pictures before its note, so a note never points at a picture not there.
            for (const HtmlWriter::Image& p : w.images()) {
                batch.append({dir.filePath(p.fileName), p.data});
                batchBytes += p.data.size();
            }
        }
        // The size must be added before the text is moved into the batch on the next line.
        batchBytes += text.size();
        batch.append({dir.filePath(names[i]), std::move(text)});
        ++batchCards;
        // Checked only after a whole card, so a note and its pictures always share a batch, which
        // may therefore run over: 499 files and a card with two pictures make 502. The byte limit,
        // 16,777,216, keeps cards with large pictures from piling up in memory.
        if ((batch.size() >= 500 || batchBytes >= 16 * 1024 * 1024) && !flush()) return result;
    }
    if (!flush()) return result;
    // Everything is written by now, so the answer to this last report is not looked at.
    if (progress) progress(result.total, result.total);
    return result;
}

IoResult Export_mdFolder(ExportJob& job, const QString& folder)
{
    const MdFolderResult r = WriteMarkdownFolder(job.cards, job.file, folder, job.listOnly, job.progress);
    // The job's caller gets only a status and a message, so a cancel is turned into a failure that
    // tells how many cards were written.
    if (r.cancelled)
        return IoResult::failure(IoResult::CannotWrite,
                                 QStringLiteral("cancelled after %1 of %2 cards").arg(r.cards).arg(r.total));
    return IoResult{r.status, r.message};
}

// ---------------------------------------------------------------- reading

namespace {

// What the notes of one folder know of each other, for links between them.
struct FolderIndex {
    QString root;                           // canonical; empty for a note on its own
    QHash<QString, QString> titleOfPath;    // absolute clean path -> the note's title
    QHash<QString, QString> titleOfName;    // lower-cased base name -> title (the first)
    QHash<QString, QString> pictureOfName;  // lower-cased file name -> path (the first), for embeds
};

bool isPictureName(const QString& name)
{
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif"})
        if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return true;
    return false;
}

bool isMarkdownName(const QString& name)
{
    return name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".markdown"), Qt::CaseInsensitive);
}

// Tells "https:" or "mailto:" targets from paths. A path with a drive letter, such as "C:/notes",
// counts as having a scheme too.
bool hasScheme(const QString& target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(target).hasMatch();
}

QString withoutFragment(const QString& target)
{
    const qsizetype hash = target.indexOf(u'#');
    return hash < 0 ? target : target.left(hash);
}

// Both reading passes take the title from here, so the title a link is given is the one its card
// gets. Without a title in the front matter the file name serves: "Trip v1.2.md" gives "Trip
// v1.2".
QString titleFromFront(const FrontMatter& front, const QString& fileName)
{
    const QString title = front.value(QStringLiteral("title"));
    return title.isEmpty() ? QFileInfo(fileName).completeBaseName() : title;
}

// A stamp of the front matter in the card file's form; empty when it holds none.
QString stampOf(const QString& value)
{
    const QString v = value.trimmed();
    if (v.isEmpty()) return {};
    QDateTime dt = QDateTime::fromString(v, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Note programs often write a space between date and time.
        QString t = v;
        const qsizetype space = t.indexOf(u' ');
        // Position 10 is just behind a ten-character date, so only a space between date and time
        // is replaced; a space further on stays.
        if (space == 10) t[space] = u'T';
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
        // Only a value of exactly ten characters is taken as a date alone, at midnight. Longer
        // text that merely begins with a date goes on to the next attempt rather than losing its
        // rest.
        if (d.isValid() && v.size() == 10) dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid()) dt = stampTime(v);
    // A stamp with an offset is turned into local time: 12:00+00:00 is stored as 14:00 where the
    // clock is two hours ahead.
    return dt.isValid() ? FormatStamp(dt.toLocalTime()) : QString();
}

bool isTrue(const QString& v)
{
    const QString s = v.trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("on") ||
           s == QLatin1String("1");
}

// Turns notes into cards of one target, reusing one body document for them all. It holds
// references to the target and the index, so both must outlive it. The link callbacks depend on
// m_dir, which makes a reader good for one note at a time.
class NoteReader {
public:
    NoteReader(tCardFile& target, const FolderIndex& index) : m_target(target), m_index(index)
    {
        m_sheet = StyleSheet::factoryTemplates();
        m_body.textDocument()->setUndoRedoEnabled(false);
    }

    // Adds one note as a card and returns it; the target's card list owns it. A note whose layout
    // cannot be read still becomes a card, with its plain text, and an entry in problems when the
    // caller passed a list. A null file means there are no file times to fall back on.
    TCard* add(const QByteArray& bytes, const QString& path, const QFileInfo* file, QStringList* problems)
    {
        QString text = QString::fromUtf8(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        const MarkdownNote note = SplitFrontMatter(text);
        // Must be set before the Markdown is converted, since link() and picture() resolve
        // relative paths against it.
        m_dir = QFileInfo(path).absolutePath();

        MarkdownLinks links;
        links.link = [this](const QString& href) { return link(href); };
        links.wiki = [this](const QString& target) { return wiki(target); };
        links.picture = [this](const QString& src) { return picture(src); };
        links.embed = [this](const QString& target) { return embed(target); };
        const MarkdownHtml md = MarkdownToHtml(note.text, links);

        m_body.clear();
        m_body.setStyleSheet(m_sheet);
        QString error;
        if (!md.ok) error = QStringLiteral("the Markdown parser gave up");
        // After a parser failure loadHtml is not called, so the parser's message stays in error.
        if (!md.ok || !m_body.loadHtml(md.html, &error, m_index.root)) {
            // The text stays whole, if without its layout.
            m_body.clear();
            m_body.setStyleSheet(m_sheet);
            m_body.loadPlainText(note.text);
            if (problems)
                problems->append(
                    QStringLiteral("%1: %2; its text was taken as it is").arg(QFileInfo(path).fileName(), error));
        }

        // The card list keeps each card's UID as it was added: the note's own goes in first.
        auto made = std::make_unique<TCard>(m_target.Cards().XMLtag());
        made->setTitle(titleFromFront(note.front, path));
        // Only a "c" followed by a GUID is accepted, in either letter case. An identifier another
        // program keeps under the same key is passed over.
        static const QRegularExpression uidForm(
            QStringLiteral("^c[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
            QRegularExpression::CaseInsensitiveOption);
        const QString uid = note.front.value(QStringLiteral("uid"));
        // A copied note brings the same UID twice; groups need each card's own.
        if (uidForm.match(uid).hasMatch() && !m_target.Cards().GetCardbyUID(uid)) made->setUID(uid);
        // The pointer is taken before the move, which leaves made empty.
        TCard* card = made.get();
        m_target.Cards().AddCard(std::move(made));
        m_body.saveToCard(card->XMLtag());
        card->CleanUp();
        applyFields(*card, note.front, file);
        QStringList groups = note.front.list(QStringLiteral("groups"));
        // Tags become groups like the entries under "groups". An item of a real list keeps its
        // commas, while a scalar "a, b" is split into "a" and " b"; joinGroups trims the space and
        // drops repeats.
        for (const QString& key : {QStringLiteral("tags"), QStringLiteral("tag")}) {
            const QStringList tags = note.front.list(key);
            // "tags: a, b" as one scalar is how some programs write them.
            for (const QString& t : tags)
                for (const QString& part : note.front.isList(key) ? QStringList{t} : t.split(u',')) groups << part;
        }
        groups += md.tags;
        joinGroups(*card, groups);
        return card;
    }

private:
    // A note missing from the index, such as a broken link's, is named by its file, so the link
    // still becomes a card link.
    QString noteTitle(const QString& absolutePath) const
    {
        const auto it = m_index.titleOfPath.constFind(QDir::cleanPath(absolutePath));
        if (it != m_index.titleOfPath.constEnd()) return *it;
        return QFileInfo(absolutePath).completeBaseName();
    }

    // Turns a link of the note into one for the card. In a note in folder "sub",
    // "../Plan%20B.md#aims" loses its fragment, is decoded, resolves to "Plan B.md" in the parent
    // folder and comes out as "card:" plus that note's title.
    QString link(const QString& href) const
    {
        // Links within the note and those with a scheme do not name a file of the folder and pass
        // unchanged.
        if (href.isEmpty() || href.startsWith(u'#') || hasScheme(href)) return href;
        // The fragment goes before the decoding, so an encoded %23 that belongs to a file name is
        // not mistaken for its start.
        const QString path = QUrl::fromPercentEncoding(withoutFragment(href).toUtf8());
        if (path.isEmpty()) return href;
        const QString absolute = QDir::cleanPath(QDir(m_dir).absoluteFilePath(path));
        if (isMarkdownName(path)) return kCardPrefix + noteTitle(absolute);
        // A relative link to another file keeps working from the card file.
        if (!m_index.root.isEmpty() && QFileInfo(absolute).exists()) return QUrl::fromLocalFile(absolute).toString();
        return href;
    }

    // Resolves a wiki link in steps: "work/Plan#aims" is looked up as "work/Plan.md" from the
    // root, then as "Plan" by name alone in any folder, and failing both becomes a link to a card
    // titled "Plan".
    QString wiki(const QString& target) const
    {
        QString name = withoutFragment(target).trimmed();
        // Only a fragment was given, as in "#aims", so there is no note to look up.
        if (name.isEmpty()) return kCardPrefix + target;
        if (name.contains(u'/') && !m_index.root.isEmpty()) {
            const QString rel = isMarkdownName(name) ? name : name + QStringLiteral(".md");
            const auto it = m_index.titleOfPath.constFind(QDir::cleanPath(m_index.root + u'/' + rel));
            if (it != m_index.titleOfPath.constEnd()) return kCardPrefix + *it;
            name = name.section(u'/', -1);
        }
        // The extension is dropped only from Markdown names; otherwise a note called "v1.2" would
        // be sought as "v1".
        if (isMarkdownName(name)) name = QFileInfo(name).completeBaseName();
        const auto it = m_index.titleOfName.constFind(name.toLower());
        return kCardPrefix + (it != m_index.titleOfName.constEnd() ? *it : name);
    }

    // Gives the URL to load a picture from, or empty to leave it out. Data URLs carry their
    // content and pass as they are; a note on its own has no root and gets no files.
    QString picture(const QString& src) const
    {
        if (src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return src;
        if (m_index.root.isEmpty() || src.isEmpty() || hasScheme(src)) return {};
        const QString path = QUrl::fromPercentEncoding(src.toUtf8());
        const QFileInfo f(QDir(m_dir).absoluteFilePath(path));
        // The import reads pictures only from inside the folder.
        const QString canonical = f.canonicalFilePath();
        // The canonical path has ".." and symbolic links resolved, so a link that leads out of the
        // folder is refused as well. The added slash matters: without it "/notes-old/a.png" would
        // pass for a root of "/notes".
        if (!f.isFile() || !canonical.startsWith(m_index.root + u'/')) return {};
        return QUrl::fromLocalFile(canonical).toString();
    }

    // Note programs find an embedded picture by its name anywhere in the folder.
    QString embed(const QString& target) const
    {
        const QString name = withoutFragment(target).trimmed();
        if (!isPictureName(name)) return {};
        // A path relative to the note comes first, so of two pictures with the same name the one
        // beside the note wins over the index.
        if (const QString near = picture(name); !near.isEmpty()) return near;
        const auto it = m_index.pictureOfName.constFind(name.section(u'/', -1).toLower());
        return it == m_index.pictureOfName.constEnd() ? QString() : QUrl::fromLocalFile(*it).toString();
    }

    // Fills the card from the front matter, with the file's times as the last resort: "created",
    // then "date", then the file's birth time; "modified", then "updated", then its last change. A
    // value that cannot be read counts as missing, and a stamp found nowhere leaves the card's
    // own.
    void applyFields(TCard& card, const FrontMatter& front, const QFileInfo* file)
    {
        QString created = stampOf(front.value(QStringLiteral("created")));
        if (created.isEmpty()) created = stampOf(front.value(QStringLiteral("date")));
        QString modified = stampOf(front.value(QStringLiteral("modified")));
        if (modified.isEmpty()) modified = stampOf(front.value(QStringLiteral("updated")));
        if (file) {
            const QDateTime changed = file->lastModified();
            // Some file systems keep no birth time; the last change stands in for it.
            const QDateTime born = file->birthTime().isValid() ? file->birthTime() : changed;
            if (created.isEmpty() && born.isValid()) created = FormatStamp(born);
            if (modified.isEmpty() && changed.isValid()) modified = FormatStamp(changed);
        }
        if (!created.isEmpty()) card.setCreatedAt(created);
        if (!modified.isEmpty()) card.setModifiedAt(modified);

        const QString phone = front.value(QStringLiteral("phone"));
        if (!phone.isEmpty()) card.setPhoneNr(OneLineTitle(phone));
        bool ok = false;
        const int icon = front.value(QStringLiteral("icon")).toInt(&ok);
        // Zero is a valid icon, so ok is needed to tell it from a missing or non-numeric value.
        if (ok && icon >= 0) card.setIconID(icon);
        if (isTrue(front.value(QStringLiteral("locked")))) card.setLocked(true);
    }

    // Puts the card into a group per title, making groups that do not exist yet. One leading "#"
    // is dropped, so "#work" from one key and "work" from another mean the same group and are
    // handled once.
    void joinGroups(const TCard& card, const QStringList& titles)
    {
        QStringList done;
        for (QString t : titles) {
            t = OneLineTitle(t.trimmed());
            if (t.startsWith(u'#')) t.remove(0, 1);
            if (t.isEmpty() || done.contains(t)) continue;
            done << t;
            tCardGroup* g = m_target.Groups().GetGroupbyTitle(t);
            if (!g) g = m_target.Groups().AddNewGroup(t);
            g->AddCard(&card);
        }
    }

    tCardFile& m_target;
    const FolderIndex& m_index;
    StyleSheet m_sheet;
    RichDocument m_body;
    QString m_dir;  // the folder of the note being read
};

MdFolderResult failed(IoResult::Status status, const QString& message)
{
    MdFolderResult r;
    r.status = status;
    r.message = message;
    return r;
}

}  // namespace

// A single Markdown file at any depth is enough, and the search stops at the first one.
bool IsMarkdownFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) return false;
    QDirIterator it(folder, {QStringLiteral("*.md"), QStringLiteral("*.markdown")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext();
}

// Reads all notes below a folder into target. Trouble with the folder itself ends the import with
// a status; trouble with one file only adds a line to problems. Cards are added as the notes are
// read, so a cancel in the last pass leaves those already made in target, and result.cards tells
// how many.
MdFolderResult ReadMarkdownFolder(tCardFile& target, const QString& folder, const FolderProgress& progress)
{
    const QFileInfo where(folder);
    if (!where.isDir()) return failed(IoResult::CannotOpen, QStringLiteral("folder %1 not found").arg(folder));

    FolderIndex index;
    // Every path in the index grows from this canonical root, and picture() compares canonical
    // paths with it.
    index.root = where.canonicalFilePath();
    QStringList files;
    {
        // Hidden files and folders (a program's settings, version control) are not notes.
        QDirIterator it(index.root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            // Asks about a cancel once per 1024 entries, as a large folder can take long before
            // the first note is found. The total is not known yet, hence the zeros.
            if ((++seen & 1023) == 0 && progress && !progress(0, 0)) {
                MdFolderResult r;
                r.cancelled = true;
                return r;
            }
            if (!it.fileInfo().isFile()) continue;
            if (isPictureName(path)) {
                const QString name = it.fileName().toLower();
                if (!index.pictureOfName.contains(name)) index.pictureOfName.insert(name, QDir::cleanPath(path));
                continue;
            }
            if (!isMarkdownName(path)) continue;
            // The limit is checked before any card is made, so a folder that is too big leaves
            // target untouched.
            if (files.size() >= kMaxMarkdownFiles)
                return failed(IoResult::BadDocument,
                              QStringLiteral("folder %1 holds more than %2 Markdown files; import it in parts")
                                  .arg(folder)
                                  .arg(kMaxMarkdownFiles));
            files << QDir::cleanPath(path);
        }
    }
    // Directory order varies between systems; sorting fixes the order of the cards and which note
    // wins when two share a file name.
    std::sort(files.begin(), files.end());

    MdFolderResult result;
    result.total = int(files.size());
    // Each file counts twice, once per pass: with 10 files the titles report 0 to 9, the cards 10
    // to 19, and the end 20.
    const int steps = 2 * result.total;
    const auto step = [&](int done) {
        if (progress && !progress(done, steps)) {
            result.cancelled = true;
            return false;
        }
        return true;
    };

    // First the titles, so a link finds the note it names wherever it stands in the folder.
    QList<bool> tooLarge(files.size(), false);
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!step(int(i))) return result;
        QFile f(files[i]);
        if (f.size() > kMaxMarkdownFileBytes) {
            // Remembered for the second pass, which reports it. The note gets no index entry, so
            // links to it fall back on its file name.
            tooLarge[i] = true;
            continue;
        }
        FrontMatter front;
        if (f.open(QIODevice::ReadOnly)) {
            QString head = QString::fromUtf8(f.peek(3));
            if (head.startsWith(QChar(0xFEFF))) head.remove(0, 1);
            if (head.startsWith(QLatin1String("---"))) {
                // The peek did not move the position, so this starts at the opening line again. At
                // most 262,144 bytes are read, because this pass needs nothing but the title.
                head = QString::fromUtf8(f.read(256 * 1024));
                if (head.startsWith(QChar(0xFEFF))) head.remove(0, 1);
                front = ReadFrontMatter(head);
            }
        }
        // A file that could not be opened still gets an entry, under its file name; the second
        // pass reports the failure.
        const QString title = titleFromFront(front, files[i]);
        index.titleOfPath.insert(files[i], title);
        const QString name = QFileInfo(files[i]).completeBaseName().toLower();
        if (!index.titleOfName.contains(name)) index.titleOfName.insert(name, title);
    }

    NoteReader reader(target, index);
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!step(int(files.size() + i))) return result;
        const QString shown = QDir(index.root).relativeFilePath(files[i]);
        if (tooLarge[i]) {
            result.problems << QStringLiteral("%1: larger than %2 MB, passed over")
                                   .arg(shown)
                                   .arg(kMaxMarkdownFileBytes / (1024 * 1024));
            continue;
        }
        QFile f(files[i]);
        if (!f.open(QIODevice::ReadOnly)) {
            result.problems << QStringLiteral("%1: %2, passed over").arg(shown, f.errorString());
            continue;
        }
        // Asks for one byte more than allowed, so a file that has grown past the limit since the
        // first pass is noticed without reading all of it.
        const QByteArray bytes = f.read(kMaxMarkdownFileBytes + 1);
        if (bytes.size() > kMaxMarkdownFileBytes) {
            result.problems << QStringLiteral("%1: larger than %2 MB, passed over")
                                   .arg(shown)
                                   .arg(kMaxMarkdownFileBytes / (1024 * 1024));
            continue;
        }
        const QFileInfo info(files[i]);
        reader.add(bytes, files[i], &info, &result.problems);
        ++result.cards;
    }
    step(steps);
    return result;
}

// Reads a single note without its folder. The empty index has no root, so of its pictures only
// data URLs are kept, relative links to files other than notes stay as written, and links to notes
// take their titles from the file names. Stamps come from the front matter alone.
TCard* AddMarkdownNote(tCardFile& target, const QByteArray& bytes, const QString& fileName, QStringList* problems)
{
    const FolderIndex alone;
    NoteReader reader(target, alone);
    return reader.add(bytes, fileName, nullptr, problems);
}

}  // namespace qdx
