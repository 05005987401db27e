#pragma once

// Link targets in card bodies: what kind a target is, what a click on it may do, finding
// addresses in plain text, and the link styles the scanner and the clearing of formats use.

#include <QList>
#include <QString>
#include <QStringView>

namespace qdx {

class RichDocument;
class StyleSheet;

enum class LinkKind { Web, Mail, File, Dial, Card, Other };

// Prefixes are compared ignoring letter case.
LinkKind ClassifyLink(const QString& target);
// "go to:", "send e-mail to:", "open file:", "dial:", "go to card:".
QString LinkKindHint(LinkKind kind);
// "web", "mail", "file", "dial", "card", "other": the names scripts see.
QString LinkKindName(LinkKind kind);

// What a click on a link does. Dial and card targets need their exact lower-case prefix;
// script and inline-data targets never run; files and unknown schemes are shown to the user
// before anything starts.
enum class LinkAction { Dial, GoToCard, Anchor, Open, AskFirst, Refuse };
LinkAction ClickAction(const QString& target);
// The number or the card title after a "dial:"/"phone:" or "card:" prefix.
QString ClickArgument(const QString& target);
// The URL handed to the desktop: "www." and "ftp." get their scheme.
QString OpenableUrl(const QString& target);

// An address found in a piece of text: its range and the link target it gets.
struct FoundAddress {
    int start = 0;
    int length = 0;
    QString target;
    bool operator==(const FoundAddress&) const = default;
};
// The addresses of one run of text, in order; linear in the text's length.
QList<FoundAddress> FindAddresses(QStringView text);

// The hand cursor's number in stored style sheets.
inline constexpr int kHandCursor = -21;

// The text style matching oldStyleNo as a link (or as plain text): found in the sheet (the
// old style first) or appended, not standard.
int URLScanEvent(StyleSheet& sheet, int oldStyleNo, bool toHypertext);

// Turns the body's addresses into links; returns the number of links made. Existing links
// are left as they are.
int ScanUrls(RichDocument& body);

// Gives every top-level item with a tag a link style again (after formatting was cleared).
// Returns the number of items restyled.
int RestoreURLsFromURLTags(RichDocument& body);

// The links of a body in document order, table cells included.
struct BodyLink {
    QString text;
    QString target;
    LinkKind kind = LinkKind::Other;
};
QList<BodyLink> LinksOf(const RichDocument& body);

}  // namespace qdx
