/*
 * Makes a QLabel act as a link for the mouse, the keyboard and screen readers. All three ways of
 * pressing it end in activate(), which triggers the attached action, if there is one, and then
 * emits clicked(). The hover flag and the enabled state feed restyle(), which sets the underline
 * and the text colour.
 */
#include "mainwindow/widgets/LinkLabel.h"

#include "settings/Colors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace qdx {

namespace {

// What a screen reader is told about a link label: a link by its text, with a press action.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins; otherwise the label's text serves, without
        // its ampersands, so "&Open" is read as "Open".
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<LinkLabel*>(widget())->text().remove(u'&');
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && widget()->isEnabled()) static_cast<LinkLabel*>(widget())->activate();
    }
};

QAccessibleInterface* LinkLabelFactory(const QString& className, QObject* object)
{
    // The name compared is the one in the meta-object, namespace included, so renaming the class
    // or the namespace means changing this string. Returning nullptr leaves the object to Qt's
    // other factories.
    if (className != QLatin1String("qdx::LinkLabel") || !object || !object->isWidgetType()) return nullptr;
    return new LinkLabelAccessible(static_cast<LinkLabel*>(object));
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The static's initialiser runs once, so the factory is installed with the first label and not
    // again for later ones.
    static const bool factory = [] {
        QAccessible::installFactory(LinkLabelFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    restyle();
}

void LinkLabel::activate()
{
    if (!isEnabled()) return;
    if (m_action) m_action->trigger();
    Q_EMIT clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && e->modifiers() == Qt::NoModifier) {
        e->accept();
        activate();
        return;
    }
    QLabel::keyPressEvent(e);
}

void LinkLabel::focusInEvent(QFocusEvent* e)
{
    QLabel::focusInEvent(e);
    update();
}

void LinkLabel::focusOutEvent(QFocusEvent* e)
{
    QLabel::focusOutEvent(e);
    update();
}

void LinkLabel::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    // The keyboard's place is shown as buttons show it.
    QStylePainter p(this);
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = contentsRect();
    p.drawPrimitive(QStyle::PE_FrameFocusRect, o);
}

void LinkLabel::setAction(QAction* action)
{
    m_action = action;
    if (!action) return;
    setEnabled(action->isEnabled());
    connect(action, &QAction::changed, this, [this] {
        // Reads m_action, not the captured pointer: after a second setAction() the old action's
        // signal still lands here, but the label keeps following the current one.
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
    // A release outside the label does nothing, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) activate();
    QLabel::mouseReleaseEvent(e);
}

void LinkLabel::changeEvent(QEvent* e)
{
    // restyle() changes the font and the palette, which raise other event types, so this does not
    // call itself in a loop.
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
    // The Disabled group is left alone, because restyle() reads the grey for a disabled label from
    // it.
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    setPalette(p);
}

}  // namespace qdx
