// fwgen: writes one firmware file of every form, good and broken, into a folder.
//   fwgen <folder> [--bootloader-id hex] [--version n] [--device-type n] [--vendor-id hex]
//         [--product-id hex] [--size n]
// HEX signatures carry the maker's vendor id and the bootloaders' product id unless told otherwise.

#include <cstdio>
#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStringList>

#include "FirmwareFileGenerator.h"

namespace FG = FirmwareFileGenerator;

namespace {
// Builds one `.cbin` template and one HEX template from the command line, then writes both in each
// of their forms, changing only the form between files. Both templates share the payload, the
// bootloader id and the version, so the two sets describe the same firmware. Exit codes: 0 when
// all files are written, 1 when the folder or a file fails, 2 for a bad command line.
int Usage()
{
    std::fprintf(stderr, "usage: fwgen <folder> [--bootloader-id hex] [--version n] [--device-type n]\n"
                         "             [--vendor-id hex] [--product-id hex] [--size n]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // The folder comes first; an option in its place is a mistyped command, not a folder name.
    if (args.isEmpty() || args.size() % 2 != 1 || args.constFirst().startsWith(QLatin1Char('-'))) {
        // An odd count means a folder plus complete pairs: `out --size 64` is 3 arguments and
        // passes, `out --size` is 2 and stops here.
        return Usage();
    }
    FG::CbinImage cbin{{}, 0x0080, 110};
    FG::HexImage hex;
    hex.startAddress = 0x1C00;
    int size = 1000;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        // Stays false for an option that no branch below knows, so the check after the chain
        // refuses unknown names and unreadable values alike.
        bool ok = false;
        const QString& value = args.at(i + 1);
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--bootloader-id")) {
            // Read as hexadecimal: "80" gives 0x0080. A value above FFFF does not fit and clears
            // `ok`.
            cbin.bootloaderId = value.toUShort(&ok, 16);
        } else if (arg == QLatin1String("--version")) {
            cbin.version = value.toUShort(&ok);
        } else if (arg == QLatin1String("--device-type")) {
            // Any 16-bit number is taken, but the default marker "Z" writes only the low 8 bits:
            // 300 ends up in the file as 44.
            hex.signature.deviceType = value.toUShort(&ok);
        } else if (arg == QLatin1String("--vendor-id")) {
            hex.signature.vendorId = value.toUShort(&ok, 16);
        } else if (arg == QLatin1String("--product-id")) {
            hex.signature.productId = value.toUShort(&ok, 16);
        } else if (arg == QLatin1String("--size")) {
            size = value.toInt(&ok);
            // Accepts 1 to 1048576 bytes; zero and negative sizes end in the usage text.
            ok = ok && size > 0 && size <= (1 << 20);
        }
        if (!ok) {
            return Usage();
        }
    }
    cbin.payload = FG::Payload(size);
    hex.image = cbin.payload;
    // Copied after the loop, so the order of the options does not matter.
    hex.signature.bootloaderId = cbin.bootloaderId;
    hex.signature.version = cbin.version;

    const std::pair<const char*, FG::CbinForm> cbinForms[] = {
        {"good.cbin", FG::CbinForm::Good},
        {"marked.cbin", FG::CbinForm::Marked},
        {"bad-crc.cbin", FG::CbinForm::BadCrc},
        {"zero-length.cbin", FG::CbinForm::ZeroLength},
        {"length-beyond-file.cbin", FG::CbinForm::LengthBeyondFile},
        {"wrong-bootloader-id.cbin", FG::CbinForm::WrongBootloaderId},
        {"GOOD.CBIN", FG::CbinForm::Good},
    };
    const std::pair<const char*, FG::HexForm> hexForms[] = {
        {"good.hex", FG::HexForm::Good},
        {"signature-after-end.hex", FG::HexForm::SignatureAfterEnd},
        {"no-signature.hex", FG::HexForm::NoSignature},
        {"bad-checksum.hex", FG::HexForm::BadChecksum},
        {"record-type-6.hex", FG::HexForm::RecordType6},
        {"gaps.hex", FG::HexForm::Gaps},
        {"eight-byte-record.hex", FG::HexForm::EightByteRecord},
    };
    const QDir folder(args.first());
    // Also creates missing parent folders, and succeeds when the folder is already there.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "fwgen: cannot make %s\n", qPrintable(args.first()));
        return 1;
    }
    QString error;
    bool written = true;
    for (const auto& [name, form] : cbinForms) {
        cbin.form = form;
        // The first failure skips all later writes, which keeps its reason in `error`; files
        // written before it stay in the folder.
        written = written && FG::WriteFile(folder.filePath(QLatin1String(name)), FG::MakeCbin(cbin), &error);
    }
    for (const auto& [name, form] : hexForms) {
        hex.form = form;
        written = written && FG::WriteFile(folder.filePath(QLatin1String(name)), FG::MakeHex(hex), &error);
    }
    if (!written) {
        std::fprintf(stderr, "fwgen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
