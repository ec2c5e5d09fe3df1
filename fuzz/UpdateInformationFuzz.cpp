// Feeds arbitrary update information with arbitrary signatures to the check the program and the updater
// run on what the update server sends: the signature under the trusted key, then the reader. The input
// is a mode byte, a signature of 64 bytes and the information text. Mode 1 and 2 have the harness sign
// the text with the test key (then flip the signature byte the mode byte names, for mode 2); mode 3
// signs it with another key. Property: only the text signed with the test key and its unchanged
// signature is accepted, and accepted information is only safe: every name and target a safe relative
// path, digests of 32 bytes, a version, and it reads back the same from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QtCore/QByteArray>

#include <sodium.h>

#include "services/UpdateInformation.h"

namespace {
struct TKeyPair
{
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    explicit TKeyPair(char seedByte)
    {
        const QByteArray seed(crypto_sign_SEEDBYTES, seedByte);
        if (sodium_init() < 0 ||
            crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                                     reinterpret_cast<unsigned char*>(secretKey.data()),
                                     reinterpret_cast<const unsigned char*>(seed.constData())) != 0) {
            std::abort();
        }
    }

    QByteArray Sign(const QByteArray& text) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(text.constData()),
                             static_cast<unsigned long long>(text.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

bool SameEntries(const UpdateInformation::Information& a, const UpdateInformation::Information& b)
{
    if (a.version != b.version || a.files.size() != b.files.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.files.size(); ++i) {
        const UpdateInformation::FileEntry& x = a.files[i];
        const UpdateInformation::FileEntry& y = b.files[i];
        if (x.name != y.name || x.size != y.size || x.sha256 != y.sha256 || x.target != y.target ||
            x.archive != y.archive) {
            return false;
        }
    }
    return true;
}

void CheckAccepted(const UpdateInformation::Information& info)
{
    if (info.version.isEmpty()) {
        std::abort();
    }
    for (const UpdateInformation::FileEntry& entry : info.files) {
        if (!UpdateInformation::IsSafeRelativePath(entry.name) ||
            !UpdateInformation::IsSafeRelativePath(entry.target) || entry.sha256.size() != 32 ||
            entry.size < 0) {
            std::abort();
        }
    }
    UpdateInformation::Information again;
    if (!UpdateInformation::Parse(UpdateInformation::Format(info), info.application, info.role, &again,
                                  nullptr) ||
        !SameEntries(info, again)) {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TKeyPair trusted('t');
    static const TKeyPair foreign('f');
    if (size < 1 + UpdateInformation::kSignatureBytes) {
        return 0;
    }
    const uint8_t mode = data[0];
    QByteArray signature(reinterpret_cast<const char*>(data + 1), UpdateInformation::kSignatureBytes);
    const QByteArray text(reinterpret_cast<const char*>(data + 1 + UpdateInformation::kSignatureBytes),
                          static_cast<qsizetype>(size - 1 - UpdateInformation::kSignatureBytes));
    bool signedByTrusted = false;
    switch (mode % 4) {
    case 1:
        signature = trusted.Sign(text);
        signedByTrusted = true;
        break;
    case 2:
        signature = trusted.Sign(text);
        signature[(mode / 4) % UpdateInformation::kSignatureBytes] ^= static_cast<char>(data[1] | 1);
        break;
    case 3:
        signature = foreign.Sign(text);
        break;
    default:
        break;
    }
    // A signature from the input itself counts as valid only when it is the one the test key makes.
    if (mode % 4 == 0 && signature == trusted.Sign(text)) {
        signedByTrusted = true;
    }

    const bool verified = UpdateInformation::VerifySignature(text, signature, trusted.publicKey);
    if (verified != signedByTrusted) {
        std::abort();
    }
    // Any other length of the signature or the key is refused.
    if (UpdateInformation::VerifySignature(text, signature.left(signature.size() - 1), trusted.publicKey) ||
        UpdateInformation::VerifySignature(text, signature + '\0', trusted.publicKey) ||
        UpdateInformation::VerifySignature(text, signature, trusted.publicKey.left(31))) {
        std::abort();
    }
    UpdateInformation::Information info;
    QString error;
    if (UpdateInformation::Parse(text, QStringLiteral("orvalis"), UpdateInformation::Role::Update, &info,
                                 &error)) {
        CheckAccepted(info);
    } else if (error.isEmpty()) {
        std::abort();
    }
    (void)UpdateInformation::PublicKeyFromHex(QString::fromLatin1(text.left(80)));
    (void)UpdateInformation::CompareVersions(info.version, QStringLiteral("2.2.0.01"));
    return 0;
}
