/*
 * Shows a card's title, its two stamps and its lock flag for editing, and writes the accepted
 * values into a card. load has to run before values: it keeps the original stamps and what the
 * pickers displayed, and values compares these with the pickers to decide whether each stamp was
 * edited. ApplyCardProperties takes the plain values and no dialog, so a caller can apply one set
 * of values to several cards.
 */
#include "mainwindow/commands/Tdlg_Card_Properties.h"

#include "mainwindow/widgets/DialogButtons.h"

#include "core/CardModel.h"
#include "core/Helpers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qdx {

QString StampFromPickers(const QString& original, const QDate& shownDate, const QTime& shownTime, const QDate& date,
                         const QTime& time)
{
    if (date == shownDate && time == shownTime) return original;
    return FormatStamp(QDateTime(date, time));
}

void ApplyCardProperties(TCard& card, const CardPropertiesValues& v, bool setTitle)
{
    // With several rows v.title is the text of the one card that was loaded; writing it would give
    // them all the same title.
    if (setTitle) card.setTitle(v.title);
    card.setCreatedAt(v.createdAt);
    card.setModifiedAt(v.modifiedAt);
    card.setLocked(v.locked);
}

namespace {

// Cuts the milliseconds, which the pickers do not display, and turns the invalid time of an
// invalid stamp into midnight.
QTime WholeSeconds(const QTime& t) { return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : QTime(0, 0); }

}  // namespace

Tdlg_Card_Properties::Tdlg_Card_Properties(QWidget* parent) : QDialog(parent, DialogFlags())
{
    setObjectName(QStringLiteral("Tdlg_Card_Properties"));
    setWindowTitle(QStringLiteral("Card Properties"));

    e_CardTitle = new QLineEdit(this);
    e_CardTitle->setObjectName(QStringLiteral("e_CardTitle"));
    auto makeDate = [this](const char* name) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
        return d;
    };
    auto makeTime = [this](const char* name) {
        auto* t = new QTimeEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return t;
    };
    dt_CreatedAt_Date = makeDate("dt_CreatedAt_Date");
    dt_CreatedAt_Time = makeTime("dt_CreatedAt_Time");
    dt_ModifiedAt_Date = makeDate("dt_ModifiedAt_Date");
    dt_ModifiedAt_Time = makeTime("dt_ModifiedAt_Time");
    chb_LockCard = new QCheckBox(QStringLiteral("Lock Card"), this);
    chb_LockCard->setObjectName(QStringLiteral("chb_LockCard"));

    auto pair = [](QWidget* a, QWidget* b) {
        auto* row = new QHBoxLayout;
        row->addWidget(a);
        row->addWidget(b);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Card Title"), e_CardTitle);
    form->addRow(QStringLiteral("Created at"), pair(dt_CreatedAt_Date, dt_CreatedAt_Time));
    form->addRow(QStringLiteral("Modified at"), pair(dt_ModifiedAt_Date, dt_ModifiedAt_Time));
    form->addRow(chb_LockCard);

    LayOutWithOkCancel(this, form, QStringLiteral("OK"), QStringLiteral("b_OK"));
    // textChanged also fires for setText, so load reaches updateOk through it as well as typing
    // does.
    connect(e_CardTitle, &QLineEdit::textChanged, this, &Tdlg_Card_Properties::updateOk);
}

// A blank title would give a blank row; several cards keep their own titles.
void Tdlg_Card_Properties::updateOk()
{
    // The button is found by the object name handed to LayOutWithOkCancel; the two names must stay
    // equal, or the title check silently stops working.
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("b_OK")))
        ok->setEnabled(!m_single || !e_CardTitle->text().trimmed().isEmpty());
}

void Tdlg_Card_Properties::load(const TCard& card, int selectedRows)
{
    // Set before the title, because setText can run updateOk at once and that reads m_single.
    m_single = selectedRows == 1;
    e_CardTitle->setText(card.Title());
    e_CardTitle->setEnabled(m_single);
    // Needed even after setText: an unchanged text emits no signal, yet m_single may have changed
    // since the last load.
    updateOk();
    m_created = card.CreatedAt();
    m_modified = card.ModifiedAt();
    const QDateTime created = card.GetCreatedDT();
    const QDateTime modified = card.GetModifiedDT();
    // An invalid stamp is shown as today at midnight; m_created still holds the original for
    // values.
    dt_CreatedAt_Date->setDate(created.isValid() ? created.date() : QDate::currentDate());
    dt_CreatedAt_Time->setTime(WholeSeconds(created.time()));
    dt_ModifiedAt_Date->setDate(modified.isValid() ? modified.date() : QDate::currentDate());
    dt_ModifiedAt_Time->setTime(WholeSeconds(modified.time()));
    // Remember what the pickers show (they may clamp), to tell an edit from no edit.
    m_createdDate = dt_CreatedAt_Date->date();
    m_createdTime = dt_CreatedAt_Time->time();
    m_modifiedDate = dt_ModifiedAt_Date->date();
    m_modifiedTime = dt_ModifiedAt_Time->time();
    chb_LockCard->setChecked(card.Locked());
}

CardPropertiesValues Tdlg_Card_Properties::values() const
{
    CardPropertiesValues v;
    v.title = e_CardTitle->text();
    v.createdAt =
        StampFromPickers(m_created, m_createdDate, m_createdTime, dt_CreatedAt_Date->date(), dt_CreatedAt_Time->time());
    v.modifiedAt = StampFromPickers(m_modified, m_modifiedDate, m_modifiedTime, dt_ModifiedAt_Date->date(),
                                    dt_ModifiedAt_Time->time());
    v.locked = chb_LockCard->isChecked();
    return v;
}

}  // namespace qdx
