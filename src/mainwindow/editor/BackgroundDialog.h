#pragma once

// The card's background: a colour, a picture and how the picture is placed.

class QWidget;

namespace qdx {

struct Background;

// Shown modally over parent; edits bg in place and returns false on Cancel.
bool RunBackgroundDialog(QWidget* parent, Background& bg);

}  // namespace qdx
