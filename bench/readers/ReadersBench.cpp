// The readers of outside files over growing inputs: for each shape, made at 1, 4 and 16 times a
// base size (or the scales given), one fresh process reads the file as the import does and the
// parent takes its peak resident memory from wait4. Printed per input: size, wall time, peak
// memory above the process's own before reading, and both per input byte, so that a reader
// whose cost grows faster than its input shows at once. Each run is cut off at a time and a
// memory limit (QDX_BENCH_LIMIT_S, QDX_BENCH_LIMIT_MB), reported as such.
//
//   qdx_readers_bench [SCALE ...]
//   qdx_readers_bench --run READER FILE   (one reading, in this process)

#include "BenchCommon.h"
#include "core/CardModel.h"
#include "core/Container.h"
#include "exchange/DelimitedText.h"
#include "exchange/EnexImport.h"
#include "exchange/LoadLegacy.h"
#include "exchange/VCard.h"
#include "exchange/XmlDatabase.h"
#include "legacy/OldCards.h"
#include "settings/tOptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <zip.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace qdx;

namespace {

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. Higher bits are dropped,
// so the value must not exceed 65535.
void put16(QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
void put32(QByteArray& b, quint32 v)
{
    // The low half goes first to keep the order little-endian throughout: 0x00010002 becomes 02 00
    // 01 00.
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A line of text of about len bytes, different for each i.
QByteArray prose(int i, int len)
{
    static const char* words[] = {"card",   "note",   "meeting", "address", "phone", "street", "river", "Tuesday",
                                  "letter", "garden", "order",   "invoice", "paper", "window", "market"};
    QByteArray out = QByteArray::number(i);
    // The seed depends on i alone, so each run of the benchmark makes the same bytes. Unsigned
    // arithmetic wraps by definition, which both this line and the generator step below rely on.
    unsigned x = unsigned(i) * 2654435761u + 1;
    // Whole words are added until len is reached, so a line can run over by up to 7 bytes: at len
    // - 1 a space and a seven-letter word still go in.
    while (out.size() < len) {
        x = x * 1103515245u + 12345u;
        out += ' ';
        // Takes the upper bits because the low bits of such a generator repeat after short
        // periods. The 15 must match the number of words in the table.
        out += words[(x >> 16) % 15];
    }
    return out;
}

// A version-3 package holding exactly the given index and heap (no compaction on the way).
QByteArray version3Package(const QByteArray& index, const QByteArray& heap)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err);
    // The archive takes over one reference to the buffer and gives it up in zip_close. This second
    // reference keeps the finished bytes readable afterwards; zip_source_free at the end releases
    // it.
    zip_source_keep(buffer);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &err);
    // The final 0 tells libzip not to free the bytes, and it does not copy them either. index and
    // heap must therefore outlive zip_close, which is where the entries are really read and
    // compressed.
    zip_file_add(za, "cards.~i", zip_source_buffer(za, index.constData(), zip_uint64_t(index.size()), 0), 0);
    zip_file_add(za, "cards.~h", zip_source_buffer(za, heap.constData(), zip_uint64_t(heap.size()), 0), 0);
    zip_close(za);
    zip_stat_t st;
    // The size is known only once zip_close has written the archive into the buffer, so the order
    // of close, stat and read matters.
    zip_stat_init(&st);
    zip_source_stat(buffer, &st);
    QByteArray out(qsizetype(st.size), '\0');
    zip_source_open(buffer);
    zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

// One index record, ended by an empty line. adr and siz say where the card's text lies in the
// heap, in bytes. The UID is made from the title, so distinct titles are what keep the UIDs
// distinct.
QByteArray indexEntry(const QByteArray& title, qint64 adr, qint64 siz)
{
    return "<~TITLE~>" + title + "\r\n<~UID~>1-" + title + "\r\n<~ADR~>" + QByteArray::number(adr) + "\r\n<~SIZ~>" +
           QByteArray::number(siz) + "\r\n<~CREATED~>45000.5000000000\r\n\r\n";
}

// Cards of a few lines of prose each, one record after another.
QByteArray version3Cards(int n)
{
    QByteArray index = "<~QUIDDEX QDX FILE VERSION~>3\r\n";
    QByteArray heap;
    for (int i = 0; i < n; ++i) {
        QByteArray record;
        for (int l = 0; l < 3; ++l) record += prose(i * 3 + l, 90) + "\r\n";
        // heap.size() is the record's offset only while the record is not yet appended, so this
        // must come before the next line. With a first record of 280 bytes, card 0 gets address 0
        // and card 1 gets 280.
        index += indexEntry("Card " + QByteArray::number(i), heap.size(), record.size());
        heap += record;
    }
    return version3Package(index, heap);
}

// Every card names the same 20 KB record: the package stays a few kilobytes however many.
QByteArray version3SharedRecord(int n)
{
    QByteArray record;
    // Only seven different lines take turns, which lets the record compress well. It ends at the
    // first whole line that reaches 20,000 bytes.
    for (int l = 0; record.size() < 20000; ++l) record += prose(l % 7, 90) + "\r\n";
    QByteArray index = "<~QUIDDEX QDX FILE VERSION~>3\r\n";
    for (int i = 0; i < n; ++i) index += indexEntry("Card " + QByteArray::number(i), 0, record.size());
    return version3Package(index, record);
}

// Lays out the header, then one index entry per title, then the texts. Without shared there must
// be a text for each title; with it only texts[0] is read. The count and each text's length are
// stored in 16 bits, so neither may exceed 65535.
QByteArray cardfile(const std::vector<QByteArray>& titles, const std::vector<QByteArray>& texts, bool shared)
{
    const int n = int(titles.size());
    QByteArray head("MGC");
    put16(head, quint32(n));
    QByteArray data;
    // An index entry takes 52 bytes: 6 zeros, a 4-byte offset, 1 zero and 41 bytes of title. The
    // head holds 5 bytes at this point, so with two cards the data starts at 5 + 104 = 109.
    const qint64 start = head.size() + 52LL * n;
    for (int i = 0; i < n; ++i) {
        // Offsets count from the start of the file. data.size() is taken before this card's text
        // is added: after a first text of 202 bytes with its 4 bytes in front, the second card
        // lies at 109 + 206 = 315.
        const qint64 at = start + (shared ? 0 : data.size());
        head += QByteArray(6, '\0');
        put32(head, quint32(at));
        head += '\0';
        // Padding first and cutting afterwards gives exactly 41 bytes for any title. "Card 0" is
        // followed by 35 zeros; a title of 41 bytes or more would have no closing zero.
        head += QByteArray(titles[size_t(i)] + QByteArray(41, '\0')).left(41);
        // With a shared text each entry still gets its place in the index, but the data is written
        // for the first one only.
        if (shared && i > 0) continue;
        put16(data, 0);
        put16(data, quint32(texts[size_t(i)].size()));
        data += texts[size_t(i)];
    }
    return head + data;
}

QByteArray cardfileCards(int n)
{
    std::vector<QByteArray> titles, texts;
    for (int i = 0; i < n; ++i) {
        titles.push_back("Card " + QByteArray::number(i));
        // Line numbers 2i and 2i + 1 keep the lines different across the whole file, since each
        // starts with its number.
        texts.push_back(prose(2 * i, 100) + "\r\n" + prose(2 * i + 1, 100));
    }
    return cardfile(titles, texts, false);
}

// As many index entries as asked, all naming one card of a 60,000-byte text.
QByteArray cardfileSharedText(int n)
{
    std::vector<QByteArray> titles, texts;
    QByteArray text;
    for (int l = 0; text.size() < 60000; ++l) text += prose(l, 98) + "\r\n";
    // The last line may have gone past 60,000; the cut keeps the length well within its 16-bit
    // field.
    text.truncate(60000);
    for (int i = 0; i < n; ++i) titles.push_back("Card " + QByteArray::number(i));
    texts.push_back(text);
    // At scale 16 there are 3200 entries, and the file takes 5 + 3200 * 52 + 4 + 60,000 = 226,409
    // bytes. A reader that gives each card its own copy of the text would hold 192 MB for it.
    return cardfile(titles, texts, true);
}

// The remainders keep the phone and zip numbers at a fixed width, so the rows grow only with the
// digits of i. No field contains a semicolon or a quote, so none needs quoting.
QByteArray csvRows(int n)
{
    QByteArray out = "Name;Phone;City;Street;Note;Email;Zip;Country\r\n";
    for (int i = 0; i < n; ++i)
        out += "Person " + QByteArray::number(i) + ";555-" + QByteArray::number(1000 + i % 9000) +
               ";Town;Main Street " + QByteArray::number(i % 999) + ";" + prose(i, 30) + ";p" + QByteArray::number(i) +
               "@example.org;" + QByteArray::number(10000 + i % 90000) + ";Country\r\n";
    return out;
}

// Two bytes of text per row: the most cards a file of this size can make.
QByteArray csvTinyRows(int n)
{
    QByteArray out = "a;b\r\n";
    for (int i = 0; i < n; ++i) out += QByteArray::number(i) + ";y\r\n";
    return out;
}

// Here the scale widens the rows while their number stays at eight, the first being the header.
// This shows costs that depend on the number of columns rather than of rows.
QByteArray csvWide(int columns)
{
    QByteArray out;
    for (int row = 0; row < 8; ++row) {
        for (int c = 0; c < columns; ++c) {
            if (c) out += ';';
            // The remainder holds each cell to at most four bytes, so the size stays in proportion
            // to the columns. It also makes header names repeat: with 8000 columns each name
            // occurs eight times.
            out += (row == 0 ? "f" : "v") + QByteArray::number(c % 1000);
        }
        out += "\r\n";
    }
    return out;
}

// Every row opens a quote that nothing closes.
QByteArray csvUnterminatedQuote(int n)
{
    QByteArray out = "\"Name;Note\r\n";
    for (int i = 0; i < n; ++i) out += "\"" + prose(i, 40) + ";" + prose(i + 1, 40) + "\r\n";
    return out;
}

// Goes through a temporary file because the settings are saved to a path. The bytes are read into
// the result before the folder and its file are removed on return.
QByteArray settingsBase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    tOptions().SaveToINI(path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The factory settings and then n sections of two keys each.
QByteArray settingsSections(int n)
{
    QByteArray out = settingsBase();
    // Numbered names make each section a new one instead of a repeat. The leading line break
    // separates it from the text before, whether or not that ends in one.
    for (int i = 0; i < n; ++i)
        out += "\r\n[Section " + QByteArray::number(i) + "]\r\nKey=" + QByteArray::number(i) + "\r\nOther=x\r\n";
    return out;
}

QByteArray xmlDatabase(int n)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FDBS><Manager><TableList><Table><TableRowList>\n";
    // The line break inside CardT is written as a character reference, because an XML parser turns
    // a literal one in an attribute into a space. The prose contains nothing that needs escaping.
    for (int i = 0; i < n; ++i)
        out += "<Row RowState=\"Unchanged\"><Original title=\"Card " + QByteArray::number(i) +
               "\" created=\"2026.12.01 10:00:00:000\" modified=\"2026.12.01 10:00:00:000\" CardT=\"" + prose(i, 100) +
               "&#xA;" + prose(i + 1, 100) + "\"/></Row>\n";
    return out + "</TableRowList></Table></TableList></Manager></FDBS>\n";
}

// Evernote notes of a few paragraphs, each with a 64 KB picture placed in its text.
QByteArray enexNotes(int n)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-export application=\"Evernote\">\n";
    for (int i = 0; i < n; ++i) {
        // Eight fixed bytes, then prose up to at least 64 KB. The prose depends on i, so each note
        // has its own picture and hash.
        QByteArray picture = QByteArray::fromHex("89504e470d0a1a0a");
        while (picture.size() < 64 * 1024) picture += prose(i + int(picture.size()), 100);
        // The hash in the note's text is what ties the picture to its resource, so it is taken
        // over the raw bytes, before base64. The encoded picture adds about 87 KB per note to the
        // file.
        const QByteArray hash = QCryptographicHash::hash(picture, QCryptographicHash::Md5).toHex();
        out += "<note><title>Note " + QByteArray::number(i) + "</title><content><![CDATA[<en-note><div>" +
               prose(i, 300) + "</div><div><en-media type=\"image/png\" hash=\"" + hash + "\"/></div><div>" +
               prose(i + 1, 300) + "</div></en-note>]]></content><created>20240105T090000Z</created><tag>Tag " +
               QByteArray::number(i % 20) + "</tag><resource><data encoding=\"base64\">" + picture.toBase64() +
               "</data><mime>image/png</mime></resource></note>\n";
    }
    return out + "</en-export>\n";
}

