#include "exchange/XmlDatabase.h"

#include "core/CardModel.h"
#include "core/Helpers.h"
#include "core/SafeFile.h"
#include "core/UserPrompt.h"
#include "core/XmlTree.h"
#include "exchange/PlainTextCard.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"
#include "richtext/StyleSheet.h"

#include <QFile>

#include <pugixml.hpp>

#include <optional>
#include <sstream>
#include <string>

namespace qdx {

namespace {

const QString kNoRecords = QStringLiteral("Card records didn't find in file");

QString q(const char* s) { return QString::fromUtf8(s); }

// The first row list of the first table, or an empty node. Our own export renames the row
// lists, so that name is accepted when the usual one is missing.
pugi::xml_node firstRowList(const pugi::xml_document& doc)
{
    const pugi::xml_node table = doc.child("FDBS").child("Manager").child("TableList").child("Table");
    if (!table) return {};
    if (pugi::xml_node rows = table.child("TableRowList")) return rows;
    return table.child("TableRowList_Updates");
}

// A database program writes its own column names; our export writes the card's attribute
// names. The first present one counts.
pugi::xml_attribute field(const pugi::xml_node& row, const char* name, const char* ownName = nullptr)
{
    pugi::xml_attribute a = row.attribute(name);
    if (!a && ownName) a = row.attribute(ownName);
    return a;
}

// Decimal integer with optional sign and surrounding blanks, nothing else.
std::optional<int> toInt(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

namespace {

XmlDbReadResult failure(IoResult::Status status, const QString& message)
{
    XmlDbReadResult r;
    r.status = status;
    r.message = message;
    return r;
}

}  // namespace

XmlDbReadResult ReadXmlDatabase(tCardFile& target, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(IoResult::CannotOpen, QStringLiteral("file ") + path + QStringLiteral(" not found"));
    return ReadXmlDatabase(target, file.readAll(), path);
}

XmlDbReadResult ReadXmlDatabase(tCardFile& target, const QByteArray& bytes, const QString& path)
{
    pugi::xml_document doc;
    // The parser keeps no recursion of its own, so deep nesting cannot exhaust the stack.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default, pugi::encoding_auto);
    if (!parsed)
        return failure(IoResult::BadDocument, QStringLiteral("file ") + path + QStringLiteral(": ") +
                                                  q(parsed.description()) +
                                                  QStringLiteral(" at byte %1").arg(parsed.offset));
    const pugi::xml_node rows = firstRowList(doc);
    if (!rows) return failure(IoResult::BadDocument, kNoRecords);
    XmlDbReadResult result;

    const StyleSheet sheet = StyleSheet::factoryTemplates();
    RichDocument body;
    body.textDocument()->setUndoRedoEnabled(false);
    for (pugi::xml_node row = rows.child("Row"); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element) continue;
        const pugi::xml_node o = row.child("Original");
        if (!o) {
            // A deleted row has nothing to give; any other is a card that cannot be taken.
            if (std::string_view(row.attribute("RowState").as_string()) != "Deleted") ++result.skippedRows;
            continue;
        }
        // Numbers are checked before the card is made, so a bad row adds nothing. The card
        // file's own attributes, as our export writes them, are read as the card file reads
        // them: a number that is not one is no icon, and only 1 locks.
        std::optional<int> icon;
        std::optional<int> locked;
        if (const pugi::xml_attribute a = o.attribute("IconID")) {
            const QString text = q(a.as_string());
            if (!text.isEmpty() && !(icon = toInt(text)))
                return failure(IoResult::BadDocument,
                               QStringLiteral("\"%1\" is not a valid integer value (IconID)").arg(text));
        } else if (const pugi::xml_attribute own = o.attribute("iconID")) {
            icon = toInt(q(own.as_string())).value_or(-1);
        }
        if (const pugi::xml_attribute a = o.attribute("Locked")) {
            const QString text = q(a.as_string());
            if (!text.isEmpty() && !(locked = toInt(text)))
                return failure(IoResult::BadDocument,
                               QStringLiteral("\"%1\" is not a valid integer value (Locked)").arg(text));
        } else if (const pugi::xml_attribute own = o.attribute("locked")) {
            locked = toInt(q(own.as_string())).value_or(0);
        }

        TCard* card = AddPlainTextCard(target, body, sheet, q(o.attribute("title").as_string()),
                                       q(o.attribute("CardT").as_string()));
        card->setCreatedAt(q(o.attribute("created").as_string()));
        card->setModifiedAt(q(o.attribute("modified").as_string()));
        card->setPhoneNr(q(field(o, "PhoneNr", "phone").as_string()));
        if (icon) card->setIconID(*icon);
        if (locked) card->setLocked(*locked == 1);
    }
    return result;
}

QString XmlDbSkippedMessage(const QString& path, int rows)
{
    return QStringLiteral("file %1: %2 %3 skipped: no Original record to make a card of")
        .arg(path, QString::number(rows), rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
}

bool LoadCardfile_XMLDB(tCardFile& target, const QString& path, int* skipped)
{
    XmlDbReadResult r;
    {
        ProgressGuard progress(QStringLiteral("Importing file"), 100);
        r = ReadXmlDatabase(target, path);
    }
    if (skipped) *skipped = r.skippedRows;
    if (!r) {
        ShowError(r.message);
        return false;
    }
    if (r.skippedRows > 0) ShowWarning(XmlDbSkippedMessage(path, r.skippedRows));
    return true;
}

namespace {

void renameRowLists(pugi::xml_node node)
{
    // Iterative: the template is data and may be deep.
    for (pugi::xml_node n = node; n;) {
        if (n.type() == pugi::node_element && std::string_view(n.name()) == "TableRowList")
            n.set_name("TableRowList_Updates");
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != node) n = n.parent();
        if (!n || n == node) break;
        n = n.next_sibling();
    }
}

// Attribute values as the dataset shows them: the card file's own escape of ">" undone and
// the lock as a number.
std::string exportedValue(const XmlElement* card, const XmlAttribute* a)
{
    if (equalsNoCase(a->name(), "locked")) {
        if (a->value() == "Y") return "1";
        if (a->value() == "N") return "0";
    }
    return GetTagAttr(card, a->name()).toStdString();
}

// Character references for line feeds and tabs, as database programs expect them in
// attribute values. Only the writer's own escapes have this form: a literal "&#10;" in a
// value is written as "&amp;#10;".
std::string spelledReferences(std::string text)
{
    const auto replace = [&text](std::string_view from, std::string_view to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    };
    replace("&#10;", "&#xA;");
    replace("&#09;", "&#x9;");
    return text;
}

}  // namespace

IoResult WriteXmlDatabase(const tCardFile& source, const QString& templatePath, const QString& path)
{
    const auto badTemplate = [&templatePath](const QString& why) {
        return IoResult::failure(IoResult::BadDocument,
                                 QStringLiteral("template ") + templatePath + QStringLiteral(": ") + why);
    };
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly)) return badTemplate(QStringLiteral("not found"));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(
        bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_declaration, pugi::encoding_auto);
    if (!parsed) return badTemplate(q(parsed.description()) + QStringLiteral(" at byte %1").arg(parsed.offset));

