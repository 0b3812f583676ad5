/*
 * Checks that a Qt application object already exists when a test body runs.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(Smoke, ApplicationExists)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
