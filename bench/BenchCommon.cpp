/*
 * Builds pseudo-random card files for the benchmarks, keeps them on disk between runs and supplies
 * timing and memory readings. One seeded generator is passed by reference through the card loop,
 * the paragraph builder and the word picker, so an added or reordered draw changes all content
 * after it. Files are generated only when their path does not exist yet. The memory readings parse
 * /proc and therefore need Linux.
 */
#include "BenchCommon.h"

#include "core/Container.h"
#include "core/Helpers.h"
#include "richtext/StyleSheet.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace qdx::bench {

namespace {

// A 32-bit xorshift generator. The state must not be zero, because shifts and xors of zero stay
// zero. From s = 1 the first output is 270369.
struct Rng {
    uint32_t s;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Gives 0 to n - 1; n must be positive, since 0 would divide by zero. With seed 1 the first
    // draw below(6) is 270369 % 6 = 3, so the first title gets 1 + 3 = 4 words.
    int below(int n) { return int(next() % uint32_t(n)); }
};

const char* const kWords[] = {
    "meeting", "project", "call",   "address",  "garden", "recipe",  "invoice", "travel",   "note",
    "client",  "Berlin",  "summer", "contract", "review", "phone",   "budget",  "family",   "birthday",
    "order",   "library", "design", "the",      "and",    "with",    "for",     "about",    "next",
    "week",    "Monday",  "plan",   "list",     "idea",   "draft",   "reply",   "shopping", "über",
    "café",    "naïve",   "report", "quarter",  "sales",  "weather", "station", "ticket",   "hotel",
};

QString words(Rng& r, int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i) s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[r.below(int(std::size(kWords)))]);
    }
    return s;
}

// A small, valid PNG (16x16 RGB) as base64, standing in for a card picture; a broken one would
// leave picture decoding out of every figure.
const char* kPicture =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAABlklEQVR42hXRURVEIQhFUSMYgQhGMAIRiGCEE8EIRiACEYhABCLM"
    "G7/ZrMt1jMEcyGAN9kAHNjgDBnfwBj6IQQ5q0IMxJnMikzXZE53Y5EyY3Mmb+CQmOalJzw8IUxBhCVtQwYQjIFzhCS6EkEIJLR9Y"
    "zIUs1mIvdGGLs2BxF2/hi1jkoha9PrCZG9mszd7oxjZnw+Zu3sY3sclNbXp/QJmKKEvZiiqmHAXlKk9xJZRUSmn9gDENMZaxDTXM"
    "OAbGNZ7hRhhplNH2gcM8yGEd9kEPdjgHDvfwDn6IQx7q0OcD/wK/Sr4jv9hfkG/1N/x/Fx44BCQU9Pc94zIvclmXfdGLXc79j9/L"
    "u/glLnmpS98PPOZDHuuxH/qwx3n/5ffxHv6IRz7q0e8DznTEWc521DHn+D/KdZ7jTjjplNP+gWAGEqxgBxpYcOIf/AYv8CCCDCro"
    "+EAyE0lWshNNLDn5P/MmL/Ekkkwq6fxAMQspVrELLaw49S/lFq/wIoosquj6QDMbaVazG22sOf2v8Dav8SaabKrp5geIAnAQC3Nf"
    "wAAAAABJRU5ErkJggg==";

// Adds one to four text runs straight to parent, with no element around them: the first run
// carries "para", the later ones "br" = "0". The same routine therefore serves both card bodies
// and table cells.
void addParagraph(XmlElement* parent, Rng& r, int styleCount)
{
    const int runs = 1 + r.below(4);
    for (int i = 0; i < runs; ++i) {
        const bool link = r.below(12) == 0;
        XmlElement* t = parent->appendChild("text");
        // A link takes style 4 whatever styleCount says, and skips the style draw; other runs use
        // 0 to styleCount - 1.
        t->setAttribute("style", std::to_string(link ? 4 : r.below(styleCount)));
        if (i == 0) t->setAttribute("para", std::to_string(r.below(3) == 0 ? 1 : 0));
        else t->setAttribute("br", "0");
        if (link) t->setAttribute("tag", QStringLiteral("https://example.org/") + words(r, 1));
        t->setText(words(r, link ? 2 : 4 + r.below(20)));
        if (r.below(10) == 0) {
            XmlElement* tab = parent->appendChild("tab");
            tab->setAttribute("style", "0");
            tab->setAttribute("br", "0");
        }
    }
}

}  // namespace