    pugi::xml_node rowLists[3];
    pugi::xml_node table = doc.child("FDBS").child("Manager").child("TableList").child("Table");
    for (pugi::xml_node& rows : rowLists) {
        rows = table.child("TableRowList");
        if (!rows) return badTemplate(QStringLiteral("three tables with row lists are needed"));
        table = table.next_sibling("Table");
    }
    // The template carries a sample row in each list.
    for (pugi::xml_node& rows : rowLists)
        if (pugi::xml_node sample = rows.child("Row")) rows.remove_child(sample);

    for (const XmlElement* card = source.XMLCards() ? source.XMLCards()->firstChild() : nullptr; card;
         card = card->nextSibling()) {
        if (!equalsNoCase(card->name(), "card")) continue;
        pugi::xml_node row = rowLists[0].append_child("Row");
        row.append_attribute("RowState") = "Unchanged";
        pugi::xml_node original = row.append_child("Original");
        for (const XmlAttribute* a = card->firstAttribute(); a; a = a->next())
            original.append_attribute(std::string(a->name()).c_str()) = exportedValue(card, a).c_str();
        const QString text = collectPlainText(card->findChild("document"), QStringLiteral("\n"), QStringLiteral("\t"));
        if (!text.isEmpty()) original.append_attribute("CardT") = text.toStdString().c_str();
    }
    renameRowLists(doc);

    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    const std::string text = spelledReferences(out.str());
    return WriteFileSafely(path, QByteArray(text.data(), qsizetype(text.size())));
}

}  // namespace qdx
