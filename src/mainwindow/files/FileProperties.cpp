/*
 * Collects what is known about a card file and shows it as a list of captions and values. Of()
 * takes a snapshot of the file on disk, Rows() turns it into display text in the order shown, and
 * the dialog makes one line of each row. The dialog never looks at the file itself, so it shows
 * the state at the time of Of().
 */
#include "mainwindow/files/FileProperties.h"

#include "core/Container.h"
#include "mainwindow/base/HelpTopic.h"
#include "mainwindow/widgets/DialogButtons.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace qdx {

namespace {

// Gives nine characters in the order owner, group, others, with a dash for a missing right: a file
// its owner may read and write and everyone else may only read becomes rw-r--r--. The order of the
// table is the order of the text.
QString PermissionText(QFileDevice::Permissions p)
{
    const std::pair<QFileDevice::Permission, char> bits[] = {
        {QFileDevice::ReadOwner, 'r'}, {QFileDevice::WriteOwner, 'w'}, {QFileDevice::ExeOwner, 'x'},
        {QFileDevice::ReadGroup, 'r'}, {QFileDevice::WriteGroup, 'w'}, {QFileDevice::ExeGroup, 'x'},
        {QFileDevice::ReadOther, 'r'}, {QFileDevice::WriteOther, 'w'}, {QFileDevice::ExeOther, 'x'},
    };
    QString s;
    for (const auto& [bit, c] : bits) s += (p & bit) ? QChar::fromLatin1(c) : u'-';
    return s;
}

// An invalid time is normal here: birthTime() returns one where the file system keeps no creation
// time. The hours run from 00 to 23.
QString TimeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")) : QStringLiteral("-");
}

}  // namespace

FileProperties FileProperties::Of(const QString& fileName)
{
    FileProperties p;
    p.Path = fileName;
    const QFileInfo fi(fileName);
    p.Exists = fi.exists();
    // For a missing file only Path, as it was given, and Exists are set, and Rows() stops after
    // these two.
    if (!p.Exists) return p;
    p.Path = fi.absoluteFilePath();
    p.Size = fi.size();
    p.Created = fi.birthTime();
    p.Modified = fi.lastModified();
    p.Accessed = fi.lastRead();
    p.Permissions = PermissionText(fi.permissions());
    p.Owner = fi.owner();
    switch (GetQDXfileVersion(fileName)) {
    case FileVersion::Compressed:
        p.Kind = QStringLiteral("compressed card file");
        // PackageProtection() is asked first because it can name the method. Without an answer
        // from it, IsFileProtected() still tells whether there is a password at all.
        if (const std::optional<ProtectionMethod> method = PackageProtection(fileName))
            p.Protection = QStringLiteral("protected with a password: %1").arg(ProtectionCaption(*method));
        else
            p.Protection = IsFileProtected(fileName) ? QStringLiteral("protected with a password")
                                                     : QStringLiteral("not protected");
        break;
    case FileVersion::Uncompressed:
        p.Kind = QStringLiteral("uncompressed card file");
        p.Protection = QStringLiteral("not protected (plain XML)");
        break;
    case FileVersion::Version1:
    case FileVersion::Version2:
    case FileVersion::Version3:
        p.Kind = QStringLiteral("card file of an older version");
        p.Protection = QStringLiteral("-");
        break;
    default:
        p.Kind = QStringLiteral("not a card file");
        p.Protection = QStringLiteral("-");
        break;
    }
    return p;
}

QList<QPair<QString, QString>> FileProperties::Rows() const
{
    QList<QPair<QString, QString>> rows;
    rows.append({QStringLiteral("Location:"), Path});
    if (!Exists) {
        rows.append({QStringLiteral("Status:"), QStringLiteral("not saved yet")});
        return rows;
    }
    // 1536 bytes give "1.50 KiB (1536 bytes)". The C locale keeps the form the same whatever the
    // system's language.
    rows.append({QStringLiteral("Size:"),
                 QStringLiteral("%1 (%2 bytes)").arg(QLocale::c().formattedDataSize(Size), QString::number(Size))});
    rows.append({QStringLiteral("Type:"), Kind});
    rows.append({QStringLiteral("Protection:"), Protection});
    rows.append({QStringLiteral("Created:"), TimeText(Created)});
    rows.append({QStringLiteral("Modified:"), TimeText(Modified)});
    rows.append({QStringLiteral("Accessed:"), TimeText(Accessed)});
    rows.append({QStringLiteral("Permissions:"), Permissions});
    rows.append({QStringLiteral("Owner:"), Owner});
    return rows;
}

FilePropertiesDialog::FilePropertiesDialog(const FileProperties& props, QWidget* parent)
    : QDialog(parent, DialogFlags())
{
    SetHelpTopic(this, "card_files");
    setObjectName(QStringLiteral("Tf_FileProperties"));
    // Works for a file not saved yet too, since only the text of the path is used.
    setWindowTitle(QFileInfo(props.Path).fileName() + QStringLiteral(" Properties"));
    auto* form = new QFormLayout;
    for (const auto& [caption, value] : props.Rows()) {
        auto* v = new QLabel(value, this);
        // Lets the user copy a value such as the path.
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, v);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    // Keeps the dialog at the size its rows need; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace qdx
