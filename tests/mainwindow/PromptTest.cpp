// The Qt side of the user prompt: message boxes, the password and protect dialogs, the file
// dialogs and the progress window, driven by clicking their buttons.

#include "mainwindow/dialogs/PromptDialogs.h"
#include "mainwindow/dialogs/QtPrompt.h"
#include "support/GuiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace qdx::test {
namespace {

using PromptTest = GuiTest;

// Runs `act` on the modal dialog as soon as it is up.
void WhenModal(std::function<void(QWidget*)> act)
{
    // WhenModal returns before the dialog exists, so the timer has to live on the heap and outlast
    // this function. Call WhenModal first and the blocking call after it: the dialog's own event
    // loop is what makes the timer tick. Without a modal widget the timer goes on polling every 10
    // ms and would act on the next one that opens.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before act() runs, because act() may enter another event loop, where a
            // further tick would run it a second time. The timer is deleted later and not here,
            // since it is still emitting the signal and owns the lambda that holds act.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Mnemonic marks are dropped before comparing, so a button "&OK" is found as "OK". Only the copy
// returned by text() changes, not the button. The result is null when no button matches; the tests
// here use it unchecked, so the text must be one the dialog really has.
QAbstractButton* ButtonWithText(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QAbstractButton*>())
        if (b->text().remove('&') == text) return b;
    return nullptr;
}

TEST_F(PromptTest, MessageBoxesShowTheTextAndReturnTheButtonClicked)
{
    QtPrompt qt;
    // One message box per row: the buttons asked for, the caption to click, the value that must
    // come back and the captions that must be on show.
    struct Case {
        Buttons buttons;
        QString click;
        Button expected;
        QStringList shown;
    };
    const Case cases[] = {
        {Button::Ok, "OK", Button::Ok, {"OK"}},
        {Button::Ok | Button::Cancel, "Cancel", Button::Cancel, {"OK", "Cancel"}},
        {Button::Yes | Button::No | Button::Cancel, "No", Button::No, {"Yes", "No", "Cancel"}},
        {Button::Cancel | Button::Retry, "Retry", Button::Retry, {"Retry", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.toStdString());
        QString text;
        QStringList shown;
        // Captures by reference work here because the lambda runs inside message(), while the
        // locals of this pass still exist. What the box shows is copied out before the click,
        // since the click closes it.
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // ASSERT_NE leaves only this lambda, not the test, and needs a function returning
            // void.
            ASSERT_NE(box, nullptr);
            text = box->text();
            for (QAbstractButton* b : box->buttons()) shown << b->text().remove('&');
            ButtonWithText(w, c.click)->click();
        });
        // The text mixes line ends on purpose: the lone \r and the pair \r\n must each come out as
        // one \n, so the pair must not give an empty line.
        EXPECT_EQ(qt.message(MessageKind::Warning, "\"a.qdx\": \rLine two\r\nthree", c.buttons, Button::Ok),
                  c.expected);
        EXPECT_EQ(text, "\"a.qdx\": \nLine two\nthree");
        // Both lists are sorted because Qt orders message box buttons after the platform's habits;
        // only the set of captions counts.
        shown.sort();
        QStringList expected = c.shown;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(PromptTest, PasswordDialogNamesItsFileAndReturnsTheTypedTextOrNothing)
{
    QtPrompt qt;
    QString caption, label, fileLine;
    bool fileShown = false;
    WhenModal([&](QWidget* w) {
        caption = w->windowTitle();
        // The prompt label is recognised by having a buddy, the input field it belongs to, and not
        // by an object name.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->buddy()) label = l->text();
        auto* file = w->findChild<QLabel*>("l_File");
        fileLine = file->text();
        // Visibility has to be read while the dialog is open; once it closes, its children no
        // longer count as visible.
        fileShown = file->isVisible();
        w->findChild<QLineEdit*>("e_Password")->setText("typed");
        ButtonWithText(w, "OK")->click();
    });
    // The full path goes in, but the file line checked below holds only the file name: "File:
    // secret.qdx".
    EXPECT_EQ(qt.password("Password Dialog", "Enter password:", path("secret.qdx")), QString("typed"));
    EXPECT_EQ(caption, "Password Dialog");
    EXPECT_EQ(label, "Enter password:");
    EXPECT_TRUE(fileShown);
    EXPECT_EQ(fileLine, "File: secret.qdx");

    // The second round passes a null file name, so the file label must exist yet stay hidden.
    // fileShown is still true from the first round, so the later check passes only if this lambda
    // has run.
    WhenModal([&](QWidget* w) {
        fileShown = w->findChild<QLabel*>("l_File")->isVisible();
        ButtonWithText(w, "Cancel")->click();
    });
    // Cancel gives an empty optional, which differs from an optional holding an empty text.
    EXPECT_EQ(qt.password("Password Dialog", "Enter password:", QString()), std::nullopt);
    EXPECT_FALSE(fileShown) << "no file, no file line";
}

TEST_F(PromptTest, InputBoxOffersOkOnlyForATitleThatIsNotBlank)
{
    // White space alone counts as blank, tabs included, while " b " passes because a visible
    // character remains between the blanks.
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"   ", false}, {"\t ", false}, {"A", true}, {" b ", true}};
    for (const auto& [initial, enabled] : cases) {
        // The box is built but never run, so no WhenModal is needed: the enabled state can be read
        // without showing it.
        InputBox box(QStringLiteral("New Card"), QStringLiteral("Enter card title"), QString::fromLatin1(initial));
        EXPECT_EQ(ButtonWithText(&box, "OK")->isEnabled(), enabled) << '"' << initial << '"';
    }
    InputBox box(QStringLiteral("Rename Card"), QStringLiteral("Enter new Title"), QStringLiteral("Ann"));
    auto* edit = box.findChild<QLineEdit*>("e_Input");
    // clear() and setText() emit textChanged but not textEdited, so the OK button has to follow
    // changes made by code as well as typing.
    edit->clear();
    EXPECT_FALSE(ButtonWithText(&box, "OK")->isEnabled());
    edit->setText(QStringLiteral("Bob"));
    EXPECT_TRUE(ButtonWithText(&box, "OK")->isEnabled());

