/*
 * Draws a highlight border over a widget while that widget has the keyboard focus. The frame is a
 * child of its target and filters the target's events, so focus, size and child changes all end in
 * follow(), which refits, shows or hides, and raises it.
 */
#include "mainwindow/widgets/FocusFrame.h"

#include <QEvent>
#include <QPainter>

namespace qdx {

FocusFrame::FocusFrame(QWidget* target) : QWidget(target), m_target(target)
{
    setObjectName(QStringLiteral("focusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    follow();
}

FocusFrame* FocusFrame::Install(QWidget* target)
{
    if (FocusFrame* f = Of(target)) return f;
    return new FocusFrame(target);
}

FocusFrame* FocusFrame::Of(const QWidget* target)
{
    // Direct children only, so a frame on a nested widget is not taken for this one's.
    return target->findChild<FocusFrame*>({}, Qt::FindDirectChildrenOnly);
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_target) {
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ChildAdded:  // scroll areas add their viewport and bars above the frame
            follow();
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void FocusFrame::follow()
{
    setGeometry(m_target->rect());
    setVisible(m_target->hasFocus());
    raise();
}

void FocusFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // Inset by half the pen's width of 2, so the stroke is not clipped at the edge.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace qdx
