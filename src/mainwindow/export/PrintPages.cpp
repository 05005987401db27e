#include "mainwindow/export/PrintPages.h"

#include "richtext/ObjectPlaceholder.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QSemaphore>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QThread>

#include <atomic>

namespace qdx {

namespace {

// A part far below the layout's limit at the screen's resolution, for all but freak cards.
constexpr int kPartBlocks = 2000;
constexpr int kPartCharacters = 1000000;

// Layouts still running; the fonts they use go with the application, so it waits for them.
QList<QThread*>& Running()
{
    static QList<QThread*> running;
    return running;
}

// Where the parts begin: positions of top-level blocks, a block with a page break before it
// preferred once a part is half full.
QList<int> PartStarts(const QTextDocument& d)
{
    QList<int> starts{0};
    int blocks = 0;
    int start = 0;
    for (QTextFrame::iterator it = d.rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        if (!b.isValid()) {  // a table or another frame, never cut
            ++blocks;
            continue;
        }
        const int chars = b.position() - start;
        const bool full = blocks >= kPartBlocks || chars >= kPartCharacters;
        const bool half = blocks >= kPartBlocks / 2 || chars >= kPartCharacters / 2;
        const bool pageBreak = b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        if (b.position() > start && (full || (half && pageBreak))) {
            starts << b.position();
            start = b.position();
            blocks = 0;
        }
        ++blocks;
    }
    return starts;
}

// A document holding the range [from, to) of d, with d's defaults and the pictures it uses.
// It has no layout yet: that is made on the worker.
QTextDocument* CopyPart(const QTextDocument& d, int from, int to)
{
    auto* part = new QTextDocument;
    part->setDefaultFont(d.defaultFont());
    part->setDefaultTextOption(d.defaultTextOption());
    part->setDefaultStyleSheet(d.defaultStyleSheet());
    part->setUseDesignMetrics(d.useDesignMetrics());
    part->setIndentWidth(d.indentWidth());
    part->setUndoRedoEnabled(false);
    QTextCursor range(const_cast<QTextDocument*>(&d));
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    QTextCursor into(part);
    into.beginEditBlock();
    into.insertFragment(range.selection());
    into.endEditBlock();
    QSet<QString> pictures;
    for (QTextBlock b = part->begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QTextCharFormat cf = f.fragment().charFormat();
            if (cf.isImageFormat()) pictures.insert(cf.toImageFormat().name());
        }
    for (const QString& name : pictures) {
        const QVariant picture = d.resource(QTextDocument::ImageResource, QUrl(name));
        if (picture.isValid()) part->addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }
    return part;
}

}  // namespace

// The parts are laid out and freed on the worker, so their layouts' timers stay on one thread.
struct PrintPages::Job {
    QList<QTextDocument*> parts;
    std::atomic<int> done{0};
    std::atomic<bool> abandoned{false};
    bool overflow = false;
    QSemaphore laidOut;
    QSemaphore released;
};

void PrintPages::WaitForAbandoned()
{
    for (QThread* t : Running()) t->wait();
}

PrintPages::PrintPages(const QTextDocument& document, const QPagedPaintDevice& printer) : m_job(std::make_shared<Job>())
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const QSizeF page(printer.width() * dpi / printer.logicalDpiX(), printer.height() * dpi / printer.logicalDpiY());
    // The 2 cm the toolkit's own printing keeps inside the printer's margins.
    const qreal margin = 2 / 2.54 * dpi;

    QList<int> starts = PartStarts(document);
    starts << document.characterCount() - 1;
    // Each part ends before the paragraph mark that separates it from the next.
    for (int i = 0; i + 1 < starts.size(); ++i)
        m_job->parts << CopyPart(document, starts[i], i + 2 < starts.size() ? starts[i + 1] - 1 : starts[i + 1]);

    QThread* worker = QThread::create([job = m_job, page, margin] {
        for (QTextDocument* part : job->parts) {
            if (job->abandoned) break;     // the rest is laid out for no one
            ShowObjectPlaceholders(part);  // as the editor shows objects of other programs
            part->setDocumentMargin(margin);
            part->setPageSize(page);
            if (part->documentLayout()->documentSize().height() < 0) job->overflow = true;
            ++job->done;
        }
        job->laidOut.release();
        job->released.acquire();
        qDeleteAll(job->parts);
    });
    for (QTextDocument* part : m_job->parts) part->moveToThread(worker);
    static const bool waitsAtQuit = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &PrintPages::WaitForAbandoned);
        return true;
    }();
    Q_UNUSED(waitsAtQuit);
    Running().append(worker);
    QObject::connect(worker, &QThread::finished, qApp, [worker] {
        Running().removeOne(worker);
        worker->deleteLater();
    });
    worker->start();
}

PrintPages::~PrintPages()
{
    m_job->abandoned = true;
    m_job->released.release();
}

bool PrintPages::Wait(const std::function<bool(int, int)>& waiting)
{
    while (!m_laidOut) {
        if (waiting && !waiting(m_job->done, int(m_job->parts.size()))) return false;
        m_laidOut = m_job->laidOut.tryAcquire(1, 30);
    }
    return true;
}

int PrintPages::Parts() const { return m_laidOut ? int(m_job->parts.size()) : 0; }

int PrintPages::PageCount() const
{
    if (!m_laidOut) return 0;
    if (m_job->overflow) return -1;
    int count = 0;
    for (const QTextDocument* part : m_job->parts) count += part->pageCount();
    return count;
}

bool PrintPages::Paint(QPagedPaintDevice& printer, const std::function<bool(int, int)>& progress) const
{
    const int count = PageCount();
    if (count <= 0) return false;
    QPainter p(&printer);
    if (!p.isActive()) return false;
    int done = 0;
    for (const QTextDocument* part : m_job->parts) {
        const QSizeF page = part->pageSize();
        QAbstractTextDocumentLayout* layout = part->documentLayout();
        for (int i = 0; i < part->pageCount(); ++i, ++done) {
            if (progress && !progress(done, count)) return false;
            if (done > 0) printer.newPage();
            const QRectF view(0, i * page.height(), page.width(), page.height());
            p.save();
            p.scale(printer.width() / page.width(), printer.height() / page.height());
            p.translate(0, -view.top());
            p.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = view;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            layout->draw(&p, ctx);
            p.restore();
            // The page number in the bottom margin, at its right end, as the toolkit prints it.
            const QString number = QString::number(done + 1);
            const QFontMetricsF fm(part->defaultFont(), &printer);
            const qreal scale = printer.width() / page.width();
            p.setFont(QFont(part->defaultFont(), &printer));
            p.setPen(Qt::black);
            p.drawText(QPointF(printer.width() - part->documentMargin() * scale - fm.horizontalAdvance(number),
                               printer.height() - part->documentMargin() * scale + fm.ascent() +
                                   5 * printer.logicalDpiY() / 72.0),
                       number);
        }
    }
    return true;
}

}  // namespace qdx
