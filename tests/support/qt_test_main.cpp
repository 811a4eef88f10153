// Test runner for window tests: listing the tests needs no display, and a modal window no
// test answers fails its test within seconds instead of blocking the run.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/modal_watchdog.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    sorvinex::test::ModalWatchdog::instance().start();
    return RUN_ALL_TESTS();
}
