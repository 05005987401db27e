#pragma once

// How a protected package's entry is encrypted. The traditional zip encryption is what older
// card-file programs read; it falls to known-plaintext attacks, and every card file starts
// with the same XML text, so new protection is WinZip AES.

#include <QString>

#include <optional>

namespace qdx {

enum class ProtectionMethod { ZipCrypto, Aes128, Aes192, Aes256 };

// What newly protected files get.
inline constexpr ProtectionMethod kDefaultProtection = ProtectionMethod::Aes256;

// The two methods a user chooses between, in the order they are offered.
inline constexpr ProtectionMethod kOfferedProtection[] = {ProtectionMethod::Aes256, ProtectionMethod::ZipCrypto};

// "Strong (AES-256)", "Compatible (traditional zip encryption, weak)", ...
QString ProtectionCaption(ProtectionMethod method);
// The command line's name: "aes256", "zipcrypto" (also "aes128" and "aes192" for files read).
QString ProtectionKey(ProtectionMethod method);
// Only the offered methods can be asked for by name.
std::optional<ProtectionMethod> OfferedProtectionFromKey(const QString& key);
// The sentence that tells the two methods apart.
QString ProtectionExplanation();

}  // namespace qdx
