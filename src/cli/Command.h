#pragma once

// quiddex-cli commands: each declares its options and runs on parsed arguments. Opening a
// card file is one shared step so every command reports failures and exit codes alike.
// What a command prints goes through cli/Output.h: writeRecord for a list, writeJson with
// cardJson and groupJson for --json, writeSummary for what --quiet leaves out.

#include "cli/CommonOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace qdx {
enum class FileVersion : int;
class CardFileLock;
struct DiskStamp;
class RichDocument;
class TCard;
class tCardFile;
struct TxtImportSettings;
}  // namespace qdx

namespace qdx::cli {

class CliPrompt;

// As grep has it: 1 is an answer (nothing matched, words misspelled), a real failure 2 or above.
enum ExitCode { kOk = 0, kNoMatch = 1, kUsage = 2, kUnreadable = 3, kPassword = 4, kInUse = 5, kFailed = 6 };

// A command's arguments, parsed against the options it declares. Options are read through
// the objects the command declared, never by a name.
class Args {
public:
    Args(QStringList positionalArgs, const QCommandLineParser& parser)
        : positional(std::move(positionalArgs)), m_parser(parser)
    {
    }

    QStringList positional;

    bool isSet(const QCommandLineOption& option) const { return m_parser.isSet(option); }
    QString value(const QCommandLineOption& option) const { return m_parser.value(option); }  // the last one given
    QStringList values(const QCommandLineOption& option) const { return m_parser.values(option); }  // every one given

private:
    const QCommandLineParser& m_parser;
};

class Command {
public:
    virtual ~Command() = default;
    virtual QString name() const = 0;
    virtual QString usage() const = 0;  // the line shown by --help
    virtual QString summary() const = 0;
    virtual QList<QCommandLineOption> options() const { return {}; }
    virtual int minArgs() const = 0;
    virtual int maxArgs() const = 0;
    virtual int run(const Args& args, CliPrompt& ui) = 0;
};

std::vector<std::unique_ptr<Command>> allCommands();

// Reads a card file of any version into file (older versions as the window opens them). Returns kOk or the exit code,
// having told the user why. protectedOut tells whether the package needed a password. With
// lockedIsAnAnswer, a protected file that the prompt cannot open is no error: file stays
// empty, *protectedOut is true and the result kOk.
// A path of "-" reads the card file from standard input.
int openCardFile(const QString& path, CliPrompt& ui, tCardFile& file, FileVersion* versionOut = nullptr,
                 bool* protectedOut = nullptr, bool lockedIsAnAnswer = false);

// "-" names standard input for a file a command reads: path becomes a private copy of it (at
// most this machine's memory, as much as reading a card file may take), which lasts until the
// program ends and whose name messages show as "standard input". suffix is the copy's extension
// (".txt" for delimited text). Any other path is left as it is. Returns kOk or the exit code,
// having told the user why.
int resolveInput(QString& path, const QString& suffix = QString());
// resolveInput for a card file: a password from standard input too is refused.
int resolveCardInput(QString& path, const CliPrompt& ui);
// What a version code means ("version 4, compressed").
QString versionText(FileVersion version);
// The name of a file for messages: "standard input" for "-".
QString displayName(const QString& path);
// A file the command writes back cannot be "-"; returns kOk, or kUsage having said so.
int refuseStandardInput(const QString& path);

// The card a user names: by its UID, else the first card with that exact title; null when none.
TCard* findCard(const tCardFile& file, const QString& key);
// Every card a user names: the card of that UID, else all cards of that exact title, in file
// order; empty when none.
std::vector<TCard*> findCards(const tCardFile& file, const QString& key);
// The cards CARD arguments name, each once, in the order named. A key that names no card,
// or a title several cards share (unless all), is an error told to the user: the exit code
// comes back instead.
int resolveCards(const tCardFile& file, const QString& path, const QStringList& keys, bool all,
                 std::vector<TCard*>& out);
// A card body from a .txt, .rtf or .html file, or plain text from standard input when from is
// "-". Returns kOk or the exit code, having told the user why.
int readBody(const QString& from, RichDocument& body);
// A title in a message: tabs and line breaks become spaces.
QString oneLine(QString s);

// Takes the card-file lock of a file about to be read, changed and written back, waiting a few
// seconds for another writer. Returns kOk, or kInUse having told the user who holds it.
int lockForWriting(CardFileLock& lock);
// Writes the card file back through the one writer, unless the file on disk is no longer
// what it was when the lock was taken (onDisk). Returns kOk, kFailed or kInUse, having told
// the user why.
int writeCardFile(tCardFile& file, const QString& path, const DiskStamp& onDisk);

// A card file read to be changed and written back, as every changing command does it: a
// protected file's password asked first (so no other writer waits while we ask), then the lock,
// the stamp of what is read, and the reading; write() then goes through writeCardFile. The lock
// is held as long as the object lives.
class CardFileEdit {
public:
    explicit CardFileEdit(QString path);
    ~CardFileEdit();
    CardFileEdit(const CardFileEdit&) = delete;
    CardFileEdit& operator=(const CardFileEdit&) = delete;
    // Returns kOk or the exit code, having told the user why. A missing file is an empty card
    // file when createWhenMissing.
    int open(CliPrompt& ui, bool createWhenMissing = false);
    int write();
    tCardFile& file() { return *m_file; }

private:
    QString m_path;
    std::unique_ptr<CardFileLock> m_lock;
    std::unique_ptr<DiskStamp> m_onDisk;
    std::unique_ptr<tCardFile> m_file;
};

// The card CARD names (positional[index], as findCard reads it), or every card when there is
// no such argument. Returns kOk, or kUnreadable having said that no card has that name.
int namedCardOrAll(const tCardFile& file, const Args& args, int index, QList<TCard*>& cards);
// The settings the delimited-text options give for the file's lines.
bool applyTextImportOptions(const Args& args, const QString& text, TxtImportSettings& s, QString* error);
// Reads a file of any importable kind (by its extension) into scratch, as the Import command
// does; delimited text takes the wizard's choices from the options. Returns the exit code.
int loadForeignFile(const QString& path, const Args& args, tCardFile& scratch);

void writeOut(const QString& text);  // UTF-8 to standard output
void writeOut(const QByteArray& bytes);
// Flushes standard output; false, having said why, when anything written to it was lost (a
// full disk, a closed pipe).
bool finishOutput();
void writeErr(const QString& text);  // a line to standard error

}  // namespace qdx::cli
