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
                    const char* password = nullptr)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(za, strdup(data.c_str()), data.size(), 1);
        zip_int64_t idx = zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(idx, 0);
        if (password) zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, password);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// A one-card document in the version-4 format.
inline const std::string kOneCardDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<quiddex version=\"4\" subversion=\"02\">\r\n<cards>\r\n"
    "<card UID=\"c1\" title=\"One\" />\r\n</cards>\r\n<groups />\r\n</quiddex>";

}  // namespace qdx::fixture
