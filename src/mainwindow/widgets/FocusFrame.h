#pragma once

// A frame in the highlight colour drawn over a widget while it has the keyboard focus, so the
// user sees where the keys go. It leaves the widget's own colours and style alone (the filter
// box keeps the colours of the settings).

#include <QWidget>

namespace qdx {

class FocusFrame : public QWidget {
    Q_OBJECT
public:
    // Puts a frame on target; the frame is a child of target and lives as long as it.
    static FocusFrame* Install(QWidget* target);
    // The frame on target, or nullptr.
    static FocusFrame* Of(const QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    explicit FocusFrame(QWidget* target);
    void follow();
    QWidget* m_target;
};

}  // namespace qdx
