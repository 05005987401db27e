#pragma once

// Every option of quiddex-cli is declared once, as an object that its command lists and reads
// its value through, so a misspelt name cannot compile. Those several commands take are here.

#include <QCommandLineOption>
#include <QList>
#include <QString>

namespace qdx::cli {

inline QCommandLineOption flagOption(const QString& name) { return QCommandLineOption(name); }

// Taken as --name VALUE or --name=VALUE; defaultValue stands in when the option is absent.
inline QCommandLineOption valueOption(const QString& name, const QString& valueName,
                                      const QString& defaultValue = QString())
{
    return QCommandLineOption(name, QString(), valueName, defaultValue);
}

inline const QCommandLineOption PasswordStdinOption = flagOption(QStringLiteral("password-stdin"));
inline const QCommandLineOption JsonOption = flagOption(QStringLiteral("json"));
// For the commands that print a list (see Output.h).
inline const QCommandLineOption NullOption = flagOption(QStringLiteral("null"));
// Every command takes these two; main adds them.
inline const QCommandLineOption QuietOption{{QStringLiteral("q"), QStringLiteral("quiet")}};
inline const QCommandLineOption HelpOption = flagOption(QStringLiteral("help"));

// The delimited-text wizard's choices, for the commands that read .txt and .csv files.
namespace textimport {
inline const QCommandLineOption DelimiterOption = valueOption(QStringLiteral("delimiter"), QStringLiteral("C"));
inline const QCommandLineOption QualifierOption = valueOption(QStringLiteral("qualifier"), QStringLiteral("C"));
inline const QCommandLineOption NoHeaderOption = flagOption(QStringLiteral("no-header"));
inline const QCommandLineOption TitleFieldOption = valueOption(QStringLiteral("title-field"), QStringLiteral("FIELD"));
inline const QCommandLineOption FieldsOption = valueOption(QStringLiteral("fields"), QStringLiteral("LIST"));
inline const QCommandLineOption IncludeFieldNamesOption = flagOption(QStringLiteral("include-field-names"));
inline const QCommandLineOption NoTitleFieldOption = flagOption(QStringLiteral("no-title-field"));
inline const QCommandLineOption KeepEmptyOption = flagOption(QStringLiteral("keep-empty"));
inline const QCommandLineOption Rfc4180Option = flagOption(QStringLiteral("rfc4180"));
}  // namespace textimport

inline QList<QCommandLineOption> textImportOptions()
{
    using namespace textimport;
    return {DelimiterOption,         QualifierOption,    NoHeaderOption,  TitleFieldOption, FieldsOption,
            IncludeFieldNamesOption, NoTitleFieldOption, KeepEmptyOption, Rfc4180Option};
}

}  // namespace qdx::cli
