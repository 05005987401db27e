#pragma once

// The "Call Progress" window of a modem call: what the dialer is doing, the modem's answers,
// and Hang up / Cancel. It never blocks the main window; closing it cancels the call.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qdx {

class ModemDialer;

class CallProgress : public QDialog {
    Q_OBJECT
public:
    CallProgress(ModemDialer& dialer, const QString& number, QWidget* parent);

    QLabel* Status() const { return m_status; }
    QPlainTextEdit* Answers() const { return m_answers; }
    QPushButton* HangUpButton() const { return m_hangUp; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void reject() override;

private:
    ModemDialer& m_dialer;
    QLabel* m_status = nullptr;
    QPlainTextEdit* m_answers = nullptr;
    QPushButton* m_hangUp = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_over = false;
};

}  // namespace qdx
