// quiddex-cli group: lists, makes, deletes and renames groups and changes their members, as
// the group strip and "Assign to group" do.

#include "cli/CliPrompt.h"
#include "cli/Command.h"
#include "cli/Output.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "core/GroupNames.h"

#include <QJsonArray>

#include <functional>
#include <limits>

namespace qdx::cli {

namespace {

// Reads or changes the groups of one card file, with the second argument choosing the action. list
// and members open the file for reading, print and return. The five changing actions first only
// prepare a closure, which run() calls between open() and write() of a CardFileEdit, so they share
// one path for opening, saving and reporting. A result other than kOk from any of those steps ends
// the run before the next one. The JSON report comes last, built from the edited file still in
// memory.
QStringList groupTitles(const tCardFile& file)
{
    QStringList out;
    for (int i = 0; i < file.Groups().Count(); ++i) out << file.Groups().GetGroup(i)->Title();
    return out;
}

class GroupCommand : public Command {
public:
    static inline const QCommandLineOption AllOption = flagOption(QStringLiteral("all"));

    QString name() const override { return QStringLiteral("group"); }
    QString usage() const override
    {
        return QStringLiteral(
            "group FILE list|add NAME|rm NAME|rename OLD NEW|members NAME|join NAME CARD...|leave NAME CARD... "
            "[--all] [--json|--null] [--password-stdin]");
    }
    QString summary() const override
    {
        return QStringLiteral(
            "list the groups (title TAB number of members), make, delete or rename one (a name is refused when "
            "empty, \"all\", \"ungrouped\", \"new...\" or another group's in any letter case; deleting a group "
            "keeps its cards), list a group's members (title TAB UID) or let cards join or leave it (CARD as for "
            "rm, --all for every card of a shared title); NAME is matched in any letter case; --json: list gives "
            "the groups, members the group and its cards, a change the group as it is now (rm: as it was)");
    }
    QList<QCommandLineOption> options() const override
    {
        return {AllOption, JsonOption, NullOption, PasswordStdinOption};
    }
    // FILE and the action are the least for any call. What each action needs beyond them differs
    // (none for list, two for rename, two or more for join and leave), so run() checks it there.
    int minArgs() const override { return 2; }
    int maxArgs() const override { return std::numeric_limits<int>::max(); }
    int run(const Args& args, CliPrompt& ui) override
    {
        const QString path = args.positional[0], sub = args.positional[1];
        // The arguments after FILE and the action: "group a.qdx rename Old New" gives {Old, New},
        // while list expects this to be empty.
        const QStringList rest = args.positional.mid(2);
        const auto wrong = [this] {
            writeErr(QStringLiteral("usage: quiddex-cli %1").arg(usage()));
            return kUsage;
        };
        const bool json = args.isSet(JsonOption);
        if (sub == QLatin1String("list")) return rest.isEmpty() ? list(path, ui, json) : wrong();
        if (sub == QLatin1String("members")) return rest.size() == 1 ? members(path, rest[0], ui, json) : wrong();

        // Each change tells which group it was (for --json): what remains of it once the file is written.
        std::function<int(tCardFile&)> change;
        // Points into the file held by edit further down, so it may be used only while edit lives.
        // It stays null for rm, and that is how the report at the end chooses between "group" and
        // "removed".
        const tCardGroup* changed = nullptr;
        QJsonObject removed;
        if (sub == QLatin1String("add") && rest.size() == 1) {
            change = [&](tCardFile& file) {
                // The check needs the titles of the opened file, so it can run only inside the
                // closure. The int casts give all returns of the lambda one type, which the
                // deduction of its result type requires.
                if (!nameAccepted(rest[0], groupTitles(file))) return int(kUsage);
                changed = file.Groups().AddNewGroup(rest[0]);
                return int(kOk);
            };
        } else if (sub == QLatin1String("rm") && rest.size() == 1) {
            change = [&](tCardFile& file) {
                tCardGroup* g = findGroup(file, path, rest[0]);
                if (!g) return int(kUnreadable);
                // Must come before DeleteGroup: the report needs the title and members, and g is
                // not to be used once the group is deleted.
                removed = groupJson(*g, file, true);
                file.DeleteGroup(g);
                return int(kOk);
            };
        } else if (sub == QLatin1String("rename") && rest.size() == 2) {
            change = [&](tCardFile& file) {
                tCardGroup* g = findGroup(file, path, rest[0]);
                if (!g) return int(kUnreadable);
                // groupTitles also lists the title this group bears now, so that title is passed
                // as own, to let the check tell it from the titles of the other groups.
                if (!nameAccepted(rest[1], groupTitles(file), g->Title())) return int(kUsage);
                // The default group follows its new name, as in Group Properties.
                if (file.Groups().DefaultGroup() == g->Title()) file.Groups().setDefaultGroup(rest[1]);
                // Only after the default group was compared with the old title. With the default
                // "Work" and a rename to "Jobs", setting the title first would make that
                // comparison fail and leave the default naming a group that no longer exists.
                g->setTitle(rest[1]);
                changed = g;
                return int(kOk);
            };
        } else if ((sub == QLatin1String("join") || sub == QLatin1String("leave")) && rest.size() >= 2) {
            const bool join = sub == QLatin1String("join");
            // join is captured by value because it belongs to this else-if block, which has ended
            // by the time run() calls the closure. The variables taken by reference belong to
            // run() itself and still exist then.
            change = [&, join](tCardFile& file) {
                tCardGroup* g = findGroup(file, path, rest[0]);
                if (!g) return int(kUnreadable);
                std::vector<TCard*> cards;
                // All cards are resolved before the first one is touched, so a CARD that cannot be
                // resolved ends the change with the group as it was.
                if (int rc = resolveCards(file, path, rest.mid(1), args.isSet(AllOption), cards); rc != kOk) return rc;
                for (const TCard* c : cards) {
                    // Joining a group twice adds nothing, also when the same card is given by its
                    // UID and again by its title.
                    if (join && !g->ContainsCard(c)) g->AddCard(c);
                    else if (!join) g->RemoveCard(c);
                }
                changed = g;
                return int(kOk);
            };
        } else {
            // A known action with the wrong number of arguments ends here too, such as rename with
            // only OLD. The file has not been opened yet, so no password has been asked for.
            return wrong();
        }

        CardFileEdit edit(path);
        if (int rc = edit.open(ui); rc != kOk) return rc;
        // A refused name, an unknown group or an unresolved card returns here, ahead of write(),
        // so nothing of the change is saved.
        if (int rc = change(edit.file()); rc != kOk) return rc;
        if (int rc = edit.write(); rc != kOk) return rc;
        // Reached only after a successful write, so the object describes what was saved.
        if (args.isSet(JsonOption))
            writeJson({{changed ? QStringLiteral("group") : QStringLiteral("removed"),
                        changed ? groupJson(*changed, edit.file(), true) : removed}});
        return kOk;
    }

private:
    static bool nameAccepted(const QString& name, const QStringList& taken, const QString& own = {})
    {
        // An empty text means the name is accepted. The message is written here, so callers only
        // have to return kUsage.
        const QString error = GroupNameError(name, taken, own);
        if (error.isEmpty()) return true;
        writeErr(QStringLiteral("error: ") + error);
        return false;
    }

