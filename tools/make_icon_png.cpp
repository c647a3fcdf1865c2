// make_icon_png OUTPUT: writes the program's icon KVTWICON0 as a 32 x 32 PNG with an alpha
// channel, for the desktop's icon theme. The bytes go to a temporary file beside OUTPUT that
// replaces OUTPUT only when complete. The written file is read back and compared pixel by pixel
// with the icon, transparency included, so a PNG that does not show the icon fails the build.
#include "app/IconResource.h"
#include "platform/qt/DialogBuilder.h"
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kUsageError = 2;

int Fail(const std::string& message) {
    std::fprintf(stderr, "make_icon_png: %s\n", message.c_str());
    return EXIT_FAILURE;
}

// Where the read-back image differs from the icon, or "" when every pixel agrees. Pixels with
// alpha 0 agree whatever their colour bits.
std::string FirstDifference(const QImage& expected, const QImage& actual) {
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const QRgb got = actual.pixel(x, y);
            if (qAlpha(want) == 0 && qAlpha(got) == 0) continue;
            if (want != got) return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_icon_png OUTPUT\n");
        return kUsageError;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QImage icon = ImageOf(KvtwIcon0());

    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly))
        return Fail("cannot write " + file.errorString().toStdString());
    if (!icon.save(&file, "PNG")) {
        file.cancelWriting();
        return Fail("cannot encode the icon as PNG for " + std::string(argv[1]));
    }
    if (!file.commit())
        return Fail("cannot write " + std::string(argv[1]) + ": " +
                    file.errorString().toStdString());

    QImage readBack;
    if (!readBack.load(output, "PNG")) return Fail("cannot read back " + std::string(argv[1]));
    const std::string difference =
        FirstDifference(icon, readBack.convertToFormat(QImage::Format_ARGB32));
    if (!difference.empty())
        return Fail(std::string(argv[1]) + " does not show the icon: " + difference);
    return EXIT_SUCCESS;
}
