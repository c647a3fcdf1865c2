#include <QApplication>
#include <gtest/gtest.h>

// The GUI tests run on a real QApplication (offscreen platform under CTest), whose screen is a
// common desktop's, 1920 x 1080 (the platform's own is 800 x 600).
int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KVTW_OFFSCREEN_SCREEN);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
