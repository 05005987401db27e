#include <QGuiApplication>

#include <gtest/gtest.h>

// QTextDocument lays text out with fonts, which needs the GUI application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
