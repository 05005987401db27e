#pragma once

// A colour choice: "none" (or whatever the caller calls no colour), the sixteen basic colours
// and "Custom ..." for the colour dialog. Colours are kept as the settings file stores them.

#include "settings/Colors.h"

#include <QComboBox>

namespace qdx {

class WindowDialogs;

class ColorChoice : public QComboBox {
    Q_OBJECT
public:
    ColorChoice(WindowDialogs& dialogs, const QString& noneCaption, QWidget* parent = nullptr);

    TColor color() const;
    // A colour not offered yet joins the list.
    void setColor(TColor c);

Q_SIGNALS:
    // The user chose a colour (not emitted by setColor).
    void colorChosen(TColor c);

private:
    void Activated(int index);
    int IndexOf(TColor c) const;

    WindowDialogs& m_dialogs;
    int m_last = 0;
};

}  // namespace qdx
