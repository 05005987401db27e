#pragma once

// A main window on private folders, with scripted answers for every question, file dialog and
// dialog of the window.

#include "core/CardModel.h"
#include "mainwindow/window/Tf_Main.h"
#include "settings/tOptions.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedPrompt.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qdx::test {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window over a fresh card file; the prompt and the dialogs answer from their queues.
    Tf_Main& makeWindow(const QStringList& args = {});
    // Shows the window and waits for its start-up steps.
    void showAndStart();
    void trigger(const char* action);
    void closeWindow();

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString cardFolder() const { return loc.DocumentsFolder + QStringLiteral("/Quiddex Files"); }
    QString settingsFile() const { return loc.AppDataFolder + QStringLiteral("/Quiddex/Quiddex Settings.ini"); }
    // A card file with the given titles, groups of the given names (each holding every card)
    // and an optional password. ".qdxx" names give an uncompressed file.
    QString writeCardFile(const QString& name, const QStringList& titles, const QStringList& groups = {},
                          const QString& password = {});
    // Writes f as the named file (relative names land in the test folder); returns its path.
    QString writeFile(tCardFile& f, const QString& name);
    // A shown and started window with that file open.
    void openWindowOn(const QString& fileName);
    QStringList titlesOf(const tCardFile& f) const;
    QStringList shownTexts() const { return prompt.shownTexts(); }

    tLocations loc;
    std::unique_ptr<tOptions> options;
    std::unique_ptr<tCardFile> file;
    std::unique_ptr<Tf_Main> window;
    ScriptedPrompt prompt;
    ScriptedDialogs dialogs;
    // Windows made from now on show the real dialogs instead of the scripted ones.
    bool realDialogs = false;
    bool instanceEnded = false;

private:
    QTemporaryDir m_dir;
    UserPrompt* m_previousPrompt = nullptr;
};

QByteArray ReadBytes(const QString& fileName);
// Reads a card file as the window opens it (its prompts go to the test's prompt) into f.
bool OpenInto(tCardFile& f, const QString& fileName);

}  // namespace qdx::test
