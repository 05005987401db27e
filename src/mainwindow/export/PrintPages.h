#pragma once

// Printing a long document. The layout's coordinates are 32-bit fixed point: laid out whole,
// a document of more than about 2,400 pages at the printer's 1200 dpi (about 34,000 at the
// screen's resolution) overflows them and prints as one blank page. So the document is copied
// in parts of a bounded size, each part is laid out on a worker thread at the screen's
// resolution, and the pages of the parts are then drawn one after the other, scaled to the
// printer. Every part starts on a new page; the cut is put before a page break where there is
// one.

#include <QList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace qdx {

class PrintPages {
public:
    // Copies the document in parts and starts laying them out in pages of the printer's size.
    PrintPages(const QTextDocument& document, const QPagedPaintDevice& printer);
    // An unfinished layout stops after the part it is in; its copies go with it.
    ~PrintPages();
    PrintPages(const PrintPages&) = delete;
    PrintPages& operator=(const PrintPages&) = delete;

    // Calls waiting(partsDone, parts) on this thread until the layout is done, first before
    // looking; false (and nothing to draw) as soon as waiting() returns false.
    bool Wait(const std::function<bool(int, int)>& waiting);
    // Once Wait() returned true: the parts, and all their pages; -1 when a part was too long to
    // lay out even on its own.
    int Parts() const;
    int PageCount() const;
    // Draws every page; progress(done, count) is called before each page, and false from it
    // stops there. False when there is nothing to draw, the printer cannot be painted on or the
    // run was stopped.
    bool Paint(QPagedPaintDevice& printer, const std::function<bool(int, int)>& progress) const;

    // Waits for the layouts left running (the application does at quit).
    static void WaitForAbandoned();

    struct Job;

private:
    std::shared_ptr<Job> m_job;
    bool m_laidOut = false;
};

}  // namespace qdx