    QtPrompt qt;
    // Now the same box through QtPrompt, starting from a null text: OK has to become enabled by
    // the setText() for the click to work.
    WhenModal([&](QWidget* w) {
        w->findChild<QLineEdit*>("e_Input")->setText(QStringLiteral("Cid"));
        ButtonWithText(w, "OK")->click();
    });
    EXPECT_EQ(qt.inputText("New Card", "Enter card title", QString()), QString("Cid"));
}

TEST_F(PromptTest, ProtectDialogChecksTheConfirmationAndOffersUnprotect)
{
    QtPrompt qt;
    bool protectedNow = false;
    // The callback reads protectedNow by reference, so changing the variable further down changes
    // what a later dialog offers without setting the callback again.
    qt.setUnprotectAvailable([&] { return protectedNow; });

    // Mismatch: the error is shown and the dialog stays; Cancel still closes it unchanged.
    bool stillOpen = false;
    // This flag and stillOpen start at the opposite of what is expected, so the checks below fail
    // if the lambda never runs.
    bool unprotectEnabled = true;
    WhenModal([&](QWidget* w) {
        unprotectEnabled = w->findChild<QPushButton*>("b_Unprotect")->isEnabled();
        w->findChild<QLineEdit*>("e_Password")->setText("one");
        w->findChild<QLineEdit*>("Confirm")->setText("two");
        ButtonWithText(w, "OK")->click();
        // click() returns after the OK handler has run, so visibility at this point tells whether
        // the mismatch kept the dialog open. Cancel then has to close it, or newPassword() would
        // not return.
        stillOpen = w->isVisible();
        ButtonWithText(w, "Cancel")->click();
    });
    EXPECT_EQ(qt.newPassword("Protect file"), std::nullopt);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(unprotectEnabled);
    EXPECT_EQ(shownTexts(),
              QStringList{"The passwords you typed do not match. Please type and confirm password again."});

    WhenModal([&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Protect file");
        EXPECT_EQ(w->findChild<QLineEdit*>("e_Password")->maxLength(), 80);
        EXPECT_EQ(w->findChild<QLineEdit*>("e_Password")->echoMode(), QLineEdit::Password);
        w->findChild<QLineEdit*>("e_Password")->setText("same");
        w->findChild<QLineEdit*>("Confirm")->setText("same");
        ButtonWithText(w, "OK")->click();
    });
    EXPECT_EQ(qt.newPassword("Protect file"), QString("same"));

    // From here on the callback reports a protected file, which enables the Unprotect button
    // clicked below.
    protectedNow = true;
    WhenModal([&](QWidget* w) {
        // The round before typed "same"; a new dialog must not bring it back.
        EXPECT_TRUE(w->findChild<QLineEdit*>("e_Password")->text().isEmpty());
        ButtonWithText(w, "Unprotect")->click();
    });
    // The comparison holds only for an optional that has a value. Unprotect therefore returns an
    // empty text, while Cancel returns no value at all: callers must tell the two apart, as one
    // removes the protection and the other changes nothing.
    EXPECT_EQ(qt.newPassword("Protect file"), QString());
}

