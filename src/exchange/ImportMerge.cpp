/*
 * Reads a file of any importable type into a scratch card file and merges that into the target.
 * LoadForImport picks the loader by type or extension and tells whether there is something to
 * merge; CardMerger then copies the cards, settling equal titles through DecideDuplicate, and
 * afterwards the groups. The two halves are linked by sTag: each imported scratch card holds the
 * UID of its copy there, and an empty sTag means it was not imported. Duplicate answers live in
 * m_choice and carry over from card to card.
 */
#include "exchange/ImportMerge.h"

#include "exchange/NoteImport.h"
#include "exchange/XmlDatabase.h"

#include "core/CardModel.h"
#include "core/Container.h"
#include "core/Helpers.h"
#include "core/UserPrompt.h"
#include "exchange/LoadCardfile.h"
#include "exchange/LoadLegacy.h"
#include "richtext/BodyText.h"
#include "richtext/RichDocument.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace qdx {

// A rename overrides the chosen solution and always imports without deleting. For KeepMostRecent
// the comparison is strict, so with equal stamps the existing card stays and the incoming one is
// skipped.
DuplicateDecision DecideDuplicate(const DuplicateChoice& choice, const QString& scratchModified,
                                  const QString& existingModified)
{
    DuplicateDecision d;
    if (choice.rename) {
        d.import = d.rename = true;
        d.newTitle = choice.renameTo;
    } else {
        switch (choice.solution) {
        case DuplicateChoice::KeepMostRecent:
            // Stamps have a fixed width, so comparing them as text orders them in time.
            d.import = d.deleteExisting = QString::compare(scratchModified, existingModified, Qt::CaseSensitive) > 0;
            break;
        case DuplicateChoice::Overwrite: d.import = d.deleteExisting = true; break;
        case DuplicateChoice::Skip: break;
        case DuplicateChoice::AddAsNewCard: d.import = true; break;
        }
    }
    // A card that is not imported has no copy to put in a group.
    d.joinGroup = d.import && choice.addToGroup;
    return d;
}

// The suffix is compared in lower case, and the disk is asked about a folder only when the suffix
// has decided nothing.
ImportType ImportTypeOfExtension(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("qdx") || ext == QLatin1String("qdxx")) return ImportType::CardFile;
    if (ext == QLatin1String("crd")) return ImportType::Cardfile;
    if (ext == QLatin1String("txt") || ext == QLatin1String("csv")) return ImportType::DelimitedText;
    if (ext == QLatin1String("xml")) return ImportType::CardXml;
    if (ext == QLatin1String("xmldb")) return ImportType::XmlDatabase;
    if (ext == QLatin1String("enex")) return ImportType::Evernote;
    if (ext == QLatin1String("vcf") || ext == QLatin1String("vcard")) return ImportType::VCard;
    if (QFileInfo(path).isDir()) return ImportType::NoteFolder;
    return ImportType::None;
}

// The dialog counts filters from 0 and the enum value is one higher, so the filters in
// ImportDialogFilter must keep the order of ImportType. An index outside the range gives None.
ImportType ImportTypeOfFilter(int filterIndex)
{
    const int kind = filterIndex + 1;
    return kind >= int(ImportType::ByExtension) && kind <= int(ImportType::VCard) ? ImportType(kind) : ImportType::None;
}

QString ImportDialogFilter()
{
    return QStringLiteral(
        "files for importing (*.qdx *.qdxx *.xml *.crd *.txt *.csv *.xmldb *.enex *.vcf);;quiddex (*.qdx *.qdxx);;"
        "xml files (*.xml);;MS cardfile (*.crd);;text files (*.txt *.csv);;XML database (*.xmldb);;"
        "Evernote export (*.enex);;vCard contacts (*.vcf)");
}

// Asks for the file's version first, since versions 1 to 3 and version 4 have different loaders.
// Only the older one reports skipped cards.
bool LoadCardfile_QDX(tCardFile& scratch, const QString& path, int* skipped)
{
    const FileVersion version = GetQDXfileVersion(path);
    switch (version) {
    case FileVersion::Missing: ShowWarning(QStringLiteral("file ") + path + QStringLiteral(" not found")); return false;
    case FileVersion::Unknown:
        ShowWarning(QStringLiteral("file ") + path + QStringLiteral(" is not ") + QStringLiteral("Quiddex") +
                    QStringLiteral(" file"));
        return false;
    case FileVersion::Version1:
    case FileVersion::Version2:
    case FileVersion::Version3: return LoadCardfile_v1_3(scratch, path, skipped);
    case FileVersion::Compressed:
    case FileVersion::Uncompressed: return LoadCardfile_v4(scratch, path);
    }
    return false;
}

