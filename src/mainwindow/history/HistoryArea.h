#pragma once

// Card > History and File > History: the versions kept of the open file (core/CardHistory)
// shown, compared with the card as it is, and restored as its body, as a new card or, for a
// whole version, as a copy beside the open file.

#include "core/CardHistory.h"

#include <QObject>
#include <QStringList>

#include <vector>

class QWidget;

namespace qdx {

class CardCommands;
class CardPane;
class FileWorkflow;
class OpenCardFile;
class tOptions;

class HistoryArea : public QObject {
    Q_OBJECT
public:
    HistoryArea(QWidget& window, OpenCardFile& open, tOptions& options, CardPane& pane, CardCommands& commands,
                FileWorkflow& files);

    QString Folder() const;
    // The versions in which the shown card differs from the next newer one.
    CardVersions CurrentCardVersions();
    // The text of the shown card, and of the card in a version (empty when it cannot be read).
    QStringList CurrentCardLines();
    QStringList VersionLines(const CardVersion& version) const;
    // The version's body as the shown card's body, or the version's card as a new card.
    bool RestoreCardVersion(const CardVersion& version, bool asNew);
    // A whole version as a card file at target: never the open file.
    bool RestoreFileVersionAs(const HistoryVersion& version, const QString& target);

    void CardHistoryCommand();
    void FileHistoryCommand();

Q_SIGNALS:
    void helpRequested(const QString& topic);

private:
    QWidget& m_window;
    OpenCardFile& m_open;
    tOptions& m_options;
    CardPane& m_pane;
    CardCommands& m_commands;
    FileWorkflow& m_files;
};

}  // namespace qdx
