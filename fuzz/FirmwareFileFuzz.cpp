// Feeds arbitrary bytes to the firmware file readers, as a .cbin image, as a controller's image, as a
// gateway's file with its second image and as the text of a HEX file: they must never read outside the
// bytes, an accepted image must split into blocks that carry exactly its payload, and a gateway's second
// image must be exactly the bytes after its payload.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QtCore/QByteArray>

#include "firmware/BremitDll.h"
#include "firmware/FirmwareFile.h"

namespace {
constexpr uint32_t kBlockSizes[] = {240, 224, 192, 32, 1};

void CheckBlocks(const QByteArray& image, uint32_t payloadLength)
{
    for (const uint32_t blockSize : kBlockSizes) {
        const uint32_t blocks = FirmwareFile::BlockCount(payloadLength, blockSize);
        QByteArray joined;
        for (uint32_t block = 0; block < blocks; ++block) {
            joined.append(FirmwareFile::PayloadBlock(image, payloadLength, block * blockSize, blockSize));
        }
        if (joined != image.mid(FirmwareFile::kCbinHeaderBytes, payloadLength)) {
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    for (const bool acceptMarked : {false, true}) {
        FirmwareFile::TCbinHeader header;
        const int error = FirmwareFile::CheckCbin(data, 0x0080, acceptMarked, &header);
        if (error == BREMIT_ERROR_NONE) {
            if (header.payloadLength == 0 ||
                header.payloadLength > data.size() - FirmwareFile::kCbinHeaderBytes) {
                std::abort();
            }
            CheckBlocks(data, header.payloadLength);
        }
    }
    FirmwareFile::TCbinHeader controller;
    if (FirmwareFile::CheckControllerCbin(data, 0x0200, &controller) == BREMIT_ERROR_NONE) {
        if (controller.payloadLength == 0 ||
            controller.payloadLength > data.size() - FirmwareFile::kControllerHeaderBytes) {
            std::abort();
        }
    }
    FirmwareFile::TCbinHeader gateway;
    QByteArray second;
    if (FirmwareFile::CheckGatewayCbin(data, data.size(), 0x0065, &gateway, &second) == BREMIT_ERROR_NONE) {
        if (second.size() != data.size() - FirmwareFile::kCbinHeaderBytes - gateway.payloadLength ||
            !data.endsWith(second)) {
            std::abort();
        }
    }
    if (FirmwareFile::CheckGatewayCbin(data, data.size() + 1, 0x0065, nullptr, &second) == BREMIT_ERROR_NONE) {
        std::abort(); // a file read only in part is never accepted
    }
    const QList<QByteArray> lines = FirmwareFile::SplitLines(data);
    FirmwareFile::THexImage image;
    const FirmwareFile::THexExpectation expected{0x0180, 0x0080, BREMIT_USB_VENDOR_ID,
                                                 BREMIT_USB_BOOTLOADER_PRODUCT_ID};
    const int error = FirmwareFile::CheckHexLines(lines, expected, &image);
    if (error == BREMIT_ERROR_NONE && !image.hasSignature) {
        std::abort(); // a HEX file is only accepted with its signature
    }
    for (const FirmwareFile::THexRecord& record : image.records) {
        if (record.data.size() > FirmwareFile::kMaxHexRecordData) {
            std::abort();
        }
    }
    return 0;
}
