#include "mainwindow/widgets/LinkLabel.h"

#include "settings/Colors.h"

#include <QAction>
#include <QMouseEvent>

namespace qdx {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    restyle();
}

void LinkLabel::setAction(QAction* action)
{
    m_action = action;
    if (!action) return;
    setEnabled(action->isEnabled());
    connect(action, &QAction::changed, this, [this] {
        if (m_action) setEnabled(m_action->isEnabled());
    });
}

void LinkLabel::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    restyle();
    QLabel::enterEvent(e);
}

void LinkLabel::leaveEvent(QEvent* e)
{
    m_hover = false;
    restyle();
    QLabel::leaveEvent(e);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled()) {
        if (m_action) m_action->trigger();
        Q_EMIT clicked();
    }
    QLabel::mouseReleaseEvent(e);
}

void LinkLabel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) restyle();
    QLabel::changeEvent(e);
}

void LinkLabel::restyle()
{
    QFont f = font();
    f.setUnderline(m_hover && isEnabled());
    setFont(f);
    QPalette p = palette();
    // A scheme's link colour may not read on its own window colour (dark schemes often).
    const QColor ground = p.color(backgroundRole());
    const QColor colour = !isEnabled() ? p.color(QPalette::Disabled, QPalette::WindowText)
                          : m_hover    ? ReadableInk(ground, QColor(Qt::red))
                                       : ReadableInk(ground, p.color(QPalette::Active, QPalette::Link));
    // Only the text colour changes; the rest of the palette stays the system's.
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    setPalette(p);
}

}  // namespace qdx
