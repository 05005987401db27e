// Writes the "Keyboard keys" help page from the window's and the editor's command tables.

#include "mainwindow/window/KeysPage.h"

#include <QFile>

#include <cstdio>
#include <vector>

// Exits with 2 for a wrong argument count and 1 when the page cannot be opened or a write reports
// an error.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.html\n", argv[0]);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // The main actions and then the view toggles go into one list, since KeysPageHtml takes a
    // single window table beside the editor's.
    std::vector<qdx::MainActionSpec> table(qdx::MainActionSpecs().begin(), qdx::MainActionSpecs().end());
    table.insert(table.end(), qdx::ViewToggleSpecs().begin(), qdx::ViewToggleSpecs().end());
    out.write(qdx::KeysPageHtml(table, qdx::EditorActionSpecs()).toUtf8());
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
