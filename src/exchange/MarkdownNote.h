#pragma once

// One Markdown note as note programs keep them: an optional YAML front matter block, then the
// text. The front matter reader takes the subset such blocks use (key: value, lists as [a, b]
// or as "- a" lines, quoted strings) and passes over everything else. The text is parsed by
// md4c (GitHub-flavoured, with wiki links) into HTML for the rich-text import; links, wiki
// links and pictures go through the caller's resolvers, and #tags in the text are gathered.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace qdx {

struct FrontMatter {
    bool present = false;
    // Keys lower-cased; a scalar is a list of one. Keys given twice: the last counts.
    QHash<QString, QStringList> values;
    bool isList(const QString& key) const { return m_lists.contains(key); }
    QString value(const QString& key) const { return values.value(key).value(0); }
    QStringList list(const QString& key) const { return values.value(key); }
    void set(const QString& key, const QStringList& v, bool list)
    {
        values.insert(key, v);
        if (list) m_lists.insert(key, true);
        else m_lists.remove(key);
    }

private:
    QHash<QString, bool> m_lists;
};

struct MarkdownNote {
    FrontMatter front;
    QString text;  // the Markdown after the front matter
};

// Splits a note's text (a byte-order mark already removed). A block that opens with "---" on
// the first line and is never closed is no front matter: the whole text is the note's.
MarkdownNote SplitFrontMatter(const QString& note);
// Just the front matter, from the first bytes of a file.
FrontMatter ReadFrontMatter(const QString& head);

struct MarkdownLinks {
    // A link's destination as written (entities decoded); returns the link target to keep.
    std::function<QString(const QString& href)> link;
    // A wiki link's target ("Note" of [[Note|label]]); returns the link target.
    std::function<QString(const QString& target)> wiki;
    // A picture's source; returns where the HTML import finds it, or empty when it cannot,
    // and the picture is then kept as a link to its source.
    std::function<QString(const QString& src)> picture;
    // A wiki embed's target (![[picture.png]]); returns the picture's source as picture does,
    // or empty when it names no picture, and it is then a wiki link.
    std::function<QString(const QString& target)> embed;
};

struct MarkdownHtml {
    bool ok = false;  // false: md4c gave up (out of memory)
    QString html;
    QStringList tags;  // #tags of the text, in order, each once, without the '#'
};

MarkdownHtml MarkdownToHtml(const QString& markdown, const MarkdownLinks& links);

// The value as YAML writes a double-quoted string.
QString YamlQuoted(const QString& value);

}  // namespace qdx
