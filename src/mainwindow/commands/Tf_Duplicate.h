#pragma once

// The "Duplicate Card" dialog. With one selected card it asks for the new title and whether
// the body is copied; with several it only confirms (each copy is titled source + "*").

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QLineEdit;

namespace qdx {

class TCard;
class TCards;
class tCardGroup;

struct DuplicateRequest {
    bool single = true;       // exactly one row was selected
    QString title;            // single only: the new card's title
    bool copyContent = true;  // single only: the new card gets the source's body
    static QString DefaultTitle(const QString& sourceTitle) { return sourceTitle + QLatin1Char('*'); }
};

// Duplicating several rows: a full copy of each source in list order (new UID; body, stamps,
// phone, icon and locked flag kept), titled source + "*", added to group when there is one.
// Returns the copies.
std::vector<TCard*> DuplicateSeveral(TCards& cards, const std::vector<const TCard*>& sources, tCardGroup* group);

class Tf_Duplicate : public QDialog {
    Q_OBJECT
public:
    explicit Tf_Duplicate(QWidget* parent = nullptr);
    // Fills the defaults from the current card's title and the number of selected rows.
    void prepare(const QString& currentTitle, int selectedRows);
    DuplicateRequest request() const;

private:
    QLineEdit* e_Title;
    QCheckBox* chb_CopyCardContents;
    bool m_single = true;
};

}  // namespace qdx