namespace {

// Groups count as well, so a file with groups but no cards is still worth merging.
bool HoldsAnything(const tCardFile& scratch)
{
    return scratch.Cards().CardsCount() > 0 || scratch.Groups().Count() > 0;
}

}  // namespace

bool LoadForImport(tCardFile& scratch, const QString& path, ImportType fileType, const TxtWizard& txtWizard,
                   int* skipped)
{
    // Several loaders below are not given `skipped`, so it is cleared here and the caller does not
    // read an old count.
    if (skipped) *skipped = 0;
    if (fileType == ImportType::ByExtension) fileType = ImportTypeOfExtension(path);
    try {
        switch (fileType) {
        case ImportType::CardFile:
            // What a failing loader read before it stopped is still merged.
            return LoadCardfile_QDX(scratch, path, skipped) || HoldsAnything(scratch);
        case ImportType::CardXml: {
            const IoResult r = scratch.LoadFromFile(path);
            if (r) return true;
            // The error is shown even if some cards were read, and those are then merged all the
            // same.
            ShowError(QStringLiteral("file ") + path + QStringLiteral(": ") + r.message);
            return HoldsAnything(scratch);
        }
        case ImportType::Cardfile: return LoadCardfile_CRD(scratch, path);
        case ImportType::DelimitedText: return LoadCardfile_TXT(scratch, path, txtWizard);
        case ImportType::XmlDatabase: return LoadCardfile_XMLDB(scratch, path, skipped);
        case ImportType::Evernote:
        case ImportType::VCard:
        case ImportType::NoteFolder: return LoadNotesForImport(scratch, path, fileType, skipped);
        case ImportType::None:
        case ImportType::ByExtension:
            ShowWarning(QStringLiteral("file ") + path + QStringLiteral(": this kind of file cannot be imported"));
            return false;
        }
    } catch (const std::exception& e) {
        // A loader that gives up half-way: what it read is dropped, not merged.
        ShowError(QStringLiteral("file ") + path + QStringLiteral(" could not be imported: ") +
                  QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// Fits the title to what OneLineTitle allows and, where that cuts text away, keeps the whole title
// in the body. Returns true only for a cut; a title changed without loss is set but returns false.
bool FitTitleToRule(TCard& card)
{
    const QString title = card.Title();
    bool cut = false;
    const QString fitted = OneLineTitle(title, &cut);
    if (fitted == title) return false;
    if (cut && card.XMLtag()) {
        // Line ends become plain newlines, the same separator the body text is read with, so that
        // a body already holding the title is recognised and does not get it twice.
        QString whole = title;
        whole.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        whole.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!cardPlainText(card.XMLtag(), QStringLiteral("\n")).contains(whole)) {
            RichDocument body;
            body.loadFromCard(card.XMLtag());
            // Must be read before the insertion. An empty body gets the title alone, without a
            // blank line after it.
            const bool empty = body.isEmpty();
            body.cursor().movePosition(QTextCursor::Start);
            body.insertText(empty ? whole : whole + QLatin1Char('\n'));
            // The body was loaded into the document above, so the old elements are cleared before
            // it is saved back; otherwise old and new content would stand side by side.
            card.XMLtag()->clearChildren();
            body.saveToCard(card.XMLtag());
            card.CleanUp();
        }
    }
    card.setTitle(fitted);
    return cut;
}

tCardGroup* FindMergeGroup(tCardFile& target, const QString& title) { return target.Groups().FindGroup(title); }

CardMerger::CardMerger(tCardFile& target, DuplicateAsker asker, tCardGroup* currentGroup,
                       std::function<tCardGroup*(const QString&)> createGroup)
    : m_target(target), m_asker(std::move(asker)), m_currentGroup(currentGroup), m_createGroup(std::move(createGroup))
{
    // Taken once, before anything is imported: cards merged into an empty target are not marked,
    // and the copies themselves must not change that.
    m_targetHadCards = target.Cards().CardsCount() > 0;
}

// Cards come first because MergeGroups finds the copies through the sTag values that MergeCards
// leaves behind.
void CardMerger::Merge(tCardFile& scratch)
{
    if (scratch.Cards().CardsCount() > 0) MergeCards(scratch);
    if (scratch.Groups().Count() > 0) MergeGroups(scratch);
}

// Covers the cards the target holds before the merge. Copies are not added later, so two incoming
// cards with the same title are not treated as duplicates of each other.
void CardMerger::indexTargetTitles()
{
    m_byTitle.clear();
    const TCards& cards = m_target.Cards();
    for (int i = 0; i < cards.CardsCount(); ++i) {
        TCard* c = cards.GetCard(i);
        m_byTitle[c->Title()].push_back(c);
    }
}

TCard* CardMerger::firstWithTitle(const QString& title) const
{
    const auto it = m_byTitle.constFind(title);
    return it == m_byTitle.cend() || it->empty() ? nullptr : it->front();
}

void CardMerger::MergeCards(tCardFile& scratch)
{
    indexTargetTitles();
    // All titles are fitted before the first card is merged, so duplicates are looked up by the
    // title a card will really have.
    const int n = scratch.Cards().CardsCount();
    for (int i = 0; i < n; ++i)
        if (FitTitleToRule(*scratch.Cards().GetCard(i))) ++m_titlesCut;
    // The last step reported is n - 1, which is why that is the maximum. Merge calls this only
    // with at least one card.
    ProgressGuard progress(QStringLiteral("Processing Cards"), n - 1, false);
    for (int i = 0; i < n; ++i) {
        SetProgress(i);
        mergeCard(scratch.Cards().GetCard(i));
    }
}

// Looks for an existing group before creating one, so the same group title given for many cards
// leads to one group.
tCardGroup* CardMerger::groupByTitle(const QString& title)
{
    if (tCardGroup* g = FindMergeGroup(m_target, title)) return g;
    return m_createGroup ? m_createGroup(title) : m_target.Groups().AddNewGroup(title);
}

TCard* CardMerger::importCard(TCard* c)
{
    TCard* copy = m_target.Cards().ImportCard(c);
    if (!copy) return nullptr;  // a card without an element has nothing to copy
    if (m_targetHadCards) copy->MarkForSelection();
    c->sTag = copy->UID();
    if (m_currentGroup) m_currentGroup->AddCard(copy);
    ++m_imported;
    return copy;
}

void CardMerger::mergeCard(TCard* c)
{
    // Cleared first, so that every path without an import leaves it empty and MergeGroups passes
    // the card over.
    c->sTag.clear();
    TCard* existing = firstWithTitle(c->Title());
    if (!existing) {
        importCard(c);
        return;
    }
    m_choice.title = c->Title();
    m_choice.renameTo = c->Title() + QStringLiteral(" 1");
    // Once doTheSame is set the asker is no longer called, and the earlier answers decide for this
    // card's title. The suggested new name is refreshed for each duplicate: "Report" becomes
    // "Report 1". Without an asker the values in m_choice apply as they are.
    if (!m_choice.doTheSame && m_asker) m_asker(m_choice);
    const DuplicateDecision d = DecideDuplicate(m_choice, c->ModifiedAt(), existing->ModifiedAt());
    if (!d.import) {
        ++m_skipped;
        return;
    }
    // The pointer leaves the index before the card is deleted, or a later lookup would return a
    // dead card. If the target had two cards of this title, the next incoming one then meets the
    // second.
    if (d.deleteExisting) {
        auto& same = m_byTitle[existing->Title()];
        same.erase(std::find(same.begin(), same.end(), existing));
        m_target.DeleteCard(existing);
    }
    if (d.rename) c->setTitle(d.newTitle);
    TCard* copy = importCard(c);
    if (copy && d.rename) ++m_renamed;
    if (copy && d.deleteExisting) ++m_replaced;
    if (copy && d.joinGroup) {
        // Reached only with a copy in hand, so no group is created for a card that was not
        // imported.
        if (tCardGroup* g = groupByTitle(m_choice.groupTitle)) g->AddCard(copy);
    }
}

// Groups are matched by title. An existing group keeps its description and gains members; only a
// new one takes the description from the scratch file.
void CardMerger::MergeGroups(tCardFile& scratch)
{
    for (int i = 0; i < scratch.Groups().Count(); ++i) {
        const tCardGroup* sg = scratch.Groups().GetGroup(i);
        tCardGroup* g = FindMergeGroup(m_target, sg->Title());
        if (!g) {
            // Without a tab yet: the tabs are added for all new groups at the end.
            g = m_target.Groups().AddNewGroup(sg->Title());
            g->setDescription(sg->Description());
        }
        // A member is followed in two steps: its UID finds the scratch card, and that card's sTag
        // finds the copy in the target. Skipped cards have an empty sTag and do not join.
        for (const QString& uid : sg->Members()) {
            const TCard* sc = scratch.Cards().GetCardbyUID(uid);
            if (!sc || sc->sTag.isEmpty()) continue;
            g->AddCard(m_target.Cards().GetCardbyUID(sc->sTag));
        }
    }
}

}  // namespace qdx
