#pragma once

// File > History: the kept versions of the open card file, newest first; the chosen one is
// restored as a copy.

#include "core/CardHistory.h"

#include <QDialog>

#include <optional>
#include <vector>

class QListWidget;

namespace qdx {

class Tf_FileHistory : public QDialog {
    Q_OBJECT
public:
    Tf_FileHistory(std::vector<HistoryVersion> versions, QWidget* parent = nullptr);

    // The version chosen when the dialog was accepted.
    std::optional<HistoryVersion> Chosen() const;

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    std::vector<HistoryVersion> m_versions;
    QListWidget* m_list;
};

}  // namespace qdx
