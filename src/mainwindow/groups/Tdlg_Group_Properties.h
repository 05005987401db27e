#pragma once

// The "Group Properties" dialog for a new group and for the current group, and the rules
// for the names it accepts. AskGroupProperties runs the whole ask-check-ask-again loop over
// any asker, so a test drives it without a window.

#include "core/GroupNames.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace qdx {

struct GroupPropertiesSetup {
    static constexpr int MaxNameLength = 16;
    QString caption;  // window title
    QString name;
    QString description;
    bool isDefault = false;
    bool isNew = true;  // "Default Group" is not offered for a new group
};

struct GroupPropertiesResult {
    QString name;
    QString description;
    bool isDefault = false;
};

// "group " + the number of tabs other than "new...", or the next number not already a tab.
QString ProposedGroupName(const QStringList& tabCaptions);
GroupPropertiesSetup NewGroupSetup(const QStringList& tabCaptions);
// ownCaption: the current group's tab; defaultGroup: the card file's DefaultGroup.
GroupPropertiesSetup GroupPropertiesSetupFor(const QString& ownCaption, const QString& description,
                                             const QString& defaultGroup);

// Shows the dialog; nullopt on Cancel.
using GroupPropertiesAsker = std::function<std::optional<GroupPropertiesResult>(const GroupPropertiesSetup&)>;

// Asks until a name is accepted or the user cancels; every refusal is shown as an error
// (through the prompt port) and the dialog starts again from the setup, the input lost.
std::optional<GroupPropertiesResult> AskGroupProperties(const GroupPropertiesAsker& ask,
                                                        const GroupPropertiesSetup& setup,
                                                        const QStringList& tabCaptions, const QString& ownCaption = {});

class Tdlg_Group_Properties : public QDialog {
    Q_OBJECT
public:
    explicit Tdlg_Group_Properties(QWidget* parent = nullptr);
    void setup(const GroupPropertiesSetup& s);
    GroupPropertiesResult values() const;

    // An asker that shows a fresh modal dialog over parent each time.
    static GroupPropertiesAsker Asker(QWidget* parent);

private:
    QLineEdit* e_GroupName;
    QLineEdit* e_GroupDescription;
    QCheckBox* chb_DefaultGroup;
};

}  // namespace qdx
