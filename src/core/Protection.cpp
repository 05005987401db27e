/*
 * Gives each protection method its caption and its key, and finds an offered method by its key.
 * The way back compares against ProtectionKey itself, so the two directions cannot drift apart.
 */
#include "core/Protection.h"

namespace qdx {

QString ProtectionCaption(ProtectionMethod method)
{
    switch (method) {
    case ProtectionMethod::ZipCrypto: return QStringLiteral("Compatible (traditional zip encryption, weak)");
    case ProtectionMethod::Aes128: return QStringLiteral("Strong (AES-128)");
    case ProtectionMethod::Aes192: return QStringLiteral("Strong (AES-192)");
    case ProtectionMethod::Aes256: return QStringLiteral("Strong (AES-256)");
    }
    // Reached only by a value outside the enumerators above. Leaving out a default case lets
    // compilers warn when a new method is not handled.
    return QString();
}

QString ProtectionKey(ProtectionMethod method)
{
    switch (method) {
    case ProtectionMethod::ZipCrypto: return QStringLiteral("zipcrypto");
    case ProtectionMethod::Aes128: return QStringLiteral("aes128");
    case ProtectionMethod::Aes192: return QStringLiteral("aes192");
    case ProtectionMethod::Aes256: return QStringLiteral("aes256");
    }
    return QString();
}

std::optional<ProtectionMethod> OfferedProtectionFromKey(const QString& key)
{
    // Letter case is ignored, so "AES256" finds Aes256 if it is offered. A method absent from
    // kOfferedProtection gives nullopt, even though ProtectionKey has a key for it.
    for (ProtectionMethod m : kOfferedProtection)
        if (key.compare(ProtectionKey(m), Qt::CaseInsensitive) == 0) return m;
    return std::nullopt;
}

QString ProtectionExplanation()
{
    return QStringLiteral(
        "Strong protection encrypts with AES-256; compatible protection also opens in older card-file programs, "
        "but freely available tools break it without the password.");
}

}  // namespace qdx