void generateCardFile(tCardFile& file, int n, uint32_t seed)
{
    // Seed 0 would lock the generator at zero, so it is replaced by 1; both seeds give the same
    // content.
    Rng r{seed ? seed : 1};
    TCards& cards = file.Cards();
    XmlDocument sheetDoc;
    XmlElement* sheet = sheetDoc.root()->appendChild("style");
    // The factory sheet is written once into a scratch document, then copied into each card below.
    StyleSheet::factoryTemplates().saveToXml(sheet);
    std::vector<TCard*> made;
    made.reserve(size_t(n));
    QDateTime t(QDate(2019, 1, 1), QTime(8, 0));
    for (int i = 0; i < n; ++i) {
        TCard* c = cards.AddNewCard(words(r, 1 + r.below(6)));
        // Creation times advance by 60 to 86459 seconds per card, so they follow card order. The
        // modified time adds up to 863999 seconds, just under ten days, so sorting by it gives a
        // different order.
        t = t.addSecs(60 + r.below(86400));
        c->setCreatedAt(FormatStamp(t));
        c->setModifiedAt(FormatStamp(t.addSecs(r.below(864000))));
        if (r.below(5) == 0) c->setPhoneNr(QStringLiteral("+49 30 %1").arg(1000000 + r.below(8999999)));
        if (r.below(3) == 0) c->setIconID(r.below(316));
        if (r.below(50) == 0) c->setLocked(true);
        XmlElement* el = c->XMLtag();
        // Every card carries its own style sheet, as the editor writes it.
        el->appendChild("style")->copyChildrenFrom(*sheet);
        XmlElement* doc = el->appendChild("document");
        if (r.below(20) == 0) {
            doc->setAttribute("backstyle", "color");
            doc->setAttribute("backcolor", "clInfoBk");
        }
        const int paragraphs = 1 + r.below(8);
        for (int p = 0; p < paragraphs; ++p) addParagraph(doc, r, 4);
        if (r.below(15) == 0) {
            XmlElement* table = doc->appendChild("table");
            table->setAttribute("cols", "3");
            table->setAttribute("border", "1");
            for (int row = 0; row < 2; ++row) {
                XmlElement* re = table->appendChild("row");
                for (int col = 0; col < 3; ++col) addParagraph(re->appendChild("cell"), r, 2);
            }
        }
        if (r.below(25) == 0) {
            XmlElement* pic = doc->appendChild("picture");
            pic->setAttribute("style", "0");
            pic->setAttribute("br", "0");
            pic->setAttribute("format", "png");
            pic->setText(kPicture);
        }
        made.push_back(c);
    }
    for (int g = 0; g < 8; ++g) {
        // The number keeps group names distinct when the same word is drawn twice.
        tCardGroup* group = file.Groups().AddNewGroup(words(r, 1) + QStringLiteral(" %1").arg(g));
        group->setDescription(words(r, 6));
        // Membership is drawn separately per group, so a card can be in several groups or in none.
        for (TCard* c : made)
            if (r.below(10) == 0) group->AddCard(c);
    }
    // Picks the middle card, for example index 2 of 5; with no cards there is nothing to pick.
    if (!made.empty()) file.Cards().setRecentCard(made[size_t(n / 2)]->UID());
}

QString benchDataFolder()
{
    const QByteArray env = qgetenv("QDX_BENCH_DATA");
    const QString dir =
        env.isEmpty() ? QDir::currentPath() + QStringLiteral("/bench-data") : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    return dir;
}

// The name holds only the count and extension, so after a change to the generator the old files
// must be deleted by hand to take effect. The path is returned even when writing failed; callers
// notice on opening it.
QString generatedFile(int n, const QString& ext)
{
    const QString path = benchDataFolder() + QStringLiteral("/cards-%1.%2").arg(n).arg(ext);
    if (QFileInfo::exists(path)) return path;
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    tCardFile file;
    generateCardFile(file, n);
    if (const IoResult r = WriteContainer(file, path); !r)
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(r.message));
    return path;
}

// Taking the least time filters out delays from other processes: runs of 12, 10 and 11 ms give 10.
// With reps at 0 the result stays 1e300.
double bestOf(int reps, const std::function<void()>& fn)
{
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

namespace {
// Finds the line starting with field and turns its kB figure into bytes: "VmRSS: 5120 kB" gives
// 5242880. The field must include its colon, or the rest would not parse as a number. Returns -1
// when the file or field is missing.
qint64 statusField(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}
}  // namespace

qint64 residentNow() { return statusField("VmRSS:"); }
qint64 residentPeak() { return statusField("VmHWM:"); }

// The running program's own binary is started again, so its main must handle --memory. The wait
// has no time limit, and a child that prints nothing yields 0.
qint64 peakMemoryOfOpening(const QString& file)
{
    QProcess p;
    p.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {QStringLiteral("--memory"), file});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().toLongLong();
}

}  // namespace qdx::bench
