#pragma once

// The RTF reader's parser. RtfReader.cpp reads the tokens, the control words and the text;
// RtfStructure.cpp makes the paragraphs, tables, pictures and styles of the document from what
// was read.

#include "richtext/RichDocument.h"
#include "richtext/RichInternal.h"
#include "richtext/StyleSheet.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace qdx::rtf {

enum class Dest {
    Normal,
    Skip,
    FontTable,
    ColorTable,
    Pict,
    FldInst,
    FldRslt,
    ListTable,
    ListOverride,
    Pn,
    Object,
    Shape,       // a drawing shape: only its picture (the "pib" property) is read
    ShapeName,   // \sn of a shape property
    LevelText,   // \leveltext of a list level
    PnText,      // \pntxtb or \pntxta of a Word 6 number
    StyleSheet,  // only the names of paragraph styles are read, to know the headings
};

struct CharProps {
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    ScriptType script = ScriptType::Normal;
    int up = 0;  // half points, negative down
    int fg = 0, bg = 0;
    int spacing = 0, scale = 100;
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    int align = 0;  // ParaAlignment
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false, keep = false, keepn = false, pagebb = false, intbl = false;
    int itap = 0;  // the depth of nested tables the paragraph is in
    // Borders: a paragraph with a bottom border and no other stands for a horizontal line.
    bool borderBottom = false, borderOther = false;
    int borderSide = 0;  // the side the border words that follow describe: 1 bottom, 2 another, -1 a cell's
    int ls = -1, ilvl = 0;
    int pnType = -1, pnStart = 1;
    QString pnBefore, pnAfter;  // \pntxtb, \pntxta
    int pnLevel = 0;            // \pnlvl: a Word 6 outline level, 1-9
    int cbpat = 0;
    int outline = -1;  // \outlinelevel: a heading
    int style = 0;     // \s
    int tabAlign = 0;
    QString tabLeader;
    QList<TabStop> tabs;
};

struct State {
    Dest dest = Dest::Normal;
    CharProps chr;
    ParaProps para;
    int uc = 1;
    int field = -1;
    QString tag;
    bool star = false;
    bool note = false;       // inside a footnote's text
    bool pnAfter = false;    // a PnText group is \pntxta
    int pnSection = 0;       // a \pnseclvl group: the outline level it defines
    bool nestProps = false;  // inside \nesttableprops: the row defined is a nested table's
};

struct Run {
    enum Kind { Text, Picture } kind = Text;
    QString text;
    CharProps chr;
    QString tag;
    PictureData picture;
};

struct NestedTable;

struct Para {
    int paraNo = 0;
    int styleNo = 0;
    int listNo = -1, level = 0;
    int number = -1;  // a numbered item's number, counted through the document, and the
    QString prefix;   // numbers of the levels above it as its level text shows them
    bool pageBreak = false;
    bool rule = false;  // a horizontal line ends it
    QList<Run> runs;
    std::shared_ptr<const NestedTable> table;  // instead of runs: a table nested in a cell
};

struct CellDef {
    bool hMergeFirst = false, hMerge = false, vMergeFirst = false, vMerge = false;
    int right = -1;                                 // \cellx: the cell's right boundary in twips
    int background = 0, pattern = 0, shading = -1;  // \clcbpat, \clcfpat, \clshdng
};

struct TableRow {
    QList<QList<Para>> cells;
    QList<CellDef> defs;
    int left = 0;  // \trleft
};

struct NestedTable {
    QList<TableRow> rows;
};

// A table being read, and the cell and row being read in it.
struct TableLevel {
    QList<Para> cell;
    TableRow row;
    QList<TableRow> rows;
};

struct Font {
    QString name;
    int charset = -1;  // none given
};

struct Pict {
    QString format;
    QString unsupported;  // the name of a kind we do not show (WMF, EMF, ...)
    bool inShape = false;
    QByteArray hex;
    QByteArray bin;
    int wgoal = 0, hgoal = 0, scalex = 100, scaley = 100, w = 0, h = 0;
};

struct LevelDef {
    int nfc = 0;
    int start = 1;
    int li = 0, fi = 0;
    QString text;  // \leveltext without its length: number placeholders are the characters 0-8
};

struct ListDef {
    QList<LevelDef> levels;
};

struct Shape {
    int left = 0, top = 0, right = 0, bottom = 0;
    QString propertyName;
};

constexpr int kMaxColumns = 64;
constexpr int kMaxRows = 20000;
constexpr int kMaxNesting = 16;  // tables in tables

