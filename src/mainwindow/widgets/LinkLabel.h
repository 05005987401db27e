#pragma once

// A label that works like a link: in the system's link colour without underline, red and
// underlined under the mouse pointer. Clicking it runs its command (when it has one) and
// emits clicked(). It is in the Tab order: Enter or Space activate it, and a screen reader
// meets it as a link it can press.

#include <QLabel>
#include <QPointer>

class QAction;

namespace qdx {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    // The label follows the command's enabled state and runs it when clicked.
    void setAction(QAction* action);
    bool hovered() const { return m_hover; }
    // Runs the command and emits clicked(), as a click does.
    void activate();

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void restyle();
    QPointer<QAction> m_action;
    bool m_hover = false;
};

}  // namespace qdx
