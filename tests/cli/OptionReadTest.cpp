// Options are read through the objects their commands declare: a name given as a string, where
// a typo would show only when the command runs, does not compile.

#include "cli/Command.h"

#include <QCommandLineOption>
#include <QLatin1String>
#include <QString>

namespace {

using qdx::cli::Args;

template <class Name>
concept AsksIfSetBy = requires(const Args& args, const Name& name)
{
    args.isSet(name);
};
template <class Name>
concept ReadsValueBy = requires(const Args& args, const Name& name)
{
    args.value(name);
};
template <class Name>
constexpr bool ReadsOptionBy = AsksIfSetBy<Name> || ReadsValueBy<Name>;

static_assert(ReadsOptionBy<QCommandLineOption>);
static_assert(!ReadsOptionBy<QString>);
static_assert(!ReadsOptionBy<QLatin1String>);
static_assert(!ReadsOptionBy<const char*>);

}  // namespace
