// libFuzzer target for delimited text: decoding, splitting with every delimiter and qualifier
// the wizard offers, the guesses and the cards of every line, in both readings (the wizard's own
// and RFC 4180's).

#include "core/AnsiCodePage.h"
#include "exchange/DelimitedText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = qdx::DecodeText(input);
    qdx::TxtImportSettings s;
    qdx::SetDefaults(qdx::TxtRecords(text, s), s);
    const QChar delimiters[] = {u';', u',', u'\t', u'|'};
    const QChar qualifiers[] = {QChar(), u'"', u'\''};
    s.delimiter = delimiters[data[0] & 3];
    s.qualifier = qualifiers[(data[0] >> 2) % 3];
    s.firstRow = data[0] & 0x10;
    s.includeFieldNames = data[0] & 0x20;
    s.includeTitleField = data[0] & 0x40;
    s.ignoreEmptyLines = data[0] & 0x80;
    for (const bool rfc4180 : {false, true}) {
        s.rfc4180 = rfc4180;
        const QStringList lines = qdx::TxtRecords(text, s);
        qdx::RebuildFieldList(lines, s);
        if (!s.checked.isEmpty()) s.checked[0] = false;
        s.titleField = s.fieldNames.size() > 1 ? 1 : 0;
        for (int i = 0; i < lines.size(); ++i) qdx::GetCard(lines, i, s);
    }
    return 0;
}
