#pragma once

// Card > History: the kept versions of the shown card, each with its date and title, and the
// chosen one's text against the card's text now; restores it as the body or as a new card.

#include "core/CardHistory.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QTextBrowser;

namespace qdx {

class HistoryArea;

class Tf_CardHistory : public QDialog {
    Q_OBJECT
public:
    Tf_CardHistory(HistoryArea& area, CardVersions versions, QWidget* parent = nullptr);

    // The diff of the chosen version shown, as HTML lines: removed are the version's, added now's.
    void ShowVersion(int row);

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    void Restore(bool asNew);

    HistoryArea& m_area;
    CardVersions m_versions;
    QListWidget* m_list;
    QTextBrowser* m_diff;
    QPushButton* m_restoreBody;
    QPushButton* m_restoreNew;
};

}  // namespace qdx