// The empty parts of ADR hold the places of the standard's seven address components. NOTE stays on
// a single line of 200 bytes or more, without folding.
QByteArray vcards(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + QByteArray::number(i) + "\r\nN:" + QByteArray::number(i) +
               ";Person;;;\r\nTEL;TYPE=CELL:+49 170 " + QByteArray::number(i) + "\r\nEMAIL:p" + QByteArray::number(i) +
               "@example.org\r\nADR:;;Main Street " + QByteArray::number(i % 999) +
               ";Town;;12345;Country\r\nNOTE:" + prose(i, 200) + "\r\nEND:VCARD\r\n";
    return out;
}

// One kind of input, tried at each scale with make(base * scale). reader must be a word that
// runReader knows; with any other the child exits with 2 and the row reads "died".
struct Shape {
    const char* name;
    const char* reader;  // what --run takes
    const char* ext;
    int base;  // the generator's n at scale 1
    std::function<QByteArray(int)> make;
};

// One reading as the import does it; prints the cards made (or "refused") and the time.
int runReader(const QString& reader, const QString& path)
{
    // Taken once Qt is up but before any reading, so that the parent can subtract what the process
    // held anyway.
    const qint64 before = bench::residentNow();
    tCardFile scratch;
    // -1 means not yet known: the cards are then counted after the clock has stopped. Settings
    // make no cards, so that branch sets 0 itself.
    int cards = -1;
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    if (reader == QLatin1String("v3")) {
        ok = LoadCardfile_v1_3(scratch, path);
    } else if (reader == QLatin1String("crd")) {
        ok = LoadCardfile_CRD(scratch, path);
    } else if (reader == QLatin1String("csv")) {
        // The callback leaves the import settings as it gets them and returns true, so no question
        // is put to a user.
        ok = LoadCardfile_TXT(scratch, path, [](const QString&, TxtImportSettings&) { return true; });
    } else if (reader == QLatin1String("xmldb")) {
        ok = bool(ReadXmlDatabase(scratch, path));
    } else if (reader == QLatin1String("enex")) {
        ok = bool(ReadEnex(scratch, path));
    } else if (reader == QLatin1String("vcf")) {
        ok = bool(ReadVCards(scratch, path));
    } else if (reader == QLatin1String("ini")) {
        tOptions options;
        ok = options.ReadFromINI(false, path);
        cards = 0;
    } else {
        std::fprintf(stderr, "unknown reader\n");
        return 2;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (cards < 0) cards = scratch.Cards().CardsCount();
    // runChild parses this line, so its four fields and their order must change in both places
    // together. A refused file also ends with status 0, since a refusal is a result to report and
    // not a failed run.
    std::printf("%s %d %.1f %lld\n", ok ? "read" : "refused", cards, ms, before / 1024);
    return 0;
}

struct Run {
    std::string outcome;  // read, refused, or why it stopped
    int cards = 0;
    // The child's own reading time if it reported one; otherwise its whole life, process start
    // included.
    double ms = 0;
    double peakMB = 0;  // above what the process held before reading
};

// Starts this program again with --run, collects its output through a pipe and takes its exit
// status and peak memory. Each reading needs its own process because a process's peak never falls:
// after one large input, smaller ones would show the same figure.
Run runChild(const QString& reader, const QString& path, int limitSeconds, long limitMB)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {"no pipe"};
    const std::string self =
        QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).toStdString();
    const std::string r = reader.toStdString(), p = QFile::encodeName(path).toStdString();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFd[1], 1);
        close(pipeFd[0]);
        // The limit is on address space, not resident memory, so memory merely reserved counts
        // too. The shift turns megabytes into bytes, and the limit stays in force across execl.
        rlimit as{rlim_t(limitMB) << 20, rlim_t(limitMB) << 20};
        setrlimit(RLIMIT_AS, &as);
        // A pending alarm also survives execl. The new program installs no handler here, so
        // SIGALRM ends it, which the parent recognises below.
        alarm(unsigned(limitSeconds));
        execl(self.c_str(), self.c_str(), "--run", r.c_str(), p.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves alone the output buffers inherited from the
        // parent, which exit would flush, printing rows twice.
        _exit(127);
    }
    // The parent must give up its writing end, or the read loop would never see the end of the
    // output and would hang.
    close(pipeFd[1]);
    std::string out;
    char buf[256];
    // Reading comes before waiting: a child that filled the pipe would block, and the parent would
    // wait for it for ever.
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(pipeFd[0]);
    int status = 0;
    rusage ru{};
    // wait4 gives the usage of this child, whereas getrusage for children would give the largest
    // peak of all children so far.
    wait4(pid, &status, 0, &ru);
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char word[32] = {0};
    int cards = 0;
    double ms = 0;
    long long beforeKB = 0;
    // Only a clean exit with all four fields counts as a reading. The width 31 leaves room in word
    // for the closing zero.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        std::sscanf(out.c_str(), "%31s %d %lf %lld", word, &cards, &ms, &beforeKB) == 4) {
        run.outcome = word;
        run.cards = cards;
        run.ms = ms;
        // Linux gives ru_maxrss in kilobytes, as the child does its starting figure: 94208 against
        // 40960 makes 52 MB.
        run.peakMB = double(ru.ru_maxrss - beforeKB) / 1024.0;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        run.outcome = "stopped after " + std::to_string(limitSeconds) + " s";
        // No starting figure arrived, so this is the whole peak, Qt's share included, and it
        // stands higher than the peaks of finished runs.
        run.peakMB = double(ru.ru_maxrss) / 1024.0;
    } else {
        // Takes in everything else: another signal, a nonzero exit or an incomplete line. Hence
        // the question mark after the memory limit, which is only one possible cause.
        run.outcome = "died (" + std::to_string(limitMB) + " MB limit?)";
        run.peakMB = double(ru.ru_maxrss) / 1024.0;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt's complaint about a missing one would stand between the rows of the table.
        const QByteArray runtime =
            QFile::encodeName(QDir::tempPath()) + "/qdx-bench-runtime-" + QByteArray::number(getuid());
        // The user id in the name keeps users apart, and later runs find the same folder again.
        // The children inherit the variable and skip this block.
        QDir().mkpath(QString::fromLocal8Bit(runtime));
        // Qt also warns about a runtime folder that others can access, so it is left to its owner
        // alone.
        QFile::setPermissions(QString::fromLocal8Bit(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QGuiApplication app(argc, argv);
    // The child's way through main. It comes after the application object is made, so Qt's
    // start-up is already in the memory figure that runReader takes first.
    if (argc == 4 && std::strcmp(argv[1], "--run") == 0)
        return runReader(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    std::vector<int> scales;
    for (int i = 1; i < argc; ++i) scales.push_back(std::atoi(argv[i]));
    if (scales.empty()) scales = {1, 4, 16};
    // An unset variable and one that is not a number both read as 0, so they get the default just
    // as zero and negative values do.
    const int limitSeconds =
        qEnvironmentVariableIntValue("QDX_BENCH_LIMIT_S") > 0 ? qEnvironmentVariableIntValue("QDX_BENCH_LIMIT_S") : 120;
    const long limitMB = qEnvironmentVariableIntValue("QDX_BENCH_LIMIT_MB") > 0
                             ? qEnvironmentVariableIntValue("QDX_BENCH_LIMIT_MB")
                             : 8192;

    const std::vector<Shape> shapes = {
        {"version 3, cards of 3 lines", "v3", "qdx", 2000, version3Cards},
        {"version 3, every card one 20 KB record", "v3", "qdx", 200, version3SharedRecord},
        {"Cardfile, cards of 2 lines", "crd", "crd", 2000, cardfileCards},
        {"Cardfile, every card one 60 KB text", "crd", "crd", 200, cardfileSharedText},
        {"CSV, rows of 8 fields", "csv", "csv", 4000, csvRows},
        {"CSV, rows of 2 short fields", "csv", "csv", 8000, csvTinyRows},
        {"CSV, 8 rows of many fields", "csv", "csv", 8000, csvWide},
        {"CSV, every row an unterminated quote", "csv", "csv", 4000, csvUnterminatedQuote},
        {"settings, factory file and sections", "ini", "ini", 5000, settingsSections},
        {"XML database, rows of 2 lines", "xmldb", "xmldb", 2000, xmlDatabase},
        {"Evernote, notes with a 64 KB picture", "enex", "enex", 100, enexNotes},
        {"vCards of 6 fields", "vcf", "vcf", 2000, vcards},
    };

    QTemporaryDir dir;
    std::printf("%-40s %6s %10s %8s %10s %9s %9s  %s\n", "input", "scale", "bytes", "cards", "wall ms", "us/KB",
                "peak MB", "peak B/B");
    for (const Shape& shape : shapes) {
        for (const int scale : scales) {
            const QString path = dir.filePath(QStringLiteral("input-%1.%2").arg(scale).arg(QLatin1String(shape.ext)));
            const QByteArray bytes = shape.make(shape.base * scale);
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(bytes);
            // Closing writes out what QFile still buffers; the child must find the complete file.
            f.close();
            const Run run = runChild(QLatin1String(shape.reader), path, limitSeconds, limitMB);
            // For the column us/KB: 50 ms for 200 KB gives 250. A reader with linear cost keeps
            // this about level from scale to scale, while a quadratic one makes it grow about
            // fourfold at each default step.
            const double kb = double(bytes.size()) / 1024.0;
            std::printf("%-40s %6d %10lld %8d %10.1f %9.1f %9.1f  %8.0f  %s\n", shape.name, scale,
                        static_cast<long long>(bytes.size()), run.cards, run.ms, 1000.0 * run.ms / kb, run.peakMB,
                        run.peakMB * 1048576.0 / double(bytes.size()), run.outcome.c_str());
            // Shows each row as soon as it is measured, even when the output goes to a file or a
            // pipe and would otherwise be held back.
            std::fflush(stdout);
            // Emptying the folder after each run means that no more than one input takes up disk
            // space. It is made again at once because the next file goes to the same path.
            QDir(dir.path()).removeRecursively();
            QDir().mkpath(dir.path());
        }
    }
    return 0;
}
