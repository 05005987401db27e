/*
 * Offers colours in a combo box, each item carrying its colour value as data. The last real choice
 * is remembered in m_last, so that "Custom ..." is never reported as a colour and a cancelled
 * dialog can return to it. Picked colours that are not yet listed are added to the list.
 */
#include "mainwindow/options/ColorChoice.h"

#include "mainwindow/dialogs/WindowDialogs.h"

#include <QPainter>
#include <QPixmap>

namespace qdx {

namespace {

constexpr int kCustom = -1;  // item data of "Custom ..."; colours are never -1 (0xFFFFFFFF is no colour)

// The low byte is red and the high byte blue, the reverse of the usual RRGGBB: 0x0000FF is red.
const std::pair<const char*, TColor> kBasic[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

QIcon Swatch(TColor c)
{
    QPixmap pm(16, 12);
    const QColor q = ColorToQColor(c);
    pm.fill(q.isValid() ? q : QColor(Qt::transparent));
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    // An invalid colour, used for "none", shows as a transparent box with a diagonal line.
    if (!q.isValid()) p.drawLine(0, pm.height() - 1, pm.width() - 1, 0);
    return QIcon(pm);
}

}  // namespace

ColorChoice::ColorChoice(WindowDialogs& dialogs, const QString& noneCaption, QWidget* parent)
    : QComboBox(parent), m_dialogs(dialogs)
{
    addItem(Swatch(clNone), noneCaption, clNone);
    for (const auto& [name, c] : kBasic) addItem(Swatch(c), QString::fromLatin1(name), c);
    addItem(QStringLiteral("Custom ..."), kCustom);
    // The activated signal comes from user picks only, so setColor does not emit colorChosen.
    connect(this, &QComboBox::activated, this, &ColorChoice::Activated);
}

TColor ColorChoice::color() const
{
    const int i = currentIndex() < 0 || itemData(currentIndex()).toInt() == kCustom ? m_last : currentIndex();
    return itemData(i).toInt();
}

int ColorChoice::IndexOf(TColor c) const
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() == c && itemData(i).toInt() != kCustom) return i;
    return -1;
}

void ColorChoice::setColor(TColor c)
{
    int i = IndexOf(c);
    if (i < 0) {
        // Inserting at the last index keeps "Custom ..." at the end: with 18 items, the new colour
        // takes index 17 and "Custom ..." moves to 18.
        i = count() - 1;
        insertItem(i, Swatch(c), ColorToQColor(c).name(), c);
    }
    m_last = i;
    setCurrentIndex(i);
}

void ColorChoice::Activated(int index)
{
    if (itemData(index).toInt() != kCustom) {
        m_last = index;
        Q_EMIT colorChosen(color());
        return;
    }
    const std::optional<QColor> chosen = m_dialogs.color(ColorToQColor(itemData(m_last).toInt()));
    if (!chosen || !chosen->isValid()) {
        setCurrentIndex(m_last);
        return;
    }
    setColor(QColorToColor(*chosen));
    Q_EMIT colorChosen(color());
}

}  // namespace qdx