    // Null means not found, with the error already written; callers just return kUnreadable. path
    // serves the message alone.
    static tCardGroup* findGroup(const tCardFile& file, const QString& path, const QString& name)
    {
        tCardGroup* g = file.Groups().FindGroup(name);
        if (!g) writeErr(QStringLiteral("error: no group \"%1\" in %2").arg(name, path));
        return g;
    }

    static int list(const QString& path, CliPrompt& ui, bool json)
    {
        tCardFile file;
        if (int rc = openCardFile(path, ui, file); rc != kOk) return rc;
        QJsonArray groups;
        for (int i = 0; i < file.Groups().Count(); ++i) {
            const tCardGroup* g = file.Groups().GetGroup(i);
            // Counts the members whose cards still exist, not the stored UIDs: a group with three
            // UIDs, one of them of a deleted card, shows 2.
            if (json) groups.append(groupJson(*g, file, true));
            else writeRecord({g->Title(), QString::number(liveMembers(file, *g).size())});
        }
        // JSON is one object, so it waits for the end of the loop; a file without groups gives an
        // empty array, and no lines at all in the text form.
        if (json) writeJson({{QStringLiteral("groups"), groups}});
        return kOk;
    }

    static int members(const QString& path, const QString& name, CliPrompt& ui, bool json)
    {
        tCardFile file;
        if (int rc = openCardFile(path, ui, file); rc != kOk) return rc;
        const tCardGroup* g = findGroup(file, displayName(path), name);
        if (!g) return kUnreadable;
        QJsonArray cards;
        // The card pointers belong to file and hold only as long as it does.
        for (const TCard* c : liveMembers(file, *g)) {
            if (json) cards.append(cardJson(*c, file));
            else writeRecord({c->Title(), c->UID()});
        }
        if (json) writeJson({{QStringLiteral("group"), groupJson(*g, file, true)}, {QStringLiteral("cards"), cards}});
        return kOk;
    }

    // A member whose card is gone is dropped at the next save; it is no member now.
    static std::vector<const TCard*> liveMembers(const tCardFile& file, const tCardGroup& g)
    {
        // Keeps the order of Members() and leaves out each UID for which the file has no card.
        std::vector<const TCard*> out;
        for (const QString& uid : g.Members())
            if (const TCard* c = file.Cards().GetCardbyUID(uid)) out.push_back(c);
        return out;
    }
};

}  // namespace

std::unique_ptr<Command> makeGroupCommand() { return std::make_unique<GroupCommand>(); }

}  // namespace qdx::cli
