#pragma once

// The small dialogs behind the user-prompt port: the password prompt, the protect dialog, a
// one-line input box and the progress window.

#include "core/Protection.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qdx {

// Asks for the password of a protected file.
class Tf_Password : public QDialog {
    Q_OBJECT
public:
    explicit Tf_Password(QWidget* parent = nullptr);
    void setTexts(const QString& caption, const QString& label);
    // Names the file the password is for (its name without the folder); empty: no file line.
    void setFile(const QString& fileName);
    QString password() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* m_file;
    QLabel* m_label;
    QLineEdit* m_edit;
};

// What the protect dialog accepts: the two typed passwords must be equal. Plain logic, so a
// test checks it without a window.
struct ProtectInput {
    static constexpr int MaxLength = 80;
    static QString MismatchMessage();
    static bool Matches(const QString& password, const QString& confirm) { return password == confirm; }
};

// Sets, changes or removes the password of the open file.
class Tf_Protect : public QDialog {
    Q_OBJECT
public:
    // Result codes besides Accepted and Rejected.
    static constexpr int Unprotect = 2;

    explicit Tf_Protect(QWidget* parent = nullptr);
    // Unprotect is offered only while the file is protected.
    void prepare(bool unprotectEnabled);
    QString password() const;
    // The method shown chosen; one the dialog does not offer (AES-128, AES-192) shows as the
    // strong choice.
    void setMethod(ProtectionMethod method);
    ProtectionMethod method() const;

private:
    void onOk();
    void onUnprotect();
    QLineEdit* m_password;
    QLineEdit* m_confirm;
    QComboBox* m_method;
    QPushButton* m_unprotect;
};

// One line of text.
class InputBox : public QDialog {
    Q_OBJECT
public:
    InputBox(const QString& caption, const QString& label, const QString& initial, QWidget* parent = nullptr);
    QString text() const;

private:
    QLineEdit* m_edit;
};

// The progress window: a borderless tool window with one bar, centred on its parent.
class Tf_progress : public QDialog {
    Q_OBJECT
public:
    explicit Tf_progress(QWidget* parent = nullptr);
    void start(const QString& caption, int maximum);
    void setValue(int value);
    int value() const;
    int maximum() const;
    // The running indicator: one step per second, from the maximum back to the minimum.
    void startTimer();
    bool timerRunning() const;
    void step();

private:
    QProgressBar* m_bar;
    QTimer* m_timer;
};

}  // namespace qdx