TEST_F(PromptTest, ProtectDialogOffersTheMethodWithItsExplanation)
{
    QtPrompt qt;
    // One run of the dialog: the method passed in, the entry selected at the start, the entry
    // picked by the test and the method that must come back.
    struct Case {
        ProtectionMethod offered;
        const char* shown;
        int choose;  // index to choose, -1: leave it
        ProtectionMethod chosen;
    };
    // Index 0 is the strong entry and index 1 the compatible one. The first two rows accept what
    // is preselected, the next two switch to the other: ZipCrypto offered with index 0 chosen
    // returns Aes256.
    const Case cases[] = {
        {ProtectionMethod::Aes256, "Strong (AES-256)", -1, ProtectionMethod::Aes256},
        {ProtectionMethod::ZipCrypto, "Compatible (traditional zip encryption, weak)", -1, ProtectionMethod::ZipCrypto},
        {ProtectionMethod::ZipCrypto, "Compatible (traditional zip encryption, weak)", 0, ProtectionMethod::Aes256},
        {ProtectionMethod::Aes256, "Strong (AES-256)", 1, ProtectionMethod::ZipCrypto},
        // Read from another program's file; the dialog offers the strong method in its place.
        {ProtectionMethod::Aes128, "Strong (AES-256)", -1, ProtectionMethod::Aes256},
    };
    for (const auto& c : cases) {
        QString shown, explanation;
        QStringList items;
        WhenModal([&](QWidget* w) {
            auto* method = w->findChild<QComboBox*>("cb_Method");
            // Entries, selection and explanation are read before the choice is made, so they show
            // the state the dialog opened with.
            for (int i = 0; i < method->count(); ++i) items << method->itemText(i);
            shown = method->currentText();
            explanation = w->findChild<QLabel*>("lbl_MethodExplanation")->text();
            if (c.choose >= 0) method->setCurrentIndex(c.choose);
            w->findChild<QLineEdit*>("e_Password")->setText("pw");
            w->findChild<QLineEdit*>("Confirm")->setText("pw");
            ButtonWithText(w, "OK")->click();
        });
        const std::optional<ProtectChoice> choice = qt.protectFile("Protect file", c.offered);
        // Stops the test when the dialog gave nothing, since the lines below dereference the
        // optional.
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->password, "pw");
        EXPECT_EQ(choice->method, c.chosen) << c.shown;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(items, (QStringList{"Strong (AES-256)", "Compatible (traditional zip encryption, weak)"}));
        // The explanation must name both sides whichever method is preselected, so it is checked
        // in the rows that start with ZipCrypto too.
        EXPECT_TRUE(explanation.contains("AES-256") && explanation.contains("older card-file programs"))
            << explanation.toStdString();
    }

    // Cancel gives nothing; Unprotect an empty password.
    WhenModal([](QWidget* w) { ButtonWithText(w, "Cancel")->click(); });
    EXPECT_EQ(qt.protectFile("Protect file", ProtectionMethod::Aes256), std::nullopt);
    qt.setUnprotectAvailable([] { return true; });
    WhenModal([](QWidget* w) { ButtonWithText(w, "Unprotect")->click(); });
    const std::optional<ProtectChoice> off = qt.protectFile("Protect file", ProtectionMethod::Aes256);
    ASSERT_TRUE(off);
    // As with newPassword(), Unprotect is a value with an empty password, not a missing one.
    EXPECT_TRUE(off->password.isEmpty());
}

