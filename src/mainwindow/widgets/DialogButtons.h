#pragma once

#include <QString>
#include <Qt>

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

namespace qdx {

// A dialog's frame: a title and a close button, no minimise or maximise.
constexpr Qt::WindowFlags DialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

// Lays out a dialog as its content above an OK/Cancel row; OK is the default button. The
// buttons are named okName and "b_Cancel" so tests can press them.
void LayOutWithOkCancel(QDialog* dialog, QLayout* content, const QString& okCaption, const QString& okName);

// A named push button of a dialog that Enter in a box does not press (it is no default).
QPushButton* NamedButton(const char* name, const QString& caption, QWidget* parent);

}  // namespace qdx
