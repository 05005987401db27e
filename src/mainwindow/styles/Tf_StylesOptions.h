#pragma once

// "Apply Styles Options": which style properties count when styles are compared. A checked
// property is compared; an unchecked one is in the ignore set.

#include <QDialog>
#include <QSet>

class QListWidget;

namespace qdx {

class tf_StylesOptions : public QDialog {
    Q_OBJECT
public:
    tf_StylesOptions(const QSet<QString>& textIgnore, const QSet<QString>& paraIgnore, QWidget* parent = nullptr);

    QSet<QString> TextIgnoreSet() const;
    QSet<QString> ParaIgnoreSet() const;
    // A Restore Defaults that was confirmed stands even when the dialog is cancelled.
    bool TextRestored() const { return m_textRestored; }
    bool ParaRestored() const { return m_paraRestored; }

private:
    QWidget* buildPage(bool text);
    static void fill(QListWidget* list, bool text, const QSet<QString>& ignore);
    static QSet<QString> ignoreOf(const QListWidget* list);

    QListWidget* m_text = nullptr;
    QListWidget* m_para = nullptr;
    bool m_textRestored = false;
    bool m_paraRestored = false;
};

}  // namespace qdx