TEST_F(PromptTest, FileDialogsStartWhereAskedAndReturnTheFileAndItsFilter)
{
    QtPrompt qt;
    const QString existing = writeCardFile("a.qdx", {"A"});
    // ";;" separates the filters, so the qdx filter has index 0 and "any file (*)" index 1. The
    // last field is the suffix added to names typed without one.
    const FileRequest request{"Import", path(""), "qdx file (*.qdx);;any file (*)", {}, "qdx"};
    struct Shown {
        QString caption, folder;
        QStringList filters;
        bool save = false;
    } shown;
    // Picks the file under the filter and accepts, or cancels when file is empty.
    const auto answer = [&shown](const QString& file, const QString& filter) {
        // File and filter are captured by value because answer() returns before the dialog opens,
        // when temporaries such as path("new") are already gone. Only shown, which lives as long
        // as the test, is held by reference.
        WhenModal([&shown, file, filter](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            // Copied at once, as the dialog is not available to the test after it returns.
            shown = {dlg->windowTitle(), dlg->directory().absolutePath(), dlg->nameFilters(),
                     dlg->acceptMode() == QFileDialog::AcceptSave};
            if (file.isEmpty()) return dlg->reject();
            dlg->selectNameFilter(filter);
            // Typed: selectFile() leaves a focused name box alone, and focus arrives when it will.
            dlg->findChild<QLineEdit*>("fileNameEdit")->setText(file);
            static_cast<QDialog*>(dlg)->accept();  // public there, and still the file dialog's own
        });
    };

    answer(existing, "any file (*)");
    const std::optional<FileChoice> opened = qt.chooseOpenFile(request);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->path, existing);
    // The index counts from zero in the order of the request: the second filter was selected, so
    // 1.
    EXPECT_EQ(opened->filterIndex, 1);
    EXPECT_EQ(shown.caption, "Import");
    EXPECT_EQ(shown.folder, QDir(path("")).absolutePath());
    EXPECT_EQ(shown.filters, (QStringList{"qdx file (*.qdx)", "any file (*)"}));
    EXPECT_FALSE(shown.save);

    // A name typed without an extension gets the default suffix.
    answer(path("new"), "qdx file (*.qdx)");
    const std::optional<FileChoice> saved = qt.chooseSaveFile(request);
    ASSERT_TRUE(saved.has_value());
    // The name typed was "new"; the suffix "qdx" makes it "new.qdx".
    EXPECT_EQ(saved->path, path("new.qdx"));
    EXPECT_EQ(saved->filterIndex, 0);
    EXPECT_TRUE(shown.save);

    // An empty file makes the lambda reject the dialog, which must come back as no choice.
    answer({}, {});
    EXPECT_EQ(qt.chooseOpenFile(request), std::nullopt);

    // A folder that is not there is no file name either: the name box stays empty.
    QString nameBox = QStringLiteral("<not shown>");
    WhenModal([&nameBox](QWidget* w) {
        nameBox = w->findChild<QLineEdit*>("fileNameEdit")->text();
        qobject_cast<QFileDialog*>(w)->reject();
    });
    qt.chooseOpenFile({"Open", path("Quiddex Files"), "any file (*)", {}, "qdx"});
    // nameBox began as "<not shown>", so an empty text also proves that the dialog came up and was
    // read.
    EXPECT_EQ(nameBox, "");
}

