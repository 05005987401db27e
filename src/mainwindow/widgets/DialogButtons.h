#pragma once

#include <QString>

class QDialog;
class QLayout;

namespace qdx {

// Lays out a dialog as its content above an OK/Cancel row; OK is the default button. The
// buttons are named okName and "b_Cancel" so tests can press them.
void LayOutWithOkCancel(QDialog* dialog, QLayout* content, const QString& okCaption, const QString& okName);

}  // namespace qdx
