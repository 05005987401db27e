#pragma once

// A label that works like a link: in the system's link colour without underline, red and
// underlined under the mouse pointer. Clicking it runs its command (when it has one) and
// emits clicked().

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

Q_SIGNALS:
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void restyle();
    QPointer<QAction> m_action;
    bool m_hover = false;
};

}  // namespace qdx