TEST_F(PromptTest, SaveDialogAsksTheRequestsQuestionOnceBeforeItsOwnReplaceQuestion)
{
    QtPrompt qt;
    const QString sample = writeCardFile("Sample.qdx", {"A"});
    const QString other = writeCardFile("other.qdx", {"B"});
    QStringList events;
    // What the request answers for the sample: true accepts the name, false refuses it, and no
    // value leaves the decision to the dialog.
    std::optional<bool> reply;
    FileRequest request{"Save As", path(""), "qdx file (*.qdx)", {}, "qdx"};
    // Each call is recorded before the answer, so asking twice would show up as two events. Names
    // other than the sample get no answer.
    request.confirm = [&](const QString& name) {
        events << "asked " + QFileInfo(name).fileName();
        return name == sample ? reply : std::nullopt;
    };
    // Types the name and presses Save; a message box coming up is recorded and answered Yes.
    // A dialog still open after that is cancelled.
    const auto saveAs = [&](const QString& name) {
        events.clear();
        // A second timer is needed because accept() blocks while a message box is open, and the
        // WhenModal timer has already stopped by then. This one ticks in the event loop of that
        // box.
        QTimer boxes;
        boxes.setInterval(10);
        QObject::connect(&boxes, &QTimer::timeout, [&] {
            // The active modal widget may be the file dialog itself; the cast gives null for it,
            // so only message boxes are answered.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Only the first line of the question is recorded, which keeps the rest of its
                // wording out of the test.
                events << "replace? " + box->text().section('\n', 0, 0);
                ButtonWithText(box, "Yes")->click();
            }
        });
        WhenModal([&, name](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->findChild<QLineEdit*>("fileNameEdit")->setText(name);
            boxes.start();
            static_cast<QDialog*>(dlg)->accept();
            boxes.stop();
            // Still visible after accept() means the name was refused. The dialog has to be
            // rejected here, or chooseSaveFile() would keep waiting.
            if (dlg->isVisible()) {
                events << "still open";
                dlg->reject();
            }
        });
        return qt.chooseSaveFile(request);
    };

    // The sample: one question, which also answers the replace question.
    reply = true;
    std::optional<FileChoice> chosen = saveAs(sample);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, sample);
    // The file exists, yet there is no "replace?" event: a true from the request stands in for the
    // dialog's own question.
    EXPECT_EQ(events, QStringList{"asked Sample.qdx"});

    // No to it: the dialog stays for another name.
    reply = false;
    EXPECT_EQ(saveAs(sample), std::nullopt);
    EXPECT_EQ(events, (QStringList{"asked Sample.qdx", "still open"}));

    // Any other existing file: only the dialog's own replace question.
    chosen = saveAs(other);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->path, other);
    // The request is asked about this name too, but gives no answer, so the dialog's replace
    // question follows.
    EXPECT_EQ(events, (QStringList{"asked other.qdx", "replace? other.qdx already exists."}));
}

TEST_F(PromptTest, ProgressWindowStepsAndWrapsAround)
{
    QWidget parent;
    QtPrompt qt;
    qt.setParentWindow(&parent);
    // The range runs from 0 to 3. The value goes to 2, ignores 7, steps to 3 and from the end
    // wraps to 0.
    qt.showProgress("Saving file", 3);
    Tf_progress* p = qt.progressWindow();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->windowTitle(), "Saving file");
    qt.setProgress(2);
    EXPECT_EQ(p->value(), 2);
    qt.setProgress(7);  // outside the range: ignored
    EXPECT_EQ(p->value(), 2);
    qt.startProgressTimer();
    EXPECT_TRUE(p->timerRunning());
    // Steps are made by hand, so the test need not wait for the timer to tick.
    p->step();
    EXPECT_EQ(p->value(), 3);
    p->step();
    EXPECT_EQ(p->value(), 0);
    qt.hideProgress();
    EXPECT_EQ(qt.progressWindow(), nullptr);
}

TEST_F(PromptTest, TheWindowTakesNoInputWhileTheProgressWindowIsOpen)
{
    QWidget parent;
    // The button is created before show(): a child added to a window already on screen would stay
    // hidden.
    auto* button = new QPushButton(QStringLiteral("Delete"), &parent);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    parent.show();
    // The clicks go to the native window, so it has to exist and be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    // Clicks as the window system delivers them, so modality applies.
    const auto click = [&] {
        // The position is in the coordinates of the window, hence the mapping from the button's
        // centre.
        QTest::mouseClick(parent.windowHandle(), Qt::LeftButton, {}, button->mapTo(&parent, button->rect().center()));
    };
    QtPrompt qt;
    qt.setParentWindow(&parent);
    qt.showProgress("Processing Cards", 10);
    click();
    qt.setProgress(5);
    // Checked after setProgress() as well, so a click held back and delivered during the update
    // would be noticed.
    EXPECT_EQ(clicks, 0);
    qt.hideProgress();
    click();
    // One and not two: the click made during the progress window was dropped, not kept for later.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace qdx::test
