// Making a signed update: key pairs, detached signatures and the server folder of an application
// (its update-information file, signature and files) from a folder of new files. Used by the
// publishing tool and the updater's tests.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace UpdatePublisher {

/// A new Ed25519 key pair: 32-byte public key, 64-byte secret key.
void GenerateKeyPair(QByteArray* publicKey, QByteArray* secretKey);

/// The 64-byte detached signature of data.
QByteArray Sign(const QByteArray& data, const QByteArray& secretKey);

/// Writes serverRoot/<app>/<app>.INF with its ".sig", the files of fromFolder below
/// serverRoot/<app>/files/ (each installed at its path relative to fromFolder), and the same signed
/// information as serverRoot/003/HasUpdate.INF for the program's own check.
[[nodiscard]] bool PublishFolder(const QString& fromFolder, const QString& serverRoot, const QString& app,
                                 const QString& version, const QByteArray& secretKey, QString* error);

/// Whether the what's-new text of language can be published (a language the program reads, characters its
/// 8-bit encoding holds); false with the reason.
[[nodiscard]] bool CheckWhatsNew(const QString& language, const QString& text, QString* error);

/// Writes the what's-new text of one language ("PT", "EN", "ES" or "FR") as serverRoot/003/Whatsnew<XX>.txt,
/// in the 8-bit encoding the program reads; a character that encoding lacks refuses the text.
[[nodiscard]] bool PublishWhatsNew(const QString& serverRoot, const QString& language, const QString& text,
                                   QString* error);

} // namespace UpdatePublisher
