/*
 * Offers signs as a grid of flat buttons. There is no OK button: a click stores the sign and
 * accepts the dialog in one go, and choose() then returns it, or nullopt when the dialog was
 * closed without a click.
 */
#include "mainwindow/editor/SymbolDialog.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QGridLayout>
#include <QList>
#include <QToolButton>

namespace qdx {

SymbolDialog::SymbolDialog(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("dlg_Symbol"));
    setWindowTitle(QStringLiteral("Symbol"));
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Latin-1 signs, then typographic, currency, arrows and mathematical signs.
    QList<char16_t> codes;
    for (char16_t c = 0xA1; c <= 0xBF; ++c) codes << c;
    // Each code becomes a single QChar, so only signs that fit one UTF-16 unit can be added here.
    for (char16_t c :
         {0xD7,   0xF7,   0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2020, 0x2021, 0x2022, 0x2026, 0x2030,
          0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2194, 0x21D2, 0x2200, 0x2202, 0x2203, 0x2205, 0x2208,
          0x2211, 0x221A, 0x221E, 0x2229, 0x222A, 0x222B, 0x2248, 0x2260, 0x2261, 0x2264, 0x2265, 0x25A0, 0x25CF,
          0x2605, 0x2610, 0x2611, 0x2660, 0x2663, 0x2665, 0x2666, 0x266A, 0x2713, 0x2717})
        codes << c;
    int i = 0;
    for (char16_t c : codes) {
        auto* b = new QToolButton(this);
        b->setText(QString(QChar(c)));
        b->setAutoRaise(true);
        // The sign is captured by value, as the loop variable is gone when the click comes. It is
        // stored before accept(), since choose() reads it once exec() returns.
        connect(b, &QToolButton::clicked, this, [this, c] {
            m_chosen = QString(QChar(c));
            accept();
        });
        // Sixteen to a row: the range above gives 31 signs, so 0xD7 has index 31 and lands in row
        // 1, column 15.
        grid->addWidget(b, i / 16, i % 16);
        ++i;
    }
}

std::optional<QString> SymbolDialog::choose(QWidget* parent)
{
    SymbolDialog dlg(parent);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.chosen();
}

}  // namespace qdx
