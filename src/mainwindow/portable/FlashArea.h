#pragma once

// The Tools command that puts the program and card files on a removable drive.

#include "mainwindow/portable/Tf_flash.h"

#include <QObject>

#include <functional>

namespace qdx {

class tOptions;

class FlashArea : public QObject {
    Q_OBJECT
public:
    FlashArea(QWidget& window, tOptions& options, QStringList helpFolders);

    // What the wizard is given on this computer: the installed program and its data.
    FlashSetup Setup() const;
    // Shows the wizard modally; tests drive it instead.
    std::function<void(Tf_flash&)> runWizard;
    // Tests stand folders in for drives here.
    std::function<void(FlashSetup&)> adjustSetup;

    void ShowWizard();

private:
    QWidget* m_window;
    tOptions& m_options;
    QStringList m_helpFolders;
};

}  // namespace qdx
