#pragma once

// How quiddex-cli writes what it prints, for every command alike: plain records (tab-separated
// and escaped, or NUL-ended with --null), summaries that --quiet silences, and the one JSON
// writer, whose card and group objects have the same keys in every command.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace qdx {
class TCard;
class tCardFile;
class tCardGroup;
}  // namespace qdx

namespace qdx::cli {

// Chosen once per run, from the options the command was given.
struct OutputStyle {
    bool json = false;   // --json: data as one JSON object, messages on standard error as JSON lines
    bool null = false;   // --null: fields written as they are, each ended by a NUL
    bool quiet = false;  // -q, --quiet: no summaries
};
void setOutputStyle(const OutputStyle& style);
const OutputStyle& outputStyle();

// A field of a plain record: backslash, tab and line breaks written as \\, \t, \n (\r for a
// carriage return), so that each record is one line and each tab separates two fields.
QString escapeField(const QString& field);
// One record on standard output: the fields escaped, tab-separated, ending in a line end; with
// --null unescaped, each field ending in a NUL.
void writeRecord(const QStringList& fields);
// A line telling what a command did, on standard error; silent with --quiet, and with --json,
// where the data on standard output tells it.
void writeSummary(const QString& line);

// A moment in ISO 8601 with milliseconds and its offset from UTC (2026-01-05T09:00:00.000+01:00);
// null when invalid.
QJsonValue isoDateTime(const QDateTime& moment);
// A stamp of the file ("yyyy.mm.dd hh:nn:ss:zzz", local time) in ISO 8601 with its offset from
// UTC; null when the text is not a stamp.
QJsonValue isoStamp(const QString& stamp);
// A card: uid, title, created and modified (the file's form) with created_iso and modified_iso,
// phone, icon (-1 for none), locked, and the titles of its groups in file.
QJsonObject cardJson(const TCard& card, const tCardFile& file);
// A group: uid, title, description and the UIDs of its members (as the file holds them, or
// only the members whose card is in file when liveOnly).
QJsonObject groupJson(const tCardGroup& group, const tCardFile& file, bool liveOnly = false);
// One compact JSON object and a line end on standard output.
void writeJson(const QJsonObject& object);

// With --json, what writeErr is given is held or turned into JSON here: an error is held for
// the object finishErrors writes, a warning or note becomes {"warning": ...} or {"message": ...}.
// False when the text is for writeErr to print as it is.
bool routeMessage(const QString& text);
// Writes {"error": ..., "code": rc} on standard error once the run failed with --json (or any
// error was held).
void finishErrors(int rc);

}  // namespace qdx::cli
