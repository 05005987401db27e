#pragma once

// Small files for container tests: raw bytes, and packages built with libzip directly,
// independent of the writer under test. Link PkgConfig::LIBZIP.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <zip.h>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace qdx::fixture {

inline void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void makeZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& entries,
                    const char* password = nullptr, zip_uint16_t method = ZIP_EM_TRAD_PKWARE)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(za, strdup(data.c_str()), data.size(), 1);
        zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(idx, 0);
        if (password) {
            ASSERT_EQ(zip_file_set_encryption(za, zip_uint64_t(idx), method, password), 0);
        }
    }
    ASSERT_EQ(zip_close(za), 0);
}

// Rewrites the WinZip AES header of a one-entry package written by libzip as other zip
// programs write it: AE-1 keeps the CRC; AE-2 as 7-Zip writes it stores a CRC of 0, so the
// authentication code alone guards the data.
inline void setAesVersion(const QString& path, int vendorVersion, bool keepCrc)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray zip = f.readAll();
    const QByteArray field("\x01\x99\x07\x00", 4);  // id 0x9901, 7 bytes
    int patched = 0;
    for (qsizetype at = zip.indexOf(field); at >= 0; at = zip.indexOf(field, at + 1), ++patched) {
        ASSERT_EQ(zip.mid(at + 6, 2), "AE");
        zip[at + 4] = char(vendorVersion);
        zip[at + 5] = 0;
    }
    ASSERT_EQ(patched, 2);  // the local and the central header
    if (!keepCrc) {
        for (const auto& [signature, crcOffset] :
             {std::pair{QByteArray("PK\x03\x04", 4), 14}, {QByteArray("PK\x01\x02", 4), 16}}) {
            const qsizetype at = zip.indexOf(signature);
            ASSERT_GE(at, 0);
            for (int i = 0; i < 4; ++i) zip[at + crcOffset + i] = 0;
        }
    }
    f.seek(0);
    f.write(zip);
}

// A one-card document in the version-4 format.
inline const std::string kOneCardDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex version=\"4\" subversion=\"02\">\r\n<cards>\r\n"
    "<card UID=\"c1\" title=\"One\" />\r\n</cards>\r\n<groups />\r\n</quiddex>";

}  // namespace qdx::fixture
