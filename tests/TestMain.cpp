// Every test program starts pinned: no display, a fixed locale and time zone, and private
// home and config folders, so it passes the same on every machine (run by ctest or by hand)
// and never touches the user's real settings. Built with QDX_TEST_CORE_APPLICATION,
// QDX_TEST_GUI_APPLICATION or QDX_TEST_WIDGETS_APPLICATION it also makes the application object
// the program needs: an event loop, fonts for QTextDocument without widgets, or widgets.

#include <QDir>
#include <QFile>
#if defined(QDX_TEST_WIDGETS_APPLICATION)
#include <QApplication>
#elif defined(QDX_TEST_GUI_APPLICATION)
#include <QGuiApplication>
#elif defined(QDX_TEST_CORE_APPLICATION)
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    // One home per test process: ctest runs tests side by side, and files every running copy
    // shares (the clipboard transfer file, settings) must not pass between them.
    const QByteArray home = QByteArray(QDX_TEST_HOME) + "/p" + QByteArray::number(::getpid());
    struct Pin {
        const char* name;
        QByteArray value;
    };
    const Pin pins[] = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"TZ", "Europe/Berlin"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        {"LANGUAGE", ""},
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + "/.config"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"XDG_CACHE_HOME", home + "/.cache"},
        {"XDG_RUNTIME_DIR", home + "/run"},
        {"XDG_CONFIG_DIRS", home + "/etc-xdg"},
        {"TMPDIR", home + "/tmp"},
        {"QDX_BIN_DIR", QDX_BIN_DIR},
    };
    for (const Pin& p : pins) {
        ::setenv(p.name, p.value.constData(), 1);
    }
    ::tzset();
    QDir().mkpath(QString::fromUtf8(home + "/run"));
    QDir().mkpath(QString::fromUtf8(home + "/tmp"));
    QFile::setPermissions(QString::fromUtf8(home + "/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#if defined(QDX_TEST_WIDGETS_APPLICATION)
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quiddex"));
#elif defined(QDX_TEST_GUI_APPLICATION)
    QGuiApplication app(argc, argv);
#elif defined(QDX_TEST_CORE_APPLICATION)
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromUtf8(home)).removeRecursively();
    return result;
}
