#pragma once

// The Help commands that reach the web or the sample file: Check for Updates, the home page,
// the sample card file and the About box.

#include "tools/VersionCheck.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;

namespace qdx {

class FileWorkflow;
class WebAccess;
class tOptions;

class WebLinksArea : public QObject {
    Q_OBJECT
public:
    WebLinksArea(QWidget& window, FileWorkflow& files, tOptions& options);

    // Opens an address with the desktop's handler; tests catch it.
    std::function<bool(const QString&)> openUrl;
    // Shows a modal dialog; tests look at it instead.
    std::function<void(QDialog&)> runDialog;

    // The maker's site as the settings file names it.
    WebSite Site() const;
    WebAccess& Web() const { return *m_web; }
    VersionCheck* RunningCheck() const { return m_check; }

    void CheckVersion();
    void OpenHomePage();
    void OpenSampleFile();
    void ShowAbout();

Q_SIGNALS:
    void versionChecked(qdx::VersionCheck::Outcome outcome);

private:
    QWidget* m_window;
    FileWorkflow& m_files;
    tOptions& m_options;
    WebAccess* m_web;
    QPointer<VersionCheck> m_check;
};

}  // namespace qdx
