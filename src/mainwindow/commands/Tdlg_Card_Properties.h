#pragma once

// The "Card Properties" dialog: title, creation and modification date-times, locked flag.
// The values it returns are applied by ApplyCardProperties, which needs no window.

#include <QDate>
#include <QDialog>
#include <QString>
#include <QTime>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace qdx {

class TCard;

struct CardPropertiesValues {
    QString title;
    QString createdAt;  // stamps
    QString modifiedAt;
    bool locked = false;
};

// The stamp for what a date and a time picker show. The pickers show whole seconds and a
// stamp keeps milliseconds: when the pickers still show what they were loaded with, the
// original stamp is kept as it was, so OK without a change does not alter the card's stamps
// (which decide "Keep most recent" on import). Otherwise the stamp of the picked date-time.
QString StampFromPickers(const QString& original, const QDate& shownDate, const QTime& shownTime, const QDate& date,
                         const QTime& time);

// Writes the values into a card; the title only when setTitle (exactly one row selected).
void ApplyCardProperties(TCard& card, const CardPropertiesValues& v, bool setTitle);

class Tdlg_Card_Properties : public QDialog {
    Q_OBJECT
public:
    explicit Tdlg_Card_Properties(QWidget* parent = nullptr);
    // Fills the fields from the current card; the title is editable only for one row.
    void load(const TCard& card, int selectedRows);
    bool setsTitle() const { return m_single; }
    CardPropertiesValues values() const;

private:
    void updateOk();
    QLineEdit* e_CardTitle;
    QDateEdit* dt_CreatedAt_Date;
    QTimeEdit* dt_CreatedAt_Time;
    QDateEdit* dt_ModifiedAt_Date;
    QTimeEdit* dt_ModifiedAt_Time;
    QCheckBox* chb_LockCard;
    QString m_created, m_modified;
    QDate m_createdDate, m_modifiedDate;
    QTime m_createdTime, m_modifiedTime;
    bool m_single = true;
};

}  // namespace qdx