class Parser {
public:
    Parser(RichDocument& doc, QString& error);
    bool run(const QByteArray& data);

private:
    // Reading (RtfReader.cpp).
    bool fail(const QString& why);
    bool parse();
    bool controlWord();
    bool binary(int n);
    bool controlSymbol(char c);
    bool handleWord(std::string_view w, bool hasParam, int n);
    bool dest(Dest d);
    bool pictWord(std::string_view w, int n, bool star);
    bool shapeWord(std::string_view w, int n, bool star);
    bool fontWord(std::string_view w, int n, bool star);
    bool colorWord(std::string_view w, int n);
    bool listWord(std::string_view w, int n, bool star);
    bool pnWord(std::string_view w, int n, bool star);
    void startNote();
    void endNote();
    void popGroup();
    void plainBytes(const char* b, const char* e);
    QString codePageOf(int font) const;
    void textBytes(const char* b, const char* e);
    void flushAnsi();
    void text(const QString& t);
    static QString hyperlinkTarget(const QString& inst);

    // The control words read in the text, each with what it does.
    struct Words;

    // What was read, made into the document (RtfStructure.cpp).
    struct Placed {
        int column = 0, span = 1;
        bool dropped = false;  // merged into the cell before it
    };
    void picture();
    int textStyle(const CharProps& c, const QString& tag);
    int paraStyle(const ParaProps& p);
    static QByteArray paraKey(const ParaStyle& s);
    int plainParaStyle(const ParaStyle& s);
    static ListLevel listLevel(const LevelDef& d);
    int listStyle(const ParaProps& p, int* level);
    void numberItem(const ParaProps& pp, Para& p);
    void keepNumber(detail::BodyBuilder& b, const Para& p);
    Para takeParagraph();
    void endParagraph();
    static int tableDepth(const ParaProps& p);
    int pendingDepth() const;
    void openTables(int depth);
    void closeTables(int depth);
    void endCell(int depth);
    void endRow(int depth);
    static QList<QList<Placed>> placeCells(const QList<TableRow>& rows, int* columns);
    QColor cellColor(const CellDef& d) const;
    void flushTable();
    QTextTable* emitTable(detail::BodyBuilder& b, const QList<TableRow>& rows);
    void emitParagraph(detail::BodyBuilder& b, const Para& p);
    void finish();
    StyleSheetIndex& styles();

    RichDocument& m_doc;
    QString& m_error;
    detail::BodyBuilder m_builder;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    QList<State> m_stack;
    int m_skip = 0;
    int m_skippedDepth = 0;  // groups open inside a skipped one
    QString m_codePage;
    QString m_ansiCp;
    QByteArray m_ansi;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    int m_curFont = 0;
    bool m_fontDone = false;
    QList<QColor> m_colors;
    QColor m_color = QColor(0, 0, 0);
    bool m_colorStarted = false;
    QList<QString> m_fields;
    Pict m_pict;
    Shape m_shape;
    struct NoteStash {
        Para para;
        ParaProps props;
        CharProps chr;
    } m_noteStash;
    QList<Para> m_notes;
    int m_noteNo = 0;
    int m_rowLeft = 0;
    QHash<int, int> m_listStyleByLs;  // \ls to our list style
    // The counters of a list (a \ls, or Word 6 numbers of one kind) go on across the
    // paragraphs between its items.
    struct Counters {
        int n[9] = {};
        bool used[9] = {};
    };
    QHash<int, Counters> m_lsCounters;
    QHash<QString, int> m_pnCounters;
    Counters m_pnOutline;
    std::array<ParaProps, 9> m_pnSections;  // \pnseclvl 1-9
    // The list style an item of a list style and level last took, to start from a number.
    QHash<QPair<int, int>, int> m_numberedStyle;
    QSet<int> m_headingStyles;
    QHash<int, QString> m_styleNames;  // \s number to its name in the style sheet
    int m_sheetStyle = -1;
    QHash<int, int> m_plainStyleFor;  // a heading style to the plain style of the same look
    QHash<int, ListDef> m_lists;
    ListDef m_listDef;
    QHash<int, int> m_overrides;
    int m_overrideListId = -1;
    QHash<QByteArray, int> m_textCache;
    QHash<QByteArray, int> m_paraCache;  // of paragraphs that are not headings
    // Made at the first style, once the sheet the document starts from is in place.
    std::optional<StyleSheetIndex> m_styleIndex;
    Para m_para;
    ParaProps m_paraProps;
    CharProps m_paraChr;
    bool m_pageBreak = false;
    bool m_lastWasTable = false;
    QList<TableLevel> m_tables;  // the outer table first
    QList<CellDef> m_defs;
    CellDef m_pendingDef;
    struct RowDefinition {
        QList<CellDef> defs;
        CellDef pending;
        int left = 0;
    } m_outerRow;  // kept while a nested table's row is defined
};

}  // namespace qdx::rtf
