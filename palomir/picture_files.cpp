// Pictures (PNG, GIF) decoded with Qt into frames, converted to screens; a run's list read into its
// screens.
#include "picture_files.h"

#include <cstring>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>

#include "platform/file_access.h"

namespace palomir {

namespace {

// The frame's pixels as 0xAARRGGBB (the alpha is ignored by the conversion); a frame of another
// size is given its size only.
void takePixels(const QImage& image, RgbFrame& frame) {
    // The size is always kept so that convertFrame can report WrongSize with the picture's real
    // dimensions.
    frame.width = image.width();
    frame.height = image.height();
    // The pixels are cleared first, so a frame of the wrong size carries none; convertFrame also
    // checks the pixel count.
    frame.pixels.clear();
    if (frame.width != kFrameWidth || frame.height != kFrameHeight) {
        return;
    }
    // ARGB32 gives one 32-bit word a pixel, so each scan line can be copied straight into the
    // frame.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    frame.pixels.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y) {
        // The copy goes line by line through constScanLine, which does not depend on how the image
        // pads its lines.
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(y) * kFrameWidth, argb.constScanLine(y),
                    kFrameWidth * sizeof(std::uint32_t));
    }
}

}  // namespace

PictureRead readPicture(const std::string& path) {
    PictureRead read;
    read.refusal.path = path;
    const kit::FileRead file = kit::readWholeFile(path);
    // An unreadable file keeps the default outcome, Undecodable, with no screens.
    if (file.outcome != kit::ReadOutcome::Read) {
        return read;
    }
    // fromRawData does not copy the bytes, so `file` must outlive the reader; both live until the
    // function returns.
    QByteArray bytes = QByteArray::fromRawData(file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);

    RgbFrame frame;
    ScreenDump screen{};
    // The size from the header, when the format gives it, refuses a large picture undecoded.
    if (const QSize size = reader.size(); size.isValid() && size != QSize(kFrameWidth, kFrameHeight)) {
        frame.width = size.width();
        frame.height = size.height();
        read.outcome = PictureOutcome::Refused;
        // Called with no pixels, convertFrame returns WrongSize carrying the header's dimensions
        // and leaves `screen` untouched.
        read.refusal.conversion = convertFrame(frame, screen);
        return read;
    }
    QImage image;
    // Frames are read until the reader fails, which ends a GIF after its last frame and a PNG
    // after its only one.
    for (std::size_t index = 0; reader.read(&image); ++index) {
        takePixels(image, frame);
        FrameConversion conversion = convertFrame(frame, screen);
        if (conversion.outcome != FrameOutcome::Converted) {
            read.outcome = PictureOutcome::Refused;
            // A refused picture hands over no screens, even the frames that did convert.
            read.screens.clear();
            read.refusal.frame = index;
            // For a refused first frame, one more frame is read just to learn whether the picture
            // has several.
            read.refusal.severalFrames = index > 0 || reader.read(&image);
            read.refusal.conversion = std::move(conversion);
            return read;
        }
        read.screens.push_back(screen);
    }
    // No frame decoded at all means Undecodable, which covers a file that is not a picture.
    read.outcome = read.screens.empty() ? PictureOutcome::Undecodable : PictureOutcome::Read;
    return read;
}

ListRead readScreenList(const std::vector<std::string>& paths) {
    ListRead list;
    for (const std::string& path : paths) {
        // Files without a picture's name enter the list unread; the run reads them later.
        if (!isPictureName(path)) {
            list.screens.addFile(path);
            continue;
        }
        PictureRead picture = readPicture(path);
        switch (picture.outcome) {
            case PictureOutcome::Read:
                for (const ScreenDump& screen : picture.screens) {
                    list.screens.addFrame(path, screen);
                }
                break;
            case PictureOutcome::Undecodable:
                list.screens.addUndecodable(path);
                break;
            case PictureOutcome::Refused:
                // A refused picture adds nothing to the screens; only its refusal is kept.
                list.refusals.push_back(std::move(picture.refusal));
                break;
        }
    }
    return list;
}

}  // namespace palomir
