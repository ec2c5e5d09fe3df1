// The update-information file that the update server publishes for an application, with its detached
// Ed25519 signature: reading, verifying and the checks every installer of it relies on (versions,
// safe target paths). Plain functions, no state; any thread.
#pragma once

#include <cstdint>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace UpdateInformation {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;
inline constexpr qint64 kMaxInformationBytes = 1024 * 1024;
inline constexpr char kHeader[] = "KARVO-UPDATE 1";

/// One file of an update: fetched from the server by name (relative to the information file's folder),
/// checked by size and SHA-256, installed at target (relative to the program folder). An archive's
/// entries are installed below its target folder instead of the archive itself.
struct FileEntry
{
    QString name;
    qint64 size = 0;
    QByteArray sha256; // 32 raw bytes
    QString target;
    bool archive = false;
};

/// What a signed text is for: the updater's information of an application, or the program's own check
/// file. One key signs both, so the role is part of the signed text and a file of one role is never
/// taken for the other.
enum class Role
{
    Update,
    Check
};

struct Information
{
    QString version;
    QList<FileEntry> files;
    QString application; // the executable's name the text was published for ("orvalis")
    Role role = Role::Update;
};

/// Whether text, the header and its first two lines, was published for application in role; false with
/// the reason (in the loaded language for another application or role) otherwise. Parse checks it first.
[[nodiscard]] bool CheckOrigin(const QByteArray& text, const QString& application, Role role, QString* error);

/// Parses the information text. The application and the role, the first two lines after the header,
/// are compared with the expected ones before anything else is read: a text published for another
/// program or another role is refused whatever else it holds. False with the reason in error for
/// anything that is not exactly the format: unknown lines, a bad size or digest, an unsafe name or
/// target, no version.
[[nodiscard]] bool Parse(const QByteArray& text, const QString& application, Role role, Information* info,
                         QString* error);

/// The text of an information file for info (the writer of the publishing tool and the tests).
QByteArray Format(const Information& info);

/// A public key written as 64 hexadecimal digits; empty when the text is not one.
QByteArray PublicKeyFromHex(const QString& text);

/// True when signature is a valid detached Ed25519 signature of data by publicKey (32 raw bytes).
[[nodiscard]] bool VerifySignature(const QByteArray& data, const QByteArray& signature,
                                   const QByteArray& publicKey);

/// Compares dotted decimal versions ("2.1.5.02"): negative, 0 or positive as a is older, equal or
/// newer than b. Missing parts count as 0; a part that is not a number counts as 0.
int CompareVersions(const QString& a, const QString& b);

/// A relative path made of plain names joined by "/": not empty, not absolute, no "." or ".." part,
/// no backslash, no empty part, no control character.
bool IsSafeRelativePath(const QString& path);

} // namespace UpdateInformation
